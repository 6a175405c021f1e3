#!/bin/bash
# The same commit built twice, in two folders, at two times, in another time
# zone, with another umask and, when this runs as root, as another user
# (nobody), must give the same bytes: every shipped binary and every package,
# compared by sha256 and, inside the packages, file by file.
# usage: check_reproducible.sh RELEASE-DIR   (RELEASE-DIR/first holds the first build)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/common.sh"
release="$1"
first="$release/first"
second="$release/second build, later"
[ -f "$first/out/SHA256SUMS" ] || fail "no first build in $first"
rm -rf "$second"; mkdir -p "$second/home"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  command -v setpriv >/dev/null || fail "setpriv is needed to build as another user"
  chown -R 65534:65534 "$second"
  # git reads a checkout another user owns only when told it is safe.
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups
    env HOME="$second/home" GIT_CONFIG_COUNT=1 GIT_CONFIG_KEY_0=safe.directory GIT_CONFIG_VALUE_0="$root")
  who="as nobody (uid 65534)"
else
  who="as $(id -un) again (root would build as nobody)"
fi
sleep 1
(umask 0002 && TZ=Pacific/Kiritimati "${as_user[@]}" bash "$root/cmake/release/dist.sh" "$second/out" "$second/work") \
  >"$release/second-build.log" 2>&1 || { tail -20 "$release/second-build.log"; fail "second build ($who) failed"; }
echo "second build: $who, umask 0002, TZ=Pacific/Kiritimati, in \"$second\""

status=0
for system in linux mingw; do
  for f in "$first/work/$system/ship"/*; do
    name="$(basename "$f")"
    a=$(sha256sum < "$f" | cut -c1-64)
    b=$(sha256sum < "$second/work/$system/ship/$name" | cut -c1-64)
    if [ "$a" = "$b" ]; then
      echo "same  $a  $system/$name"
    else
      echo "DIFFERS  $system/$name: $a / $b"; status=1
    fi
  done
done

unpack() { # unpack PACKAGE DIR
  mkdir -p "$2"
  case "$1" in
    *.deb) dpkg-deb -x "$1" "$2/data" && dpkg-deb -e "$1" "$2/control" ;;
    *.dsc) cp "$1" "$2/" ;;
    *) (cd "$2" && cmake -E tar xf "$1") ;;
  esac
}
cmp -s "$first/out/SHA256SUMS" "$second/out/SHA256SUMS" || { echo "SHA256SUMS differ"; status=1; }
for package in "$first/out"/*.tar.gz "$first/out"/*.tar.xz "$first/out"/*.dsc "$first/out"/*.zip \
               "$first/out"/*.deb; do
  name="$(basename "$package")"
  rm -rf "$release/compare"
  unpack "$package" "$release/compare/a"
  unpack "$second/out/$name" "$release/compare/b"
  if diff -r --no-dereference "$release/compare/a" "$release/compare/b" >/dev/null &&
     cmp -s "$package" "$second/out/$name"; then
    echo "same  $(sha256sum < "$package" | cut -c1-64)  $name ($(find "$release/compare/a" -type f | wc -l) files)"
  else
    echo "DIFFERS  $name:"; diff -r --no-dereference -q "$release/compare/a" "$release/compare/b" || true
    status=1
  fi
done
rm -rf "$release/compare"
echo "SHA256SUMS, first build ($(id -un)) | second build ($who):"
paste -d'|' "$first/out/SHA256SUMS" "$second/out/SHA256SUMS" | sed 's/^/  /'
[ $status -eq 0 ] || fail "the two builds differ"
echo "two builds, byte-identical binaries and packages"
