#!/usr/bin/env bash
# Capture Tarvosel's window as a PNG on a virtual X server. Builds nothing.
#   scripts/screenshot.sh [binary] [output.png] [scale]
#     binary  the built program (default build/app/tarvosel)
#     output  where the PNG goes (default docs/screenshot.png)
#     scale   optional QT_SCALE_FACTOR, e.g. 2 for a 200% screen
# Needs xvfb, xauth, xdotool and imagemagick.
set -euo pipefail

# Second stage, inside the virtual display: start the program, wait for its window, capture.
if [ "${1:-}" = --inside ]; then
    binary=$2 output=$3 scale=$4
    if [ -n "$scale" ]; then
        export QT_SCALE_FACTOR=$scale
    fi
    QT_QPA_PLATFORM=xcb "$binary" &
    pid=$!
    trap 'kill "$pid" 2>/dev/null || true' EXIT
    window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Tarvosel$' | head -n 1)
    # Let the first paint reach the screen before reading it back.
    sleep 1
    import -window "$window" "$output"
    exit 0
fi

binary=${1:-build/app/tarvosel}
output=${2:-docs/screenshot.png}
scale=${3:-}

if [ ! -x "$binary" ]; then
    echo "screenshot.sh: $binary is not an executable; build first" >&2
    exit 1
fi
for tool in xdotool import; do
    command -v "$tool" >/dev/null || {
        echo "screenshot.sh: $tool is missing" >&2
        exit 1
    }
done

binary=$(realpath "$binary")
output=$(realpath -m "$output")
mkdir -p "$(dirname "$output")"
# The window opens at a fixed place; a larger scale needs a larger screen to stay whole.
screen=$(awk -v s="${scale:-1}" 'BEGIN { printf "%dx%dx24", 1280 * s + 0.5, 1024 * s + 0.5 }')
"$(dirname "$(realpath "$0")")/../tests/with-xserver.sh" --screen "$screen" \
    "$(realpath "$0")" --inside "$binary" "$output" "$scale"
echo "$output"
