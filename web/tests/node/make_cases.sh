#!/bin/bash
# The pictures the API is held against xbmhost on: the converter's own test
# pictures (tests/xbmhost's generators), the Debian tools' JPEG, GIF and BMP
# of them, and the shapes those leave out: 16-bit and transparent netpbm
# files, odd sizes, a photo-like grey picture, a JPEG large enough to be
# decoded smaller, a CRLF XBM and files that are no picture; and the readers'
# faults (EXIF orientations, a short BMP table, JPEGs cut short, a GIF frame
# off its screen's corner, RLE8 and RLE4).
# usage: make_cases.sh DIR
set -euo pipefail
export LC_ALL=C
dir="$1"
root="$(cd "$(dirname "$0")/../../.." && pwd)"
rm -rf "$dir"; mkdir -p "$dir"; cd "$dir"
gen="$root/tests/xbmhost"
python3 "$gen/make_pictures.py" .
python3 "$gen/make_images.py" .
python3 "$gen/make_reader_faults.py" .
python3 "$gen/make_pngs.py" png
mv png/*.png .; rm -rf png
cp "$root"/samples/*.xbm .
python3 - <<'PY'
import random, struct
rng = random.Random(20261226)
def pnm(name, magic, w, h, maxval, samples, extra=b''):
    with open(name, 'wb') as f:
        f.write(b'%s\n%d %d\n%d\n' % (magic, w, h, maxval) if magic != b'P7' else extra)
        f.write(bytes(samples))
# A photo-like picture: a smooth field with noise, for the dithers and the resampler.
w, h = 320, 200
photo = [max(0, min(255, int(128 + 100 * ((x - 160) * (y - 100)) / 16000 + rng.gauss(0, 20))))
         for y in range(h) for x in range(w)]
pnm('photo.pgm', b'P5', w, h, 255, photo)
# 16-bit grey and colour.
grey16 = []
for y in range(9):
    for x in range(11):
        grey16 += struct.pack('>H', (x * 6000 + y * 900) % 65536)
pnm('grey16.pgm', b'P5', 11, 9, 65535, grey16)
rgb16 = []
for y in range(5):
    for x in range(13):
        for c in range(3):
            rgb16 += struct.pack('>H', (x * 5000 + y * 3000 + c * 20000) % 65536)
pnm('rgb16.ppm', b'P6', 13, 5, 65535, rgb16)
# PAM with alpha, grey and colour.
w, h = 17, 6
ga = [v for y in range(h) for x in range(w) for v in ((x * 15) % 256, (y * 50) % 256)]
pnm('grey-alpha.pam', b'P7', w, h, 255, ga,
    b'P7\nWIDTH %d\nHEIGHT %d\nDEPTH 2\nMAXVAL 255\nTUPLTYPE GRAYSCALE_ALPHA\nENDHDR\n' % (w, h))
rgba = [v for y in range(h) for x in range(w) for v in ((x * 15) % 256, (y * 40) % 256, 90, (x * y * 9) % 256)]
pnm('rgb-alpha.pam', b'P7', w, h, 255, rgba,
    b'P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n' % (w, h))
# Plain forms and a maxval other than 255.
with open('plain.pgm', 'w') as f:
    f.write('P2\n5 3\n15\n' + ' '.join(str((i * 4) % 16) for i in range(15)) + '\n')
with open('plain.ppm', 'w') as f:
    f.write('P3\n3 2\n255\n' + ' '.join(str((i * 37) % 256) for i in range(18)) + '\n')
# Large enough to be decoded at a quarter of its size for 128 x 64.
w, h = 1600, 1200
big = bytearray()
for y in range(h):
    for x in range(w):
        big += bytes(((x * 255) // w, (y * 255) // h, ((x ^ y) & 255)))
pnm('big.ppm', b'P6', w, h, 255, big)
# No pictures, and pictures refused.
open('text.txt', 'wb').write(b'hello, this is text\n')
open('empty.bin', 'wb').write(b'')
open('webp.bin', 'wb').write(b'RIFF\x10\x00\x00\x00WEBPVP8 ' + b'\0' * 8)
open('zero.pbm', 'wb').write(b'P4\n0 5\n')
open('huge.pbm', 'wb').write(b'P4\n16777217 1\n')
open('short.pgm', 'wb').write(b'P5\n10 10\n255\n' + b'\x80' * 20)
# Large XBMs of the three shapes the reader takes many bytes at a time (the
# module's own, X11's with CR LF and some capital digits, 16-bit values with
# an odd byte a row), and a large PBM to save: rows of odd lengths, so that
# lines and rows end inside a block.
def hexbytes(n):
    return [rng.getrandbits(8) for _ in range(n)]
w, h = 1999, 1000
vals = hexbytes((w + 7) // 8 * h)
k = (w + 7) // 8
with open('big-module.xbm', 'w', newline='') as f:
    f.write(f'#define b_width {w} \n#define b_height {h} \nstatic unsigned char b_bits[] = {{ ')
    f.write(' ,'.join('\n' + ' ,'.join(f' 0x{v:02x}' for v in vals[r * k:(r + 1) * k]) for r in range(h)))
    f.write(' }; \n')
w, h = 1500, 1001
vals = hexbytes((w + 7) // 8 * h)
lines = [', '.join(f'0x{v:02X}' if i % 7 == 3 else f'0x{v:02x}' for v in vals[i * 12:(i + 1) * 12])
         for i in range((len(vals) + 11) // 12)]
with open('big-x11-crlf.xbm', 'w', newline='') as f:
    f.write(f'#define b_width {w}\r\n#define b_height {h}\r\nstatic unsigned char b_bits[] = {{\r\n')
    f.write(',\r\n'.join('   ' + line for line in lines) + '};\r\n')
w, h = 1000, 999
vals = [rng.getrandbits(16) for _ in range((w + 15) // 16 * h)]
lines = [', '.join(f'0x{v:04x}' for v in vals[i * 8:(i + 1) * 8]) for i in range((len(vals) + 7) // 8)]
with open('big-short.xbm', 'w') as f:
    f.write(f'#define b_width {w}\n#define b_height {h}\nstatic short b_bits[] = {{\n')
    f.write(',\n'.join('   ' + line for line in lines) + '};\n')
w, h = 2001, 999
open('big.pbm', 'wb').write(b'P4\n%d %d\n' % (w, h) + bytes(hexbytes((w + 7) // 8 * h)))
PY
pamthreshold grey.pgm 2>/dev/null > bw.pbm
picture() { local name=$1; shift; "$@" > "$name" 2>/dev/null; }
picture jpeg-grey.jpg cjpeg -grayscale grey.pgm
picture jpeg-colour.jpg cjpeg -quality 90 colour.ppm
picture jpeg-progressive.jpg cjpeg -progressive colour.ppm
picture jpeg-odd.jpg cjpeg odd.ppm
picture jpeg-photo.jpg cjpeg -grayscale photo.pgm
picture jpeg-big.jpg cjpeg -quality 85 big.ppm
rm big.ppm
pnmquant 32 colour.ppm 2>/dev/null > q32.ppm
picture gif-colour.gif pamtogif q32.ppm
picture gif-interlaced.gif pamtogif -interlace q32.ppm
picture gif-transparent.gif pamtogif -transparent=#000000 q32.ppm
picture gif-odd.gif pamtogif odd.ppm
# Two frames, which xbmhost warns of: the frame again before the trailer.
python3 - <<'PY'
data = open('gif-colour.gif', 'rb').read()
table = 3 << ((data[10] & 7) + 1) if data[10] & 0x80 else 0
open('gif-frames.gif', 'wb').write(data[:-1] + data[13 + table:-1] + b';')
PY
picture bmp1.bmp ppmtobmp -bpp=1 bw.pbm
picture bmp8.bmp ppmtobmp -bpp=8 q32.ppm
picture bmp24.bmp ppmtobmp -bpp=24 colour.ppm
picture bmp8-odd.bmp ppmtobmp -bpp=8 odd.ppm
picture photo.png pnmtopng photo.pgm
picture colour-interlaced.png pnmtopng -interlace colour.ppm
rm q32.ppm
