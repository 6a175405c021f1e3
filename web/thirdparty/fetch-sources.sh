#!/bin/sh
# fetch-sources.sh DEST: unpacks under DEST the Debian source packages of the
# picture libraries the native converter links, at exactly the versions of
# the installed i386 binary packages, with Debian's patches applied, so that
# the wasm build decodes with the same code. Nothing happens when DEST already
# holds those versions.
#
# The packages come through a private apt configuration under DEST/apt whose
# source list is the machine's own `deb` entries turned into `deb-src`: no
# file here names a package host, and the machine's apt state is not touched.
# Works as root and as an ordinary user.
set -eu

# The binary packages whose sources are wanted, as the native build links them.
BINARIES="zlib1g-dev:i386 libspng-dev:i386 libjpeg62-turbo-dev:i386 libgif-dev:i386"

fail() {
    echo "fetch-sources: $*" >&2
    exit 1
}

[ $# -eq 1 ] || fail "usage: fetch-sources.sh DEST"
mkdir -p "$1" || fail "$1: cannot create the folder"
DEST=$(cd "$1" && pwd)
APT="$DEST/apt"
HERE=$(cd "$(dirname "$0")" && pwd)
MANIFEST="$DEST/sources.txt"

for tool in dpkg-query apt-get dpkg-source dpkg-parsechangelog; do
    command -v "$tool" >/dev/null 2>&1 ||
        fail "$tool is missing (apt-get and dpkg-dev provide the tools this needs)"
done

# What is wanted, one line per source package: NAME VERSION FOLDER, the
# version that of the installed binary package, FOLDER relative to DEST.
# The folder dpkg-source makes is NAME-UPSTREAM, without epoch and revision.
folder_of() {
    upstream=${2#*:}
    upstream=${upstream%-*}
    echo "$1-$upstream"
}
for binary in $BINARIES; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$binary" 2>/dev/null) || status=""
    [ "$status" = installed ] || fail "$binary is not installed (the native build links it)"
done
wanted=$(for binary in $BINARIES; do
    dpkg-query -W -f='${source:Package} ${source:Version}\n' "$binary"
done | sort -u | while read -r name version; do
    echo "$name $version $(folder_of "$name" "$version")"
done)

# The version a folder's changelog declares, which is what was unpacked.
unpacked_version() {
    [ -f "$1/debian/changelog" ] || return 0
    dpkg-parsechangelog -l "$1/debian/changelog" -S Version 2>/dev/null || true
}

# MANIFEST says, one line per source package, NAME INSTALLED FETCHED FOLDER;
# FETCHED differs from INSTALLED only where XBM_WEB_ALLOW_OTHER_REVISION (1 when unset)
# let another revision stand in for one the archives no longer hold.
all_present() {
    [ -f "$MANIFEST" ] || return 1
    [ "$(cut -d' ' -f1,2,4 "$MANIFEST")" = "$wanted" ] || return 1
    while read -r name installed fetched dir; do
        [ "$(unpacked_version "$DEST/$dir")" = "$fetched" ] || return 1
        [ "$fetched" = "$installed" ] || [ "${XBM_WEB_ALLOW_OTHER_REVISION-1}" = 1 ] || return 1
    done <"$MANIFEST"
}

if all_present; then
    exit 0
fi

# One fetch at a time into DEST: two builds may share it.
if command -v flock >/dev/null 2>&1; then
    exec 9>"$DEST/.lock"
    flock 9
    if all_present; then
        exit 0
    fi
fi

# The private source list: the machine's deb entries as deb-src.
mkdir -p "$APT/sources.list.d" "$APT/lists/partial" "$APT/cache/archives/partial" "$APT/empty"
sh "$HERE/deb-src-list.sh" "$APT/sources.list.d"

# Downloads run as whoever runs this, so that no other user needs access to DEST.
user=$(id -un)
apt_private() {
    tool=$1
    shift
    "$tool" -q \
        -o Dir::Etc::SourceList="$APT/empty/none.list" \
        -o Dir::Etc::SourceParts="$APT/sources.list.d" \
        -o Dir::State::Lists="$APT/lists" \
        -o Dir::Cache="$APT/cache" \
        -o Dir::Cache::archives="$APT/cache/archives" \
        -o APT::Sandbox::User="$user" \
        "$@"
}

# Fetches and unpacks NAME=VERSION into DEST; the log goes to $APT/source-NAME.log.
fetch() {
    apt_private apt-get source "$1=$2" >"$APT/source-$1.log" 2>&1
}

# The other Debian revisions of the same upstream version the archive offers.
other_revisions() {
    apt_private apt-cache showsrc "$1" 2>/dev/null | sed -n 's/^Version: //p' | sort -u |
        while read -r offered; do
            if [ "$offered" != "$2" ] && [ "$(folder_of "$1" "$offered")" = "$3" ]; then
                echo "$offered"
            fi
        done
}

# The newest of the versions on standard input, in dpkg's order.
newest() {
    best=""
    while read -r v; do
        if [ -z "$best" ] || dpkg --compare-versions "$v" gt "$best"; then
            best=$v
        fi
    done
    echo "$best"
}

# An archive without sources (as some third-party ones are) fails the
# update; what the others offer may still be enough.
if ! apt_private apt-get update >"$APT/update.log" 2>&1; then
    cat "$APT/update.log" >&2
    echo "fetch-sources: warning: apt-get update with the deb-src list in" \
        "$APT/sources.list.d failed for some archives (above); going on with the others" >&2
fi

rm -f "$MANIFEST"
cd "$DEST"
echo "$wanted" | while read -r name version dir; do
    got=$version
    if [ "$(unpacked_version "$DEST/$dir")" != "$version" ]; then
        rm -rf "${DEST:?}/$dir"
        if ! fetch "$name" "$version"; then
            offered=$(other_revisions "$name" "$version" "$dir")
            cat "$APT/source-$name.log" >&2
            if [ "${XBM_WEB_ALLOW_OTHER_REVISION-1}" != 1 ] || [ -z "$offered" ]; then
                echo "fetch-sources: cannot fetch the source package $name $version, the" \
                    "installed binary package's version, from the archives in" \
                    "$APT/sources.list.d." >&2
                [ -z "$offered" ] || echo "fetch-sources: the archives offer $name" \
                    "$(echo "$offered" | tr '\n' ' ')instead; XBM_WEB_ALLOW_OTHER_REVISION=1" \
                    "takes the newest of them, and the version check then reports the" \
                    "difference." >&2
                exit 1
            fi
            got=$(echo "$offered" | newest)
            echo "fetch-sources: warning: $name $version cannot be fetched; taking $got" \
                "in its place, the same upstream version (XBM_WEB_ALLOW_OTHER_REVISION=0 refuses instead)" >&2
            fetch "$name" "$got" || fail "cannot fetch the source package $name $got either"
        fi
        unpacked=$(unpacked_version "$DEST/$dir")
        [ "$unpacked" = "$got" ] ||
            fail "the source package $name unpacked to $dir with version '$unpacked', not $got"
    fi
    echo "$name $version $got $dir"
done >"$MANIFEST.new"
mv "$MANIFEST.new" "$MANIFEST"
