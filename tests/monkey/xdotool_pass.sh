#!/usr/bin/env bash
# A short monkey pass on the real binary with real X input (XTEST through xdotool): clicks at
# the controls' places, typing (non-ASCII included), editing keys, model switches and both
# commands, every message box closed with Enter. The program must stay alive throughout and
# still end on "Esci".
#   xdotool_pass.sh TARVOSEL [ACTIONS] [SEED]      (on an X server without a window manager)
set -euo pipefail

command -v xdotool >/dev/null || {
    echo "xdotool pass: xdotool is missing (Debian package xdotool); ./dev.sh test installs it" >&2
    exit 1
}
binary=$1
actions=${2:-150}
seed=${3:-20240611}
RANDOM=$seed
echo "xdotool pass: seed $seed, $actions actions"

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

# Controls in the window's units (1/15 pixel): name left top width height.
controls=(
    "Option1 7080 240 2055 375" "Option2 9480 240 2055 375"
    "Text1 7080 720 1095 285" "Text4 7080 1080 1095 285" "Text10 7080 1440 1095 285"
    "Text2 9480 720 1095 285" "Text5 9480 1080 1095 285" "Text14 11760 720 1095 285"
    "Text15 11760 1080 1095 285" "Text9 7800 1920 1095 285" "Text6 11280 1920 1095 285"
    "Text7 7320 3000 1095 285" "Text13 9600 3000 1095 285" "Text8 11880 3000 1095 285"
    "Command1 9000 2640 2535 255" "Command2 9240 3720 1935 255" "Command3 9000 5160 735 255"
)
texts=("20.3" "470" "1e999" "-0" "nan" "inf" "." "+-" "0" "-5.2" "１２３" "٣.٤" "1,5" "Ω"
    "99999999999999999999999999999999999999" "1e-999" "è" "5x" "1E+" "0.0001")

# Clicks at a random point inside the control, its centre seen from the screen.
click() {
    local name left top width height
    read -r name left top width height <<<"$1"
    local x=$((origin_x + left / 15 + 2 + RANDOM % (width / 15 - 4)))
    local y=$((origin_y + top / 15 + 2 + RANDOM % (height / 15 - 4)))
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
        click "${controls[2 + RANDOM % 12]}"
        ((RANDOM % 2)) && xdotool key ctrl+a
        xdotool type --delay 2 -- "${texts[RANDOM % ${#texts[@]}]}"
    elif ((roll < 80)); then
        keys=(BackSpace Delete Home End Left Right Tab shift+Tab Up Down ctrl+z ctrl+a Escape)
        xdotool key "${keys[RANDOM % ${#keys[@]}]}"
    else
        click "${controls[14 + RANDOM % 2]}"
        close_boxes
    fi
done

kill -0 "$pid" 2>/dev/null || fail "the program is gone"
xdotool mousemove $((origin_x + 10320 / 15 + 24)) $((origin_y + 5160 / 15 + 8)) click --delay 1 1
for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "Esci did not end the program"
trap - EXIT
wait "$pid" || fail "the program ended with status $?"
echo "xdotool pass: $actions actions, $boxes message boxes closed"
