#!/bin/bash
# cmake --install into an empty prefix, moved elsewhere afterwards: nothing in it
# names the build or source folder, the example host runs from it, and small
# hosts build against it through the CMake package and through pkg-config,
# from the example installed with it. Installed for /usr under DESTDIR, as a
# package installs it, its pkg-config file names /usr, the example builds and
# runs by the very lines of its comment, and a 64-bit project is told why the
# CMake package does not suit it.
# usage: check_installed.sh BUILD-DIR WORK-DIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/common.sh"
build="$1"
fresh_work "$2"

libdir=lib/i386-linux-gnu
module_file=$libdir/xbmfilter/libxbmfilter.so
cmake --install "$build" --prefix "$work/staged" >/dev/null
cmake --install "$build" --prefix "$work/module-only" --component module >/dev/null
[ "$(cd "$work/module-only" && find . -type f)" = "./$module_file" ] \
  || fail "the module component holds more than $module_file"
for f in $module_file include/xbmfilter.h include/xbmfilter_kernel.h include/xbmfilter_version.h \
         $libdir/cmake/xbmfilter/xbmfilterConfig.cmake $libdir/pkgconfig/xbmfilter.pc \
         share/doc/xbmfilter/README.md share/doc/xbmfilter/host-guide.md \
         share/doc/xbmfilter/LICENSE share/doc/xbmfilter/CHANGELOG.md \
         share/doc/xbmfilter/examples/consumer.c share/doc/xbmfilter/examples/CMakeLists.txt \
         share/doc/xbmfilter/examples/kernel_posix.c share/doc/xbmfilter/examples/icon.xbm \
         share/cmake/xbmfilter/xbmfilterConfig.cmake share/cmake/xbmfilter/xbmfilterConfigVersion.cmake \
         share/man/man1/xbmhost.1.gz share/bash-completion/completions/xbmhost bin/xbmhost; do
  [ -e "$work/staged/$f" ] || fail "installed tree lacks $f"
done
# Debug information and what only the Debian packages carry come only when asked for.
if find "$work/staged" -name '*.debug' -o -name copyright -o -name changelog.gz | grep .; then
  fail "an install of every component holds the files above"
fi
grep -q "Three common commands" "$work/staged/share/doc/xbmfilter/README.md" && ! grep -q '\./dev' \
  "$work/staged/share/doc/xbmfilter/README.md" || fail "the installed README is the developers'"
if find "$work/staged" -name '*windows*' -o -name '*.def' | grep .; then
  fail "the Linux install holds the Windows example"
fi

# pkg-config joins its paths as text: a tree that may be moved names them from
# the file's folder; one installed for a fixed prefix names the prefix.
# shellcheck disable=SC2016
pc_file() { # PREFIX-LINE VERSION
  printf '%s\n' "# The prefix the tree was installed for or, in a tree that may be moved," \
    "# the tree's top as seen from this file's folder." "prefix=$1" 'includedir=${prefix}/include' \
    'moduledir=${prefix}/lib/i386-linux-gnu/xbmfilter' 'module=${moduledir}/libxbmfilter.so' '' \
    'Name: xbmfilter' 'Description: XBM (X BitMap) image filter module, loaded by hosts at run time' \
    "Version: $2" 'Cflags: -I${includedir}'
}
version=$(sed -n 's/^#define XBMFILTER_VERSION "\(.*\)"/\1/p' "$work/staged/include/xbmfilter_version.h")
# shellcheck disable=SC2016
diff <(pc_file '${pcfiledir}/../../..' "$version") "$work/staged/$libdir/pkgconfig/xbmfilter.pc" \
  || fail "the movable tree's pkg-config file"
# The tree installed for /usr stands in a folder without blanks: the example's
# build lines, like most, split pkg-config's answer at blanks.
usr=$(mktemp -d "${TMPDIR:-/tmp}/xbmfilter-usr.XXXXXX")
trap 'rm -rf "$usr"' EXIT
DESTDIR="$usr" cmake --install "$build" --prefix /usr >/dev/null
diff <(pc_file /usr "$version") "$usr/usr/$libdir/pkgconfig/xbmfilter.pc" \
  || fail "the pkg-config file installed for /usr"
if grep -rlaF -e "$build" -e "$root" -e "$usr" "$usr"; then
  fail "the files above, installed for /usr, name the build, source or staging folder"
fi

# Relocatable: move the tree, then look for any trace of where it was made.
mv "$work/staged" "$work/moved"
prefix="$work/moved"
if grep -rlaF -e "$build" -e "$root" -e "$work/staged" "$prefix"; then
  fail "the files above name the build, source or install folder"
fi
# The example host carries the stand-in kernel and offers its six operations
# to the module; it links the system's C and C++ runtime, the maths library
# and the picture libraries (libspng, giflib, libjpeg-turbo) as Debian ships
# them, and has no run path.
dynamic=$(readelf -d "$prefix/bin/xbmhost")
if grep -qE '\((RPATH|RUNPATH)\)' <<<"$dynamic"; then fail "xbmhost has a run path"; fi
needed=$(sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' <<<"$dynamic" | sort | tr '\n' ' ')
[ "$needed" = "libc.so.6 libgcc_s.so.1 libgif.so.7 libjpeg.so.62 libm.so.6 libspng.so.0 libstdc++.so.6 " ] \
  || fail "xbmhost needs $needed"
exported=$(nm -D --defined-only "$prefix/bin/xbmhost" | awk '$3 ~ /^krn/ {print $3}' \
  | sort | tr '\n' ' ')
[ "$exported" = "krnClose krnMakeColourTable krnOpen krnRead krnSeek krnWrite " ] \
  || fail "xbmhost offers the kernel operations $exported"
if find "$prefix" -name 'libvelkor32*' | grep .; then fail "a kernel library is installed"; fi
for f in $module_file bin/xbmhost; do
  file -b "$prefix/$f" | grep -q ", stripped" || fail "$f is not stripped"
done
# A plug-in loaded by its path: no soname for a program to record.
if readelf -d "$prefix/$module_file" | grep -q '(SONAME)'; then fail "the module has a soname"; fi

"$prefix/bin/xbmhost" --version > "$work/version.txt"
grep -qx "xbmhost $version" "$work/version.txt" || fail "xbmhost --version: $(cat "$work/version.txt")"
grep -qx "module version: $version" "$work/version.txt" || fail "module version: $(cat "$work/version.txt")"
grep -qxF "module: $(cd "$prefix/$libdir/xbmfilter" && pwd -P)/libxbmfilter.so" "$work/version.txt" \
  || fail "xbmhost loaded another module: $(cat "$work/version.txt")"
round_trip "installed xbmhost" "$root/samples" "$work/samples" "$prefix/bin/xbmhost"

# A host built through find_package, from the installed example.
examples="$prefix/share/doc/xbmfilter/examples"
# As the example says: -m32 is all a CMake project needs to find the 32-bit package.
CFLAGS="-m32 -Wall -Wextra -Werror" cmake -S "$examples" -B "$work/consumer-cmake" \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$work/consumer-cmake" >/dev/null
"$work/consumer-cmake/consumer" "$root"/samples/*.xbm > "$work/through-cmake.txt"

# The same host built through pkg-config.
export PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig"
[ "$(pkg-config --modversion xbmfilter)" = "$version" ] || fail "pkg-config version"
module=$(pkg-config --variable=module xbmfilter); module=${module//\\ / }
[ -f "$module" ] || fail "pkg-config names no module file: $module"
# pkg-config escapes the blanks in its paths with backslashes, as a shell reads them.
eval "cflags=($(pkg-config --cflags xbmfilter))"
gcc -m32 -std=c11 -Wall -Wextra -Werror "${cflags[@]}" \
  "-DXBMFILTER_MODULE_PATH=\"$module\"" "$examples/consumer.c" "$examples/kernel_posix.c" \
  -o "$work/consumer-pkgconfig" -rdynamic -ldl
"$work/consumer-pkgconfig" "$root"/samples/*.xbm > "$work/through-pkgconfig.txt"

cmp -s <(tail -n +2 "$work/through-cmake.txt") <(tail -n +2 "$work/through-pkgconfig.txt") \
  || fail "the two hosts disagree"
grep -q "/icon.xbm: 16 x 16, rows " "$work/through-cmake.txt" || fail "consumer: $(cat "$work/through-cmake.txt")"
cat "$work/through-cmake.txt"
cat "$work/through-pkgconfig.txt"
# The CMake package names its paths tidied, in a tree that was moved too.
grep -qxF "module $version (headers $version) from $prefix/$module_file" "$work/through-cmake.txt" \
  || fail "the CMake-built host: $(head -1 "$work/through-cmake.txt")"
unset PKG_CONFIG_PATH

# The example's own lines ("$ " and what continues them) for Linux, run in the
# tree installed for /usr: its folders stand in for /usr, and pkg-config's
# sysroot puts the tree before the paths the file names. Both builds save and
# load back, and the module each names is the tree's, with no ".." in it.
sed -n '/^ \* Linux,/,/^ \* Windows,/p' "$usr/usr/share/doc/xbmfilter/examples/consumer.c" \
  | sed -n -e 's/^ \*   \$ //p' -e 's/^ \*       /  /p' \
  | sed "s|/usr/|$(printf '%s' "$usr" | sed 's/[&|\\]/\\&/g')/usr/|g" > "$work/as-written.sh"
[ "$(grep -c '^[a-zA-Z./]' "$work/as-written.sh")" -eq 6 ] || fail "the example's comment: $(cat "$work/as-written.sh")"
(cd "$work" && umask 027 && PKG_CONFIG_SYSROOT_DIR="$usr" CMAKE_PREFIX_PATH="$usr/usr" bash -e "$work/as-written.sh") \
  > "$work/as-written.txt" 2>"$work/as-written.log" \
  || fail "the example's build lines: $(cat "$work/as-written.log")"
saved="copy.xbm: saved from icon.xbm and loaded back: 16 x 16, rows "
[ "$(grep -c "^$saved" "$work/as-written.txt")" -eq 2 ] || fail "the example as written: $(cat "$work/as-written.txt")"
[ "$(grep -cxF "module $version (headers $version) from $usr/usr/$module_file" "$work/as-written.txt")" -eq 2 ] \
  || fail "the example as written loaded another module: $(cat "$work/as-written.txt")"
cat "$work/as-written.txt"
# The save's mode 0x80 is a file that may be read and written, less the umask.
[ "$(stat -c %a "$work/xbm/copy.xbm")" = 640 ] || fail "the example saved with mode $(stat -c %a "$work/xbm/copy.xbm") under umask 027"

# A 64-bit project finds the package and is told what it needs.
if CMAKE_PREFIX_PATH="$usr/usr" cmake -S "$usr/usr/share/doc/xbmfilter/examples" -B "$work/consumer-64" \
     > "$work/consumer-64.txt" 2>&1; then
  fail "a 64-bit project took the 32-bit package"
fi
told=$(tr -s ' \n' ' ' < "$work/consumer-64.txt")
for words in "xbmfilter is a 32-bit (i386) module, and this project builds for 64 bits" \
             "(CMAKE_SIZEOF_VOID_P is 8, not 4)" "CFLAGS=-m32" "gcc-multilib"; do
  grep -qF "$words" <<<"$told" || fail "a 64-bit project is not told \"$words\": $told"
done
# Nor does a 64-bit compile get past the header.
if gcc -std=c11 -I"$usr/usr/include" -DXBMFILTER_MODULE_PATH='"x"' -c "$usr/usr/share/doc/xbmfilter/examples/consumer.c" \
     -o "$work/consumer-64.o" 2> "$work/consumer-64-gcc.txt"; then
  fail "a 64-bit compile took the headers"
fi
grep -q "xbmfilter records are laid out for 32-bit hosts" "$work/consumer-64-gcc.txt" \
  || fail "a 64-bit compile is not told why: $(cat "$work/consumer-64-gcc.txt")"
echo "installed tree: relocatable, stripped, found by find_package and pkg-config; for /usr as written"
