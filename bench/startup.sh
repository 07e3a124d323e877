#!/usr/bin/env bash
# Start-up of the real window against a bare QWidget of the same size and title: time from
# process start to the first painted frame and peak memory, medians of many interleaved runs,
# on Xvfb; once on a plain X server and once with the accessibility bus on, as on a desktop
# where assistive technology is running.
#   bench/startup.sh [runs]          (default 30; BUILD_DIR defaults to build-perf)
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-30}
build=${BUILD_DIR:-build-perf}
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j"${JOBS:-$(nproc)}" --target startup_compare >/dev/null

runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR=$runtime QT_QPA_PLATFORM=xcb
xvfb=(tests/with-xserver.sh)
compare=("$PWD/$build/bench/startup_compare" --runs "$runs")

echo "== X server without an accessibility bus"
"${xvfb[@]}" "${compare[@]}"

if command -v dbus-run-session >/dev/null && [ -x /usr/libexec/at-spi-bus-launcher ]; then
    echo
    echo "== Session bus with accessibility on (AT-SPI)"
    # The session bus cannot raise its file limit in a container; that warning is noise here.
    QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "${xvfb[@]}" dbus-run-session -- "${compare[@]}" \
        2> >(grep -v 'Failed to set fd limit' >&2)
fi
