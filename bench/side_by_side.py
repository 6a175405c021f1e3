#!/usr/bin/env python3
"""Two builds of xbmhost on the same files, in one run, interleaved: what a
change to the host costs. Each round runs every case once on each build, in
an order shuffled every round; the table shows the fastest of the rounds,
which moves far less than a median between two identical builds on a busy
machine.

usage: side_by_side.py OLD-XBMHOST NEW-XBMHOST [ROUNDS]"""
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from compare import short_text, write_pbm, x11_text  # noqa: E402


def timed(cmd):
    start = time.perf_counter()
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


def make_files(host, rng):
    rows = write_pbm("a.pbm", 8192, 8192, rng)
    subprocess.run([host, "save", "a.pbm", "a.xbm"], check=True)
    with open("b.xbm", "w") as f:
        f.write(x11_text(8192, 8192, rows))
    with open("c.xbm", "w") as f:
        f.write(short_text(8192, 8192, rows))
    write_pbm("d.pbm", 512, 200000, rng)
    subprocess.run([host, "save", "d.pbm", "d.xbm"], check=True)
    icon = rng.randbytes(2 * 16)
    with open("icon.xbm", "w") as f:
        f.write(x11_text(16, 16, icon))
    os.makedirs("many", exist_ok=True)
    for i in range(1000):
        shutil.copy("icon.xbm", f"many/icon_{i}.xbm")
    return sorted(f"many/{n}" for n in os.listdir("many"))


def cases(host, tag, icons):
    out = f"out-{tag}"
    return [
        ("decode 8192 x 8192, the module's style", [host, "load", "a.xbm", out + ".pbm"]),
        ("decode 8192 x 8192, X11 style", [host, "load", "b.xbm", out + ".pbm"]),
        ("decode 8192 x 8192, 16-bit", [host, "load", "c.xbm", out + ".pbm"]),
        ("decode 512 x 200000", [host, "load", "d.xbm", out + ".pbm"]),
        ("encode 8192 x 8192", [host, "save", "a.pbm", out + ".xbm"]),
        ("encode 512 x 200000", [host, "save", "d.pbm", out + ".xbm"]),
        ("1,000 icons in one batch, outputs replaced",
         [host, "load", "--out-dir", "batch-" + tag] + icons),
        ("one icon per process (reported)", [host, "load", "icon.xbm", out + "-icon.pbm"]),
    ]


def main():
    old, new = (os.path.abspath(p) for p in sys.argv[1:3])
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 15
    shm = "/dev/shm" if os.access("/dev/shm", os.W_OK) else None
    work = tempfile.mkdtemp(prefix="xbm-side-by-side-", dir=shm)
    try:
        os.chdir(work)
        icons = make_files(old, random.Random(20261226))
        builds = {"old": cases(old, "old", icons), "new": cases(new, "new", icons)}
        for tag in builds:  # the batch replaces outputs that exist
            subprocess.run(builds[tag][6][1], check=True, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
        best = {(tag, i): float("inf") for tag in builds for i in range(len(builds[tag]))}
        order = random.Random(rounds)
        runs = [(tag, i) for tag in builds for i in range(len(builds[tag]))]
        for _ in range(rounds):
            order.shuffle(runs)
            for tag, i in runs:
                best[tag, i] = min(best[tag, i], timed(builds[tag][i][1]))
        print(f"fastest of {rounds} interleaved rounds, files on {'tmpfs' if shm else 'disk'}")
        print(f"  {'workload':<44} {'old s':>8} {'new s':>8} {'new/old':>8}")
        for i, (label, _) in enumerate(builds["old"]):
            o, n = best["old", i], best["new", i]
            print(f"  {label:<44} {o:8.4f} {n:8.4f} {n / o:8.3f}")
    finally:
        os.chdir("/")
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
