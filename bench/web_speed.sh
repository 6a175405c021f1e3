#!/bin/bash
# The web build's speed against the native xbmhost, and against another build
# of it when one is named: makes the pictures in a folder on tmpfs and runs
# web_speed.mjs.
# usage: web_speed.sh [XBMFILTER.MJS [XBMHOST [OTHER.MJS]]]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
mjs="${1:-$root/build/wasm/web/xbmfilter.mjs}"
xbmhost="${2:-$root/build/linux/bin/xbmhost}"
other="${3:-}"
dir=$(mktemp -d /dev/shm/xbm-web-speed.XXXXXX)
trap 'rm -rf -- "$dir"' EXIT
python3 - "$dir" <<'PY'
import math, random, sys
d = sys.argv[1]
rng = random.Random(1)
w, h = 8192, 8192
rows = bytes(rng.getrandbits(8) for _ in range(w // 8 * h // 64)) * 64
open(f"{d}/big.pbm", "wb").write(b"P4\n%d %d\n" % (w, h) + rows)
# The same picture in the classic X11 style (12 values a line, "0xab, ") and
# as 16-bit values (8 a line, "0xabcd, "), the leftmost pixel in the low bit.
rev = bytes(int(f"{b:08b}"[::-1], 2) for b in range(256))
bits = rows.translate(rev)
def lines(items, per):
    return ",\n".join("   " + ", ".join(items[i:i + per]) for i in range(0, len(items), per))
with open(f"{d}/big-x11.xbm", "w") as out:
    out.write(f"#define b_width {w}\n#define b_height {h}\nstatic unsigned char b_bits[] = {{\n")
    out.write(lines([f"0x{b:02x}" for b in bits], 12) + "};\n")
with open(f"{d}/big-short.xbm", "w") as out:
    out.write(f"#define b_width {w}\n#define b_height {h}\nstatic short b_bits[] = {{\n")
    out.write(lines([f"0x{bits[i + 1]:02x}{bits[i]:02x}" for i in range(0, len(bits), 2)], 8) + "};\n")
w, h = 512, 200000
rows = bytes(rng.getrandbits(8) for _ in range(w // 8 * 1000)) * (h // 1000)
open(f"{d}/tall.pbm", "wb").write(b"P4\n%d %d\n" % (w, h) + rows)
w, h = 4000, 3000
with open(f"{d}/photo.ppm", "wb") as out:
    out.write(b"P6\n%d %d\n255\n" % (w, h))
    for y in range(h):
        row = bytearray(w * 3)
        for x in range(w):
            v = int(128 + 90 * math.sin(x / 97.0) * math.cos(y / 61.0))
            row[3 * x:3 * x + 3] = bytes((v, (v + x) & 255, (y >> 4) & 255))
        out.write(row)
PY
"$xbmhost" convert "$dir/big.pbm" "$dir/big.xbm"
"$xbmhost" convert "$dir/tall.pbm" "$dir/tall.xbm"
pnmtopng "$dir/photo.ppm" > "$dir/photo.png"
node "$root/bench/web_speed.mjs" "$mjs" "$xbmhost" "$dir" ${other:+"$other"}
