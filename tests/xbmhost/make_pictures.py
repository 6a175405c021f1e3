#!/usr/bin/env python3
"""Writes the pictures the decoder checks start from: netpbm files that the
Debian tools turn into JPEG, GIF and BMP, and the BMP layouts those tools do
not write (32-bit, rows from the top).
usage: make_pictures.py DIR"""
import struct
import sys


def colour(w, h):
    return [[((x * 7 + y * 11) % 256, (x * 29 + 40) % 256, (y * 37 + x) % 256)
             for x in range(w)] for y in range(h)]


def write_ppm(path, rows):
    h, w = len(rows), len(rows[0])
    with open(path, 'wb') as f:
        f.write(b'P6\n%d %d\n255\n' % (w, h))
        f.write(bytes(v for r in rows for p in r for v in p))


def write_pgm(path, w, h):
    with open(path, 'wb') as f:
        f.write(b'P5\n%d %d\n255\n' % (w, h))
        f.write(bytes((x * 9 + y * 5) % 256 for y in range(h) for x in range(w)))


def write_bmp(path, rows, bits, top_down):
    """24- or 32-bit BI_RGB, rows padded to four bytes."""
    h, w = len(rows), len(rows[0])
    step = (w * bits // 8 + 3) // 4 * 4
    order = rows if top_down else rows[::-1]
    data = b''
    for r in order:
        line = b''.join(bytes((b, g, r_)) + (b'\0' if bits == 32 else b'')
                        for (r_, g, b) in r)
        data += line + b'\0' * (step - len(line))
    header = struct.pack('<IiiHHIIiiII', 40, w, -h if top_down else h, 1, bits, 0,
                         len(data), 2835, 2835, 0, 0)
    with open(path, 'wb') as f:
        f.write(b'BM' + struct.pack('<IHHI', 14 + 40 + len(data), 0, 0, 54) + header + data)


def main():
    d = sys.argv[1]
    write_ppm(d + '/colour.ppm', colour(37, 23))
    write_ppm(d + '/odd.ppm', colour(1, 7))
    write_ppm(d + '/wide.ppm', colour(203, 5))
    write_pgm(d + '/grey.pgm', 33, 17)
    write_bmp(d + '/bmp32.bmp', colour(13, 9), 32, False)
    write_bmp(d + '/bmp24-top-down.bmp', colour(13, 9), 24, True)


main()
