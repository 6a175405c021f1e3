#!/bin/bash
# The example host as a converter, one behaviour per run: PNG out and in
# (every colour type, depth, transparency, thresholds, damaged files), an
# output that is its input, standard input and output, batches, info --json,
# the names written, outputs left as they were by failures, pictures given
# steps, and per-command help. Each behaviour's report is the same for the
# Linux and the Windows builds: what the PNG libraries say in words is reduced
# to "<reason>", PNG bytes to their header fields, everything else must match
# exactly. BEHAVIOUR names its function below (behaviour_BEHAVIOUR) and its
# expected report, EXPECTED-DIR/BEHAVIOUR.txt.
# usage: converter_checks.sh BEHAVIOUR XBMHOST WORK-DIR EXPECTED-DIR [RUNNER...]
# (BEHAVIOUR: png_out png_in output_is_input standard_streams batches info_json
# names failures pictures help)
# With XBM_UPDATE_EXPECTED=1 the report replaces the expected one.
set -euo pipefail
export LC_ALL=C
behaviour="$1"; host="$2"; work="$3"; expected="$4"; shift 4
runner=("$@")
root="$(cd "$(dirname "$0")/../.." && pwd)"
. "$root/tests/xbmhost/report.sh"
rm -rf "$work"; mkdir -p "$work"; cd "$work"
cp "$root"/samples/*.xbm .
python3 "$root/tests/xbmhost/make_pngs.py" pngs

xbmhost() { "${runner[@]}" "$host" "$@"; }
run() { # run CMD...: the status and what was printed, library reasons reduced
  local out status=0
  out=$(xbmhost "$@" 2>&1) || status=$?
  echo "\$ xbmhost $* -> $status"
  [ -z "$out" ] || printf '%s\n' "$out" | sed 's/\(cannot read the PNG file\): .*/\1: <reason>/'
}
sum() { echo "$(sha256sum < "$1" | cut -c1-16) $(wc -c < "$1") $1"; }
png_header() { # the IHDR fields of a PNG file
  python3 - "$1" <<'PY'
import struct, sys
d = open(sys.argv[1], "rb").read()
ok = d[:8] == b"\x89PNG\r\n\x1a\n" and d[12:16] == b"IHDR"
w, h, depth, kind, _, _, lace = struct.unpack(">IIBBBBB", d[16:29])
print(f"{sys.argv[1]}: PNG {ok}, {w} x {h}, bit depth {depth}, colour type {kind}, interlace {lace}")
PY
}
same() { if cmp -s "$1" "$2"; then echo "same pixels: $1"; else echo "DIFFERS: $1 / $2"; fi; }
listing() { echo "in $1: $(cd "$1" && ls -A | tr '\n' ' ')"; }

# made FILE...: the files a behaviour starts from, made quietly as the
# behaviours before it in the list make them.
made() {
  local f
  for f in "$@"; do
    case "$f" in
      icon.pbm) xbmhost load icon.xbm icon.pbm ;;
      icon.png) xbmhost load icon.xbm icon.png ;;
      ref/icon.xbm) mkdir -p ref; xbmhost save icon.pbm ref/icon.xbm ;;
      self.xbm) cp icon.xbm self.xbm ;;
      stdin.xbm) xbmhost save --format png - stdin.xbm < icon.png ;;
      stdin_sniffed.xbm) xbmhost save - stdin_sniffed.xbm < icon.png ;;
      broken.xbm) broken_xbm > broken.xbm ;;
    esac >/dev/null 2>&1 || { echo "FAIL: cannot make $f to start from" >&2; exit 1; }
  done
}
# An XBM file whose data ends early.
broken_xbm() { printf '#define x_width 8\n#define x_height 2\nstatic char x_bits[] = { 0x01,\n'; }

behaviour_png_out() {
  echo "--- PNG out, and back"
  mkdir ref back
  for f in *.xbm; do
    base="${f%.xbm}"
    run load "$f" "$base.pbm"
    run load "$f" "$base.png"
    png_header "$base.png"
    run save "$base.pbm" "ref/$base.xbm"
    run save "$base.png" "back/$base.xbm"
    if cmp -s "ref/$base.xbm" "back/$base.xbm"; then echo "exact: $f -> PNG -> XBM"; else echo "DIFFERS: $f -> PNG -> XBM"; fi
  done
}

behaviour_png_in() {
  echo "--- PNG in: every colour type and depth"
  for f in pngs/*.png; do
    base="$(basename "$f" .png)"
    case "$base" in truncated|not_a_png|ramp|huge_*) continue ;; esac
    run save "$f" "pngs/$base.xbm"
    run load "pngs/$base.xbm" "pngs/$base.pbm"
    case "$base" in
      rgba_faint) python3 -c "import sys; sys.stdout.buffer.write(b'P4\n37 23\n' + bytes(5 * 23))" > pngs/white.pbm
                  same "pngs/$base.pbm" pngs/white.pbm ;;
      *alpha*|*trns*|rgba_*) same "pngs/$base.pbm" pngs/expected_alpha.pbm ;;
      *) same "pngs/$base.pbm" pngs/expected.pbm ;;
    esac
  done
  for t in 0 1 64 128 200 255; do
    run save --threshold "$t" pngs/ramp.png "pngs/ramp_$t.xbm"
    sum "pngs/ramp_$t.xbm"
  done
  run save --threshold 256 pngs/ramp.png pngs/ramp_x.xbm
  run save pngs/truncated.png pngs/truncated.xbm
  run save pngs/not_a_png.png pngs/not_a_png.xbm
  for f in pngs/huge_*.png; do run save "$f" pngs/huge.xbm; done
  printf 'P4\n2147483647 1\n\0' > huge-wide.pbm
  printf 'P4\n65536 65536\n\0' > huge-square.pbm
  printf 'P1\n1 2147483647\n0' > huge-tall.pbm
  for f in huge-*.pbm; do run save "$f" huge.xbm; done
  [ ! -e pngs/huge.xbm ] && [ ! -e huge.xbm ] && echo "no output for a refused size"
  run save --format png icon.pbm pngs/forced.xbm
  run save --format pbm icon.png pngs/forced.xbm
}

behaviour_output_is_input() {
  echo "--- an output that is the input"
  cp icon.pbm self.pbm; cp icon.xbm self.xbm
  run save self.pbm self.pbm
  run load --format pbm self.xbm self.xbm
  sum self.pbm; sum self.xbm
}

behaviour_standard_streams() {
  echo "--- standard input and output, --format"
  xbmhost load --format png icon.xbm - > stdout.png; echo "load --format png icon.xbm - -> $?"
  png_header stdout.png
  xbmhost save --format png - stdin.xbm < icon.png; echo "save --format png - stdin.xbm -> $?"
  xbmhost save - stdin_sniffed.xbm < icon.png; echo "save - stdin_sniffed.xbm (PNG by its bytes) -> $?"
  xbmhost load icon.xbm - > stdout.pbm; echo "load icon.xbm - (PBM) -> $?"
  sum stdin.xbm; sum stdin_sniffed.xbm; sum stdout.pbm
  run load --format png icon.xbm icon.picture
  png_header icon.picture
  run load icon.xbm icon.jpg
  run save icon.png -
}

behaviour_batches() {
  echo "--- batches"
  broken_xbm > broken.xbm
  run load --out-dir batch_pbm -j 3 *.xbm
  listing batch_pbm
  run save --out-dir batch_xbm batch_pbm/framed-crlf.pbm batch_pbm/icon.pbm batch_pbm/picture.pbm missing.pbm
  listing batch_xbm
  for f in batch_xbm/*.xbm; do sum "$f"; done
  run load --out-dir batch_png --format png -j 2 icon.xbm picture.xbm
  for f in batch_png/*.png; do png_header "$f"; done
  mkdir -p again
  cp icon.xbm again/icon.xbm
  run load --out-dir batch_dup icon.xbm again/icon.xbm
  listing batch_dup
  run load --out-dir
}

behaviour_info_json() {
  echo "--- info --json"
  printf '  0\nSECTION\n' > drawing.dxf
  run info --json icon.xbm waves-x10.xbm drawing.dxf missing.xbm
  run info --json
}

behaviour_names() {
  echo "--- names"
  mkdir -p sub
  run save icon.pbm sub/icon.xbm
  head -3 sub/icon.xbm
  run save icon.pbm sub/my-icon.xbm
  head -1 sub/my-icon.xbm
  run save icon.pbm sub/9lives.xbm
  run save icon.pbm sub/shortcut.xbm
  run save icon.pbm no-such-folder/icon.xbm
  listing sub
}

behaviour_failures() {
  echo "--- failures leave existing outputs as they were"
  mkdir keep
  cp icon.pbm keep/out.pbm; cp ref/icon.xbm keep/out.xbm; cp pngs/grey_1.png keep/out.png
  sum keep/out.pbm; sum keep/out.xbm; sum keep/out.png
  run load broken.xbm keep/out.pbm
  run load broken.xbm keep/out.png
  run load missing.xbm keep/out.pbm
  printf 'P4\n8 2\n\x01' > truncated.pbm
  run save truncated.pbm keep/out.xbm
  run save pngs/truncated.png keep/out.xbm
  sum keep/out.pbm; sum keep/out.xbm; sum keep/out.png
  listing keep
  run load picture.xbm keep/out.pbm
  sum keep/out.pbm
  listing keep
  mkdir fresh
  run load broken.xbm fresh/new.pbm
  run load broken.xbm fresh/new.png
  run save truncated.pbm fresh/new.xbm
  run save pngs/truncated.png fresh/new.xbm
  listing fresh
}

behaviour_pictures() {
  echo "--- pictures: grey and colour netpbm input, the 1-bit rules, resizing, turns"
  # The same bytes from both builds for every option, on each kind of input.
  python3 - <<'PY'
import math
w, h = 48, 32
def level(x, y):
    return int(127.5 + 127.5 * math.sin(x / 5.0) * math.cos(y / 7.0))
open("smooth.pgm", "wb").write(b"P5\n%d %d\n255\n" % (w, h) + bytes(level(x, y) for y in range(h) for x in range(w)))
open("smooth16.pgm", "wb").write(b"P5\n%d %d\n65535\n" % (w, h) + b"".join((level(x, y) * 257).to_bytes(2, "big") for y in range(h) for x in range(w)))
open("plain.pgm", "w").write("P2\n# a comment\n8 2\n15\n0 2 4 6 8 10 12 15\n15 12 10 8 6 4 2 0\n")
open("colour.ppm", "wb").write(b"P6\n%d %d\n255\n" % (w, h) + bytes(v for y in range(h) for x in range(w) for v in (x * 5, y * 8, (x + y) * 3)))
open("plain.ppm", "w").write("P3\n2 2\n255\n255 0 0  0 255 0\n0 0 255  128 128 128\n")
open("alpha.pam", "wb").write(b"P7\nWIDTH %d\nHEIGHT %d\nDEPTH 2\nMAXVAL 255\nTUPLTYPE GRAYSCALE_ALPHA\nENDHDR\n" % (w, h) + bytes(v for y in range(h) for x in range(w) for v in (level(x, y), x * 5)))
open("bw.pam", "wb").write(b"P7\nWIDTH 8\nHEIGHT 1\nDEPTH 1\nMAXVAL 1\nTUPLTYPE BLACKANDWHITE\nENDHDR\n" + bytes([0, 1, 0, 1, 1, 0, 0, 1]))
PY
  for input in smooth.pgm smooth16.pgm plain.pgm colour.ppm plain.ppm alpha.pam bw.pam pngs/grey_8.png icon.pbm; do
    for options in "" "--dither floyd-steinberg" "--dither=atkinson" "--dither ordered" \
        "--threshold auto" "--threshold=60" "--resize 24x24" "--resize 60x20!" "--resize x10" \
        "--rotate 90" "--rotate 180" "--rotate 270" "--flip h" "--flip v" \
        "--invert --rotate 90 --resize 16x16 --dither floyd-steinberg"; do
      # shellcheck disable=SC2086
      if xbmhost save -q $options "$input" pic.xbm >/dev/null 2>&1; then
        echo "$(sha256sum < pic.xbm | cut -c1-16) $input $options"
      else
        echo "refused: $input $options"
      fi
    done
  done
  run save --dither=blue smooth.pgm pic.xbm
  run save --resize 0x10 smooth.pgm pic.xbm
  run save --rotate 45 smooth.pgm pic.xbm
  run save --flip d smooth.pgm pic.xbm
  printf 'P5\n4 4\n0\n' > zeromax.pgm
  run save zeromax.pgm pic.xbm
  printf 'P7\nWIDTH 2\nENDHDR\n' > short.pam
  run save short.pam pic.xbm
}

behaviour_help() {
  echo "--- help"
  run help load
  run help save
  run help info
  run help show
  run help frobnicate
  run load --help
}

case "$behaviour" in
  png_out) : ;;
  png_in) made icon.pbm icon.png ;;
  output_is_input) made icon.pbm ;;
  standard_streams) made icon.png ;;
  batches) made icon.png self.xbm stdin.xbm stdin_sniffed.xbm ;;
  info_json) : ;;
  names) made icon.pbm ;;
  failures) made icon.pbm ref/icon.xbm broken.xbm ;;
  pictures) made icon.pbm ;;
  help) : ;;
  *) echo "FAIL: no behaviour $behaviour" >&2; exit 1 ;;
esac
"behaviour_$behaviour" > report.txt
check_report "$expected/$behaviour.txt" "converter $behaviour" "$work"
