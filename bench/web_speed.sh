#!/bin/bash
# The web build's speed against the native xbmhost: makes the pictures in a
# folder on tmpfs and runs web_speed.mjs.
# usage: web_speed.sh [XBMFILTER.MJS [XBMHOST]]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
mjs="${1:-$root/build/wasm/web/xbmfilter.mjs}"
xbmhost="${2:-$root/build/linux/bin/xbmhost}"
dir=$(mktemp -d /dev/shm/xbm-web-speed.XXXXXX)
trap 'rm -rf -- "$dir"' EXIT
python3 - "$dir" <<'PY'
import math, random, sys
d = sys.argv[1]
rng = random.Random(1)
w, h = 8192, 8192
rows = bytes(rng.getrandbits(8) for _ in range(w // 8 * h // 64)) * 64
open(f"{d}/big.pbm", "wb").write(b"P4\n%d %d\n" % (w, h) + rows)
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
pnmtopng "$dir/photo.ppm" > "$dir/photo.png"
node "$root/bench/web_speed.mjs" "$mjs" "$xbmhost" "$dir"
