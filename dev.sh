#!/usr/bin/env bash
# Set up, build and either open Tarvosel or run every test, on Debian 12.
#   ./dev.sh run    install what is missing, build, open the window
#   ./dev.sh test   install what is missing, build, run every test
set -euo pipefail
cd "$(dirname "$0")"

mode=${1:-}
case "$mode" in
run | test) ;;
*)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac

run_packages=(g++ cmake make qt6-base-dev qt6-qpa-plugins fonts-liberation2)
test_packages=(googletest libgtest-dev libgmock-dev libbenchmark-dev clang-14 libclang-rt-14-dev
    xvfb xauth xdotool imagemagick python3-pyatspi at-spi2-core dbus dbus-x11 locales
    appstream desktop-file-utils dpkg-dev file binutils)

packages=("${run_packages[@]}")
[ "$mode" = test ] && packages+=("${test_packages[@]}")

sudo=
[ "$(id -u)" -eq 0 ] || sudo=sudo

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi

# The number tests run once under a locale whose decimal separator is a comma.
if [ "$mode" = test ] && ! locale -a 2>/dev/null | grep -qix 'it_IT.utf8'; then
    $sudo localedef -i it_IT -c -f UTF-8 it_IT.UTF-8
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"

if [ "$mode" = run ]; then
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
        echo "No display found: to open Tarvosel on a virtual one, run: xvfb-run -a ./dev.sh run"
        exit 1
    fi
    exec build/app/tarvosel
fi

ctest --test-dir build --output-on-failure -j"$(nproc)"
