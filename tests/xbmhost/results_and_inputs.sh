#!/bin/bash
# Looking at a result and the details every command shares: a picture
# converted to PNG or PBM is the XBM that save makes, loaded (steps table);
# show shows a picture as that XBM; "-" is standard input and output wherever
# a file is read or written (table); an output whose extension names another
# format is refused and nothing is written (table); a batch names inputs of
# one base name apart. Where the host runs here (no runner), the private
# temporaries are checked gone after each command and after an interrupt.
# usage: results_and_inputs.sh XBMHOST WORK-DIR [RUNNER...]
set -euo pipefail
export LC_ALL=C
host="$1"; work="$2"; shift 2
runner=("$@")
root="$(cd "$(dirname "$0")/../.." && pwd)"
fail() { echo "FAIL: $*" >&2; exit 1; }
rm -rf "$work"; mkdir -p "$work"; cd "$work"
x() { "${runner[@]}" "$host" "$@"; }
# Standard streams through files: Wine's services may hold a pipe open.
mkdir tmp
export TMPDIR="$PWD/tmp"
no_temporaries() { # WHAT
  [ ${#runner[@]} -ne 0 ] || [ -z "$(ls -A tmp)" ] || fail "$1 left $(ls -A tmp)"
}

python3 "$root/tests/xbmhost/make_pngs.py" pngs >/dev/null
cp pngs/ramp.png ramp.png; cp pngs/rgb_8.png colour.png
python3 -c '
import sys
w, h = 45, 30
sys.stdout.buffer.write(b"P5\n%d %d\n255\n" % (w, h))
sys.stdout.buffer.write(bytes((x * 5 + y * 3) % 256 for y in range(h) for x in range(w)))' > grey.pgm
cp "$root/samples/icon.xbm" icon.xbm

# convert to PNG and PBM: the pixels of save then load, for each set of steps.
while IFS='|' read -r input steps; do
  [ -n "$input" ] || continue
  for ext in png pbm; do
    rm -f direct.$ext staged.xbm staged.$ext
    # shellcheck disable=SC2086
    x convert "$input" direct.$ext $steps || fail "convert $input direct.$ext $steps"
    # shellcheck disable=SC2086
    x save "$input" staged.xbm $steps
    x load staged.xbm staged.$ext
    cmp -s direct.$ext staged.$ext || fail "convert $input to .$ext $steps differs from save then load"
    no_temporaries "convert $input direct.$ext"
  done
done <<'STEPS'
ramp.png|--dither floyd-steinberg
ramp.png|--resize 64x32 --dither atkinson
ramp.png|--dither ordered --invert
colour.png|--rotate 90 --flip h --threshold auto
colour.png|--resize 20x10! --dither none --threshold 100
grey.pgm|--resize 64x32 --dither floyd-steinberg
grey.pgm|--descending
grey.pgm|
STEPS
echo "convert to PNG and PBM: the XBM's pixels, for 8 sets of steps"

# show: a picture as its XBM, from a file and from standard input.
x save ramp.png ramp.xbm --resize 40x20 --dither atkinson
x show --columns 30 --ascii ramp.xbm | tail -n +2 > want.txt
x show --columns 30 --ascii ramp.png --resize 40x20 --dither atkinson > got.txt
head -1 got.txt | grep -qx 'ramp.png: 40 x 20, shown at 1/2' || fail "show ramp.png says $(head -1 got.txt)"
tail -n +2 got.txt | cmp -s - want.txt || fail "show of a picture differs from show of its XBM"
x show --columns 30 --ascii - --resize 40x20 --dither atkinson < ramp.png > got.txt
head -1 got.txt | grep -qx 'standard input: 40 x 20, shown at 1/2' || fail "show - says $(head -1 got.txt)"
tail -n +2 got.txt | cmp -s - want.txt || fail "show - differs from show of its XBM"
status=0; x show icon.xbm --rotate 90 2>err.txt >/dev/null || status=$?
[ $status -eq 2 ] && grep -q 'rotate applies to a picture, and icon.xbm is an XBM file' err.txt ||
  fail "show icon.xbm --rotate 90: $status $(cat err.txt)"
no_temporaries "show"
echo "show: a picture as its XBM, from a file and standard input; steps refused for an XBM"

# "-" for every command: each row's output equals the one named files give.
x load icon.xbm icon.pbm
x load icon.xbm icon.png
x save icon.pbm icon-again.xbm
x convert ramp.png ramp-dither.png --dither floyd-steinberg
# Each row: the file the output must equal, where the output goes (- for
# standard output), the command line.
while IFS='|' read -r want out cmdline; do
  [ -n "$want" ] || continue
  eval "x $cmdline" > got.out 2>err.txt || fail "$cmdline: $(cat err.txt)"
  [ "$out" != - ] || out=got.out
  cmp -s "$out" "$want" || fail "$cmdline does not give $want"
  rm -f got.out stdin-out.*
  no_temporaries "$cmdline"
done <<'ROWS'
icon.pbm|stdin-out.pbm|load - stdin-out.pbm < icon.xbm
icon.pbm|-|load icon.xbm -
icon.png|-|load - --format png - < icon.xbm
icon.pbm|stdin-out.pbm|convert - stdin-out.pbm < icon.xbm
icon.png|stdin-out.png|convert - stdin-out.png < icon.xbm
icon.pbm|-|convert icon.xbm -
ramp-dither.png|stdin-out.png|convert - stdin-out.png --dither floyd-steinberg < ramp.png
icon-again.xbm|icon-again.xbm|save - icon-again.xbm < icon.pbm
ROWS
x save icon.pbm - > got.xbm
sed 's/^\(#define \|static unsigned char \)icon_/\1icon_again_/' got.xbm | cmp -s - icon-again.xbm ||
  fail "save icon.pbm - differs from save icon.pbm icon-again.xbm but for the names"
x info - < icon.xbm > got.txt
grep -qx -- '-: 16 x 16, 1 bit per pixel, image size 64 bytes' got.txt || fail "info - says $(cat got.txt)"
status=0; x info - < icon.pbm > got.txt || status=$?
[ $status -eq 0 ] && grep -qx -- '-: a PBM picture, 16 x 16, not an XBM file' got.txt ||
  fail "info - of a PBM: $status $(cat got.txt)"
status=0; x load - out.pbm < icon.pbm 2>err.txt || status=$?
[ $status -eq 1 ] && grep -q '^standard input: RES_' err.txt && [ ! -e out.pbm ] ||
  fail "load - of a PBM: $status $(cat err.txt)"
no_temporaries "load - of a PBM"
echo "-: standard input and output for load, save, convert, show and info"

# --progmem: the array declared for flash and nothing else changed, to a
# file, to standard output and in a batch; load reads each back to the
# pixels of the plain text.
x save grey.pgm plain.xbm --dither atkinson
x load plain.xbm plain.pbm
mkdir -p flash-dir; cp grey.pgm flash-dir/plain.pgm
while IFS='|' read -r out cmdline; do
  [ -n "$out" ] || continue
  eval "x $cmdline" > got.out 2>err.txt || fail "$cmdline: $(cat err.txt)"
  [ "$out" != - ] || out=got.out
  sed '3s/^static const unsigned char \(.*\)\[\] PROGMEM = { $/static unsigned char \1[] = { /' "$out" |
    cmp -s - plain.xbm || fail "$cmdline: more than the declaration differs: $(sed -n 3p "$out")"
  cp "$out" flash.xbm
  x load flash.xbm flash.pbm && cmp -s flash.pbm plain.pbm || fail "$cmdline: load does not read it back"
  no_temporaries "$cmdline"
done <<'ROWS'
flash-out.xbm|save --progmem grey.pgm flash-out.xbm --name plain --dither atkinson
-|save --progmem grey.pgm - --name plain --dither atkinson
-|save --progmem - - --name plain --dither atkinson < grey.pgm
flash-dir/plain.xbm|convert --progmem --out-dir flash-dir flash-dir/plain.pgm --dither atkinson
ROWS
echo "--progmem: the declaration for flash, read back by load"

# An output whose extension names another format: refused, nothing written.
while IFS='|' read -r status said args; do
  [ -n "$status" ] || continue
  rm -rf out.*
  got=0
  # shellcheck disable=SC2086
  err=$(x $args 2>&1 >/dev/null) || got=$?
  [ "$got" = "$status" ] && [[ $err == *"$said"* ]] || fail "$args: $got '$err'; expected $status '$said'"
  [ -z "$(ls out.* 2>/dev/null)" ] || fail "$args wrote $(ls out.*)"
done <<'ROWS'
1|out.png: .png is another format's extension, and this writes XBM (give the output .xbm)|save ramp.png out.png
1|out.PBM: .PBM is another format's extension, and this writes XBM|save icon.pbm out.PBM
1|out.pgm: .pgm is another format's extension, and this writes XBM|save icon.pbm out.pgm
2|out.xbm: the output must be .pbm or .png|load icon.xbm out.xbm
2|out.pgm: the output must be .xbm, .pbm or .png (or name its format with --format xbm, pbm or png)|convert ramp.png out.pgm
2|out.pgm: the output must be .pbm or .png|convert icon.xbm out.pgm
ROWS
x save icon.pbm out.h && grep -q '^#define out_width 16 $' out.h || fail "save to out.h refused"
echo "extensions: an output named as another format is refused; .h is taken"

# A batch of one base name from two folders: NAME, then NAME-2, each its own.
mkdir -p a b
cp icon.pbm a/icon.pbm
cp grey.pgm b/icon.pgm
x save --out-dir out a/icon.pbm b/icon.pgm 2>err.txt || fail "batch: $(cat err.txt)"
[ "$(ls out)" = "$(printf 'icon-2.xbm\nicon.xbm')" ] || fail "batch named $(ls out)"
x save a/icon.pbm want-a.xbm; x save b/icon.pgm want-b.xbm
x load out/icon.xbm got-a.pbm; x load want-a.xbm want-a.pbm; cmp -s got-a.pbm want-a.pbm || fail "out/icon.xbm is not a/icon.pbm"
x load out/icon-2.xbm got-b.pbm; x load want-b.xbm want-b.pbm; cmp -s got-b.pbm want-b.pbm || fail "out/icon-2.xbm is not b/icon.pgm"
grep -q '^#define icon_2_width 45 $' out/icon-2.xbm || fail "out/icon-2.xbm is named $(head -1 out/icon-2.xbm)"
echo "batch: a/icon.pbm and b/icon.pgm become icon.xbm and icon-2.xbm"

# A module-side failure says the system's reason.
status=0; x load nope.xbm out.pbm 2>err.txt || status=$?
[ $status -eq 1 ] && grep -q 'nope.xbm: cannot open the file (No such file or directory)' err.txt ||
  fail "load nope.xbm: $status $(cat err.txt)"

# A stop while standard input is read leaves no temporary behind (SIGTERM:
# a shell starts background jobs with SIGINT ignored).
if [ ${#runner[@]} -eq 0 ]; then
  # A named input that can be read only once (a FIFO) is read once: the
  # module's look at it and the picture reader see the same bytes.
  x convert <(cat icon.xbm) got.png && cmp -s got.png icon.png || fail "convert of an XBM FIFO"
  x convert <(cat ramp.png) got.png --dither floyd-steinberg && cmp -s got.png ramp-dither.png ||
    fail "convert of a PNG FIFO"
  no_temporaries "convert of a FIFO"
  for cmd in "load - out.pbm" "show -" "convert - out.png" "info -"; do
    rm -f fifo; mkfifo fifo
    # shellcheck disable=SC2086
    "$host" $cmd < fifo > /dev/null 2>err.txt & pid=$!
    exec 3> fifo
    printf '#define a_width 8\n' >&3
    sleep 0.3
    kill -TERM $pid
    status=0; wait $pid || status=$?
    exec 3>&-
    [ $status -eq 143 ] || fail "$cmd interrupted answered $status: $(cat err.txt)"
    no_temporaries "$cmd interrupted"
    [ ! -e out.pbm ] && [ ! -e out.png ] || fail "$cmd interrupted left an output"
  done
  echo "a stop while standard input is read: 143 (SIGTERM), nothing left behind"
fi
