#!/bin/bash
# Runs xbmhost over the samples and generated images and prints every answer,
# exit status and output checksum; the report must equal the expected one, so
# the Linux and the Windows builds give byte-identical results.
# usage: xbmhost_outputs.sh XBMHOST WORK-DIR EXPECTED [RUNNER...]
# With XBM_UPDATE_EXPECTED=1 the report replaces the expected one.
set -euo pipefail
host="$1"; work="$2"; expected="$3"; shift 3
runner=("$@")
root="$(cd "$(dirname "$0")/../.." && pwd)"
. "$root/tests/xbmhost/report.sh"
rm -rf "$work"; mkdir -p "$work"; cd "$work"
cp "$root"/samples/*.xbm .
python3 "$root/tests/xbmhost/make_images.py" .

run() { # run CMD...: prints the status and what went to standard output
  local out status=0
  out=$("${runner[@]}" "$host" "$@" 2>&1) || status=$?
  echo "\$ xbmhost $* -> $status"
  [ -z "$out" ] || printf '%s\n' "$out"
}

{
  for f in *.xbm; do
    run info "$f"
    run load "$f" "${f%.xbm}.out.pbm"
    run show --ascii --columns 40 "$f"
  done
  for f in gen-*[0-9].pbm *.out.pbm; do
    base="${f%.pbm}"
    run save "$f" "$base.saved.xbm"
    run save --descending "$f" "$base.desc.xbm"
    run save --invert "$f" "$base.inv.xbm"
    run load "$base.saved.xbm" "$base.back.pbm"
  done
  printf 'P4\n8 2\n\x01' > truncated.pbm
  printf 'P7\n' > notpbm.pbm
  printf 'P1\n2 1\n0 x\n' > badpixel.pbm
  for f in truncated.pbm notpbm.pbm badpixel.pbm missing.pbm; do run save "$f" out.xbm; done
  printf '  0\nSECTION\n' > drawing.dxf
  run info drawing.dxf missing.xbm truncated.pbm
  run load missing.xbm out.pbm
  run frobnicate
  echo "--- outputs"
  for f in *.out.pbm *.saved.xbm *.desc.xbm *.inv.xbm *.back.pbm; do
    echo "$(sha256sum < "$f" | cut -c1-16) $(wc -c < "$f") $f"
  done
  echo "--- round trips"
  for f in gen-*[0-9].pbm; do
    base="${f%.pbm}"
    # P1 sources compare through their P4 form.
    pnm="$base.p4"; python3 - "$f" "$pnm" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
if data[:2] == b"P4":
    open(sys.argv[2], "wb").write(data)
else:
    toks, i, text = [], 2, data.decode()
    lines = [l.split("#")[0] for l in text.splitlines()]
    words = " ".join(lines)[2:].split()
    w, h = int(words[0]), int(words[1])
    bits = "".join(words[2:])
    rb = (w + 7) // 8
    out = bytearray()
    for y in range(h):
        row = bytearray(rb)
        for x in range(w):
            if bits[y * w + x] == "1":
                row[x >> 3] |= 0x80 >> (x & 7)
        out += row
    open(sys.argv[2], "wb").write(f"P4\n{w} {h}\n".encode() + bytes(out))
PY
    if cmp -s "$pnm" "$base.back.pbm"; then echo "exact $f"; else echo "DIFFERS $f"; fi
  done
} > report.txt

check_report "$expected" xbmhost "$work"
