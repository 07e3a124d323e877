#!/usr/bin/env bash
# A new user's first steps, on a freshly bootstrapped minimal Debian 12 without a display and on
# a clone of this checkout's current commit (uncommitted changes do not count):
#   ./dev.sh run     builds the program and ends with its one-line hint
#   the hint         the command it names opens the window, which stays up
#   ./dev.sh test    passes, and no test is left out for a missing tool
# Needs root, debootstrap and the Debian mirror of this machine's apt sources (MIRROR overrides).
# The bootstrapped system and the downloaded packages stay in CACHE (default /var/cache/tarvosel)
# for the next run; KEEP=1 keeps the folder the check ran in.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
cache=${CACHE:-/var/cache/tarvosel}
tarball=$cache/bookworm-minbase.tar
name=check-fresh-debian

fail() {
    echo "$name: FAILED: $*" >&2
    exit 1
}

if [ "${1:-}" != --inside ]; then
    [ "$(id -u)" -eq 0 ] || fail "run it as root (debootstrap, chroot and mounts need root)"
    command -v debootstrap >/dev/null || fail "debootstrap is missing: apt-get install debootstrap"
    # shellcheck source=packaging/apt-sources.sh
    source "$here/apt-sources.sh"
    mirror=${MIRROR:-$(apt_source_uri bookworm)} ||
        fail "this machine's apt sources name no mirror for bookworm (set MIRROR)"
    updates=$(apt_source_uri bookworm-updates) || updates=
    security=$(apt_source_uri bookworm-security) || security=
    repo=$(git -C "$here" rev-parse --show-toplevel)
    commit=$(git -C "$repo" rev-parse HEAD)
    [ -z "$(git -C "$repo" status --porcelain --untracked-files=no)" ] ||
        echo "$name: note: uncommitted changes are not part of the check"

    work=$(mktemp -d /var/tmp/tarvosel-fresh.XXXXXX)
    # shellcheck disable=SC2317 # called by the trap
    remove_work() {
        if [ "${KEEP:-0}" = 1 ]; then
            echo "$name: kept $work"
        elif grep -q " $work/" /proc/self/mounts; then
            echo "$name: kept $work: something is still mounted there" >&2
        else
            rm -rf --one-file-system "$work"
        fi
    }
    trap remove_work EXIT
    timeout 60 /usr/lib/apt/apt-helper download-file "$mirror/dists/bookworm/Release" \
        "$work/Release" >/dev/null 2>&1 || fail "the Debian mirror does not answer: $mirror"

    # A mount namespace of its own takes every mount along when the check ends, however it ends,
    # and a PID namespace every process left in the chroot (Xvfb, the accessibility bus).
    unshare --mount --propagation private --pid --fork --mount-proc --kill-child \
        "$0" --inside "$work" "$commit" "$mirror" "$updates" "$security" || exit $?
    exit 0
fi

work=$2 commit=$3 mirror=$4 updates=$5 security=$6
root=$work/chroot logs=$work/logs
mkdir -p "$root" "$logs" "$cache/archives/partial"
chmod 755 "$work" "$root" # apt's download user must reach the lists inside
repo=$(git -C "$here" rev-parse --show-toplevel)

unmount_all() {
    local mount
    for mount in var/cache/apt/archives dev/shm dev/pts dev sys proc; do
        mountpoint -q "$root/$mount" && umount -l "$root/$mount"
    done
    return 0
}
trap unmount_all EXIT

in_root() {
    chroot "$root" env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        HOME=/root LANG=C.UTF-8 TERM=dumb "$@" </dev/null
}
# Megabytes the installed packages take, as dpkg counts them.
# shellcheck disable=SC2016 # dpkg-query's own fields
installed_mb() {
    in_root dpkg-query -W -f='${Installed-Size}\n' | awk '{ kb += $1 } END { print int(kb / 1024) }'
}
downloaded_mb() { du -sm "$cache/archives" | cut -f1; }
show_log() {
    echo "--- last lines of $1:" >&2
    tail -n "${2:-40}" "$logs/$1" >&2
}

start=$SECONDS
if [ -f "$tarball" ] && [ -z "$(find "$tarball" -mtime +30)" ]; then
    echo "== Debian 12 minbase from the cache"
    tar -C "$root" --numeric-owner -xpf "$tarball"
else
    echo "== debootstrap --variant=minbase bookworm"
    debootstrap --variant=minbase bookworm "$root" "$mirror" >"$logs/debootstrap.log" 2>&1 || {
        show_log debootstrap.log 20
        fail "debootstrap did not finish"
    }
    tar -C "$root" --numeric-owner -cpf "$tarball.new" . && mv "$tarball.new" "$tarball"
fi
{
    echo "deb $mirror bookworm main"
    [ -z "$updates" ] || echo "deb $updates bookworm-updates main"
    [ -z "$security" ] || echo "deb $security bookworm-security main"
} >"$root/etc/apt/sources.list"
cp -L --remove-destination /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
mount -t proc proc "$root/proc"
mount -t sysfs sysfs "$root/sys"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
mount --bind /dev/shm "$root/dev/shm"
mount --bind "$cache/archives" "$root/var/cache/apt/archives"
git clone -q "$repo" "$root/root/tarvosel"
git -C "$root/root/tarvosel" checkout -q --detach "$commit"
echo "   ready in $((SECONDS - start)) s, commit $(git -C "$repo" log -1 --format='%h %s' "$commit")"

# Runs a step in the chroot; prints its time, downloads and growth of the system.
step() {
    local log=$1 status=0 began=$SECONDS mb got
    mb=$(installed_mb)
    got=$(downloaded_mb)
    shift
    in_root sh -c "cd /root/tarvosel && $*" >"$logs/$log" 2>&1 || status=$?
    echo "   $((SECONDS - began)) s, downloaded $(($(downloaded_mb) - got)) MB," \
        "installed $(($(installed_mb) - mb)) MB, status $status"
    return $status
}

echo "== ./dev.sh run, no display"
status=0
step run.log ./dev.sh run || status=$?
hint=$(tail -n 1 "$logs/run.log")
if [ "$status" -ne 1 ] || [[ $hint != "No display found:"*"run: "* ]]; then
    show_log run.log
    fail "./dev.sh run ended with status $status and no hint in its last line"
fi
echo "   $hint"

hinted=${hint##*run: }
echo "== $hinted"
status=0
step hinted.log timeout 25 "$hinted" &
# This PID namespace's /proc holds the chroot's processes alone.
running() { grep -qx tarvosel /proc/[0-9]*/comm 2>/dev/null; }
up=no
for _ in $(seq 20); do
    running && up=yes && break
    sleep 1
done
wait $! || status=$?
if [ "$up" != yes ] || [ "$status" -ne 124 ]; then
    show_log hinted.log
    fail "'$hinted': the window did not start and stay up (seen: $up, status $status)"
fi
echo "   the window was up and stayed up until timeout ended it"

echo "== ./dev.sh test"
step test.log ./dev.sh test || {
    show_log test.log 60
    fail "./dev.sh test failed"
}
# A test that finds its tools missing skips itself: here every tool must have been installed.
if grep -q 'The following tests did not run' "$logs/test.log"; then
    sed -n '/The following tests did not run/,/^$/p' "$logs/test.log" >&2
    fail "./dev.sh test left tests out"
fi
grep -E 'tests passed' "$logs/test.log" | sed 's/^/   /'

in_root apt-get autoclean -qq >/dev/null 2>&1 || true
echo "ok: a fresh Debian 12 runs and tests Tarvosel, $((SECONDS - start)) s in all"
