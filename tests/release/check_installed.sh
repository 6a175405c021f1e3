#!/bin/bash
# cmake --install into an empty prefix, moved elsewhere afterwards: nothing in it
# names the build or source folder, the example host runs from it, and small
# hosts build against it through the CMake package and through pkg-config.
# usage: check_installed.sh BUILD-DIR WORK-DIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
. "$here/common.sh"
build="$1"; work="$2"
rm -rf "$work"; mkdir -p "$work"

cmake --install "$build" --prefix "$work/staged" >/dev/null
cmake --install "$build" --prefix "$work/module-only" --component module >/dev/null
[ "$(cd "$work/module-only" && find . -type f)" = "./lib/libxbmfilter.so" ] \
  || fail "the module component holds more than lib/libxbmfilter.so"
for f in lib/libxbmfilter.so include/xbmfilter.h include/xbmfilter_version.h \
         lib/cmake/xbmfilter/xbmfilterConfig.cmake lib/pkgconfig/xbmfilter.pc \
         share/doc/xbmfilter/README.md share/doc/xbmfilter/host-guide.md \
         share/doc/xbmfilter/LICENSE share/doc/xbmfilter/CHANGELOG.md \
         libexec/xbmfilter/xbmhost bin/xbmhost; do
  [ -e "$work/staged/$f" ] || fail "installed tree lacks $f"
done

# Relocatable: move the tree, then look for any trace of where it was made.
mv "$work/staged" "$work/moved"
prefix="$work/moved"
if grep -rlaF -e "$build" -e "$root" -e "$work/staged" "$prefix"; then
  fail "the files above name the build, source or install folder"
fi
# The example host carries the stand-in kernel and offers its six operations
# to the module; it needs no library beyond the C library, and no run path.
dynamic=$(readelf -d "$prefix/libexec/xbmfilter/xbmhost")
if grep -qE '\((RPATH|RUNPATH)\)' <<<"$dynamic"; then fail "xbmhost has a run path"; fi
needed=$(sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' <<<"$dynamic" | sort | tr '\n' ' ')
[ "$needed" = "ld-linux.so.2 libc.so.6 " ] || fail "xbmhost needs $needed"
exported=$(nm -D --defined-only "$prefix/libexec/xbmfilter/xbmhost" | awk '$3 ~ /^krn/ {print $3}' \
  | sort | tr '\n' ' ')
[ "$exported" = "krnClose krnMakeColourTable krnOpen krnRead krnSeek krnWrite " ] \
  || fail "xbmhost offers the kernel operations $exported"
[ ! -e "$prefix/libexec/xbmfilter/libvelkor32.so" ] || fail "a kernel library is installed"
for f in lib/libxbmfilter.so libexec/xbmfilter/xbmhost; do
  file -b "$prefix/$f" | grep -q ", stripped" || fail "$f is not stripped"
done

"$prefix/bin/xbmhost" --version > "$work/version.txt"
version=$(sed -n 's/^#define XBMFILTER_VERSION "\(.*\)"/\1/p' "$prefix/include/xbmfilter_version.h")
grep -qx "xbmhost $version" "$work/version.txt" || fail "xbmhost --version: $(cat "$work/version.txt")"
grep -qx "module: $(cd "$prefix/lib" && pwd -P)/libxbmfilter.so" "$work/version.txt" \
  || fail "xbmhost loaded another module: $(cat "$work/version.txt")"
round_trip "installed xbmhost" "$root/samples" "$work/samples" "$prefix/bin/xbmhost"

# A host built through find_package.
cmake -S "$here/consumer" -B "$work/consumer-cmake" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-linux-i386.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_FLAGS="-m32 -Wall -Wextra -Werror" >/dev/null
cmake --build "$work/consumer-cmake" >/dev/null
"$work/consumer-cmake/consumer" "$root"/samples/*.xbm > "$work/through-cmake.txt"

# The same host built through pkg-config.
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
[ "$(pkg-config --modversion xbmfilter)" = "$version" ] || fail "pkg-config version"
module=$(pkg-config --variable=module xbmfilter)
[ -f "$module" ] || fail "pkg-config names no module file: $module"
# shellcheck disable=SC2046
gcc -m32 -std=c11 -Wall -Wextra -Werror $(pkg-config --cflags xbmfilter) \
  "-DXBMFILTER_MODULE_PATH=\"$module\"" "$here/consumer/consumer.c" \
  -o "$work/consumer-pkgconfig" -rdynamic -ldl
"$work/consumer-pkgconfig" "$root"/samples/*.xbm > "$work/through-pkgconfig.txt"

cmp -s "$work/through-cmake.txt" "$work/through-pkgconfig.txt" || fail "the two hosts disagree"
grep -q "/icon.xbm: 16 x 16, rows " "$work/through-cmake.txt" || fail "consumer: $(cat "$work/through-cmake.txt")"
cat "$work/through-cmake.txt"
echo "installed tree: relocatable, stripped, found by find_package and pkg-config"
