#!/bin/bash
# The Windows install as a host author unpacks it: its README is the Windows
# one, its example is the Windows host with the kernel DLL's source and .def,
# and that example builds by the MinGW lines of its own comment and runs under
# Wine: it loads the module, reads its release, saves and loads back.
# usage: check_example.sh BUILD-DIR WORK-DIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
fail() { echo "FAIL: $*" >&2; exit 1; }
build="$1"; work="$2"
rm -rf "$work"; mkdir -p "$work"
tree="$work/xbmfilter-win32"
cmake --install "$build" --prefix "$tree" >/dev/null
docs="$tree/share/doc/xbmfilter"
examples="$docs/examples"
for f in README.md host-guide.md examples/consumer.c examples/kernel_windows.c \
         examples/VELKOR32.def examples/icon.xbm; do
  [ -f "$docs/$f" ] || fail "the Windows install lacks share/doc/xbmfilter/$f"
done
if find "$tree" -name kernel_posix.c -o -name CMakeLists.txt -o -name '*.pc' | grep .; then
  fail "the Windows install holds what only Linux uses"
fi
grep -q "bin\\\\xbmfilter.dll" "$docs/README.md" && ! grep -qi "apt-get\|/usr/lib" "$docs/README.md" \
  || fail "the Windows install's README is not the Windows one"

# The MinGW lines of the comment ("$ " and what continues them), as written.
sed -n '/^ \* Windows,/,/^ \* With MSVC/p' "$examples/consumer.c" \
  | sed -n -e 's/^ \*   \$ //p' -e 's/^ \*       /  /p' > "$work/as-written.sh"
[ "$(grep -c '^[a-z]' "$work/as-written.sh")" -eq 3 ] || fail "the example's comment: $(cat "$work/as-written.sh")"
(cd "$tree" && bash -e "$work/as-written.sh") || fail "the example's MinGW lines"
objdump=i686-w64-mingw32-objdump
exports=$($objdump -p "$tree/host/VELKOR32.dll" | sed -n 's/^\t\[ *[0-9]*\] +base\[ *\([0-9]*\)\].*/\1/p' | tr '\n' ' ')
[ "$exports" = "163 188 189 190 191 192 " ] || fail "VELKOR32.dll exports the ordinals $exports"
# With every warning too, as the module's own code is built.
for c in consumer.c kernel_windows.c; do
  i686-w64-mingw32-gcc -std=c11 -Wall -Wextra -Wshadow -Wconversion -Wpedantic -Werror -I"$tree/include" \
    -c "$examples/$c" -o "$work/${c%.c}.o" || fail "$c has warnings"
done

# The comment's run line, under Wine, from the top folder.
run=$(sed -n 's/^ \*   > \(host.consumer\.exe .*\)/\1/p' "$examples/consumer.c")
[ -n "$run" ] || fail "the example's comment has no line that runs it"
read -r -a words <<<"$run"
# The console's line ends are CR LF.
(cd "$tree" && sh "$root/cmake/wine-run.sh" "${words[@]}") | tr -d '\r' > "$work/run.txt" \
  || fail "the example under Wine: $(cat "$work/run.txt")"
cat "$work/run.txt"
version=$(sed -n 's/^#define XBMFILTER_VERSION "\(.*\)"/\1/p' "$tree/include/xbmfilter_version.h")
grep -q "^module $version (headers $version) from .*\\\\host\\\\xbmfilter.dll$" "$work/run.txt" \
  || fail "the example read another release or module"
grep -q "^copy.xbm: saved from .*icon.xbm and loaded back: 16 x 16, rows [0-9a-f]*, the same$" "$work/run.txt" \
  || fail "the example did not save and load back"
grep -qx "#define copy_width 16 " <(tr -d '\r' < "$tree/copy.xbm") || fail "the saved file: $(head -1 "$tree/copy.xbm")"
echo "Windows example: built by its MinGW lines, ran under Wine, saved and loaded back"
