#!/bin/bash
# JPEG, GIF and BMP as xbmhost reads them against the Debian tools' decode of
# the same file (djpeg, giftopnm, bmptopnm): each picture and the tool's
# netpbm output are converted alike, and the XBMs must hold the same pixels,
# with the plain 1-bit rule and with dithering (which carries any grey level's
# difference on). Under Wine the system's JPEG decoder may round otherwise:
# there the pixels that differ are counted and shown, not refused. Then the
# kinds told by their first bytes, and the kinds named and not read.
# usage: picture_decoders.sh XBMHOST WORK-DIR [RUNNER...]
set -euo pipefail
export LC_ALL=C
host="$1"; work="$2"; shift 2
runner=("$@")
root="$(cd "$(dirname "$0")/../.." && pwd)"
rm -rf "$work"; mkdir -p "$work"; cd "$work"
python3 "$root/tests/xbmhost/make_pictures.py" .
run() { "${runner[@]}" "$host" "$@"; }
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

# The pictures: name, then the command that writes it.
pamthreshold grey.pgm 2>/dev/null > bw.pbm
make_picture() { local name=$1; shift; "$@" > "$name" 2>/dev/null; }
make_picture jpeg-grey.jpg cjpeg -grayscale grey.pgm
make_picture jpeg-colour.jpg cjpeg -quality 90 colour.ppm
make_picture jpeg-444.jpg cjpeg -sample 1x1 colour.ppm
make_picture jpeg-progressive.jpg cjpeg -progressive colour.ppm
make_picture jpeg-odd.jpg cjpeg odd.ppm
make_picture jpeg-wide.jpg cjpeg wide.ppm
pnmquant 32 colour.ppm 2>/dev/null > q32.ppm
make_picture gif-colour.gif pamtogif q32.ppm
make_picture gif-interlaced.gif pamtogif -interlace q32.ppm
make_picture gif-transparent.gif pamtogif -transparent=#000000 q32.ppm
make_picture gif-odd.gif pamtogif odd.ppm
# Two frames: the second frame (its descriptor and data) of the same file
# again, before the trailer.
python3 - <<'PY'
data = open('gif-colour.gif', 'rb').read()
table = 3 << ((data[10] & 7) + 1) if data[10] & 0x80 else 0
frame = data[13 + table:-1]
open('gif-frames.gif', 'wb').write(data[:-1] + frame + b';')
PY
make_picture bmp1.bmp ppmtobmp -bpp=1 bw.pbm
pnmquant 16 colour.ppm 2>/dev/null > q16.ppm
make_picture bmp4.bmp ppmtobmp -bpp=4 q16.ppm
make_picture bmp8.bmp ppmtobmp -bpp=8 q32.ppm
make_picture bmp24.bmp ppmtobmp -bpp=24 colour.ppm
make_picture bmp8-odd.bmp ppmtobmp -bpp=8 odd.ppm

reference() { # PICTURE: the Debian tool's decode, to standard output
  case "$1" in
    *.jpg) djpeg -pnm "$1" ;;
    gif-transparent.gif)
      giftopnm -alphaout=alpha.pgm "$1" > rgb.ppm 2>/dev/null
      pamdepth 255 alpha.pgm > alpha255.pgm 2>/dev/null
      pamstack -tupletype=RGB_ALPHA rgb.ppm alpha255.pgm 2>/dev/null ;;
    *.gif) giftopnm "$1" 2>/dev/null ;;
    *.bmp) bmptopnm "$1" 2>/dev/null ;;
  esac
}
# The number of pixels two PBM files differ in; "size" when their sizes do.
differing() {
  python3 - "$1" "$2" <<'PY'
import sys
def read(path):
    data = open(path, 'rb').read()
    parts = data.split(None, 3)
    return (int(parts[1]), int(parts[2])), parts[3]
(a_size, a), (b_size, b) = read(sys.argv[1]), read(sys.argv[2])
print('size' if a_size != b_size else sum(bin(x ^ y).count('1') for x, y in zip(a, b)))
PY
}

printf '%-22s %-9s %s\n' picture size "pixels differing (1-bit rule, dithered)"
for picture in jpeg-*.jpg gif-*.gif bmp*.bmp; do
  reference "$picture" > "$picture.pam"
  size=$(head -c 64 "$picture.pam" | python3 -c "
import sys; t = sys.stdin.buffer.read().split()
print(t[t.index(b'WIDTH') + 1].decode() + 'x' + t[t.index(b'HEIGHT') + 1].decode() if t[0] == b'P7' else t[1].decode() + 'x' + t[2].decode())")
  counts=""
  for rule in "" "--dither floyd-steinberg"; do
    # shellcheck disable=SC2086
    run convert -q $rule "$picture" picture.xbm
    # shellcheck disable=SC2086
    run convert -q $rule "$picture.pam" picture.xbm.ref.xbm
    run load picture.xbm picture.pbm
    run load picture.xbm.ref.xbm reference.pbm
    n=$(differing picture.pbm reference.pbm)
    counts="$counts $n"
    if [ "$n" != 0 ] && { [ ${#runner[@]} -eq 0 ] || [[ $picture != *.jpg ]]; }; then
      fail "$picture ($rule): $n pixels differ from the tool's decode"
    fi
  done
  printf '%-22s %-9s%s\n' "$picture" "$size" "$counts"
done

# A GIF of several frames: the first is converted, a warning says so, -q
# silences it.
said=$(run convert gif-frames.gif frames.xbm 2>&1 >/dev/null)
[[ $said == *"gif-frames.gif: the GIF holds more than one frame; only the first is converted"* ]] ||
  fail "several frames: said '$said'"
said=$(run convert -q gif-frames.gif frames.xbm 2>&1 >/dev/null)
[ -z "$said" ] || fail "several frames with -q: said '$said'"

# Kinds told by their first bytes, whatever the name: a JPEG named .png and a
# GIF on standard input convert as themselves.
cp jpeg-colour.jpg named-wrong.png
run convert -q named-wrong.png wrong.xbm && run load wrong.xbm wrong.pbm &&
  run convert -q jpeg-colour.jpg right.xbm && run load right.xbm right.pbm &&
  cmp -s wrong.pbm right.pbm || fail "a JPEG named .png"
run convert -q - piped.xbm < gif-colour.gif || fail "a GIF on standard input"

# Kinds not read, each named: the first bytes, the name, what is said.
reads="xbmhost reads PNG, JPEG, GIF, BMP, PBM, PGM, PPM, PAM and XBM"
while IFS='|' read -r bytes name said; do
  [ -n "$bytes" ] || continue
  printf "$bytes" > "$name"
  got=0
  err=$(run convert "$name" out.xbm 2>&1 >/dev/null) || got=$?
  if [ "$got" = 0 ] || [ "$err" != "$name: $said; $reads" ]; then
    fail "$name: status $got, said '$err'"
  fi
done <<'TABLE'
RIFF\x24\0\0\0WEBPVP8 |photo.webp|a WebP picture
II*\0\x08\0\0\0|scan.tif|a TIFF picture
MM\0*\0\0\0\x08|scan.tiff|a TIFF picture
\0\0\1\0\1\0\x10\x10|favicon.ico|a Windows icon (ICO or CUR)
qoif\0\0\0\x10|sprite.qoi|a QOI picture
\0\0\0\x18ftypheic\0\0\0\0|phone.heic|a HEIF picture
\0\0\0\x1cftypavif\0\0\0\0|photo.avif|an AVIF picture
%%PDF-1.7\n|page.pdf|a PDF document
<?xml version="1.0"?>\n<svg xmlns="http://www.w3.org/2000/svg"/>\n|logo.svg|an SVG drawing
8BPS\0\1|layers.psd|a Photoshop document
hello, world\n|notes.png|not a PNG picture (it starts like text)
\0\x01\x02\x03|data.jpg|not a JPEG picture (it is not one of the kinds xbmhost knows)
Bonjour\n|hello.png|not a PNG picture (it starts like text)
Good morning\n|greeting.bmp|not a BMP picture (it starts like text)
Plain text\n|notes.jpg|not a JPEG picture (it starts like text)
GIF\n|words.png|not a PNG picture (it starts like text)
P8 1 1\n|eight.bmp|not a BMP picture (it starts like text)
\xff\xfe\x01\x02|odd.png|not a PNG picture (it is not one of the kinds xbmhost knows)
\x89\0\x01|odd.jpg|not a JPEG picture (it is not one of the kinds xbmhost knows)
\x89PNX\r\n|fake.bmp|not a BMP picture (it starts like text)
TABLE
: > empty.png
err=$(run convert empty.png out.xbm 2>&1 >/dev/null) && fail "an empty file converted"
[ "$err" = "empty.png: not a PNG picture (it is empty); $reads" ] || fail "empty.png: said '$err'"
# An XBM whose text begins with a comment is told by it, whatever its name.
printf '/* drawn by hand */\n#define i_width 1\n#define i_height 1\nstatic unsigned char i_bits[] = { 0x01 };\n' > hand.png
err=$(run convert hand.png out.xbm 2>&1 >/dev/null) && fail "an XBM made into an XBM"
[[ $err == "hand.png: an XBM file already;"* ]] || fail "hand.png: said '$err'"

if [ ${#runner[@]} -eq 0 ]; then
  # A folder is said to be one (Windows refuses to open it, with its own words).
  mkdir -p folder.png
  err=$(run convert folder.png out.xbm 2>&1 >/dev/null) && fail "a folder converted"
  [ "$err" = "folder.png: is a folder, not a picture" ] || fail "a folder: said '$err'"
  # Headers that declare pictures far larger than their data are refused by
  # their size, before anything is allocated for it.
  while IFS='|' read -r bytes name said; do
    printf "$bytes" > "$name"
    err=$(run convert "$name" out.xbm 2>&1 >/dev/null) && fail "$name converted"
    [[ $err == "$name: $said"* ]] || fail "$name: said '$err'"
  done <<'TABLE'
\xff\xd8\xff\xc0\0\x11\x08\xff\xdc\xff\xdc\x03\x01\x11\0\x02\x11\0\x03\x11\0\xff\xda\0\x0c\x03\x01\0\x02\x11\x03\x11\0\x3f\0|huge.jpg|the JPEG image is too large (65500 x 65500;
GIF89a\x10\0\x10\0\0\0\0,\0\0\0\0\xff\xff\xff\xff\0\x08|huge.gif|the GIF image is too large (65535 x 65535;
BM\0\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\xa0\x86\x01\0\xa0\x86\x01\0\x01\0\x18\0\0\0\0\0|huge.bmp|the BMP image is too large (100000 x 100000;
BM\0\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x40\x1f\0\0\x40\x1f\0\0\x01\0\x18\0\0\0\0\0|cut.bmp|cannot read the BMP file: the file ends too soon
TABLE
  # A big JPEG shrunk a lot is decoded at 1/8 by libjpeg-turbo's scaled
  # transform: the same pixels as djpeg -scale 1/8 resized alike.
  python3 - <<'PY'
w, h = 1280, 960
with open('big.ppm', 'wb') as f:
    f.write(b'P6\n%d %d\n255\n' % (w, h))
    f.write(bytes(v for y in range(h) for x in range(w)
                  for v in ((x * x // 97 + y) % 256, (x + y * 3) % 256, (x ^ y) % 256)))
PY
  cjpeg big.ppm > big.jpg
  djpeg -pnm -scale 1/8 big.jpg > big-eighth.ppm
  run convert -q --resize 32x16 --dither floyd-steinberg big.jpg big.xbm
  run convert -q --resize 32x16 --dither floyd-steinberg big-eighth.ppm big-eighth.xbm
  run load big.xbm big.pbm
  run load big-eighth.xbm big-eighth.pbm
  cmp -s big.pbm big-eighth.pbm || fail "a JPEG shrunk while decoded differs from djpeg -scale 1/8"
fi

if [ "$failures" -ne 0 ]; then echo "$failures failures"; exit 1; fi
echo "all picture decoder checks passed"
