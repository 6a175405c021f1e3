#!/bin/bash
# The main job: the example host on the bundled samples. Shows each sample,
# prints what the module reports, converts it to PBM and to PNG and back to
# XBM, checks that every round trip gives the same pixels, converts all
# samples in one batch each way, dithers a photo for a 128 x 64 display, and
# converts a folder of icons with hyphenated names into XBMs that compile.
# usage: xbmhost/demo.sh BIN-DIR
set -euo pipefail
bin="$1"
root="$(cd "$(dirname "$0")/.." && pwd)"
host="$(cd "$bin" && pwd)/xbmhost"
start="$PWD"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/pbm" "$work/png" "$work/xbm"
status=0
check() { # check WHAT A B
  if cmp -s "$2" "$3"; then
    echo "round trip $1: exact"
  else
    echo "round trip $1: DIFFERS" >&2
    status=1
  fi
}
# Files are shown as the user would name them from where they stand.
for sample in "$root"/samples/*.xbm; do
  name="$(basename "$sample" .xbm)"
  shown="$(realpath --relative-to="$start" "$sample")"
  echo "=== $name"
  "$host" show --columns 72 "$shown"
  "$host" info "$shown"
  "$host" load "$shown" "$work/pbm/$name.pbm"
  "$host" save "$work/pbm/$name.pbm" "$work/xbm/$name.xbm" 2>/dev/null
  "$host" load "$work/xbm/$name.xbm" "$work/pbm/$name-again.pbm"
  check "XBM -> PBM -> XBM -> PBM" "$work/pbm/$name.pbm" "$work/pbm/$name-again.pbm"
  "$host" load "$shown" "$work/png/$name.png"
  "$host" save "$work/png/$name.png" "$work/png/$name.xbm" 2>/dev/null
  check "XBM -> PNG -> XBM" "$work/xbm/$name.xbm" "$work/png/$name.xbm"
  echo "($(wc -c < "$work/xbm/$name.xbm") bytes of XBM, $(wc -c < "$work/png/$name.png") bytes of PNG)"
done
echo "=== batch: every sample to PNG and back, on all cores"
(cd "$start" && "$host" load --out-dir "$work/batch-png" --format png "$(realpath --relative-to="$start" "$root/samples")"/*.xbm)
"$host" save --out-dir "$work/batch-xbm" "$work"/batch-png/*.png 2>&1 | grep -v "warning"
for f in "$work"/batch-xbm/*.xbm; do
  check "batch $(basename "$f")" "$work/xbm/$(basename "$f")" "$f"
done

echo "=== a photo for a 128 x 64 display"
# A grey picture with soft light and shade, written as a PNG: a lit ball on a
# sky that darkens to the top, over a striped floor.
python3 - "$work/photo.png" <<'PY'
import math, struct, sys, zlib
w, h = 320, 200
def level(x, y):
    d = math.hypot(x - 200, y - 90)
    if d < 60:
        light = max(0.0, 1 - math.hypot(x - 180, y - 70) / 90)
        return int(40 + 200 * light)
    if y > 150:
        return 90 + 60 * ((x // 20 + y // 10) % 2)
    return int(120 + 120 * y / 150)
rows = b"".join(b"\0" + bytes(level(x, y) for x in range(w)) for y in range(h))
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
open(sys.argv[1], "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 0, 0, 0, 0))
                              + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
PY
echo "\$ xbmhost convert --resize 128x64 --dither floyd-steinberg --invert --background black photo.png photo.xbm"
(cd "$work" && "$host" convert --resize 128x64 --dither floyd-steinberg --invert --background black photo.png photo.xbm)
"$host" show --columns 128 "$work/photo.xbm"
head -3 "$work/photo.xbm"

echo "=== a folder of icons with hyphenated names, into XBMs that compile"
mkdir "$work/icons"
for f in "$work"/batch-png/*.png; do cp "$f" "$work/icons/my-$(basename "$f")"; done
echo "\$ xbmhost convert --out-dir xbm icons/*.png"
(cd "$work" && "$host" convert --out-dir xbm icons/*.png)
{
  uses=""
  for f in "$work"/xbm/my-*.xbm; do
    echo "#include \"$f\""
    id=$(sed -n 's/^#define \(.*\)_width .*/\1/p' "$f")
    uses+=" + ${id}_width * ${id}_height + ${id}_bits[0]"
  done
  echo "int main(void) { return 0$uses; }"
} > "$work/use.c"
grep -h "_width" "$work"/xbm/my-*.xbm
if cc -std=c99 -Wall -Wextra -Werror -c "$work/use.c" -o "$work/use.o"; then
  echo "all of them compile, included in one C file (-Wall -Wextra -Werror)"
else
  echo "the icons do not compile" >&2
  status=1
fi
exit $status
