#!/bin/sh
# The Windows module as the host sees it: the ordinal table, the named exports,
# the kernel imported by ordinal only, and no DLL beyond the expected four.
# usage: check_pe.sh DLL
set -eu
dll="$1"
fail() { echo "FAIL: $*" >&2; exit 1; }
dump=$(i686-w64-mingw32-objdump -p "$dll")

echo "$dump" | grep -q "^Magic.*010b" || fail "not PE32"
echo "$dump" | grep -Eq "^Ordinal Base[[:space:]]+1$" || fail "ordinal base is not 1"
slots=$(echo "$dump" | sed -n 's/^[[:space:]]*Export Address Table[[:space:]]*\([0-9a-f][0-9a-f]*\)$/\1/p' | head -1)
[ -n "$slots" ] && [ "$((0x$slots))" -eq 102 ] || fail "export table has ${slots:-no} slots, not 0x66"

# Name pointer lines read "[index] name"; the ordinal is index + base.
names=$(echo "$dump" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' \
  | sed -n 's/^[[:space:]]*\[ *\([0-9][0-9]*\)\] \(.*\)$/\1 \2/p' \
  | while read -r index name; do echo "$((index + 1)) $name"; done | sort -n | tr '\n' ';')
[ "$names" = "1 DllMain;100 fltInfo;101 fltLoad;102 fltSave;" ] || fail "named exports: $names"

imports=$(echo "$dump" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'a-z' 'A-Z' | sort | tr '\n' ' ')
[ "$imports" = "KERNEL32.DLL MSVCRT.DLL USER32.DLL VELKOR32.DLL " ] || fail "imported DLLs: $imports"

# Import lines read "vma ordinal <none>" when imported by ordinal, "vma hint name" by name.
velkor=$(echo "$dump" | sed -n '/DLL Name: VELKOR32/,/^$/p' | grep -E '^[[:space:]]*[0-9a-f]{8}[[:space:]]')
[ -n "$velkor" ] || fail "nothing imported from VELKOR32"
byName=$(echo "$velkor" | grep -v '<none>' || true)
[ -z "$byName" ] || fail "VELKOR32 imported by name: $byName"
ords=$(echo "$velkor" | awk '{print $2}' | sort -n | tr '\n' ' ')
[ "$ords" = "163 188 189 190 191 192 " ] || fail "VELKOR32 ordinals: $ords"
# Windows users expect a version resource with the product's name.
strings -el "$dll" | grep -qx "ProductName" || fail "no VERSIONINFO with a ProductName"
strings -el "$dll" | grep -qx "FileVersion" || fail "no FileVersion in the VERSIONINFO"

echo "PE32 module: 102 export slots, 4 named exports, VELKOR32 by ordinal, 4 DLLs"
