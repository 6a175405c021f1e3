#!/bin/bash
# The Debian packages: lintian finds nothing to say but the tags explained
# below; control data and contents as split; the converter run from an unpacked
# copy; and, where installing them is harmless (CI, or asked for with
# XBM_TEST_DEB_INSTALL=1, as root, with none of them installed already),
# installed with apt-get, run from /usr, the manual page shown by man, and
# purged again without a trace.
# usage: check_deb.sh PACKAGE-DIR WORK-DIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
. "$here/common.sh"
packages="$(cd "$1" && pwd)"; work="$2"
rm -rf "$work"; mkdir -p "$work"
module_deb=$(ls "$packages"/xbmfilter_*_i386.deb)
dev_deb=$(ls "$packages"/xbmfilter-dev_*_i386.deb)
host_deb=$(ls "$packages"/xbmhost_*_i386.deb)
version=$(dpkg-deb -f "$module_deb" Version)

# Errors, warnings, pedantic, info and experimental tags all fail.
lintian --pedantic -I -E --tag-display-limit 0 "$module_deb" "$dev_deb" "$host_deb" 2>&1 \
  | grep -v -e 'running with root privileges' > "$work/lintian.txt" || true
[ ! -s "$work/lintian.txt" ] || fail "lintian: $(cat "$work/lintian.txt")"
echo "lintian --pedantic: nothing to report"

field() { dpkg-deb -f "$1" "$2"; }
[ "$(field "$dev_deb" Depends)" = "xbmfilter (= $version)" ] || fail "xbmfilter-dev Depends: $(field "$dev_deb" Depends)"
grep -q "^xbmfilter (= $version), libc6 (>= 2\.[0-9]*), libgcc-s1 (>= [0-9.]*), libgif7 (>= [0-9.]*), libjpeg62-turbo (>= [0-9.]*), libspng0 (>= [0-9.]*), libstdc++6 (>= [0-9.]*)$" \
  <<<"$(field "$host_deb" Depends)" || fail "xbmhost Depends: $(field "$host_deb" Depends)"
[ -z "$(field "$host_deb" Recommends)" ] || fail "xbmhost Recommends: $(field "$host_deb" Recommends)"
for deb in "$module_deb" "$dev_deb" "$host_deb"; do
  [ "$(field "$deb" Architecture)" = i386 ] || fail "$(basename "$deb"): architecture"
  contents=$(dpkg-deb -c "$deb")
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
  usr/share/doc/xbmfilter/changelog.gz usr/share/doc/xbmfilter/README.md
has "$dev_deb" usr/include/xbmfilter.h usr/include/xbmfilter_kernel.h \
  usr/lib/i386-linux-gnu/pkgconfig/xbmfilter.pc usr/lib/i386-linux-gnu/cmake/xbmfilter/xbmfilterConfig.cmake \
  usr/share/doc/xbmfilter/host-guide.md usr/share/doc/xbmfilter/examples/consumer.c
has "$host_deb" usr/bin/xbmhost usr/share/man/man1/xbmhost.1.gz \
  usr/share/bash-completion/completions/xbmhost
# The Debian changelog names the packages' version in its first entry.
dpkg-deb --fsys-tarfile "$module_deb" | tar -xO ./usr/share/doc/xbmfilter/changelog.gz | gunzip \
  | head -1 | grep -q "^xbmfilter ($version) " || fail "the Debian changelog's first entry is not $version"

for deb in "$module_deb" "$host_deb"; do dpkg-deb -x "$deb" "$work/root"; done
round_trip "unpacked packages" "$root/samples" "$work/samples" "$work/root/usr/bin/xbmhost"

if [ "${XBM_TEST_DEB_INSTALL:-}" != 1 ] && [ "${CI:-}" != true ]; then
  echo "packages not installed on this machine (CI does; XBM_TEST_DEB_INSTALL=1 to do it here)"
  exit 0
fi
[ "$(id -u)" -eq 0 ] || fail "installing the packages needs root"
for p in xbmfilter xbmfilter-dev xbmhost; do
  if dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "installed"; then
    fail "$p is installed already; not touching it"
  fi
done
purge() { DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq xbmhost xbmfilter-dev xbmfilter >/dev/null 2>&1 || true; }
trap purge EXIT
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
  "$module_deb" "$dev_deb" "$host_deb" >/dev/null
/usr/bin/xbmhost --version > "$work/version.txt"
grep -qx "xbmhost $version" "$work/version.txt" && grep -qx "module version: $version" "$work/version.txt" \
  && grep -qx "module: /usr/lib/i386-linux-gnu/xbmfilter/libxbmfilter.so" "$work/version.txt" \
  || fail "installed xbmhost: $(cat "$work/version.txt")"
round_trip "installed packages" "$root/samples" "$work/installed-samples" /usr/bin/xbmhost
if [ -f /usr/share/man/man1/xbmhost.1.gz ]; then
  MANWIDTH=80 man xbmhost 2>/dev/null | grep -q "xbmhost - convert between XBM images" \
    || fail "man xbmhost does not show the manual page"
elif grep -qs '^path-exclude.*/usr/share/man' /etc/dpkg/dpkg.cfg.d/*; then
  echo "this machine's dpkg leaves manual pages out (path-exclude): man xbmhost not tried"
else
  fail "the manual page was not installed"
fi
# An i386 build's pkg-config looks in the i386 folder (as i686-linux-gnu-pkg-config does).
export PKG_CONFIG_PATH=/usr/lib/i386-linux-gnu/pkgconfig
pkg-config --exists xbmfilter || fail "pkg-config does not find the installed package"
[ "$(realpath "$(pkg-config --variable=module xbmfilter)")" = /usr/lib/i386-linux-gnu/xbmfilter/libxbmfilter.so ] \
  || fail "pkg-config names the module $(pkg-config --variable=module xbmfilter)"
# The installed example builds against /usr alone.
CFLAGS="-m32 -Wall -Wextra -Werror" cmake -S /usr/share/doc/xbmfilter/examples -B "$work/example" \
  >/dev/null || fail "the installed example does not configure"
cmake --build "$work/example" >/dev/null || fail "the installed example does not build"
"$work/example/consumer" "$root/samples/icon.xbm" | grep -q "icon.xbm: 16 x 16" \
  || fail "the example host built against /usr does not read icon.xbm"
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
echo "packages installed with apt-get, run from /usr, man xbmhost shown, purged cleanly"
