#!/usr/bin/env python3
"""What a conversion may cost in memory: each case is one xbmhost save, its
exit status, a word of its message, and the most memory (largest resident set)
it may take. Compressed PNG text and colour profiles that inflate to 1 GiB on a
16 x 16 picture, headers that promise more than their files hold, a 1-bit
picture too large for grey levels given a turn, and a resize whose size would
leave 32 bits are each refused cheaply, and leave no output.
usage: memory_bounds.py XBMHOST WORK-DIR"""
import os
import resource
import shutil
import struct
import subprocess
import sys
import zlib

import png_file
from png_file import chunk

HOST, WORK = os.path.abspath(sys.argv[1]), sys.argv[2]
MIB = 1 << 20


def inflating_to(size):
    """A zlib stream of size zero bytes, about a thousandth of that long."""
    c = zlib.compressobj(9)
    block = bytes(MIB)
    return b"".join(c.compress(block) for _ in range(size // MIB)) + c.flush()


def png(path, extra=b"", w=16, h=16, idat=None):
    if idat is None:
        idat = zlib.compress(b"".join(b"\0" + bytes(w) for _ in range(h)), 9)
    with open(path, "wb") as f:
        f.write(png_file.png(w, h, 8, 0, idat, before_idat=extra))


def write(path, header, zeros):
    """A file of header and then zeros bytes, written in pieces."""
    with open(path, "wb") as f:
        f.write(header)
        for start in range(0, zeros, MIB):
            f.write(bytes(min(MIB, zeros - start)))


def peak_of(args):
    """Runs xbmhost; its status, its message and its largest resident set in
    bytes. A child's count starts from what this script holds when it starts
    the child, so the script keeps no large data and the cases are measured
    above what a run that does nothing takes."""
    with open("message.txt", "w+") as message:
        child = subprocess.Popen([HOST, *args], stdout=subprocess.DEVNULL, stderr=message)
        _, status, usage = os.wait4(child.pid, 0)
        child.returncode = os.waitstatus_to_exitcode(status)
        message.seek(0)
        return child.returncode, message.read().strip(), usage.ru_maxrss * 1024  # KiB on Linux


def main():
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)
    os.chdir(WORK)
    bomb = inflating_to(1 << 30)
    png("ztxt.png", chunk(b"zTXt", b"Comment\0\0" + bomb))
    png("itxt.png", chunk(b"iTXt", b"Comment\0\1\0\0\0" + bomb))
    png("iccp.png", chunk(b"iCCP", b"icc\0\0" + bomb))
    png("text.png", chunk(b"tEXt", b"Comment\0" + b"words " * 20000))
    png("promise.png", w=16384, h=16384, idat=zlib.compress(b"\0" * 1000))
    del bomb
    write("promise.pbm", b"P4\n46340 46340\n", 1000)
    write("promise.pgm", b"P5\n16384 16384\n255\n", 1000)
    write("tall.pgm", b"P5\n1 8388609\n255\n", 8388609)
    write("wide.pbm", b"P4\n16385 16385\n", (16385 + 7) // 8 * 16385)
    _, _, floor = peak_of(["--version"])

    # input, options, exit status, a word of the message, the most memory
    # beyond a run that does nothing (a promise reserves address space for the
    # whole picture, of which a sanitizer's shadow takes an eighth)
    cases = [
        ("ztxt.png", [], 1, "colour profile", 16 * MIB, "a zTXt inflating to 1 GiB"),
        ("itxt.png", [], 1, "colour profile", 16 * MIB, "an iTXt inflating to 1 GiB"),
        ("iccp.png", [], 1, "colour profile", 16 * MIB, "an iCCP inflating to 1 GiB"),
        ("text.png", [], 0, "", 16 * MIB, "120 kB of plain text: read, and ignored"),
        ("promise.png", [], 1, "", 48 * MIB, "a PNG promising 2^28 pixels, holding 1 kB"),
        ("promise.pbm", [], 1, "ends before its last row", 48 * MIB,
         "a PBM promising 46340 x 46340 (under 2^31 pixels: taken), holding 1 kB"),
        ("promise.pgm", [], 1, "ends before its last row", 48 * MIB,
         "a PGM promising 2^28 pixels, holding 1 kB"),
        ("tall.pgm", ["--resize", "512x"], 1, "from 1 x 8388609 to 512 x 4294967808", 40 * MIB,
         "a resize whose height would leave 32 bits"),
        ("wide.pbm", ["--rotate", "90"], 1, "16385 x 16385", 72 * MIB,
         "a 1-bit picture one row over the grey limit, to be turned"),
        ("wide.pbm", ["--resize", "100x"], 1, "16385 x 16385", 72 * MIB,
         "the same, to be resized"),
    ]
    failures = 0
    for name, options, want_status, word, most, why in cases:
        status, message, peak = peak_of(["save", "-q", *options, name, "out.xbm"])
        ok = status == want_status and word in message and peak <= floor + most \
            and os.path.exists("out.xbm") == (want_status == 0)
        print(f"{'ok  ' if ok else 'FAIL'} {why}: want exit {want_status}, \"{word}\", at most "
              f"{most // MIB} MiB more than --version; have exit {status}, "
              f"{(peak - floor) / MIB:.1f} MiB more: {message}")
        failures += not ok
        if os.path.exists("out.xbm"):
            os.remove("out.xbm")
    failures += batches_under_a_limit()
    print(f"memory bounds: {failures} failed")
    return 1 if failures else 0


def bmp(path, w, h):
    """A 24-bit BMP of w x h light pixels' worth of zeros, written sparse."""
    row = (w * 3 + 3) // 4 * 4
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", 54 + row * h, 0, 0, 54) +
                struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, row * h, 2835, 2835, 0, 0))
        f.truncate(54 + row * h)


def batches_under_a_limit():
    """A file that runs out of memory refuses itself alone, in either order:
    what its readers took is given back when they fail. Under 312.5 MiB of
    address space a 4500 x 4500 BMP converts and a 6300 x 6300 one cannot."""
    with open(HOST, "rb") as f:
        if b"__asan_init" in f.read():
            print("skip batches under a memory limit: a sanitizer's shadow needs more address space")
            return 0
    bmp("medium.bmp", 4500, 4500)
    bmp("big.bmp", 6300, 6300)
    limit = 320000 * 1024

    def limited():
        resource.setrlimit(resource.RLIMIT_AS, (limit, limit))

    failures = 0
    # inputs, those converted
    for inputs, converted in [(["medium.bmp"], ["medium.bmp"]), (["big.bmp"], []),
                              (["medium.bmp", "big.bmp"], ["medium.bmp"]),
                              (["big.bmp", "medium.bmp"], ["medium.bmp"])]:
        shutil.rmtree("o", ignore_errors=True)
        run = subprocess.run([HOST, "save", "-q", "-j", "1", "--out-dir", "o", *inputs],
                             stderr=subprocess.PIPE, text=True, preexec_fn=limited)
        made = sorted(n.replace(".xbm", ".bmp") for n in os.listdir("o")) if os.path.isdir("o") else []
        ok = made == sorted(converted) and run.returncode == (0 if converted == inputs else 1)
        print(f"{'ok  ' if ok else 'FAIL'} batch {' '.join(inputs)} under 312.5 MiB: want {converted} "
              f"converted; have {made}, exit {run.returncode}: {run.stderr.strip()}")
        failures += not ok
    for name in ("medium.bmp", "big.bmp"):
        os.remove(name)
    shutil.rmtree("o", ignore_errors=True)
    return failures


sys.exit(main())
