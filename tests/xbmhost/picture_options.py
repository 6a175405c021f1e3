#!/usr/bin/env python3
"""The picture options through xbmhost save and load, on small pictures made
here: --threshold auto and the dithers on a letterboxed picture see only its
own pixels; --background for transparency (a white logo on nothing, PNG and
PAM) and for the bars; --gamma as its formula says, keeping the order of the
greys in level and in G; --resize to the picture's own size copying it; the
options' refusals. Every output's checksum and every message goes into a
report that must equal the expected one, so that the Linux and the Windows
builds write the same bytes.
usage: picture_options.py XBMHOST WORK-DIR EXPECTED [RUNNER...]
With XBM_UPDATE_EXPECTED=1 the report replaces the expected one."""
import hashlib
import math
import os
import shutil
import subprocess
import sys
import zlib

import host_checks
import png_file
from host_checks import write_pgm

HOST, WORK, EXPECTED = sys.argv[1], sys.argv[2], sys.argv[3]
RUNNER = sys.argv[4:]
FAILURES = []
REPORT = []
check = host_checks.checker(FAILURES)
xbmhost = host_checks.runner(HOST, RUNNER)


def write_rgba_png(path, w, h, pixel):
    """An 8-bit RGBA PNG; pixel(x, y) gives (r, g, b, a)."""
    raw = b"".join(b"\0" + bytes(v for x in range(w) for v in pixel(x, y)) for y in range(h))
    with open(path, "wb") as f:
        f.write(png_file.png(w, h, 8, 6, zlib.compress(raw)))


def read_pbm(path):
    return host_checks.read_pbm(path)[2]


def saved(name, src, *options):
    """The rows xbmhost saves of src with options, read back through load; the
    XBM's checksum goes into the report under name."""
    status, said = xbmhost("save", "-q", *options, src, "out.xbm")
    if status != 0:
        check(False, f"{name}: save {' '.join(options)} {src} -> {status}: {said}")
        return [[]]
    REPORT.append(f"{name}: {hashlib.md5(open('out.xbm', 'rb').read()).hexdigest()}")
    xbmhost("load", "out.xbm", "out.pbm")
    return read_pbm("out.pbm")


def unreported(src, *options):
    """saved, for checks whose checksums the report does not keep."""
    status, said = xbmhost("save", "-q", *options, src, "out.xbm")
    if status != 0:
        check(False, f"save {' '.join(options)} {src} -> {status}: {said}")
        return [[]]
    xbmhost("load", "out.xbm", "out.pbm")
    return read_pbm("out.pbm")


def black(rows):
    return sum(map(sum, rows))


def letterbox():
    """Bars stay bars: for every rule, the picture between the bars is the
    picture made alone at its inner size, and the bars are what a picture of
    their level alone at the whole size gives there (Otsu's level, taken
    from the picture, applies to both)."""
    # Soft mid-greys with dark strokes, 448 x 172: with the white bars in its
    # histogram Otsu's level lands above the picture's greys, and 96 % of it
    # came out black. Fitted into 128 x 64 it is 128 x 49 between bars of 7 and
    # 8 rows; "128x" makes the same 128 x 49 alone. Turned, into 64 x 128, it
    # is 49 x 128 between side bars.
    write_pgm("scan.pgm", 448, 172,
              lambda x, y: int(120 + 70 * math.sin(x / 13.0) * math.cos(y / 11.0))
              if (x // 6 + y // 9) % 5 else 40)
    write_pgm("level160.pgm", 3, 3, lambda x, y: 160)
    rules = (("auto threshold", ["--threshold", "auto"]), ("floyd-steinberg", ["--dither", "floyd-steinberg"]),
             ("atkinson", ["--dither", "atkinson"]), ("ordered", ["--dither", "ordered"]))
    # name, source, steps, the box, the steps alone at the inner size, where
    # the picture lies inside the box (left, top, width, height)
    boxes = (("scan", "scan.pgm", [], "128x64", "128x", (0, 7, 128, 49)),
             ("scan turned", "scan.pgm", ["--rotate", "90"], "64x128", "x128", (7, 0, 49, 128)),
             # the smallest case: error from the picture once crossed into the
             # bars (a flat picture has no level of its own for auto)
             ("3 x 3 of 160", "level160.pgm", [], "5x3", "3x3", (1, 0, 3, 3)))
    bar_levels = {"white": "255", "black": "0", "#404040": "64", "#808080": "128"}
    for method, rule in rules:
        for name, src, steps, box, inner_size, (left, top, width, height) in boxes:
            if method == "auto threshold" and src == "level160.pgm":
                continue
            alone = saved(f"{name} {inner_size} {method}", src, *steps, "--resize", inner_size, *rule)
            box_w, box_h = (int(v) for v in box.split("x"))
            for background, level in bar_levels.items():
                boxed = saved(f"{name} {box} {method} on {background}", src, *steps, "--resize", box,
                              "--background", background, *rule)
                inner = [row[left:left + width] for row in boxed[top:top + height]]
                share = black(inner) / (width * height)
                check(inner == alone and (src != "scan.pgm" or 0.1 < share < 0.9),
                      f"{name} into {box} by {method} on {background}: the picture as alone "
                      f"({'same' if inner == alone else 'differs'}), {share:.1%} black")
                # The bars alone: a flat picture of their level at the whole size,
                # with the auto threshold's level of the picture for a threshold.
                write_pgm("flat.pgm", box_w, box_h, lambda x, y: int(level))
                flat_rule = rule
                if method == "auto threshold":
                    flat_rule = ["--threshold", str(otsu_level(src, steps, inner_size))]
                flat = unreported("flat.pgm", *flat_rule)
                outside = [(x, y) for y in range(box_h) for x in range(box_w)
                           if not (left <= x < left + width and top <= y < top + height)]
                check(all(boxed[y][x] == flat[y][x] for x, y in outside),
                      f"{name} into {box} by {method} on {background}: the bars as drawn alone")


OTSU_LEVELS = {}


def otsu_level(src, steps, size):
    """The level --threshold auto takes for src made size: the lowest fixed
    threshold that gives as many black pixels (black grows with the level)."""
    key = (src, tuple(steps), size)
    if key not in OTSU_LEVELS:
        want = black(unreported(src, *steps, "--resize", size, "--threshold", "auto"))
        low, high = 0, 256
        while low < high:
            t = (low + high) // 2
            if black(unreported(src, *steps, "--resize", size, "--threshold", str(t))) >= want:
                high = t
            else:
                low = t + 1
        OTSU_LEVELS[key] = low
    return OTSU_LEVELS[key]


def logo():
    # A white disc on a transparent background, its edge half transparent.
    def pixel(x, y):
        d = math.hypot(x - 15.5, y - 15.5)
        return (255, 255, 255, 255 if d < 10 else 128 if d < 11 else 0)
    write_rgba_png("logo.png", 32, 32, pixel)
    alpha = [[pixel(x, y)[3] for x in range(32)] for y in range(32)]
    clear = sum(a == 0 for row in alpha for a in row)
    solid = sum(a == 255 for row in alpha for a in row)
    # PAM, grey and alpha, the same picture.
    with open("logo.pam", "wb") as f:
        f.write(b"P7\nWIDTH 32\nHEIGHT 32\nDEPTH 2\nMAXVAL 255\nTUPLTYPE GRAYSCALE_ALPHA\nENDHDR\n"
                + bytes(v for row in alpha for a in row for v in (255, a)))
    for src in ("logo.png", "logo.pam"):
        on_white = black(saved(f"{src} on white", src))
        check(on_white == 0, f"{src}: a white logo on white has no black pixel ({on_white})")
        # Half transparent white over black is level 128, white at threshold 128.
        on_black = black(saved(f"{src} on black", src, "--background", "black"))
        check(on_black == clear, f"{src} on black: {on_black} black pixels, the {clear} transparent ones")
        lit = black(saved(f"{src} on black, inverted", src, "--background", "black", "--invert"))
        check(lit == 32 * 32 - clear, f"{src} on black, inverted: {lit} set, the {32 * 32 - clear} of the logo")
        # #7f7f7f is level 127, black; half over it 191, white.
        grey = black(saved(f"{src} on #7f7f7f", src, "--background", "#7F7F7F"))
        check(grey == clear, f"{src} on #7f7f7f: {grey} black, the {clear} transparent ones")
        opaque = black(saved(f"{src} on #808080", src, "--background", "#808080"))
        check(opaque == 0, f"{src} on #808080 (level 128): no black pixel ({opaque})")
    check(solid > 0 and clear > 0, "the logo has both solid and clear pixels")


def gamma():
    write_pgm("ramp.pgm", 256, 32, lambda x, y: x)
    # The formula itself, through a threshold: a level is black when
    # 255 (L/255)^(1/G), rounded, is below 128.
    for g in ("0.1", "0.5", "1.8", "2.2", "3", "10"):
        rows = saved(f"ramp gamma {g} threshold", "ramp.pgm", "--gamma", g)
        want = sum(math.floor(255 * (level / 255) ** (1 / float(g)) + 0.5) < 128 for level in range(256))
        got = sum(rows[0])
        check(got == want and all(r == rows[0] for r in rows),
              f"--gamma {g}: {got} levels below 128, the formula says {want}")
    gammas = ("0.5", "1", "1.8", "2.2", "3")
    for method in ("floyd-steinberg", "ordered"):
        table = []
        for g in gammas:
            rows = saved(f"ramp gamma {g} {method}", "ramp.pgm", "--gamma", g, "--dither", method)
            table.append([sum(rows[y][x] for y in range(32) for x in range(b, b + 32))
                          for b in range(0, 256, 32)])
        for g, bands in zip(gammas, table):
            check(all(a >= b for a, b in zip(bands, bands[1:])),
                  f"--gamma {g} by {method}: black per band falls with the level {bands}")
        for band in range(8):
            column = [bands[band] for bands in table]
            check(all(a >= b for a, b in zip(column, column[1:])),
                  f"band {band} by {method}: black falls as G rises {column}")


def same_size():
    write_pgm("waves.pgm", 97, 61, lambda x, y: int(127.5 + 127.5 * math.sin(x / 7.0) * math.cos(y / 5.0)))
    for method in ("floyd-steinberg", "none"):
        plain = saved(f"waves {method}", "waves.pgm", "--dither", method)
        for size in ("97x61", "97x61!", "97x", "x61"):
            same = saved(f"waves {size} {method}", "waves.pgm", "--resize", size, "--dither", method)
            check(same == plain, f"--resize {size} on 97 x 61 by {method}: as without --resize")
    # A wider box: the picture itself is not resampled, only given bars.
    plain = saved("waves none", "waves.pgm", "--dither", "none")
    boxed = saved("waves 120x61 none", "waves.pgm", "--resize", "120x61", "--dither", "none")
    check([row[11:108] for row in boxed] == plain,
          "--resize 120x61 on 97 x 61 by none: the picture as it was, between bars")
    # One side changed is a resize all the same: stretched, not boxed.
    stretched = unreported("waves.pgm", "--resize", "120x61!", "--dither", "none")
    check(len(stretched[0]) == 120 and len(stretched) == 61 and stretched != boxed,
          "--resize 120x61! on 97 x 61 by none: stretched to 120 x 61")
    # Bars at the sides do not count for the threshold auto finds, as those
    # above and below do not.
    auto = unreported("waves.pgm", "--threshold", "auto")
    sides = unreported("waves.pgm", "--resize", "200x61", "--threshold", "auto")
    check([row[51:148] for row in sides] == auto,
          "--resize 200x61 --threshold auto on 97 x 61: the threshold of the picture alone")


def messages():
    for args in (["--background", "grey"], ["--background", "#12345"], ["--background", "#12345g"],
                 ["--gamma", "0"], ["--gamma", "0.05"], ["--gamma", "10.5"], ["--gamma", "1.234"],
                 ["--gamma", "-1"], ["--gamma", ""]):
        status, said = xbmhost("save", *args, "ramp.pgm", "x.xbm")
        REPORT.append(f"$ xbmhost save {' '.join(args)} ramp.pgm x.xbm -> {status}\n{said}")
        check(status == 2, f"save {' '.join(args)}: refused as usage ({status})")
    for args in (["load", "--background", "black", "out.xbm", "x.pbm"],
                 ["load", "--gamma", "2", "out.xbm", "x.pbm"],
                 ["show", "--gamma", "2", "out.xbm"]):
        status, said = xbmhost(*args)
        REPORT.append(f"$ xbmhost {' '.join(args)} -> {status}\n{said}")
        check(status == 2 and "applies" in said, f"{' '.join(args)}: refused as not applying")


def main():
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)
    os.chdir(WORK)
    letterbox()
    logo()
    gamma()
    same_size()
    messages()
    report = "\n".join(REPORT) + "\n"
    if os.environ.get("XBM_UPDATE_EXPECTED") == "1":
        open(EXPECTED, "w").write(report)
    expected = open(EXPECTED).read() if os.path.exists(EXPECTED) else ""
    open("report.txt", "w").write(report)
    if report != expected:
        subprocess.run(["diff", EXPECTED, "report.txt"])
    check(report == expected, f"the report equals {os.path.basename(EXPECTED)}")
    print(f"picture options: {len(FAILURES)} failed")
    return 1 if FAILURES else 0


sys.exit(main())
