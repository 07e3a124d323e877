#!/usr/bin/env bash
# Start-up of the real window against a window with one caption (and a bare QWidget, the cost
# of text itself): time from process start to the first painted frame, CPU time and peak
# memory, medians of many interleaved runs, with the program itself and the calculators
# Debian ships (where installed) timed alike to their first mapped window.
#
# The environment is a desktop's as far as the figures go: one X server for the whole run,
# which keeps its state when a client leaves (-noreset), and one session bus whose address
# every program finds. Once with accessibility off and once on (AT-SPI), as on a desktop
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
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$runtime"
}
trap cleanup EXIT
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime QT_QPA_PLATFORM=xcb

# The server picks a display no other server holds and says which once it accepts clients.
mkfifo "$runtime/display"
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1280x1024x24 3>"$runtime/display" \
    >/dev/null 2>&1 &
pids+=($!)
read -r number <"$runtime/display"
export DISPLAY=:$number

# The session bus cannot raise its file limit in a container; that warning is noise here.
dbus-daemon --session --fork --address="unix:path=$runtime/bus" --print-pid=3 3>"$runtime/bus.pid" \
    2> >(grep -v 'Failed to set fd limit' >&2)
pids+=("$(cat "$runtime/bus.pid")")
export DBUS_SESSION_BUS_ADDRESS=unix:path=$runtime/bus

compare=("$PWD/$build/bench/startup_compare" --runs "$runs")
echo "== Accessibility off"
"${compare[@]}"

if [ -x /usr/libexec/at-spi-bus-launcher ]; then
    echo
    echo "== Accessibility on (AT-SPI, its bus started by the first program that asks)"
    QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "${compare[@]}"
fi
