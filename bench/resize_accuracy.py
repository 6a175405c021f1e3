#!/usr/bin/env python3
"""How true a dithered shrink stays to its picture, for two builds of xbmhost
side by side: each picture (any kind Pillow opens) is made grey as xbmhost
makes it, cropped to a multiple of k and shrunk k times with --dither
floyd-steinberg. The reference is the picture's own light averaged over each
k x k box, exactly; the error is the root mean square, in linear light (0 to
1000), between the reference and the 1-bit result, both averaged over a
sliding window of w x w output pixels, as an eye at a distance sees them.
Lower is truer.
usage: resize_accuracy.py OLD-XBMHOST NEW-XBMHOST PICTURE..."""
import os
import subprocess
import sys
import tempfile

from PIL import Image

FACTORS = (4, 6, 8, 12)
WINDOWS = (3, 5)


def linear(level):
    v = level / 255
    return v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4


LINEAR = [linear(v) for v in range(256)]


def grey_of(path):
    """The levels as xbmhost's readers weigh a colour."""
    rgb = Image.open(path).convert("RGB")
    w, h = rgb.size
    data = rgb.tobytes()
    return w, h, bytes((77 * data[i] + 150 * data[i + 1] + 29 * data[i + 2] + 128) >> 8
                       for i in range(0, len(data), 3))


def reference(levels, w, k, tw, th):
    out = []
    for ty in range(th):
        row = []
        for tx in range(tw):
            s = 0.0
            for y in range(ty * k, ty * k + k):
                base = y * w + tx * k
                s += sum(LINEAR[v] for v in levels[base:base + k])
            row.append(s / (k * k))
        out.append(row)
    return out


def read_pbm(path):
    data = open(path, "rb").read()
    parts = data.split(maxsplit=3)
    w, h = int(parts[1]), int(parts[2])
    k = (w + 7) // 8
    rows = data[len(data) - h * k:]
    # White (a clear bit) is light 1.
    return [[1 - ((rows[y * k + x // 8] >> (7 - x % 8)) & 1) for x in range(w)] for y in range(h)]


def windowed(img, n):
    h, w = len(img), len(img[0])
    r = n // 2
    return [[sum(img[yy][xx] for yy in range(max(0, y - r), min(h, y + r + 1))
                 for xx in range(max(0, x - r), min(w, x + r + 1))) /
             ((min(h, y + r + 1) - max(0, y - r)) * (min(w, x + r + 1) - max(0, x - r)))
             for x in range(w)] for y in range(h)]


def rms(a, b):
    n = sum(len(r) for r in a)
    return (sum((x - y) ** 2 for ra, rb in zip(a, b) for x, y in zip(ra, rb)) / n) ** 0.5 * 1000


def dithered(host, pgm, tw, th, work):
    xbm, pbm = os.path.join(work, "out.xbm"), os.path.join(work, "out.pbm")
    subprocess.run([host, "save", "-q", "--resize", f"{tw}x{th}!", "--dither", "floyd-steinberg",
                    pgm, xbm], check=True)
    subprocess.run([host, "load", xbm, pbm], check=True)
    return read_pbm(pbm)


def main():
    old, new, pictures = sys.argv[1], sys.argv[2], sys.argv[3:]
    print(f"{'picture':40} {'k':>3} {'size':>9} " +
          " ".join(f"{'old w' + str(n):>8} {'new w' + str(n):>8}" for n in WINDOWS) + "  differing")
    totals = {(n, which): 0.0 for n in WINDOWS for which in ("old", "new")}
    cases = 0
    with tempfile.TemporaryDirectory() as work:
        for path in pictures:
            w, h, levels = grey_of(path)
            for k in FACTORS:
                tw, th = w // k, h // k
                if tw < 8 or th < 8:
                    continue
                cw, ch = tw * k, th * k
                cropped = b"".join(levels[y * w:y * w + cw] for y in range(ch))
                pgm = os.path.join(work, "in.pgm")
                with open(pgm, "wb") as f:
                    f.write(b"P5\n%d %d\n255\n" % (cw, ch) + cropped)
                ref = reference(cropped, cw, k, tw, th)
                a, b = dithered(old, pgm, tw, th, work), dithered(new, pgm, tw, th, work)
                differing = sum(x != y for ra, rb in zip(a, b) for x, y in zip(ra, rb))
                cells = []
                for n in WINDOWS:
                    rw = windowed(ref, n)
                    for which, img in (("old", a), ("new", b)):
                        e = rms(windowed(img, n), rw)
                        totals[(n, which)] += e
                        cells.append(f"{e:8.1f}")
                cases += 1
                print(f"{os.path.basename(path)[:40]:40} {k:3} {tw:4}x{th:<4} " + " ".join(cells) +
                      f"  {differing}/{tw * th}")
    print(f"{'mean of ' + str(cases) + ' cases':40} {'':3} {'':9} " +
          " ".join(f"{totals[(n, 'old')] / cases:8.1f} {totals[(n, 'new')] / cases:8.1f}"
                   for n in WINDOWS))


if __name__ == "__main__":
    main()
