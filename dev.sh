#!/usr/bin/env bash
# Set up, build and either open Tarvosel or run every test, on Debian 12.
#   ./dev.sh run    install what is missing, build the program (build-run/), open the window
#   ./dev.sh test   install what is missing, build everything (build/), run every test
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

# libfontconfig-dev: the program reads the font configuration itself, a little faster.
# fonts-dejavu-core: the signs the Liberation faces lack (the polar form's ∠), on screen and in
# the PDF.
# qt6-translations-l10n: the toolkit's own dialogs in Italian; libsimdjson-dev and
# rapidjson-dev: the design files' two readers.
run_packages=(g++ cmake make qt6-base-dev qt6-svg-dev qt6-qpa-plugins fonts-liberation2
    fonts-dejavu-core libfontconfig-dev qt6-translations-l10n libsimdjson-dev rapidjson-dev)
# xvfb-run: a virtual display, for the tests and for the run command on a machine without one.
virtual_display=(xvfb xauth)
# python3-scikit-rf: an independent reader of S-parameter files for the cross-check.
test_packages=(libgtest-dev libbenchmark-dev "${virtual_display[@]}" xdotool imagemagick
    python3-pyatspi at-spi2-core dbus locales appstream desktop-file-utils dpkg-dev file
    binutils ngspice python3-scikit-rf poppler-utils python3-jsonschema shared-mime-info)

has_display() { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }

packages=("${run_packages[@]}")
if [ "$mode" = test ]; then
    packages+=("${test_packages[@]}")
elif ! has_display; then
    packages+=("${virtual_display[@]}")
fi

sudo=
[ "$(id -u)" -eq 0 ] || sudo=sudo

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
        "${missing[@]}"
fi

# The number tests run once under a locale whose decimal separator is a comma.
if [ "$mode" = test ] && ! locale -a 2>/dev/null | grep -qix 'it_IT.utf8'; then
    $sudo localedef -i it_IT -c -f UTF-8 it_IT.UTF-8
fi

# Two trees, so that switching between the commands never reconfigures one back and forth.
if [ "$mode" = run ]; then
    tree=build-run
    options=(-DBUILD_TESTING=OFF -DTARVOSEL_BENCH=OFF -DTARVOSEL_WERROR=ON)
else
    tree=build
    options=(-DTARVOSEL_WERROR=ON)
fi
# A configured tree reconfigures itself when a CMakeLists.txt changes.
[ -f "$tree/Makefile" ] ||
    cmake -S . -B "$tree" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" >/dev/null
cmake --build "$tree" -j"$(nproc)"

if [ "$mode" = run ]; then
    if ! has_display; then
        echo "No display found: to open Tarvosel on a virtual one, run: xvfb-run -a ./dev.sh run"
        exit 1
    fi
    exec build-run/app/tarvosel
fi

ctest --test-dir build --output-on-failure -j"$(nproc)"
