#!/usr/bin/env python3
"""A stop asked for in any long stage of a save ends the process soon: each
case is one stage (decoding PGM, PNG or PBM, a turn, a resize either way, a
dither, Otsu's threshold) of an 8192 x 8192 picture, and SIGTERM comes at a few
moments into it. Each time the process must end by the signal within a
generous bound, and leave no output.
usage: stage_interrupts.py XBMHOST WORK-DIR"""
import os
import shutil
import signal
import subprocess
import sys
import time
import zlib

import png_file

HOST, WORK = os.path.abspath(sys.argv[1]), sys.argv[2]
SIDE = 8192
BOUND = 2.0  # seconds from the signal to the end of the process
DELAYS = (0.2, 0.6, 1.0, 1.5)


def rows():
    for y in range(SIDE):
        yield bytes((x * 7 + y * 3) & 255 for x in range(0, SIDE, 64)) * 64


def make_inputs():
    with open("big.pgm", "wb") as f:
        f.write(b"P5\n%d %d\n255\n" % (SIDE, SIDE))
        for row in rows():
            f.write(row)
    with open("big.pbm", "wb") as f:
        f.write(b"P4\n%d %d\n" % (SIDE, SIDE))
        f.write(bytes(range(256)) * (SIDE * SIDE // 8 // 256))
    packer = zlib.compressobj(1)
    idat = b"".join(packer.compress(b"\0" + row) for row in rows()) + packer.flush()
    with open("big.png", "wb") as f:
        f.write(png_file.png(SIDE, SIDE, 8, 0, idat))


def main():
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)
    os.chdir(WORK)
    make_inputs()
    cases = [
        ("big.pgm", [], "PGM decode, then the threshold"),
        ("big.png", [], "PNG decode"),
        ("big.pbm", ["--rotate", "90"], "PBM decode, grey levels, a turn"),
        ("big.pgm", ["--resize", "128x64"], "a resize to a small picture"),
        ("big.pgm", ["--resize", "2048x2048"], "a resize by boxes of 2 x 2, then the filter in bands"),
        ("big.pgm", ["--resize", "12000x"], "a resize to a larger picture"),
        ("big.pgm", ["--dither", "floyd-steinberg"], "error diffusion"),
        ("big.pgm", ["--dither", "ordered"], "ordered dither"),
        ("big.pgm", ["--threshold", "auto"], "Otsu's threshold"),
    ]
    failures = 0
    for name, options, why in cases:
        for delay in DELAYS:
            child = subprocess.Popen([HOST, "save", "-q", *options, name, "out.xbm"],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(delay)
            asked = time.monotonic()
            child.send_signal(signal.SIGTERM)
            try:
                child.wait(timeout=60)
            except subprocess.TimeoutExpired:
                child.kill()
                child.wait()
            took = time.monotonic() - asked
            left = sorted(f for f in os.listdir(".") if f.startswith("out") or ".xbm" in f)
            # A save already done when the signal came has its whole output.
            whole = left == ["out.xbm"] and os.path.isfile("out.xbm") and \
                open("out.xbm", "rb").read().endswith(b"}; \n")
            ok = took <= BOUND and (whole or (child.returncode == -signal.SIGTERM and not left))
            print(f"{'ok  ' if ok else 'FAIL'} {why}, SIGTERM after {delay} s: want the end by "
                  f"SIGTERM within {BOUND} s and no output; have status {child.returncode} after "
                  f"{took * 1000:.0f} ms, left {left}")
            failures += not ok
            for f in left:
                shutil.rmtree(f, ignore_errors=True) if os.path.isdir(f) else os.remove(f)
    print(f"stage interrupts: {failures} failed")
    return 1 if failures else 0


sys.exit(main())
