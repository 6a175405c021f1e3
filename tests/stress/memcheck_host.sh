#!/bin/bash
# Valgrind memcheck over xbmhost: info, load and save of every sample, a
# refused file, and the readers' fault pictures (a BMP whose indices run past
# its colour table among them, which once read memory never written). Any
# memory error or leak fails.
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
python3 "$root/tests/xbmhost/make_reader_faults.py" .
for f in short-table.bmp rle8.bmp rle4.bmp rle8-past-table.bmp rle8-cut.bmp gif-offset.gif \
         orient-6.jpg orient-5.png jpeg-cut-end.jpg; do
  status=0; check save -q "$f" out.xbm 2>/dev/null || status=$?
  [ "$status" -le 1 ] || { echo "$f: memcheck ended with $status" >&2; exit 1; }
done
echo "memcheck clean over $(ls "$root"/samples/*.xbm | wc -l) samples"
