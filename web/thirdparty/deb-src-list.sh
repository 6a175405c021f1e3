#!/bin/sh
# deb-src-list.sh OUT-DIR: writes OUT-DIR/machine.list and
# OUT-DIR/machine.sources, the machine's apt `deb` entries turned into
# `deb-src`, so that a private apt configuration can fetch source packages
# from the archives the machine already uses, and no file of ours names a
# package host. Only what apt itself reads counts: the source list and, in
# the source parts folder, the *.list (one-line) and *.sources (deb822)
# files; deb822 stanzas with `Enabled: no` are left out.
set -eu

fail() {
    echo "deb-src-list: $*" >&2
    exit 1
}

[ $# -eq 1 ] || fail "usage: deb-src-list.sh OUT-DIR"
out=$1
mkdir -p "$out" || fail "$out: cannot create the folder"

L="" P=""
eval "$(apt-config shell L Dir::Etc::SourceList/f P Dir::Etc::SourceParts/d)" ||
    fail "apt-config cannot tell where the machine's source lists are"
[ -n "$L" ] || L=/etc/apt/sources.list
[ -n "$P" ] || P=/etc/apt/sources.list.d/

# `deb [options] URI SUITE [COMPONENT...]` becomes the same line with deb-src;
# comments, deb-src lines and anything else are dropped.
one_line_to_src() {
    sed -n -e 's/#.*//' -e 's/[[:space:]]*$//' -e 's/^[[:space:]]*deb[[:space:]]\{1,\}/deb-src /p' "$1"
}

# Each stanza whose Types include deb, as a stanza of Types deb-src with its
# other fields (continuation lines too) as they are; comment lines dropped.
deb822_to_src() {
    awk '
        function flush() {
            if (n > 0 && has_deb && !disabled) {
                for (i = 1; i <= n; i++) print kept[i]
                print ""
            }
            n = 0; has_deb = 0; disabled = 0
        }
        /^[[:space:]]*#/ { next }
        /^[[:space:]]*$/ { flush(); next }
        {
            line = $0
            if (match(line, /^[A-Za-z0-9-]+:/)) {
                field = tolower(substr(line, 1, RLENGTH - 1))
                value = substr(line, RLENGTH + 1)
                if (field == "types") {
                    m = split(value, types, /[[:space:]]+/)
                    for (j = 1; j <= m; j++) if (types[j] == "deb") has_deb = 1
                    line = "Types: deb-src"
                } else if (field == "enabled") {
                    gsub(/[[:space:]]/, "", value)
                    if (tolower(value) == "no") disabled = 1
                }
            }
            kept[++n] = line
        }
        END { flush() }
    ' "$1"
}

list="$out/machine.list"
sources="$out/machine.sources"
: >"$list.new"
: >"$sources.new"
if [ -f "$L" ]; then
    one_line_to_src "$L" >>"$list.new"
fi
for f in "$P"*.list; do
    if [ -f "$f" ]; then
        one_line_to_src "$f" >>"$list.new"
    fi
done
for f in "$P"*.sources; do
    if [ -f "$f" ]; then
        deb822_to_src "$f" >>"$sources.new"
    fi
done
mv "$list.new" "$list"
mv "$sources.new" "$sources"
if [ ! -s "$list" ] && [ ! -s "$sources" ]; then
    fail "the machine's apt configuration ($L, $P*.list, $P*.sources) has no deb entry"
fi
