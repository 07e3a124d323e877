#!/usr/bin/env bash
# Runs a command on an X server of its own and ends the server afterwards; the command's exit
# status is the script's.
#   with-xserver.sh [--screen WxHxD] COMMAND [ARG...]      (default screen 1280x1024x24)
# The server takes the first free display number itself (-displayfd) and holds it by its lock
# file, so any number of these, and X servers started by other means, can run side by side.
# Only a client holding the random cookie may connect, and only through the local socket.
set -euo pipefail

screen=1280x1024x24
if [ "${1:-}" = --screen ]; then
    screen=$2
    shift 2
fi
if [ $# -eq 0 ]; then
    echo "usage: $0 [--screen WxHxD] COMMAND [ARG...]" >&2
    exit 2
fi

missing() {
    echo "with-xserver.sh: $1 is missing ($2); ./dev.sh test installs it" >&2
    exit 1
}
command -v Xvfb >/dev/null || missing Xvfb "Debian package xvfb"
command -v xauth >/dev/null || missing xauth "Debian package xauth"
if ! command -v "$1" >/dev/null; then
    echo "with-xserver.sh: $1 is not a command" >&2
    exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/with-xserver.XXXXXX")
server=
cleanup() {
    if [ -n "$server" ]; then
        kill "$server" 2>/dev/null || true
        wait "$server" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# One entry for any display (family and number left open): the server accepts every cookie in
# its file, and the clients find this one whichever number the server takes.
export XAUTHORITY=$work/Xauthority
: >"$XAUTHORITY"
cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
echo "ffff 0000  0000  0012 $(printf MIT-MAGIC-COOKIE-1 | od -An -tx1 | tr -d ' \n') 0010 $cookie" |
    xauth -q -f "$XAUTHORITY" nmerge -

# A server that says it is ready must also answer a client holding the cookie, on a screen of
# the size asked for; where it does not, the next attempt takes another number. -noreset: by
# default the server resets whenever its last client leaves, and a client that connects during
# the reset (a test's program started just after a probe or a screenshot) is refused.
answers() {
    ! command -v xdotool >/dev/null ||
        [ "$(DISPLAY=:$1 xdotool getdisplaygeometry 2>/dev/null | tr ' ' x)" = "${screen%x*}" ]
}
number=
for attempt in 1 2 3 4 5; do
    rm -f "$work/displayfd"
    mkfifo "$work/displayfd"
    Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset -auth "$XAUTHORITY" \
        3>"$work/displayfd" </dev/null >"$work/server.log" 2>&1 &
    server=$!
    # The number arrives once the server accepts connections; if it dies first, the pipe closes.
    number=
    read -r -t 60 number <"$work/displayfd" || true
    if ! [[ $number =~ ^[0-9]+$ ]]; then
        echo "with-xserver.sh: Xvfb did not start:" >&2
        cat "$work/server.log" >&2
        exit 1
    fi
    answers "$number" && break
    echo "with-xserver.sh: display :$number does not answer (attempt $attempt), trying another" >&2
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
    server=
    number=
done
if [ -z "$number" ]; then
    echo "with-xserver.sh: no display answered in 5 attempts" >&2
    exit 1
fi
export DISPLAY=:$number

status=0
"$@" || status=$?
# A command that failed against a server that went away says why the server went.
if [ "$status" -ne 0 ] && ! kill -0 "$server" 2>/dev/null; then
    echo "with-xserver.sh: the X server on :$number ended before the command:" >&2
    cat "$work/server.log" >&2
fi
exit "$status"
