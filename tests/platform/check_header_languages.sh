#!/bin/sh
# The public headers in every language level they promise, as a host's compiler
# sees them: C99, C11, C17 and C++98, C++11, C++17, C++20, strict and warning-free,
# and the layout checks in force (a header whose record moved fails to compile).
# usage: check_header_languages.sh C-COMPILER C++-COMPILER INCLUDE-DIR GENERATED-INCLUDE-DIR [FLAG...]
set -eu
cc="$1"; cxx="$2"; include="$3"; generated="$4"; shift 4
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cat > "$work/uses.c" <<'SOURCE'
#include "xbmfilter.h"
#include "xbmfilter_kernel.h"
#include "xbmfilter_version.h"
/* The typedefs match the entry points, and the kernel declarations are usable. */
struct entry_points {
    FltInfoFunction info;
    FltLoadFunction load;
    FltSaveFunction save;
    int32_t (XBM_KERNEL_CALL *open_file)(const char*, int32_t, int32_t);
};
static const struct entry_points entries = {fltInfo, fltLoad, fltSave, krnOpen};
const struct entry_points* entry_table(int* size);
const struct entry_points* entry_table(int* size) {
    *size = XBMFILTER_VERSION_MAJOR + XBM_COLOUR_INFO_SIZE + KRN_OPEN_BINARY +
            (int)sizeof(FltSaveRequest);
    return &entries;
}
SOURCE
cp "$work/uses.c" "$work/uses.cpp"
# A record whose offset is wrong must stop the compilation in every level.
cat > "$work/broken.c" <<'SOURCE'
#include "xbmfilter.h"
XBM_STATIC_ASSERT(offsetof(FltSaveRequest, prepareCallback) == 1687, "moved");
SOURCE
cp "$work/broken.c" "$work/broken.cpp"
failed=0
try_level() { # COMPILER LEVEL SOURCE-EXTENSION [FLAG...]
  local compiler="$1" level="$2" ext="$3"; shift 3
  if ! "$compiler" -std=$level -pedantic-errors -Wall -Wextra -Werror "$@" -I"$include" \
       -I"$generated" -c "$work/uses.$ext" -o "$work/out.o"; then
    echo "FAIL: the headers do not compile as $level"; failed=1
  elif "$compiler" -std=$level "$@" -I"$include" -c "$work/broken.$ext" -o "$work/out.o" 2>/dev/null; then
    echo "FAIL: a wrong offset compiles as $level"; failed=1
  else
    echo "$level: compiles, layout checked"
  fi
}
for level in c99 c11 c17; do try_level "$cc" $level c "$@"; done
for level in c++98 c++11 c++17 c++20; do try_level "$cxx" $level cpp "$@"; done
exit $failed
