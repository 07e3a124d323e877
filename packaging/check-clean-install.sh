#!/usr/bin/env bash
# Installs a built .deb into a freshly bootstrapped Debian 12 and starts the program there, to
# prove that the package declares everything it needs. Needs root, debootstrap and the network.
#   cmake --build build && (cd build && cpack -G DEB)
#   packaging/check-clean-install.sh build/tarvosel_1.0.0_amd64.deb
# The Debian mirror is the one of this machine's apt sources (MIRROR overrides it); KEEP=1 keeps
# the bootstrapped folder.
set -euo pipefail

if [ $# -ne 1 ] || [ ! -f "$1" ]; then
    echo "usage: $0 PATH/TO/tarvosel_VERSION_ARCH.deb" >&2
    exit 2
fi
deb=$(realpath "$1")
# shellcheck source=packaging/apt-sources.sh
source "$(dirname "$0")/apt-sources.sh"
mirror=${MIRROR:-$(apt_source_uri bookworm)} || {
    echo "$0: this machine's apt sources name no mirror for bookworm (set MIRROR)" >&2
    exit 2
}
[ "$(id -u)" -eq 0 ] || {
    echo "$0: run as root (debootstrap and chroot)" >&2
    exit 2
}
command -v debootstrap >/dev/null || {
    echo "$0: install debootstrap first: apt-get install debootstrap" >&2
    exit 2
}

root=$(mktemp -d /tmp/tarvosel-bookworm.XXXXXX)
chmod 755 "$root" # apt's download user must reach the lists inside
cleanup() {
    # Xvfb may still be on its way out and keep /dev busy for a moment.
    local mount
    for mount in dev/pts dev proc; do
        for _ in 1 2 3 4 5 6 7 8 9 10; do
            mountpoint -q "$root/$mount" || break
            umount "$root/$mount" 2>/dev/null || sleep 1
        done
    done
    if [ "${KEEP:-0}" = 1 ] || mountpoint -q "$root/dev" || mountpoint -q "$root/proc"; then
        echo "kept $root"
    else
        rm -rf --one-file-system "$root"
    fi
}
trap cleanup EXIT
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }

# The program must keep running until timeout stops it (status 124). A missing library or
# platform plugin ends it at once.
expect_running() {
    local status=0
    in_root "$@" >"$root/tmp/run.log" 2>&1 || status=$?
    if [ "$status" -ne 124 ]; then
        echo "FAILED: '$*' ended with status $status:" >&2
        cat "$root/tmp/run.log" >&2
        exit 1
    fi
}

start=$SECONDS
echo "== debootstrap bookworm (minbase) into $root"
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$root.debootstrap.log" 2>&1 || {
    tail -20 "$root.debootstrap.log" >&2
    exit 1
}
rm -f "$root.debootstrap.log"
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
cp "$deb" "$root/tmp/"
bootstrapped=$SECONDS

echo "== apt-get install ./$(basename "$deb") (no recommends: Depends alone must do)"
in_root apt-get update -qq
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    "/tmp/$(basename "$deb")" >"$root/tmp/apt.log" 2>&1 || {
    tail -30 "$root/tmp/apt.log" >&2
    exit 1
}
installed=$SECONDS

echo "== tarvosel on the offscreen platform"
expect_running env QT_QPA_PLATFORM=offscreen timeout 5 tarvosel

echo "== tarvosel on X (xcb platform plugin) under xvfb-run"
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    xvfb xauth >"$root/tmp/apt-xvfb.log" 2>&1 || {
    tail -30 "$root/tmp/apt-xvfb.log" >&2
    exit 1
}
expect_running xvfb-run -a timeout 5 tarvosel

echo "ok: installed and started on a clean Debian 12 in $((SECONDS - start)) s" \
    "(bootstrap $((bootstrapped - start)) s, package install $((installed - bootstrapped)) s)"
