#!/usr/bin/env bash
# The README's picture of the main window is the window as the built program draws it now.
#   docs_picture.sh BINARY PICTURE OUTPUT
# PICTURE is the picture in docs/, OUTPUT where the fresh one goes. Both are drawn with the
# Liberation fonts alone (scripts/screenshot.sh sees to it), so they agree to the pixel.
set -euo pipefail
binary=$1 picture=$2 output=$3
root=$(dirname "$(realpath "$0")")/../..
command -v compare >/dev/null || {
    echo "docs_picture.sh: compare is missing (Debian package imagemagick)" >&2
    exit 1
}
# A machine loaded enough to capture before the first paint gets two more tries.
for attempt in 1 2 3; do
    "$root/scripts/screenshot.sh" "$binary" "$output" >/dev/null
    # compare prints the count of differing pixels on stderr, and fails when the sizes differ.
    differing=$(compare -metric AE "$output" "$picture" null: 2>&1 || true)
    [ "$differing" = 0 ] && break
done
if [ "$differing" != 0 ]; then
    echo "docs_picture.sh: $picture differs from the window as it is now ($differing pixels," \
        "in $output); remake it with: scripts/screenshot.sh $binary $picture" >&2
    exit 1
fi
echo "docs_picture.sh: $picture is the window as it is now"
