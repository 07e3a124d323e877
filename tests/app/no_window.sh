#!/usr/bin/env bash
# Where no window can open, the program says so in one line and ends with status 1: a DISPLAY
# nobody answers on, a platform plugin that does not exist.
#   no_window.sh TARVOSEL
set -uo pipefail

binary=$1
failed=0
while read -r want settings; do
    # shellcheck disable=SC2086 # one word a setting
    out=$(env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM $settings "$binary" 2>&1)
    status=$?
    lines=$(printf '%s\n' "$out" | wc -l)
    if [ "$status" -eq 1 ] && [ "$lines" -eq 1 ] && [[ $out == tarvosel:*"$want"* ]]; then
        echo "ok      $settings: $out"
    else
        echo "FAILED  $settings: status $status, $lines lines, expected one naming '$want':"
        printf '%s\n' "$out"
        failed=1
    fi
done <<'CASES'
:987 DISPLAY=:987
nosuchplatform DISPLAY=:987 QT_QPA_PLATFORM=nosuchplatform
xvfb-run DISPLAY=
CASES
exit $failed
