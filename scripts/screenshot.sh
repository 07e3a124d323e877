#!/usr/bin/env bash
# Capture Tarvosel's window as a PNG on a virtual X server. Builds nothing.
#   scripts/screenshot.sh [binary] [output.png] [scale] [analysis]
#     binary    the built program (default build/app/tarvosel)
#     output    where the PNG goes (default docs/screenshot.png)
#     scale     optional QT_SCALE_FACTOR, e.g. 2 for a 200% screen ('' for none)
#     analysis  the word "analysis": press "Calcola C1 e C2", then "Analisi…", and capture the
#               analysis window instead
# Needs xvfb, xauth, xdotool and imagemagick. The program draws with the Liberation fonts alone,
# the ones it depends on, as on a fresh system, so that a picture is the same on any machine.
set -euo pipefail

# Second stage, inside the virtual display: start the program, wait for its window, capture.
if [ "${1:-}" = --inside ]; then
    binary=$2 output=$3 scale=$4 which=$5
    if [ -n "$scale" ]; then
        export QT_SCALE_FACTOR=$scale
    fi
    QT_QPA_PLATFORM=xcb "$binary" &
    pid=$!
    trap 'kill "$pid" 2>/dev/null || true' EXIT
    window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Tarvosel$' | head -n 1)
    # Let the first paint reach the screen before reading it back.
    sleep 1
    if [ "$which" = analysis ]; then
        # The centres of "Calcola C1 e C2" and "Analisi…", in the window's pixels at 100 %.
        s=${scale:-1}
        for xy in "680 256" "668 376"; do
            set -- $xy
            xdotool mousemove --sync --window "$window" "$(awk -v v="$1" -v s="$s" 'BEGIN { printf "%d", v * s }')" \
                "$(awk -v v="$2" -v s="$s" 'BEGIN { printf "%d", v * s }')" click 1
            sleep 0.3
        done
        window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Tarvosel — analisi' | head -n 1)
        sleep 1
    fi
    # The pointer off every window, so that no figure shows a readout under it.
    xdotool mousemove 0 0
    sleep 0.3
    import -window "$window" "$output"
    exit 0
fi

binary=${1:-build/app/tarvosel}
output=${2:-docs/screenshot.png}
scale=${3:-}
which=${4:-main}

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
fonts=$(mktemp -d "${TMPDIR:-/tmp}/screenshot-fonts.XXXXXX")
trap 'rm -rf "$fonts"' EXIT
cat >"$fonts/fonts.conf" <<EOF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>/usr/share/fonts/truetype/liberation2</dir>
  <cachedir>$fonts/cache</cachedir>
</fontconfig>
EOF
export FONTCONFIG_FILE=$fonts/fonts.conf
# The window opens at a fixed place; a larger scale needs a larger screen to stay whole.
screen=$(awk -v s="${scale:-1}" 'BEGIN { printf "%dx%dx24", 1280 * s + 0.5, 1024 * s + 0.5 }')
"$(dirname "$(realpath "$0")")/../tests/with-xserver.sh" --screen "$screen" \
    "$(realpath "$0")" --inside "$binary" "$output" "$scale" "$which"
echo "$output"
