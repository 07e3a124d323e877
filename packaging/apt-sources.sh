# shellcheck shell=bash
# Sourced by the scripts that bootstrap a Debian: they fetch from the mirror this machine's own
# apt uses (a local one included), never from a host named here.
#   apt_source_uri SUITE    prints the first URI whose entry serves SUITE, or fails

apt_source_uri() {
    local suite=$1 file
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] || continue
        # deb822: one stanza a paragraph, "Field: value" lines.
        awk -v suite="$suite" '
            BEGIN { RS = ""; FS = "\n" }
            {
                types = ""; uris = ""; suites = ""; enabled = "yes"
                for (i = 1; i <= NF; i++) {
                    line = $i
                    if (line ~ /^[ \t]*#/ || line !~ /:/) continue
                    key = tolower(line); sub(/:.*/, "", key)
                    sub(/^[^:]*:[ \t]*/, "", line)
                    if (key == "types") types = line
                    else if (key == "uris") uris = line
                    else if (key == "suites") suites = line
                    else if (key == "enabled") enabled = tolower(line)
                }
                if (enabled == "no" || (" " types " ") !~ / deb /) next
                if ((" " suites " ") ~ (" " suite " ")) { split(uris, u, /[ \t]+/); print u[1]; exit }
            }' "$file" | grep . && return 0
    done
    # One-line format: deb [options] URI SUITE COMPONENT...
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$file" ] || continue
        sed -E 's/\[[^]]*\]//' "$file" |
            awk -v suite="$suite" '$1 == "deb" && $3 == suite { print $2; exit }' | grep . && return 0
    done
    return 1
}
