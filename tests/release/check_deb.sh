#!/bin/bash
# The Debian package: its control data and contents, its example host run from
# an unpacked copy, and, where installing it is harmless (CI, or asked for with
# XBM_TEST_DEB_INSTALL=1, as root, with no xbmfilter package installed already),
# installed with apt-get, run from /usr and removed again without a trace.
# usage: check_deb.sh PACKAGE-DIR WORK-DIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
. "$here/common.sh"
packages="$1"; work="$2"
rm -rf "$work"; mkdir -p "$work"
deb=$(ls "$packages"/xbmfilter_*_i386.deb)

[ "$(dpkg-deb -f "$deb" Package)" = xbmfilter ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Architecture)" = i386 ] || fail "architecture"
contents=$(dpkg-deb -c "$deb")
for f in /usr/lib/libxbmfilter.so /usr/include/xbmfilter.h /usr/lib/pkgconfig/xbmfilter.pc \
         /usr/libexec/xbmfilter/xbmhost /usr/share/doc/xbmfilter/LICENSE; do
  grep -q " \.$f\( \|$\)" <<<"$contents" || fail "the package lacks $f"
done
[ "$(grep -c ' \./usr/' <<<"$contents")" -eq "$(grep -c ' \./' <<<"$contents")" ] \
  || fail "the package installs outside /usr"
if grep -q '\.debug$' <<<"$contents"; then fail "debug information in the package"; fi
dpkg-deb -x "$deb" "$work/root"
round_trip "unpacked package" "$root/samples" "$work/samples" "$work/root/usr/bin/xbmhost"

if [ "${XBM_TEST_DEB_INSTALL:-}" != 1 ] && [ "${CI:-}" != true ]; then
  echo "package not installed on this machine (CI does; XBM_TEST_DEB_INSTALL=1 to do it here)"
  exit 0
fi
[ "$(id -u)" -eq 0 ] || fail "installing the package needs root"
if dpkg-query -W -f='${Status}' xbmfilter 2>/dev/null | grep -q "installed"; then
  fail "an xbmfilter package is installed already; not touching it"
fi
remove() { DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y -qq xbmfilter >/dev/null 2>&1 || true; }
trap remove EXIT
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$deb" >/dev/null
/usr/bin/xbmhost --version | grep -qx "module: /usr/lib/libxbmfilter.so" || fail "installed xbmhost: $(/usr/bin/xbmhost --version)"
round_trip "installed package" "$root/samples" "$work/installed-samples" /usr/bin/xbmhost
pkg-config --exists xbmfilter || fail "pkg-config does not find the installed package"
files=$(dpkg -L xbmfilter | grep -v '/$' )
remove
trap - EXIT
for f in $files; do
  [ -d "$f" ] && continue
  [ ! -e "$f" ] && [ ! -L "$f" ] || fail "$f is still there after removal"
done
dpkg-query -W xbmfilter >/dev/null 2>&1 && fail "the package is still known to dpkg"
echo "package installed with apt-get, run from /usr, removed cleanly"
