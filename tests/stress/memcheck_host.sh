#!/bin/bash
# Valgrind memcheck over xbmhost: info, load and save of every sample, and a
# refused file. Any memory error or leak fails.
# usage: memcheck_host.sh VALGRIND XBMHOST WORK-DIR
set -euo pipefail
valgrind="$1"; host="$2"; work="$3"
root="$(cd "$(dirname "$0")/../.." && pwd)"
rm -rf "$work"; mkdir -p "$work"; cd "$work"
check() { "$valgrind" -q --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite,indirect "$host" "$@"; }
for f in "$root"/samples/*.xbm; do
  name="$(basename "$f" .xbm)"
  check info "$f" >/dev/null
  check load "$f" "$name.pbm"
  check save "$name.pbm" "$name.xbm"
  check save --descending --invert "$name.pbm" "$name-inv.xbm"
done
printf 'not an image\n' > text.txt
status=0; check load text.txt out.pbm 2>/dev/null || status=$?
[ "$status" -eq 1 ] || { echo "refused load ended with $status, not 1" >&2; exit 1; }
echo "memcheck clean over $(ls "$root"/samples/*.xbm | wc -l) samples"
