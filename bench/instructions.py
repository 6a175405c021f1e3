#!/usr/bin/env python3
"""Instructions per byte of the module, counted by callgrind: deterministic,
so that a change is judged without the noise of wall time.

usage: instructions.py INSTRUCTIONS-PROGRAM [CASE ...]

Reading counts fltInfo + fltLoad over the in-memory kernel (its reads
included) per byte of XBM text; saving counts fltSave per byte written, the
kernel's writes left out. Cases: module, x11, short, tall, save, save-tall
(all of them when none is named)."""
import os
import re
import subprocess
import sys
import tempfile

CASES = {
    "module": (["load", "module", "8192", "8192"], "8192 x 8192, the module's own style"),
    "x11": (["load", "x11", "8192", "8192"], "8192 x 8192, X11 style"),
    "short": (["load", "short", "8192", "8192"], "8192 x 8192, 16-bit values"),
    "tall": (["load", "module", "512", "200000"], "512 x 200000, the module's own style"),
    "save": (["save", "8192", "8192"], "save 8192 x 8192"),
    "save-tall": (["save", "512", "200000"], "save 512 x 200000"),
}


def inclusive(annotated, function):
    """The inclusive count of function in callgrind_annotate's listing."""
    for line in annotated.splitlines():
        m = re.match(r"\s*([\d,]+)\s.*\s\S*:" + re.escape(function) + r"(\s|$|\()", line)
        if m:
            return int(m.group(1).replace(",", ""))
    return 0


def count(program, args):
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "callgrind.out")
        entry = ["fltSave"] if args[0] == "save" else ["fltInfo", "fltLoad"]
        cmd = ["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out]
        cmd += ["--toggle-collect=" + e for e in entry]
        run = subprocess.run(cmd + [program] + args, capture_output=True, text=True, check=True)
        size = int(run.stdout.split()[0])
        annotated = subprocess.run(["callgrind_annotate", "--inclusive=yes", "--threshold=100", out],
                                   capture_output=True, text=True, check=True).stdout
        total = int(re.search(r"([\d,]+).*PROGRAM TOTALS", annotated).group(1).replace(",", ""))
        kernelWrites = inclusive(annotated, "krnWrite") if args[0] == "save" else 0
        return size, total - kernelWrites


def main():
    program = sys.argv[1]
    names = sys.argv[2:] or list(CASES)
    print(f"{'case':40} {'bytes':>12} {'instructions':>14} {'per byte':>9}")
    for name in names:
        args, title = CASES[name]
        size, instructions = count(program, args)
        print(f"{title:40} {size:12d} {instructions:14d} {instructions / size:9.2f}", flush=True)


if __name__ == "__main__":
    main()
