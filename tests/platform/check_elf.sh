#!/bin/sh
# The Linux module: ELF 32-bit i386, exactly the three entry points defined,
# the six kernel operations left to the host, no writable data of its own.
# usage: check_elf.sh LIBRARY OBJECTS (the module's objects, separated by ';')
set -eu
lib="$1"
objects="$2"
fail() { echo "FAIL: $*" >&2; exit 1; }

file -L "$lib" | grep -q "ELF 32-bit LSB shared object, Intel 80386" || fail "$lib is not ELF 32-bit i386: $(file -L "$lib")"

defined=$(nm -D --defined-only "$lib" | awk '$2 ~ /[TWDBRV]/ {print $3}' | sort | tr '\n' ' ')
[ "$defined" = "fltInfo fltLoad fltSave " ] || fail "defined dynamic symbols: $defined"

needed=$(nm -D --undefined-only "$lib" | awk '{print $2}' | grep '^krn' | sort | tr '\n' ' ')
[ "$needed" = "krnClose krnMakeColourTable krnOpen krnRead krnSeek krnWrite " ] || fail "kernel symbols needed: $needed"

count=0
old_ifs=$IFS
IFS=';'
for o in $objects; do
  IFS=$old_ifs
  count=$((count + 1))
  writable=$(nm "$o" | awk '$2 ~ /^[DdBbGgSs]$/ {print $3}')
  [ -z "$writable" ] || fail "$(basename "$o") defines writable data: $writable"
done
IFS=$old_ifs
[ "$count" -gt 0 ] || fail "no module objects given"
echo "ELF module: 3 entry points, 6 kernel imports, $count objects without writable data"
