#!/usr/bin/env python3
"""What the 1-bit rules and the resizing must keep, through xbmhost save and
load: a flat grey dithered by Floyd-Steinberg or ordered dithering has the share
of black its level means in linear light (within 1%), a gradient keeps its
order, a picture resized to fit 128 x 64 keeps its aspect ratio, and on a few
smooth pictures the dithers' density is close to netpbm's pamditherbw (mean
and local density, not bytes).
usage: picture_checks.py XBMHOST WORK-DIR"""
import math
import os
import shutil
import subprocess
import sys

import host_checks
from host_checks import read_pbm, write_pgm

HOST, WORK = sys.argv[1], sys.argv[2]
FAILURES = []
check = host_checks.checker(FAILURES)


def saved(src, *options):
    """The 1-bit picture xbmhost saves of src with options, read back as rows."""
    subprocess.run([HOST, "save", "-q", *options, src, "out.xbm"], check=True)
    subprocess.run([HOST, "load", "out.xbm", "out.pbm"], check=True)
    return read_pbm("out.pbm")


def linear(level):
    v = level / 255
    return v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4


def share(rows):
    return sum(map(sum, rows)) / (len(rows) * len(rows[0]))


def main():
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)
    os.chdir(WORK)

    for g in (16, 48, 96, 128, 160, 200, 235):
        write_pgm("flat.pgm", 128, 128, lambda x, y: g)
        want = 1 - linear(g)
        for method in ("floyd-steinberg", "ordered"):
            got = share(saved("flat.pgm", "--dither", method)[2])
            check(abs(got - want) <= 0.01,
                  f"flat grey {g} by {method}: black share {got:.4f}, linear light says {want:.4f}")
        got = share(saved("flat.pgm", "--dither", "atkinson")[2])
        # Atkinson drops a quarter of the error: greys darker than the middle
        # of linear light come out darker, lighter ones lighter.
        check(got >= want - 0.01 if want > 0.5 else got <= want + 0.01,
              f"flat grey {g} by atkinson keeps its side: black share {got:.4f} for {want:.4f}")

    write_pgm("ramp.pgm", 256, 32, lambda x, y: x)
    for method in ("floyd-steinberg", "atkinson", "ordered", "none"):
        _, _, rows = saved("ramp.pgm", "--dither", method)
        bands = [sum(rows[y][x] for y in range(32) for x in range(b, b + 32)) for b in range(0, 256, 32)]
        check(all(a >= b for a, b in zip(bands, bands[1:])),
              f"a gradient by {method} keeps its order: black per band {bands}")

    # A 300 x 100 black bar on white fitted into 128 x 64: 128 x 43, centred.
    write_pgm("bar.pgm", 300, 100, lambda x, y: 0)
    w, h, rows = saved("bar.pgm", "--resize", "128x64")
    black = [(x, y) for y in range(h) for x in range(w) if rows[y][x]]
    xs, ys = [p[0] for p in black], [p[1] for p in black]
    bw, bh = max(xs) - min(xs) + 1, max(ys) - min(ys) + 1
    check((w, h) == (128, 64) and abs(bw / bh - 3) < 0.1 and min(ys) == (64 - bh) // 2,
          f"fitted into 128 x 64: the bar is {bw} x {bh} at row {min(ys)} of {w} x {h}")
    w, h, _ = saved("bar.pgm", "--resize", "128x64!")
    check((w, h) == (128, 64), f"exactly 128 x 64: {w} x {h}")
    w, h, _ = saved("bar.pgm", "--resize", "x50")
    check((w, h) == (150, 50), f"50 high: {w} x {h}")

    # Smooth pictures beside netpbm's pamditherbw -fs: the same density overall
    # and in 16 x 16 blocks, within a few percent. Netpbm decodes levels with
    # the BT.709 curve where PNG and this converter use sRGB's, which makes mid
    # greys up to 5 % lighter there.
    pictures = {
        "waves": lambda x, y: int(127.5 + 127.5 * math.sin(x / 17.0) * math.cos(y / 23.0)),
        "radial": lambda x, y: min(255, int(math.hypot(x - 96, y - 64) * 2)),
        "diagonal": lambda x, y: (x + 2 * y) * 255 // (191 + 2 * 127),
    }
    for name, level in pictures.items():
        write_pgm(f"{name}.pgm", 192, 128, level)
        with open(f"{name}-netpbm.pbm", "wb") as out:
            dithered = subprocess.run(["pamditherbw", "-fs", f"{name}.pgm"], capture_output=True,
                                      check=True).stdout
            subprocess.run(["pamtopnm"], input=dithered, stdout=out, check=True)
        _, _, theirs = read_pbm(f"{name}-netpbm.pbm")
        _, _, ours = saved(f"{name}.pgm", "--dither", "floyd-steinberg")
        blocks = []
        for by in range(0, 128, 16):
            for bx in range(0, 192, 16):
                a = sum(ours[y][x] for y in range(by, by + 16) for x in range(bx, bx + 16))
                b = sum(theirs[y][x] for y in range(by, by + 16) for x in range(bx, bx + 16))
                blocks.append(abs(a - b) / 256)
        mean = sum(blocks) / len(blocks)
        check(abs(share(ours) - share(theirs)) < 0.05 and mean < 0.06,
              f"{name} beside pamditherbw -fs: black {share(ours):.3f} against {share(theirs):.3f}, "
              f"16 x 16 blocks differ by {mean:.3f} on average")

    print(f"picture checks: {len(FAILURES)} failed")
    return 1 if FAILURES else 0


sys.exit(main())
