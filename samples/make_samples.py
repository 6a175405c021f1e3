#!/usr/bin/env python3
"""Draws the bundled sample XBM files. Run it from anywhere; it rewrites the
files beside itself. Each file uses another dialect the module reads: classic
8-bit arrays, 16-bit "short" arrays and CRLF line ends."""
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))


def values(pixels, width, height, bits):
    """Pixel rows to XBM values: the leftmost pixel in the least significant bit."""
    out = []
    per_value = bits
    for y in range(height):
        for x0 in range(0, width, per_value):
            v = 0
            for j in range(per_value):
                x = x0 + j
                if x < width and pixels(x, y):
                    v |= 1 << j
            out.append(v)
    return out


def xbm_text(name, width, height, pixels, bits=8, per_line=12, eol="\n"):
    vals = values(pixels, width, height, bits)
    kind = "unsigned char" if bits == 8 else "unsigned short"
    form = "0x%02x" if bits == 8 else "0x%04x"
    lines = [f"#define {name}_width {width}", f"#define {name}_height {height}",
             f"static {kind} {name}_bits[] = {{"]
    for i in range(0, len(vals), per_line):
        chunk = ", ".join(form % v for v in vals[i:i + per_line])
        last = i + per_line >= len(vals)
        lines.append("   " + chunk + ("};" if last else ","))
    return eol.join(lines) + eol


def icon(x, y):
    """A 16 x 16 face."""
    d = math.hypot(x - 7.5, y - 7.5)
    if 6.2 <= d <= 7.6:
        return True
    if y in (5, 6) and x in (5, 10):
        return True
    return y == 11 and 5 <= x <= 10 or y == 10 and x in (4, 11)


def picture(x, y):
    """Rings, a checkered corner and a diagonal band on 240 x 160."""
    d = math.hypot(x - 150, y - 80)
    if int(d) % 12 < 4 and d < 70:
        return True
    if x < 48 and y < 48:
        return (x // 8 + y // 8) % 2 == 0
    return abs((x - 20) - (y * 0.6)) < 3 or y in (0, 159) or x in (0, 239)


def waves(x, y):
    """Sine waves on 48 x 32, for the 16-bit dialect."""
    return abs(y - (16 + 10 * math.sin(x / 48 * 2 * math.pi))) < 1.5 or x % 16 == 0


def letters(x, y):
    """A framed X on 32 x 24, written with CRLF line ends."""
    return x in (0, 31) or y in (0, 23) or abs(x - 4 - y * 1.0) < 1 or abs(x - 27 + y * 1.0) < 1


SAMPLES = [
    ("icon.xbm", "icon", 16, 16, icon, 8, 12, "\n"),
    ("picture.xbm", "picture", 240, 160, picture, 8, 12, "\n"),
    ("waves-x10.xbm", "waves", 48, 32, waves, 16, 8, "\n"),
    ("framed-crlf.xbm", "framed", 32, 24, letters, 8, 12, "\r\n"),
]

if __name__ == "__main__":
    for file, name, w, h, fn, bits, per_line, eol in SAMPLES:
        with open(os.path.join(HERE, file), "w", newline="") as f:
            f.write(xbm_text(name, w, h, fn, bits, per_line, eol))
        print("wrote", file)
