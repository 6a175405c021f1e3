#!/usr/bin/env python3
"""Instructions per byte of the module, counted by callgrind: deterministic,
so that a change is judged without the noise of wall time.

usage: instructions.py INSTRUCTIONS-PROGRAM [CASE ...]

Reading counts fltInfo + fltLoad over the in-memory kernel (its reads
included) per byte of XBM text; saving counts fltSave per byte written, the
kernel's writes left out. Cases: module, x11, short, tall, save, save-tall,
save-tall-no-heap (all of them when none is named).

save-tall-no-heap is save-tall with the module's calls of malloc and free
left out as well: the writer allocates its 1024-byte chunk for every row, and
on i386 glibc a block of that size is just past the thread cache's largest
(1020 bytes, a limit glibc.malloc.tcache_max does not raise on glibc 2.36),
so every call takes the allocator's slow path: some 330 instructions a row
that are the heap's, not the module's."""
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
    "save-tall-no-heap": (["save", "512", "200000"], "save 512 x 200000, malloc/free left out"),
}
LEAVES_OUT_HEAP = {"save-tall-no-heap"}
HEAP_CALLS = ("malloc", "free")


def inclusive(annotated, function):
    """The inclusive count of function in callgrind_annotate's listing."""
    for line in annotated.splitlines():
        m = re.match(r"\s*([\d,]+)\s.*\s\S*:" + re.escape(function) + r"(\s|$|\()", line)
        if m:
            return int(m.group(1).replace(",", ""))
    return 0


def calledByModule(tree, function):
    """What function costs, inclusively, in its calls from the module's own
    functions (named xbm...), in callgrind_annotate's caller tree."""
    total = 0
    callers = []
    for line in tree.splitlines():
        if re.match(r"\s*[\d,]+\s.*<\s", line):
            callers.append(line)
        elif re.match(r"\s*[\d,]+\s.*\*\s+\S*:" + re.escape(function) + r"\s", line):
            for caller in callers:
                m = re.match(r"\s*([\d,]+)\s.*<\s+\S*:xbm\w*\(", caller)
                if m:
                    total += int(m.group(1).replace(",", ""))
            callers = []
        else:
            callers = []
    return total


def count(program, args, leaveOutHeap=False):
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
        heap = 0
        if leaveOutHeap:
            tree = subprocess.run(["callgrind_annotate", "--inclusive=yes", "--tree=caller",
                                   "--threshold=100", out],
                                  capture_output=True, text=True, check=True).stdout
            heap = sum(calledByModule(tree, f) for f in HEAP_CALLS)
        return size, total - kernelWrites - heap


def main():
    program = sys.argv[1]
    names = sys.argv[2:] or list(CASES)
    print(f"{'case':40} {'bytes':>12} {'instructions':>14} {'per byte':>9}")
    for name in names:
        args, title = CASES[name]
        size, instructions = count(program, args, name in LEAVES_OUT_HEAP)
        print(f"{title:40} {size:12d} {instructions:14d} {instructions / size:9.2f}", flush=True)


if __name__ == "__main__":
    main()
