#!/usr/bin/env bash
# A short monkey pass on the real binary with real X input (XTEST through xdotool): clicks at
# the controls' places, typing (non-ASCII included), editing keys, model switches and both
# commands, every message box closed with Enter. The program must stay alive throughout and
# still end on "Esci".
#   xdotool_pass.sh TARVOSEL LIST_CONTROLS [ACTIONS] [SEED]   (on an X server, no window manager)
# LIST_CONTROLS prints the clickable controls' places from the window's own table.
set -euo pipefail

command -v xdotool >/dev/null || {
    echo "xdotool pass: xdotool is missing (Debian package xdotool); ./dev.sh test installs it" >&2
    exit 1
}
binary=$1
list_controls=$2
actions=${3:-150}
seed=${4:-20240611}
RANDOM=$seed
echo "xdotool pass: seed $seed, $actions actions"

# "name left top width height" in pixels: the option buttons, the boxes, the two commands that
# compute, then the clear command; and Esci, clicked once at the end.
text_boxes=() calculate=() controls=() exit_button=
while read -r name role left top width height; do
    entry="$name $left $top $width $height"
    case $role in
    box) text_boxes+=("$entry") ;;
    calculate) calculate+=("$entry") ;;
    exit) exit_button=$entry ;;
    esac
    [ "$role" = exit ] || controls+=("$entry")
done < <("$list_controls")
[ ${#text_boxes[@]} -gt 0 ] && [ ${#calculate[@]} -gt 0 ] && [ -n "$exit_button" ] ||
    { echo "xdotool pass: $list_controls listed no controls" >&2; exit 1; }

"$binary" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT

fail() {
    echo "xdotool pass: FAILED at action $i of seed $seed: $*" >&2
    exit 1
}

i=0
main=
for _ in $(seq 100); do
    main=$(xdotool search --onlyvisible --name '^Tarvosel$' 2>/dev/null | head -n1 || true)
    [ -n "$main" ] && break
    sleep 0.1
done
[ -n "$main" ] || fail "the window never appeared"
eval "$(xdotool getwindowgeometry --shell "$main")"
origin_x=$X origin_y=$Y

texts=("20.3" "470" "1e999" "-0" "nan" "inf" "." "+-" "0" "-5.2" "１２３" "٣.٤" "1,5" "Ω"
    "99999999999999999999999999999999999999" "1e-999" "è" "5x" "1E+" "0.0001")

# Clicks at a random point inside the control, its centre seen from the screen.
click() {
    local name left top width height
    read -r name left top width height <<<"$1"
    local x=$((origin_x + left + 2 + RANDOM % (width - 4)))
    local y=$((origin_y + top + 2 + RANDOM % (height - 4)))
    xdotool mousemove "$x" "$y" click --delay 1 1
}

# Only the commands show messages. A modal box is a second visible window titled Tarvosel;
# Enter on its OK button closes it.
close_boxes() {
    local box
    for _ in 1 2 3 4 5; do
        sleep 0.1
        box=$(xdotool search --onlyvisible --name '^Tarvosel$' 2>/dev/null | grep -vx "$main" | head -n1 || true)
        [ -z "$box" ] && return 0
        xdotool windowfocus --sync "$box" key Return 2>/dev/null || true
        boxes=$((boxes + 1))
    done
    box=$(xdotool search --onlyvisible --name '^Tarvosel$' 2>/dev/null | grep -vx "$main" | head -n1 || true)
    [ -z "$box" ] || fail "a message box does not close"
}

boxes=0
for ((i = 0; i < actions; i++)); do
    kill -0 "$pid" 2>/dev/null || fail "the program is gone"
    roll=$((RANDOM % 100))
    if ((roll < 35)); then
        control=${controls[RANDOM % ${#controls[@]}]}
        click "$control"
        [[ $control == Command* ]] && close_boxes
    elif ((roll < 65)); then
        click "${text_boxes[RANDOM % ${#text_boxes[@]}]}"
        ((RANDOM % 2)) && xdotool key ctrl+a
        xdotool type --delay 2 -- "${texts[RANDOM % ${#texts[@]}]}"
    elif ((roll < 80)); then
        keys=(BackSpace Delete Home End Left Right Tab shift+Tab Up Down ctrl+z ctrl+a Escape)
        xdotool key "${keys[RANDOM % ${#keys[@]}]}"
    else
        click "${calculate[RANDOM % ${#calculate[@]}]}"
        close_boxes
    fi
done

kill -0 "$pid" 2>/dev/null || fail "the program is gone"
# A message box that came up after close_boxes stopped looking (a busy machine) would take the
# click on Esci.
sleep 1
close_boxes
read -r _ left top width height <<<"$exit_button"
xdotool mousemove $((origin_x + left + width / 2)) $((origin_y + top + height / 2)) click --delay 1 1
# A sanitized program on a busy machine may take seconds to end (its leak check at exit).
for _ in $(seq 300); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "Esci did not end the program"
trap - EXIT
wait "$pid" || fail "the program ended with status $?"
echo "xdotool pass: $actions actions, $boxes message boxes closed"
