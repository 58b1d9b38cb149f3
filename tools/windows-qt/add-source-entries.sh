#!/usr/bin/env bash
# Makes `apt-get source PACKAGE` work: when apt knows no source of PACKAGE, adds a deb-src
# entry for every archive already configured for binary packages (one-line .list and deb822
# .sources files alike) and updates apt's lists. The entries name the same archives, so no
# address is written here.   add-source-entries.sh PACKAGE
set -euo pipefail
package=$1
sources_dir=/etc/apt/sources.list.d
ours=rs232-tester-src

as_root() {
    if [[ $(id -u) -eq 0 ]]; then "$@"; else sudo "$@"; fi
}

if apt-cache showsrc --only-source "$package" 2>/dev/null | grep -q '^Package: '; then
    exit 0
fi

# deb822 stanzas that hold binary packages only, turned into source stanzas; a stanza that
# already lists deb-src, or is switched off, is left out.
source_stanzas() {
    local file
    for file in "$sources_dir"/*.sources; do
        [[ -f $file && $(basename "$file") != "$ours.sources" ]] || continue
        awk 'BEGIN { RS = ""; ORS = "\n\n" }
        {
            n = split($0, lines, "\n"); types = ""; enabled = 1
            for (i = 1; i <= n; i++) {
                field = tolower(lines[i])
                if (field ~ /^types:/) types = " " substr(lines[i], 7) " "
                if (field ~ /^enabled:[ \t]*no/) enabled = 0
            }
            gsub(/[ \t]+/, " ", types)
            if (!enabled || types !~ / deb / || types ~ / deb-src /) next
            stanza = ""
            for (i = 1; i <= n; i++) {
                if (lines[i] ~ /^#/) continue
                if (tolower(lines[i]) ~ /^types:/) lines[i] = "Types: deb-src"
                stanza = stanza lines[i] "\n"
            }
            printf "%s\n", stanza
        }' "$file"
    done
}

# One-line entries: each deb line as a deb-src line, unless that line is there already.
source_lines() {
    local files=() file line
    [[ -f /etc/apt/sources.list ]] && files+=(/etc/apt/sources.list)
    for file in "$sources_dir"/*.list; do
        [[ -f $file && $(basename "$file") != "$ours.list" ]] && files+=("$file")
    done
    ((${#files[@]})) || return 0
    sed -n 's/^[[:space:]]*deb[[:space:]]\{1,\}/deb-src /p' "${files[@]}" | sort -u |
        while IFS= read -r line; do
            grep -qxF "$line" "${files[@]}" || echo "$line"
        done
}

echo "== adding deb-src entries for the configured archives ($sources_dir/$ours.*)"
stanzas=$(source_stanzas)
lines=$(source_lines)
if [[ -n $stanzas ]]; then
    echo "$stanzas" | as_root tee "$sources_dir/$ours.sources" >/dev/null
fi
if [[ -n $lines ]]; then
    echo "$lines" | as_root tee "$sources_dir/$ours.list" >/dev/null
fi
as_root apt-get -o DPkg::Lock::Timeout=600 update -q >/dev/null
apt-cache showsrc --only-source "$package" 2>/dev/null | grep -q '^Package: ' || {
    echo "add-source-entries: no archive here offers the source of $package" >&2
    exit 1
}
