#!/usr/bin/env python3
"""Writes the pictures the picture libraries' test decodes: PNG files of the
colour types, depths, filters and interlacing that matter (this script's own
small writer, so that the files do not come from the library under test),
BMP files, and the netpbm files the test turns into JPEG and GIF with the
Debian tools. Smooth ramps and a pseudo-random texture, so that every
decoder path sees many values, and sizes that are no multiple of a block.
usage: make_test_pictures.py OUT-DIR"""
import os
import struct
import sys
import zlib

W, H = 203, 117


def texture(x, y, seed):
    """A repeatable pseudo-random byte for a pixel."""
    v = (x * 73856093) ^ (y * 19349663) ^ (seed * 83492791)
    v = (v ^ (v >> 13)) * 1274126177 & 0xFFFFFFFF
    return (v >> 16) & 0xFF


def rgb(x, y):
    """Ramps in the left half, texture in the right, a sharp edge between."""
    if x < W // 2:
        return [(x * 5 + y) % 256, (y * 2 + 40) % 256, (x + y * 3) % 256]
    return [texture(x, y, 1), texture(x, y, 2), texture(x, y, 3)]


def alpha(x, y):
    """Every level of transparency, fully clear and fully opaque included."""
    return (x * 3 + y * 7) % 256


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def pack_row(samples, depth):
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


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def filtered(kind, line, prior, bpp):
    """One scanline under filter `kind` (0 none, 1 sub, 2 up, 3 average, 4 paeth)."""
    out = bytearray([kind])
    for i, v in enumerate(line):
        a = line[i - bpp] if i >= bpp else 0
        b = prior[i] if prior else 0
        c = prior[i - bpp] if prior and i >= bpp else 0
        predictor = [0, a, b, (a + b) // 2, paeth(a, b, c)][kind]
        out.append((v - predictor) & 0xFF)
    return bytes(out)


ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}


def png(path, colour_type, depth, pixel, plte=None, trns=None, interlace=False, w=W, h=H,
        cut=None):
    """pixel(x, y) gives the samples of one pixel; each row takes the next
    filter in turn. cut: keep only that many bytes of the file."""
    bpp = max(1, CHANNELS[colour_type] * depth // 8)
    passes = ADAM7 if interlace else [(0, 0, 1, 1)]
    raw = bytearray()
    n = 0
    for x0, y0, dx, dy in passes:
        xs = list(range(x0, w, dx))
        prior = None
        for y in range(y0, h, dy):
            if not xs:
                continue
            line = pack_row([s for x in xs for s in pixel(x, y)], depth)
            raw += filtered(n % 5, line, prior, bpp)
            prior = line
            n += 1
    ihdr = struct.pack(">IIBBBBB", w, h, depth, colour_type, 0, 0, 1 if interlace else 0)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr)
    if plte is not None:
        data += chunk(b"PLTE", bytes(v for c in plte for v in c))
    if trns is not None:
        data += chunk(b"tRNS", trns)
    packed = zlib.compress(bytes(raw), 9)
    # Two IDAT chunks, so that the reader joins them.
    half = len(packed) // 2
    data += chunk(b"IDAT", packed[:half]) + chunk(b"IDAT", packed[half:]) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data if cut is None else data[:cut])


def write_pnm(path, w, h, channels):
    with open(path, "wb") as f:
        f.write(b"%s\n%d %d\n255\n" % (b"P6" if channels == 3 else b"P5", w, h))
        for y in range(h):
            for x in range(w):
                c = rgb(x, y)
                f.write(bytes(c) if channels == 3 else bytes([(c[0] + 2 * c[1] + c[2]) // 4]))


def bmp(path, bits, top_down=False, w=W, h=H):
    """BI_RGB at 24 or 32 bits, or a palette of 2, 16 or 256 colours."""
    palette = []
    if bits <= 8:
        palette = [(texture(i, 0, 5), texture(i, 1, 6), texture(i, 2, 7)) for i in range(1 << bits)]
    step = (w * bits + 31) // 32 * 4
    rows = []
    for y in range(h):
        if bits <= 8:
            line = pack_row([texture(x, y, 9) % (1 << bits) for x in range(w)], bits)
        else:
            line = b"".join(bytes(rgb(x, y)[::-1]) + (bytes([alpha(x, y)]) if bits == 32 else b"")
                            for x in range(w))
        rows.append(line + b"\0" * (step - len(line)))
    if not top_down:
        rows.reverse()
    pixels = b"".join(rows)
    table = b"".join(bytes((b, g, r, 0)) for (r, g, b) in palette)
    header = struct.pack("<IiiHHIIiiII", 40, w, -h if top_down else h, 1, bits, 0, len(pixels),
                         2835, 2835, len(palette), 0)
    offset = 14 + 40 + len(table)
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset) + header + table
                + pixels)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    grey = lambda x, y: (rgb(x, y)[0] + rgb(x, y)[1]) // 2
    palette = [(texture(i, 0, 11), texture(i, 1, 12), texture(i, 2, 13)) for i in range(256)]
    pick = lambda x, y, n: texture(x // 3, y // 2, 14) % n
    cases = [
        ("rgba-8.png", 6, 8, lambda x, y: rgb(x, y) + [alpha(x, y)], {}),
        ("rgba-16.png", 6, 16, lambda x, y: [c * 257 ^ x % 200 for c in rgb(x, y)] + [alpha(x, y) * 257 ^ y],
         {}),
        ("rgb-8.png", 2, 8, rgb, {}),
        ("rgb-16-trns.png", 2, 16, lambda x, y: [c * 257 for c in rgb(x, y)],
         {"trns": struct.pack(">HHH", 0, 40 * 257, 0)}),
        ("grey-1.png", 0, 1, lambda x, y: [texture(x, y, 4) & 1], {}),
        ("grey-4.png", 0, 4, lambda x, y: [grey(x, y) >> 4], {}),
        ("grey-8-trns.png", 0, 8, lambda x, y: [grey(x, y)], {"trns": struct.pack(">H", 100)}),
        ("grey-16.png", 0, 16, lambda x, y: [grey(x, y) * 251 + x], {}),
        ("grey-alpha-8.png", 4, 8, lambda x, y: [grey(x, y), alpha(x, y)], {}),
        ("grey-alpha-16.png", 4, 16, lambda x, y: [grey(x, y) * 257, alpha(x, y) * 257 ^ x % 256], {}),
        ("palette-8-trns.png", 3, 8, lambda x, y: [pick(x, y, 256)],
         {"plte": palette, "trns": bytes(alpha(i, i) for i in range(200))}),
        ("palette-2.png", 3, 2, lambda x, y: [pick(x, y, 4)], {"plte": palette[:4]}),
        ("interlaced-rgba-8.png", 6, 8, lambda x, y: rgb(x, y) + [alpha(x, y)], {"interlace": True}),
        ("interlaced-palette-4-trns.png", 3, 4, lambda x, y: [pick(x, y, 16)],
         {"plte": palette[:16], "trns": bytes(range(0, 256, 32)), "interlace": True}),
        ("interlaced-grey-16-small.png", 0, 16, lambda x, y: [(x * 9000 + y * 7000) % 65536], {"interlace": True, "w": 7,
                                                                                      "h": 5}),
        ("truncated.png", 6, 8, lambda x, y: rgb(x, y) + [alpha(x, y)], {"cut": 3000}),
    ]
    for name, colour_type, depth, pixel, options in cases:
        png(f"{out}/{name}", colour_type, depth, pixel, **options)
    write_pnm(f"{out}/colour.ppm", W, H, 3)
    write_pnm(f"{out}/grey.pgm", W, H, 1)
    write_pnm(f"{out}/small.ppm", 13, 6, 3)
    bmp(f"{out}/bmp-24.bmp", 24)
    bmp(f"{out}/bmp-32-top-down.bmp", 32, top_down=True)
    bmp(f"{out}/bmp-8.bmp", 8)
    bmp(f"{out}/bmp-4.bmp", 4)
    bmp(f"{out}/bmp-1.bmp", 1, w=31, h=9)


main()
