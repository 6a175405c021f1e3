#!/bin/bash
# The release archives as a user gets them: each unpacked into an empty folder,
# its example host run there on the samples (the Windows one under Wine), and
# the debug archive unpacked over it gives a debugger the module's source lines.
# usage: check_archives.sh PACKAGE-DIR WORK-DIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/common.sh"
packages="$1"
fresh_work "$2"

(cd "$packages" && sha256sum -c --quiet SHA256SUMS) || fail "SHA256SUMS does not match the packages"
[ "$(sed 's/^[0-9a-f]\{64\}  //' "$packages/SHA256SUMS")" = "$(cd "$packages" && ls | grep -vx SHA256SUMS | LC_ALL=C sort)" ] \
  || fail "SHA256SUMS lists other files than those beside it: $(cat "$packages/SHA256SUMS")"
echo "SHA256SUMS: sha256sum -c passes, and it lists exactly the $(wc -l < "$packages/SHA256SUMS") files beside it"

# The same for every user: tarballs owned by 0:0 by number, zips without
# extra fields (where a packer's UID and GID would go).
for tarball in "$packages"/*.tar.gz; do
  owners=$(tar -tvzf "$tarball" --numeric-owner | awk '{print $2}' | sort -u | tr '\n' ' ')
  [ "$owners" = "0/0 " ] || fail "$(basename "$tarball") has the owners $owners"
  names=$(tar -tvzf "$tarball" | awk '{print $2}' | sort -u | tr '\n' ' ')
  case "$names" in "0/0 " | "root/root ") ;; *) fail "$(basename "$tarball") names its owners: $names" ;; esac
done
python3 - "$packages"/*.zip <<'PY' || fail "a zip carries extra fields"
import sys, zipfile
for path in sys.argv[1:]:
    extra = [i.filename for i in zipfile.ZipFile(path).infolist() if i.extra]
    if extra:
        sys.exit(f"{path}: extra fields in {extra[:3]}")
PY
echo "tarballs owned by 0/0, zips without extra fields"

# has_notices FILE TEXT...: a THIRD-PARTY-NOTICES.txt naming each TEXT.
has_notices() {
  local file="$1" text; shift
  [ -s "$file" ] || fail "no $file"
  for text in "$@"; do grep -qF -- "$text" "$file" || fail "$file does not name $text"; done
}

# The source archive: the committed tree in one folder, stamped with its commit,
# and that stamp gives the same version as the checkout it came from.
source=$(ls "$packages"/xbmfilter-*.tar.gz | grep -v -e '-linux-i386' | sed -n 1p)
[ -n "$source" ] || fail "no source archive"
top="$(basename "$source" .tar.gz)"
mkdir "$work/source"
(cd "$work/source" && tar xzf "$source")
[ "$(ls "$work/source")" = "$top" ] || fail "$top.tar.gz does not unpack into one folder $top"
[ ! -e "$work/source/$top/.git" ] || fail "the source archive holds .git"
grep -q '^\$Format' "$work/source/$top/cmake/source-commit.txt" && fail "the source archive's stamp is empty"
from_archive=$(version_of "$work/source/$top")
[ "xbmfilter-$from_archive" = "$top" ] || fail "the archive says $from_archive, its name $top"
echo "source archive: $top, version from its stamp"

# Linux
tarball=$(ls "$packages"/xbmfilter-*-linux-i386.tar.gz)
top="$(basename "$tarball" .tar.gz)"
mkdir "$work/linux"
(cd "$work/linux" && tar xzf "$tarball")
[ "$(ls "$work/linux")" = "$top" ] || fail "$top.tar.gz does not unpack into one folder $top"
linux="$work/linux/$top"
module=lib/i386-linux-gnu/xbmfilter/libxbmfilter.so
for f in $module include/xbmfilter.h share/doc/xbmfilter/LICENSE \
         share/doc/xbmfilter/CHANGELOG.md bin/xbmhost share/man/man1/xbmhost.1.gz; do
  [ -e "$linux/$f" ] || fail "$top.tar.gz lacks $f"
done
has_notices "$linux/share/doc/xbmfilter/THIRD-PARTY-NOTICES.txt" "stb_image and stb_image_resize" "ALTERNATIVE A - MIT License"
"$linux/bin/xbmhost" --version | grep -qxF "module: $(cd "$(dirname "$linux/$module")" && pwd -P)/libxbmfilter.so" \
  || fail "the unpacked xbmhost loads another module"
round_trip "linux archive" "$root/samples" "$work/linux-samples" "$linux/bin/xbmhost"
(cd "$work/linux" && tar xzf "$packages/$top-debug.tar.gz")
line=$(gdb -nx -batch -ex "info line fltInfo" "$linux/$module" 2>&1)
echo "$line" | grep -q 'src/entry/flt_info.cpp' || fail "no source lines through the debug link: $line"
echo "linux debug archive: $line"

# Windows
zip=$(ls "$packages"/xbmfilter-*-win32.zip)
top="$(basename "$zip" .zip)"
mkdir "$work/windows"
(cd "$work/windows" && cmake -E tar xf "$zip")
[ "$(ls "$work/windows")" = "$top" ] || fail "$top.zip does not unpack into one folder $top"
windows="$work/windows/$top"
for f in bin/xbmfilter.dll include/xbmfilter.h share/doc/xbmfilter/LICENSE \
         share/doc/xbmfilter/CHANGELOG.md example/xbmhost.exe example/VELKOR32.dll; do
  [ -e "$windows/$f" ] || fail "$top.zip lacks $f"
done
has_notices "$windows/share/doc/xbmfilter/THIRD-PARTY-NOTICES.txt" "stb_image and stb_image_resize" \
  "winpthreads" "Copyright 2011-2016 mingw-w64 project" "Lockless Inc."
export XBM_WINEPREFIX="$work/wineprefix"
sh "$root/cmake/wine-prefix.sh" "$XBM_WINEPREFIX" >/dev/null
wine_host() { sh "$root/cmake/wine-run.sh" "$windows/example/xbmhost.exe" "$@"; }
wine_host --version | tr -d '\r' | grep -qi 'module: .*\\bin\\xbmfilter.dll$' \
  || fail "the unpacked xbmhost.exe loads another module: $(wine_host --version)"
# Every binary says its release in its version resource, and xbmhost reads the module's.
version=${top#xbmfilter-}; version=${version%-win32}
for f in bin/xbmfilter.dll example/VELKOR32.dll example/xbmhost.exe; do
  strings -e l "$windows/$f" | grep -qx "$version" || fail "$f has no version resource saying $version"
done
wine_host --version | tr -d '\r' | grep -qx "module version: $version" \
  || fail "xbmhost.exe reads no module version: $(wine_host --version)"
round_trip "windows archive" "$root/samples" "$work/windows-samples" wine_host
for f in "$work"/windows-samples/*.pbm; do
  cmp -s "$f" "$work/linux-samples/$(basename "$f")" || fail "$(basename "$f"): Windows and Linux differ"
done
echo "windows archive: the same PBM files as the Linux archive"
(cd "$work/windows" && cmake -E tar xf "$packages/$top-debug.zip")
[ -f "$windows/bin/xbmfilter.dll.debug" ] || fail "the debug archive lacks bin/xbmfilter.dll.debug"
link=$(i686-w64-mingw32-objdump -s -j .gnu_debuglink "$windows/bin/xbmfilter.dll" | grep -c 'xbmfilter.dll.d')
[ "$link" -ge 1 ] || fail "xbmfilter.dll has no debug link"

# The web zip: the page, the module, the README, and the licences the page links to.
zip=$(ls "$packages"/xbmfilter-*-web.zip)
top="$(basename "$zip" .zip)"
mkdir "$work/web"
(cd "$work/web" && cmake -E tar xf "$zip")
web="$work/web/$top"
for f in xbmfilter.html xbmfilter.mjs README.txt LICENSE.txt THIRD-PARTY-NOTICES.txt; do
  [ -f "$web/$f" ] || fail "$top.zip lacks $f"
done
cmp -s "$web/LICENSE.txt" "$root/LICENSE" || fail "$top.zip's LICENSE.txt is not LICENSE"
has_notices "$web/THIRD-PARTY-NOTICES.txt" "zlib" "libspng" "libjpeg-turbo" "giflib" \
  "Independent JPEG Group" "Jean-loup Gailly" "Redistribution and use in source and binary forms"
grep -q 'id="licences"' "$web/xbmfilter.html" && grep -q 'href="THIRD-PARTY-NOTICES.txt"' "$web/xbmfilter.html" \
  || fail "the page has no licences section linking to the notices"
echo "web zip: the page (with its licences), the module, LICENSE.txt and the notices of what it compiles in"
echo "archives: unpacked and run outside the build tree"
