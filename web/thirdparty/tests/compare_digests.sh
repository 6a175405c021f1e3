#!/bin/sh
# The picture libraries built for wasm decode (and write) the same bytes as
# Debian's native i386 libraries, which the native converter links: the test
# pictures are made, picture_digests runs natively (built here with gcc -m32
# against the installed -dev packages) and in node, and the lines must be
# the same. The native run is repeated with libjpeg-turbo's SIMD turned off
# and with each instruction set it offers, since the wasm build has only the
# C paths: all of them must agree. Besides the pictures made here, the
# test pictures the libraries' own sources carry are decoded too (PNG's
# suite and libspng's crashers, libjpeg-turbo's and giflib's pictures).
# usage: compare_digests.sh WORK-DIR NODE DIGESTS-JS SOURCES-DIR
set -eu
work=$1 node=$2 wasm=$3 sources=$(cd "$4" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"
mkdir -p "$work"
cd "$work"

for tool in gcc python3 cjpeg pnmquant pamtogif; do
    command -v "$tool" >/dev/null 2>&1 || { echo "FAIL: $tool is missing"; exit 1; }
done
python3 "$here/make_test_pictures.py" pictures
cd pictures
# JPEG: the samplings, progressive and arithmetic coding, restarts, full
# quality, grey, and a size smaller than one block row.
cjpeg -quality 85 colour.ppm >baseline-420.jpg
cjpeg -quality 85 -sample 2x1 colour.ppm >baseline-422.jpg
cjpeg -quality 85 -sample 1x2 colour.ppm >baseline-440.jpg
cjpeg -quality 95 -sample 1x1 colour.ppm >baseline-444.jpg
cjpeg -quality 100 colour.ppm >quality-100.jpg
cjpeg -quality 75 -restart 1 colour.ppm >restarts.jpg
cjpeg -progressive colour.ppm >progressive-420.jpg
cjpeg -progressive -sample 1x1 colour.ppm >progressive-444.jpg
cjpeg -arithmetic colour.ppm >arithmetic.jpg
cjpeg -grayscale colour.ppm >grey-from-colour.jpg
cjpeg grey.pgm >grey.jpg
cjpeg -progressive grey.pgm >grey-progressive.jpg
cjpeg small.ppm >small.jpg
# GIF: a quantized picture, plain, interlaced and with a transparent colour.
pnmquant 200 colour.ppm 2>/dev/null >quantized.ppm
pamtogif quantized.ppm >plain.gif 2>/dev/null
pamtogif -interlace quantized.ppm >interlaced.gif 2>/dev/null
pamtogif -transparent=rgb:00/28/00 quantized.ppm >transparent.gif 2>/dev/null
head -c 2000 plain.gif >truncated.gif
cd ..
set -- pictures/*.png pictures/*.jpg pictures/*.gif pictures/*.bmp
ours=$#
for pattern in "libspng-*/tests/images/*.png" "libspng-*/tests/crashers/*.png" \
    "libjpeg-turbo-*/testimages/*.jpg" "libjpeg-turbo-*/testimages/*.bmp" "giflib-*/pic/*.gif"; do
    found=0
    for f in "$sources"/$pattern; do
        if [ -f "$f" ]; then
            set -- "$@" "$f"
            found=$((found + 1))
        fi
    done
    [ "$found" -gt 0 ] || { echo "FAIL: no $pattern in $sources"; exit 1; }
done

gcc -m32 -std=c11 -O2 -Wall -Wextra -Wshadow -Wconversion -Werror -Wno-unused-function \
    -I/usr/include/stb "$here/picture_digests.c" -o picture_digests-native \
    -lspng -ljpeg -lgif -lz -lm
./picture_digests-native "$@" >native.txt
"$node" "$wasm" "$@" >wasm.txt

failures=0
if ! diff -u native.txt wasm.txt >wasm.diff; then
    echo "FAIL: the wasm libraries decode or write otherwise than Debian's native ones:"
    cat wasm.diff
    failures=$((failures + 1))
fi
# libjpeg-turbo's i386 dispatcher reads these; JSIMD_FORCENONE leaves the C paths.
grep '\.jpg ' native.txt >native-jpeg.txt
# native_jpeg_digests SETTING FILE...: the native digests of the JPEG files
# alone, with SETTING in the environment (the paths may hold blanks).
native_jpeg_digests() {
    setting=$1
    shift
    for f in "$@"; do
        shift
        case $f in *.jpg) set -- "$@" "$f" ;; esac
    done
    env "$setting" ./picture_digests-native "$@"
}
for force in JSIMD_FORCENONE JSIMD_FORCEMMX JSIMD_FORCESSE JSIMD_FORCESSE2 JSIMD_FORCEAVX2; do
    native_jpeg_digests "$force=1" "$@" >"native-$force.txt"
    if ! diff -u native-jpeg.txt "native-$force.txt" >"$force.diff"; then
        echo "FAIL: Debian's libjpeg-turbo decodes otherwise with $force=1:"
        cat "$force.diff"
        failures=$((failures + 1))
    fi
done
# Of the pictures made here only the two files cut short may be refused, so
# that a library refusing everything alike does not pass.
refused=$(grep ' refused: ' native.txt | cut -d' ' -f1 | sort -u | while read -r f; do
    if [ -f "pictures/$f" ]; then printf '%s ' "$f"; fi
done)
if [ "$refused" != "truncated.gif truncated.png " ]; then
    echo "FAIL: refused: ${refused:-nothing}; expected: truncated.gif truncated.png"
    failures=$((failures + 1))
fi
lines=$(wc -l <native.txt)
echo "$lines decodes and writes compared, $# pictures ($ours made here)"
[ "$failures" -eq 0 ] || exit 1
echo PASS
