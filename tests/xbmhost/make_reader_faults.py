#!/usr/bin/env python3
"""Writes the small pictures the readers are held to at their faults, each
with the picture a reader must give (rows of 'B' black, 'W' white and '.' for
transparent, which takes the background), or None where it must refuse:
JPEG and PNG of every EXIF orientation, a BMP whose indices run past its
colour table, a JPEG cut short with and without its end marker, a GIF frame
placed on a larger screen, and RLE8 and RLE4 rows with every escape.
JPEGs are made by cjpeg (at quality 100 of flat 8 x 8 cells, so exact), the
GIF by pamtogif; the rest by hand.
usage: make_reader_faults.py DIR   (prints nothing; reader_faults.py imports it)"""
import os
import struct
import subprocess
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import png_file  # noqa: E402

# A pattern with no symmetry, in cells of 8 x 8 pixels: each of the eight
# orientations shows it differently.
CELLS = ["BWW", "BBW"]
CELL = 8


def stored_rows():
    return ["".join(c * CELL for c in row) for row in CELLS for _ in range(CELL)]


def shown(rows, orientation):
    """The rows as EXIF orientation says they are shown: displayed pixel
    (x, y) from stored pixel S, by the tag's definition."""
    h, w = len(rows), len(rows[0])
    s = lambda x, y: rows[y][x]  # noqa: E731
    table = {
        1: (w, h, lambda x, y: s(x, y)),
        2: (w, h, lambda x, y: s(w - 1 - x, y)),
        3: (w, h, lambda x, y: s(w - 1 - x, h - 1 - y)),
        4: (w, h, lambda x, y: s(x, h - 1 - y)),
        5: (h, w, lambda x, y: s(y, x)),
        6: (h, w, lambda x, y: s(y, h - 1 - x)),
        7: (h, w, lambda x, y: s(w - 1 - y, h - 1 - x)),
        8: (h, w, lambda x, y: s(w - 1 - y, x)),
    }
    dw, dh, f = table[orientation]
    return ["".join(f(x, y) for x in range(dw)) for y in range(dh)]


def tiff(orientation, little):
    """An EXIF block: the TIFF header and a first IFD of two entries, the
    orientation second, as cameras write it."""
    e = "<" if little else ">"
    head = (b"II*\0" if little else b"MM\0*") + struct.pack(e + "I", 8)
    entries = struct.pack(e + "HHI4s", 0x010F, 2, 4, b"cam\0")
    entries += struct.pack(e + "HHIH2x", 0x0112, 3, 1, orientation)
    return head + struct.pack(e + "H", 2) + entries + struct.pack(e + "I", 0)


def pgm(rows):
    h, w = len(rows), len(rows[0])
    return b"P5\n%d %d\n255\n" % (w, h) + bytes(0 if c == "B" else 255 for r in rows for c in r)


def cjpeg(pgm_bytes, *options):
    return subprocess.run(["cjpeg", "-grayscale", "-quality", "100", *options],
                          input=pgm_bytes, capture_output=True, check=True).stdout


def with_app1(jpeg, orientation, little):
    app1 = b"Exif\0\0" + tiff(orientation, little)
    # After SOI and the JFIF APP0, as cameras and editors place it.
    app0_end = 4 + struct.unpack(">H", jpeg[4:6])[0]
    return jpeg[:app0_end] + b"\xff\xe1" + struct.pack(">H", len(app1) + 2) + app1 + jpeg[app0_end:]


def grey_png(rows, before_idat=b""):
    h, w = len(rows), len(rows[0])
    raw = b"".join(b"\0" + bytes(0 if c == "B" else 255 for c in r) for r in rows)
    return png_file.png(w, h, 8, 0, zlib.compress(raw), before_idat=before_idat)


def bmp(width, height, bits, compression, table, data, used=0):
    """A BMP of an information header of 40 bytes; table: (b, g, r) entries."""
    palette = b"".join(bytes((b, g, r, 0)) for (b, g, r) in table)
    offset = 14 + 40 + len(palette)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression, len(data),
                       2835, 2835, used, 0)
    return b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset) + info + palette + data


BLACK_WHITE = [(0, 0, 0), (255, 255, 255)]

# RLE8, 8 x 5, stored from the bottom row: runs, absolute runs of odd and
# even length (the odd one padded), an early end of a row, a run past the
# row's end (clipped), a move right and up, and an early end of the picture.
RLE8 = bytes([
    3, 0, 0, 3, 1, 0, 1, 0, 2, 1, 0, 0,   # B B B | W B W (padded) | W W, end of row
    0, 4, 0, 1, 0, 1, 0, 0,               # B W B W, end of row early
    5, 1, 6, 0, 0, 0,                     # W W W W W | B B B (a run of 6 clipped to 3)
    1, 0, 0, 2, 3, 1, 2, 1, 0, 1,         # B, move 3 right 1 up, W W, end of picture
])
RLE8_SHOWN = ["....WW..", "B.......", "WWWWWBBB", "BWBW....", "BBBWBWWW"]

# RLE4, 8 x 4: a run of alternating indices, an absolute run of an odd count
# in an even number of bytes, one padded, an early end of a row, a move right
# and up, and an early end of the picture.
RLE4 = bytes([
    3, 0x01, 0, 3, 0x10, 0x10, 2, 0x11, 0, 0,  # B W B | W B W | W W, end of row
    0, 5, 0x01, 0x01, 0x00, 0x00, 0, 0,        # B W B W B (padded), end of row early
    1, 0x11, 0, 2, 2, 1, 4, 0x00, 0, 1,        # W, move 2 right 1 up, B B B B, end of picture
])
RLE4_SHOWN = ["...BBBB.", "W.......", "BWBWB...", "BWBWBWWW"]


def write_all(d):
    """Writes every fixture into d; returns {name: shown rows or None}."""
    expected = {}

    def put(name, data, rows):
        with open(os.path.join(d, name), "wb") as f:
            f.write(data)
        expected[name] = rows

    stored = stored_rows()
    plain_jpeg = cjpeg(pgm(stored))
    for n in range(1, 9):
        put(f"orient-{n}.jpg", with_app1(plain_jpeg, n, little=n % 2 == 0), shown(stored, n))
        put(f"orient-{n}.png", grey_png(stored, png_file.chunk(b"eXIf", tiff(n, n % 2 == 1))),
            shown(stored, n))
    # An XMP segment (another APP1) before the EXIF one, as some editors
    # write them: the EXIF one counts.
    xmp = b"http://ns.adobe.com/xap/1.0/\0<x:xmpmeta/>"
    exif6 = with_app1(plain_jpeg, 6, little=True)
    app0_end = 4 + struct.unpack(">H", exif6[4:6])[0]
    put("orient-6-after-xmp.jpg", exif6[:app0_end] + b"\xff\xe1" + struct.pack(">H", len(xmp) + 2)
        + xmp + exif6[app0_end:], shown(stored, 6))
    # An orientation beyond 1-8, and an eXIf after the rows: as stored.
    put("orient-9.jpg", with_app1(plain_jpeg, 9, little=False), stored)
    put("orient-after-idat.png", grey_png(stored)[:-12] + png_file.chunk(b"eXIf", tiff(6, False))
        + png_file.chunk(b"IEND", b""), stored)

    # 32 x 2, 8 bits, one entry in the table (rows at byte 58), indices
    # 200-231 in one row and 0 in the other: past the table is black.
    rows = bytes(range(200, 232)) + bytes(32)
    put("short-table.bmp", bmp(32, 2, 8, 0, [(255, 255, 255)], rows, used=0),
        ["W" * 32, "B" * 32])

    # A JPEG cut inside its scan, and the same with its end marker after.
    photo = [[(x * 7 + y * 13 + (x * y) % 23) % 256 for x in range(64)] for y in range(64)]
    full = subprocess.run(["cjpeg", "-grayscale", "-quality", "90"],
                          input=b"P5\n64 64\n255\n" + bytes(v for r in photo for v in r),
                          capture_output=True, check=True).stdout
    cut = full[:len(full) * 3 // 5]
    put("jpeg-cut.jpg", cut, None)
    put("jpeg-cut-end.jpg", cut + b"\xff\xd9", None)

    # A 200 x 120 screen, an 80 x 80 black frame at +60+20.
    frame = subprocess.run(["pamtogif"], input=b"P5\n80 80\n255\n" + bytes(80 * 80),
                           capture_output=True, check=True).stdout
    gif = bytearray(frame)
    gif[6:10] = struct.pack("<HH", 200, 120)
    at = gif.index(b"\x2c\x00\x00\x00\x00\x50\x00\x50\x00")
    gif[at + 1:at + 5] = struct.pack("<HH", 60, 20)
    put("gif-offset.gif", bytes(gif),
        ["." * 200] * 20 + ["." * 60 + "B" * 80 + "." * 60] * 80 + ["." * 200] * 20)

    put("rle8.bmp", bmp(8, 5, 8, 1, BLACK_WHITE, RLE8, used=2), RLE8_SHOWN)
    put("rle4.bmp", bmp(8, 4, 4, 2, BLACK_WHITE, RLE4, used=2), RLE4_SHOWN)
    # Indices past a table of two, in runs: black.
    put("rle8-past-table.bmp", bmp(4, 1, 8, 1, BLACK_WHITE, bytes([2, 1, 2, 9, 0, 1]), used=2),
        ["WWBB"])
    # Runs that end before the picture does, without its end: refused.
    put("rle8-cut.bmp", bmp(8, 5, 8, 1, BLACK_WHITE, RLE8[:20], used=2), None)
    return expected


if __name__ == "__main__":
    write_all(sys.argv[1])
