#!/bin/bash
# The Debian packages as installed in /usr (by apt-get, or by autopkgtest):
# xbmhost runs from there with the module it came with, its manual page is
# shown by man, pkg-config names the module, and the installed example host
# builds against /usr alone.
# usage: check_installed_packages.sh WORK-DIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/common.sh"
fresh_work "$1"

version=$(dpkg-query -W -f='${Version}' xbmfilter); version=${version%-*}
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
echo "installed packages: xbmhost $version run from /usr, man xbmhost shown, the example built against /usr"
