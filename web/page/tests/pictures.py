"""Pictures for the page's tests, benchmark and screenshot, written as PNG
with nothing but zlib, so that every run makes the same bytes."""
import math
import random
import struct
import zlib


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png_of_filtered(width, height, raw, colour_type, bit_depth=8, level=6):
    """raw: the rows, each with its filter byte, as the image data holds them."""
    header = struct.pack(">IIBBBBB", width, height, bit_depth, colour_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, level)) + chunk(b"IEND", b""))


def png(width, height, rows, colour_type, bit_depth=8, level=6):
    """rows: each row's bytes, without the filter byte (filter 0 is added)."""
    return png_of_filtered(width, height, b"".join(b"\0" + row for row in rows),
                           colour_type, bit_depth, level)


def declared_only(width, height):
    """A grey PNG whose header declares width x height over one byte of data."""
    return png_of_filtered(width, height, b"\0", 0)


def photo_level(x, y, w, h):
    """A grey scene with soft light and shade: a lit ball on a sky that
    darkens to the top, over a striped floor."""
    sx, sy = x * 320 / w, y * 200 / h
    if math.hypot(sx - 200, sy - 90) < 60:
        light = max(0.0, 1 - math.hypot(sx - 180, sy - 70) / 90)
        return int(40 + 200 * light)
    if sy > 150:
        return 90 + 60 * ((int(sx) // 20 + int(sy) // 10) % 2)
    return int(120 + 120 * sy / 150)


def photo(width=320, height=200):
    rows = [bytes(photo_level(x, y, width, height) for x in range(width)) for y in range(height)]
    return png(width, height, rows, 0)


def colour_with_alpha(width=77, height=45):
    """RGBA: colour ramps, and a fully and a half transparent band, so that
    the background and the luminance both matter."""
    rows = []
    for y in range(height):
        row = bytearray()
        for x in range(width):
            alpha = 0 if x < width // 5 else 128 if x < 2 * width // 5 else 255
            row += bytes(((x * 255) // width, (y * 255) // height, ((x + y) * 7) & 255, alpha))
        rows.append(bytes(row))
    return png(width, height, rows, 6)


def large_photo_rows(width, height):
    """The rows of a big RGB picture that compresses about as a photo does:
    the scene, in bands of 8 rows, with a little noise."""
    count = width * 3
    # Longer than deflate's 32 KiB window, so that rows do not repeat for it.
    period = 65521
    noise = bytes(b & 15 for b in random.Random(4000).randbytes(count + period))
    rows = []
    for y in range(height):
        if y % 8 == 0:
            grey = bytes(v for x in range(width) for v in [photo_level(x, y, width, height)] * 3)
            base = int.from_bytes(grey, "big")
        shift = (y * 7919) % period
        # Levels are at most 240 and the noise at most 15: no byte carries
        # into the next, so one addition adds them all.
        rows.append((base + int.from_bytes(noise[shift:shift + count], "big")).to_bytes(count, "big"))
    return rows


def large_photo(width, height):
    """large_photo_rows as an RGB PNG."""
    return png(width, height, large_photo_rows(width, height), 2)


def largest_grey(width=16384, height=16384):
    """The largest picture the converter takes (2^28 pixels) as a grey PNG,
    made fast: one row of ramps, shifted from row to row."""
    row = bytes((x * 7 + (x >> 5)) & 255 for x in range(width))
    raw = b"".join(b"\0" + row[y % 97:] + row[:y % 97] for y in range(height))
    return png_of_filtered(width, height, raw, 0, 8, 1)


def large_photo_jpeg(width, height, quality=90):
    """large_photo_rows as a baseline JPEG, through cjpeg (libjpeg-turbo-progs)."""
    import subprocess
    ppm = b"P6\n%d %d\n255\n" % (width, height) + b"".join(large_photo_rows(width, height))
    return subprocess.run(["cjpeg", "-quality", str(quality)], input=ppm,
                          capture_output=True, check=True).stdout
