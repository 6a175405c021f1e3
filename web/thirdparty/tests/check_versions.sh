#!/bin/sh
# The sources the wasm build compiles are Debian's sources of the very
# binary packages the native converter links: each unpacked package's
# changelog names the version dpkg reports for the installed i386 package,
# and Debian's patches are applied. Where the archives do not hold that
# version's source, fetch-sources.sh records the revision of the same
# upstream version that stands in for it; that is reported, and fails only
# with XBM_WEB_EXACT_REVISION=1.
# usage: check_versions.sh SOURCES-DIR
set -eu
sources=$1
manifest="$sources/sources.txt"
[ -f "$manifest" ] || { echo "FAIL: $manifest is missing (fetch-sources.sh writes it)"; exit 1; }
failures=0
checked=0
for binary in zlib1g-dev:i386 libspng-dev:i386 libjpeg62-turbo-dev:i386 libgif-dev:i386; do
    # shellcheck disable=SC2046 # two words: the name and the version
    set -- $(dpkg-query -W -f='${source:Package} ${source:Version}' "$binary")
    name=$1 installed=$2
    dir=$(awk -v n="$name" '$1 == n { print $4 }' "$manifest")
    if [ -z "$dir" ] || [ ! -f "$sources/$dir/debian/changelog" ]; then
        echo "FAIL: $name: no unpacked source in $sources"
        failures=$((failures + 1))
        continue
    fi
    unpacked=$(dpkg-parsechangelog -l "$sources/$dir/debian/changelog" -S Version)
    stand_in=$(awk -v n="$name" '$1 == n { print $3 }' "$manifest")
    upstream_installed=${installed#*:}
    upstream_unpacked=${unpacked#*:}
    if [ "$unpacked" != "$installed" ] && [ "$unpacked" = "$stand_in" ] &&
        [ "${upstream_unpacked%-*}" = "${upstream_installed%-*}" ] &&
        [ "${XBM_WEB_EXACT_REVISION:-}" != 1 ]; then
        echo "note: $name: the archives do not hold the source of $installed ($binary);" \
            "$unpacked, the same upstream version, stands in for it"
    elif [ "$unpacked" != "$installed" ]; then
        echo "FAIL: $name: the sources are $unpacked, the installed $binary is $installed"
        failures=$((failures + 1))
    else
        echo "ok: $name $installed ($binary)"
    fi
    series="$sources/$dir/debian/patches/series"
    if [ -s "$series" ]; then
        want=$(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' -e 's/[[:space:]].*//' "$series")
        got=$(cat "$sources/$dir/.pc/applied-patches" 2>/dev/null || true)
        if [ "$want" != "$got" ]; then
            echo "FAIL: $name: Debian's patches are not all applied (want: $(echo "$want" | tr "\\n" " ")applied: $(echo "$got" | tr "\\n" " "))"
            failures=$((failures + 1))
        else
            echo "ok: $name: $(echo "$want" | wc -l) Debian patches applied"
        fi
    fi
    checked=$((checked + 1))
done
[ "$failures" -eq 0 ] || exit 1
echo "PASS: $checked source packages at the installed versions (or, where noted, their upstream versions)"
