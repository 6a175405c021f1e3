#!/bin/bash
# The Debian source and binary packages: lintian --pedantic on the .changes
# (the .dsc and every .deb with it) finds nothing but the tags explained
# below; blhc finds every compiler and linker line with Debian's flags; control
# data and contents as split; the source package's .orig is the source archive;
# the converter run from an unpacked copy; and, where installing them is
# harmless (CI, or asked for with XBM_TEST_DEB_INSTALL=1, as root, with none of
# them installed already), autopkgtest installs them and runs debian/tests on
# this machine, after which they are purged again without a trace.
# usage: check_deb.sh PACKAGE-DIR DEBIAN-BUILD-DIR WORK-DIR
#   DEBIAN-BUILD-DIR: where dist ran dpkg-buildpackage (the .changes, the log beside it)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/common.sh"
packages="$(cd "$1" && pwd)"; debian="$(cd "$2" && pwd)"
fresh_work "$3"
module_deb=$(ls "$packages"/xbmfilter_*_i386.deb)
dev_deb=$(ls "$packages"/xbmfilter-dev_*_i386.deb)
host_deb=$(ls "$packages"/xbmhost_*_i386.deb)
dsc=$(ls "$packages"/xbmfilter_*.dsc)
changes=$(ls "$debian"/xbmfilter_*_i386.changes)
version=$(dpkg-deb -f "$module_deb" Version)
upstream=${version%-*}

# dh_strip made the -dbgsym packages: the debug information of the module
# and of xbmhost, by their build IDs. The tree they were stripped from is the
# one the install step left whole (under DEB_BUILD_OPTIONS=nostrip it is
# what the packages hold).
tmp="$(ls -d "$debian"/xbmfilter-*/debian/tmp)"
for row in "xbmfilter|usr/lib/i386-linux-gnu/xbmfilter/libxbmfilter.so" "xbmhost|usr/bin/xbmhost"; do
  package=${row%%|*}; binary=${row#*|}
  dbgsym=$(ls "$packages/${package}-dbgsym_${version}_i386.deb") || fail "no ${package}-dbgsym package"
  file -b "$tmp/$binary" | grep -q "with debug_info, not stripped" \
    || fail "/$binary was installed stripped: $(file -b "$tmp/$binary")"
  id=$(readelf -n "$tmp/$binary" | sed -n 's/.*Build ID: \([0-9a-f]*\)/\1/p')
  grep -q " \./usr/lib/debug/\.build-id/${id:0:2}/${id:2}\.debug$" <<<"$(dpkg-deb -c "$dbgsym")" \
    || fail "$(basename "$dbgsym") holds no debug file for /$binary (build ID $id)"
  [ "$(dpkg-deb -f "$dbgsym" Depends)" = "$package (= $version)" ] || fail "$(basename "$dbgsym") Depends"
done
echo "dbgsym: the module's and xbmhost's debug information by build ID, from a tree installed whole"
# The unit tests ran in the package's build.
grep -q '^100% tests passed, 0 tests failed out of [1-9]' "$debian/../debian-build.log" \
  || fail "the package build ran no unit tests"
echo "package build: $(grep -m1 '^100% tests passed' "$debian/../debian-build.log")"
# The source package built again with DEB_BUILD_OPTIONS=nostrip nocheck: the
# three packages alone, their binaries whole, no test built or run.
mkdir "$work/nostrip"
(cd "$work/nostrip" && dpkg-source -q -x "$dsc" source >/dev/null 2>&1) || fail "dpkg-source -x $(basename "$dsc")"
(cd "$work/nostrip/source" && DEB_BUILD_OPTIONS="nostrip nocheck parallel=$(nproc)" \
  dpkg-buildpackage -us -uc -b -ai386 -Pcross > "$work/nostrip/build.log" 2>&1) \
  || { tail -20 "$work/nostrip/build.log"; fail "the nostrip nocheck build"; }
built=$(cd "$work/nostrip" && ls ./*.deb | sed 's|^\./||' | tr '\n' ' ')
[ "$built" = "xbmfilter-dev_${version}_i386.deb xbmfilter_${version}_i386.deb xbmhost_${version}_i386.deb " ] \
  || fail "nostrip built $built"
for row in "xbmfilter_${version}_i386.deb|usr/lib/i386-linux-gnu/xbmfilter/libxbmfilter.so" \
           "xbmhost_${version}_i386.deb|usr/bin/xbmhost"; do
  dpkg-deb -x "$work/nostrip/${row%%|*}" "$work/nostrip/root"
  file -b "$work/nostrip/root/${row#*|}" | grep -q "with debug_info, not stripped" \
    || fail "nostrip: /${row#*|} was stripped"
done
if grep -q 'tests passed\|xbm_unit_tests' "$work/nostrip/build.log"; then fail "nocheck: tests were built or run"; fi
echo "nostrip nocheck: $built- binaries whole, no -dbgsym, no test built"

# Every tag fails but these:
#   no-homepage-field, upstream-metadata-missing-bug-tracking,
#   upstream-metadata-missing-repository: there is no public web site, bug
#   tracker or repository to name yet;
#   unused-override no-debian-changes: only a release's Debian diff is empty
#   (debian/source/lintian-overrides says why); a snapshot's holds its entry.
allowed='^([IP]: xbmfilter source: (no-homepage-field|upstream-metadata-missing-bug-tracking|upstream-metadata-missing-repository|unused-override no-debian-changes)( |$)|N: [0-9]+ hints? overridden)'
lintian --pedantic -I -E --tag-display-limit 0 "$changes" 2>&1 \
  | grep -v -e 'running with root privileges' > "$work/lintian.txt" || true
grep -Ev "$allowed" "$work/lintian.txt" > "$work/lintian-unexplained.txt" || true
[ ! -s "$work/lintian-unexplained.txt" ] || fail "lintian: $(cat "$work/lintian-unexplained.txt")"
echo "lintian --pedantic on $(basename "$changes"): $(wc -l < "$work/lintian.txt") tags, all explained"
sed 's/^/  /' "$work/lintian.txt"
# --debian: Debian's compilers make position-independent programs without -pie.
blhc --debian --all "$debian/../debian-build.log" > "$work/blhc.txt" 2>&1 || fail "blhc: $(cat "$work/blhc.txt")"
echo "blhc: every compiler and linker line has the build flags"

grep -q "^ [0-9a-f]* [0-9]* xbmfilter_$upstream.orig.tar.gz$" "$dsc" || fail "the .dsc names no .orig.tar.gz"
cmp -s "$debian/xbmfilter_$upstream.orig.tar.gz" "$packages/xbmfilter-$upstream.tar.gz" \
  || fail "the .orig.tar.gz is not the source archive"

field() { dpkg-deb -f "$1" "$2"; }
[ "$(field "$dev_deb" Depends)" = "xbmfilter (= $version)" ] || fail "xbmfilter-dev Depends: $(field "$dev_deb" Depends)"
[ "$(field "$dev_deb" Suggests)" = "g++-multilib, gcc-multilib" ] || fail "xbmfilter-dev Suggests: $(field "$dev_deb" Suggests)"
grep -q "^xbmfilter (= $version), libc6 (>= 2\.[0-9]*), libgcc-s1 (>= [0-9.]*), libgif7 (>= [0-9.]*), libjpeg62-turbo (>= [0-9.]*), libspng0 (>= [0-9.]*), libstdc++6 (>= [0-9.]*)$" \
  <<<"$(field "$host_deb" Depends)" || fail "xbmhost Depends: $(field "$host_deb" Depends)"
[ -z "$(field "$host_deb" Recommends)" ] || fail "xbmhost Recommends: $(field "$host_deb" Recommends)"
# stb_image and stb_image_resize are compiled in.
[ "$(field "$host_deb" Static-Built-Using)" = "libstb (= $(dpkg-query -W -f='${source:Version}' libstb-dev:i386))" ] \
  || fail "xbmhost Static-Built-Using: $(field "$host_deb" Static-Built-Using)"
for row in "$module_deb|same" "$dev_deb|same" "$host_deb|foreign"; do
  deb=${row%|*}
  [ "$(field "$deb" Multi-Arch)" = "${row##*|}" ] || fail "$(basename "$deb"): Multi-Arch: $(field "$deb" Multi-Arch)"
done
synopses=$(for deb in "$module_deb" "$dev_deb" "$host_deb"; do field "$deb" Description | sed -n 1p; done)
[ "$(sort -u <<<"$synopses" | wc -l)" -eq 3 ] || fail "the packages share a synopsis: $synopses"
for deb in "$module_deb" "$dev_deb" "$host_deb"; do
  [ "$(field "$deb" Architecture)" = i386 ] || fail "$(basename "$deb"): architecture"
  [ "$(ar t "$deb" | tr '\n' ' ')" = "debian-binary control.tar.xz data.tar.xz " ] \
    || fail "$(basename "$deb") members: $(ar t "$deb" | tr '\n' ' ')"
  contents=$(dpkg-deb -c "$deb" | grep -v ' \./$')
  [ "$(grep -c ' \./usr/' <<<"$contents")" -eq "$(grep -c ' \./' <<<"$contents")" ] \
    || fail "$(basename "$deb") installs outside /usr"
  if grep -q '\.debug$' <<<"$contents"; then fail "debug information in $(basename "$deb")"; fi
done
has() { # PACKAGE FILE...
  local deb="$1" contents f; shift
  contents=$(dpkg-deb -c "$deb")
  for f in "$@"; do
    grep -q " \./$f\( \|$\)" <<<"$contents" || fail "$(basename "$deb") lacks /$f"
  done
}
has "$module_deb" usr/lib/i386-linux-gnu/xbmfilter/libxbmfilter.so usr/share/doc/xbmfilter/copyright \
  usr/share/doc/xbmfilter/changelog.gz usr/share/doc/xbmfilter/changelog.Debian.gz \
  'usr/share/doc/xbmfilter/README.md\(\.gz\)\?'
# Documents over 4 KiB compressed; the example's sources left to be built as they are.
has "$dev_deb" usr/include/xbmfilter.h usr/include/xbmfilter_kernel.h \
  usr/lib/i386-linux-gnu/pkgconfig/xbmfilter.pc usr/lib/i386-linux-gnu/cmake/xbmfilter/xbmfilterConfig.cmake \
  usr/share/doc/xbmfilter/host-guide.md.gz usr/share/doc/xbmfilter/examples/consumer.c
has "$host_deb" usr/bin/xbmhost usr/share/man/man1/xbmhost.1.gz \
  usr/share/bash-completion/completions/xbmhost
# The Debian changelog names the packages' version in its first entry.
dpkg-deb --fsys-tarfile "$module_deb" | tar -xO ./usr/share/doc/xbmfilter/changelog.Debian.gz | gunzip \
  | sed -n 1p | grep -q "^xbmfilter ($version) " || fail "the Debian changelog's first entry is not $version"

for deb in "$module_deb" "$dev_deb" "$host_deb"; do dpkg-deb -x "$deb" "$work/root"; done
big=$(cd "$work/root" && find usr/share/doc -type f -size +4k ! -name '*.gz' ! -name copyright ! -path '*/examples/*')
[ -z "$big" ] || fail "documents over 4 KiB left uncompressed: $big"
round_trip "unpacked packages" "$root/samples" "$work/samples" "$work/root/usr/bin/xbmhost"

if [ "${XBM_TEST_DEB_INSTALL:-}" = 0 ]; then
  echo "packages not installed on this machine (XBM_TEST_DEB_INSTALL=0)"
  exit 0
elif [ "${XBM_TEST_DEB_INSTALL:-}" != 1 ] && [ "${CI:-}" != true ]; then
  echo "packages not installed on this machine (CI does; XBM_TEST_DEB_INSTALL=1 to do it here)"
  exit 0
fi
[ "$(id -u)" -eq 0 ] || fail "installing the packages needs root"
for p in xbmfilter xbmfilter-dev xbmhost; do
  # "not-installed" is what dpkg says of a package it knows of but has not
  # installed; anything else (installed, or configuration files left) is a
  # user's and stays untouched.
  case "$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null)" in
    "" | not-installed) ;;
    *) fail "$p is installed already; not touching it" ;;
  esac
done
purge() { DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq xbmhost xbmfilter-dev xbmfilter >/dev/null 2>&1 || true; }
trap purge EXIT
# autopkgtest installs the packages with apt-get and runs debian/tests here.
autopkgtest "$changes" -- null > "$work/autopkgtest.log" 2>&1 \
  || { tail -40 "$work/autopkgtest.log"; fail "autopkgtest"; }
sed -n '/@@@@ summary/,/^autopkgtest/p' "$work/autopkgtest.log" | grep -v '^autopkgtest'
files=$(dpkg -L xbmfilter xbmfilter-dev xbmhost | grep -v '/$')
purge
trap - EXIT
for f in $files; do
  [ -d "$f" ] && continue
  [ ! -e "$f" ] && [ ! -L "$f" ] || fail "$f is still there after purging"
done
for p in xbmfilter xbmfilter-dev xbmhost; do
  dpkg-query -W "$p" >/dev/null 2>&1 && fail "$p is still known to dpkg"
done
echo "packages installed by autopkgtest, its tests passed, purged cleanly"
