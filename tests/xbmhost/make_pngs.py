#!/usr/bin/env python3
"""Writes one test picture as PNG files of every colour type and bit depth,
with transparency and interlacing, and the 1-bit picture each must load as
(expected.pbm). The PNG writer is the tests' own (png_file.py), small and
plain, so the files do not depend on the library under test.
usage: make_pngs.py OUT-DIR"""
import os
import struct
import sys
import zlib

import png_file
from png_file import chunk

W, H = 37, 23


def ink(x, y):
    """True where the picture is black."""
    return (x * x + 3 * y) % 7 < 3 or x == y


def clear(x, y):
    """Fully transparent pixels (white whatever their colour) for alpha files."""
    return (x + 2 * y) % 11 == 0


def pack_row(samples, depth):
    """Packs one row of samples (already per channel, in order) at depth bits."""
    if depth == 8:
        return bytes(samples)
    if depth == 16:
        return b"".join(struct.pack(">H", s) for s in samples)
    out, acc, bits = bytearray(), 0, 0
    for s in samples:
        acc = (acc << depth) | s
        bits += depth
        if bits == 8:
            out.append(acc)
            acc, bits = 0, 0
    if bits:
        out.append(acc << (8 - bits))
    return bytes(out)


ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def png(path, colour_type, depth, pixel, plte=None, trns=None, interlace=False):
    """pixel(x, y) gives the list of channel samples of one pixel."""
    raw = bytearray()
    if interlace:
        for x0, y0, dx, dy in ADAM7:
            xs = list(range(x0, W, dx))
            for y in range(y0, H, dy):
                if xs:
                    raw += b"\0" + pack_row([s for x in xs for s in pixel(x, y)], depth)
    else:
        for y in range(H):
            raw += b"\0" + pack_row([s for x in range(W) for s in pixel(x, y)], depth)
    before_idat = b""
    if plte is not None:
        before_idat += chunk(b"PLTE", b"".join(bytes(c) for c in plte))
    if trns is not None:
        before_idat += chunk(b"tRNS", trns)
    with open(path, "wb") as f:
        f.write(png_file.png(W, H, depth, colour_type, zlib.compress(bytes(raw), 9), before_idat, interlace))


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)

    def expected(with_alpha):
        rows = bytearray()
        for y in range(H):
            row = bytearray((W + 7) // 8)
            for x in range(W):
                if ink(x, y) and not (with_alpha and clear(x, y)):
                    row[x >> 3] |= 0x80 >> (x & 7)
            rows += row
        return f"P4\n{W} {H}\n".encode() + bytes(rows)

    with open(os.path.join(out, "expected.pbm"), "wb") as f:
        f.write(expected(False))
    with open(os.path.join(out, "expected_alpha.pbm"), "wb") as f:
        f.write(expected(True))

    def grey(depth, dark, light):
        return lambda x, y: [dark if ink(x, y) else light]

    # Greys: dark and light values on each side of half luminance.
    png(f"{out}/grey_1.png", 0, 1, grey(1, 0, 1))
    png(f"{out}/grey_2.png", 0, 2, grey(2, 1, 2))
    png(f"{out}/grey_4.png", 0, 4, grey(4, 5, 9))
    png(f"{out}/grey_8.png", 0, 8, grey(8, 100, 160))
    png(f"{out}/grey_16.png", 0, 16, grey(16, 0x6000, 0xA000))
    png(f"{out}/grey_8_interlaced.png", 0, 8, grey(8, 0, 255), interlace=True)
    png(f"{out}/grey_1_interlaced.png", 0, 1, grey(1, 0, 1), interlace=True)

    # Colours whose luminance, not any one channel, decides.
    dark, light = (200, 10, 10), (40, 230, 200)
    png(f"{out}/rgb_8.png", 2, 8, lambda x, y: list(dark if ink(x, y) else light))
    png(f"{out}/rgb_16.png", 2, 16, lambda x, y: [c * 257 for c in (dark if ink(x, y) else light)])

    # Palettes, at every depth.
    palette = [light, dark, (0, 0, 0), (255, 255, 255)]
    for depth in (1, 2, 4, 8):
        png(f"{out}/palette_{depth}.png", 3, depth, lambda x, y: [1 if ink(x, y) else 0], plte=palette[:2])

    # Transparency: alpha channels, and tRNS for grey, colour and palette.
    def alpha(x, y, value):
        return 0 if clear(x, y) else value
    png(f"{out}/grey_alpha_8.png", 4, 8, lambda x, y: [0 if ink(x, y) else 255, alpha(x, y, 255)])
    png(f"{out}/grey_alpha_16.png", 4, 16, lambda x, y: [0 if ink(x, y) else 0xFFFF, alpha(x, y, 0xFFFF)])
    # Partly transparent ink: opaque enough stays black (200), too faint turns white.
    png(f"{out}/rgba_8.png", 6, 8,
        lambda x, y: list(dark if ink(x, y) else light) + [alpha(x, y, 200 if ink(x, y) else 255)])
    png(f"{out}/rgba_16.png", 6, 16,
        lambda x, y: [c * 257 for c in (dark if ink(x, y) else light)] + [alpha(x, y, 0xFFFF)])
    png(f"{out}/rgba_faint.png", 6, 8, lambda x, y: [0, 0, 0, 100 if ink(x, y) else 0])
    png(f"{out}/grey_trns.png", 0, 8,
        lambda x, y: [7 if clear(x, y) else (0 if ink(x, y) else 255)], trns=struct.pack(">H", 7))
    png(f"{out}/rgb_trns.png", 2, 8,
        lambda x, y: [1, 2, 3] if clear(x, y) else list(dark if ink(x, y) else light),
        trns=struct.pack(">HHH", 1, 2, 3))
    png(f"{out}/palette_trns.png", 3, 4,
        lambda x, y: [2 if clear(x, y) else (1 if ink(x, y) else 0)], plte=palette[:3],
        trns=bytes([255, 255, 0]))

    # A grey ramp for thresholds: column x has grey 7 * x.
    png(f"{out}/ramp.png", 0, 8, lambda x, y: [7 * x])
    with open(f"{out}/truncated.png", "wb") as f:
        f.write(open(f"{out}/grey_8.png", "rb").read()[:60])
    with open(f"{out}/not_a_png.png", "wb") as f:
        f.write(b"P4\n8 4\n\x80\x40\x20\x10 not a PNG, though named as one\n")
    # Headers that declare pictures far larger than their data: each must be
    # refused by its size, before anything is allocated for it.
    for w, h in [(620757005, 1), (469762061, 1), (2147483647, 1), (1, 2147483647), (65536, 65536)]:
        with open(f"{out}/huge_{w}x{h}.png", "wb") as f:
            f.write(png_file.png(w, h, 8, 0, zlib.compress(b"\0\0")))


main()
