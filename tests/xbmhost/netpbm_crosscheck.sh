#!/bin/bash
# Cross-checks with netpbm: the same pixels from xbmhost and xbmtopbm, files
# written by pbmtoxbm (8-bit and X10 16-bit) load to their PBM's pixels, and
# files xbmhost saves decode with xbmtopbm to the pixels saved.
# usage: netpbm_crosscheck.sh XBMHOST WORK-DIR
set -euo pipefail
host="$1"; work="$2"
root="$(cd "$(dirname "$0")/../.." && pwd)"
rm -rf "$work"; mkdir -p "$work"; cd "$work"
cp "$root"/samples/*.xbm .
python3 "$root/tests/xbmhost/make_images.py" .
failures=0
plain() { pnmtoplainpnm "$1" | tr -s ' \n' '\n\n'; }
same() { # same WHAT A B
  if [ "$(plain "$2")" = "$(plain "$3")" ]; then echo "ok   $1"; else echo "FAIL $1"; failures=$((failures + 1)); fi
}
for f in *.xbm; do
  xbmtopbm "$f" > "$f.netpbm.pbm"
  "$host" load "$f" "$f.host.pbm"
  same "xbmhost load $f = xbmtopbm" "$f.netpbm.pbm" "$f.host.pbm"
  "$host" load "$f" "$f.host.png"
  pngtopnm "$f.host.png" > "$f.host.png.pbm"
  same "xbmhost load $f to PNG = xbmtopbm, through pngtopnm" "$f.netpbm.pbm" "$f.host.png.pbm"
done
for f in gen-*.pbm; do
  pbmtoxbm "$f" > "$f.x11.xbm"
  "$host" load "$f.x11.xbm" "$f.x11.pbm"
  same "pbmtoxbm $f loads back" "$f" "$f.x11.pbm"
  if pbmtoxbm -x10 "$f" > "$f.x10.xbm" 2>/dev/null; then
    "$host" load "$f.x10.xbm" "$f.x10.pbm"
    same "pbmtoxbm -x10 $f loads back" "$f" "$f.x10.pbm"
  fi
  "$host" save "$f" "$f.host.xbm" 2>/dev/null
  xbmtopbm "$f.host.xbm" > "$f.host.netpbm.pbm"
  same "xbmhost save $f decodes with xbmtopbm" "$f" "$f.host.netpbm.pbm"
  # netpbm's own PNGs: 1-bit, 8-bit grey, colour, interlaced.
  pnmtopng "$f" > "$f.1bit.png" 2>/dev/null
  pamdepth 255 "$f" 2>/dev/null | pnmtopng > "$f.grey.png" 2>/dev/null
  pamdepth 255 "$f" 2>/dev/null | ppmtoppm | pnmtopng > "$f.rgb.png" 2>/dev/null
  pnmtopng -interlace "$f" > "$f.interlaced.png" 2>/dev/null
  for kind in 1bit grey rgb interlaced; do
    "$host" save "$f.$kind.png" "${f%.pbm}_$kind.xbm" 2>/dev/null
    "$host" load "${f%.pbm}_$kind.xbm" "$f.$kind.pbm"
    same "pnmtopng $f ($kind) saves as its pixels" "$f" "$f.$kind.pbm"
  done
done
# A picture whose outputs take many buffers, each output written twice: the
# second time it replaces the first.
{ printf 'P4\n4096 4096\n'; head -c $((4096 / 8 * 4096)) /dev/urandom; } > large.pbm
"$host" save large.pbm large.xbm
xbmtopbm large.xbm > large.netpbm.pbm
same "xbmhost save of a large picture decodes with xbmtopbm" large.pbm large.netpbm.pbm
for round in new replaced; do
  "$host" load large.xbm large.host.pbm
  cmp -s large.pbm large.host.pbm && echo "ok   large load to PBM ($round)" ||
    { echo "FAIL large load to PBM ($round)"; failures=$((failures + 1)); }
  "$host" load large.xbm large.host.png
  pngtopnm large.host.png > large.host.png.pbm
  same "large load to PNG ($round), through pngtopnm" large.pbm large.host.png.pbm
done
[ "$failures" -eq 0 ] || { echo "$failures cross-checks failed" >&2; exit 1; }
