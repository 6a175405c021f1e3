#!/usr/bin/env python3
"""Runs xbmhost beside netpbm (xbmtopbm / pbmtoxbm), Pillow and ImageMagick on
the same files, in the same run, interleaved, and prints medians and ratios.

usage: compare.py XBMHOST [ROUNDS] [CEILING]

Whole processes are timed (wall clock) and their peak resident memory taken
from wait4. Ratios are the fastest peer's median time over xbmhost's. With
CEILING (bench's ceiling program: the whole file in memory, no kernel), every
case also shows xbmhost's speed as a fraction of it."""
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

PILLOW = ["/usr/bin/python3", "-c",
          "import sys; from PIL import Image; Image.open(sys.argv[1]).save(sys.argv[2])"]


def reverse(v):
    return int(f"{v:08b}"[::-1], 2)


REV = bytes(reverse(v) for v in range(256))


def write_pbm(path, width, height, rng):
    rows = rng.randbytes((width + 7) // 8 * height)
    with open(path, "wb") as f:
        f.write(b"P4\n%d %d\n" % (width, height))
        f.write(rows)
    return rows


def x11_text(width, height, rows):
    vals = rows.translate(REV)
    items = ["0x%02x" % v for v in vals]
    lines = ["   " + ", ".join(items[i:i + 12]) for i in range(0, len(items), 12)]
    return (f"#define b_width {width}\n#define b_height {height}\nstatic unsigned char b_bits[] = {{\n"
            + ",\n".join(lines) + "};\n")


def short_text(width, height, rows):
    k = (width + 7) // 8
    vals = rows.translate(REV)
    items = []
    for r in range(height):
        row = vals[r * k:(r + 1) * k]
        for i in range(0, k, 2):
            hi = row[i + 1] if i + 1 < k else 0
            items.append("0x%04x" % (row[i] | hi << 8))
    lines = ["   " + ", ".join(items[i:i + 8]) for i in range(0, len(items), 8)]
    return (f"#define b_width {width}\n#define b_height {height}\nstatic short b_bits[] = {{\n"
            + ",\n".join(lines) + "};\n")


def run(cmd, stdout_path=None):
    """Wall time, peak RSS in KB (from GNU time, so that this script's own
    memory is not counted) and exit status of one run. GNU time appends its
    figure: truncating a report file would make it wait for the disk behind
    whatever the run left being written, which is not the run's own time."""
    rss_file = "rss.txt"
    # A peer's output is opened (and an old one truncated) and closed inside
    # the timed span, as a shell redirect does for the user: its last close,
    # where the filesystem starts writing a file that was truncated, comes
    # before the shell sees the command end. xbmhost opens and closes its own.
    start = time.perf_counter()
    out = open(stdout_path, "wb") if stdout_path else subprocess.DEVNULL
    proc = subprocess.Popen(["/usr/bin/time", "-a", "-f", "%M", "-o", rss_file] + cmd, stdout=out,
                            stderr=subprocess.DEVNULL)
    status = proc.wait()
    if stdout_path:
        out.close()
    elapsed = time.perf_counter() - start
    try:
        rss = int(open(rss_file).read().split()[-1])
    except (OSError, ValueError, IndexError):
        rss = 0
    return elapsed, rss, status


LAST_TOOLS = []


def failed_names(results):
    return [n for n in LAST_TOOLS if n not in results]


def measure(tools, rounds):
    """tools: name -> (cmd, stdout_path[, prepare]). Interleaved: one run of each
    per round, in an order shuffled every round, so that what a run leaves
    behind (pages still being written, memory given back) falls on every tool
    alike rather than always on the one after it; prepare, when given, runs
    untimed before each run."""
    LAST_TOOLS[:] = list(tools)
    times = {name: [] for name in tools}
    rss = {name: 0 for name in tools}
    failed = set()
    order = random.Random(len(tools) * 1000 + rounds)
    for _ in range(rounds):
        names = list(tools)
        order.shuffle(names)
        for name in names:
            cmd, out, *prepare = tools[name]
            if name in failed:
                continue
            for step in prepare:
                step()
            t, m, code = run(cmd, out)
            if code != 0:
                failed.add(name)
                continue
            times[name].append(t)
            rss[name] = max(rss[name], m)
    return {n: (statistics.median(v), rss[n]) for n, v in times.items() if v and n not in failed}


def report(title, results, size_for, ours="xbmhost", ceiling="ceiling"):
    print(f"\n{title}")
    print(f"  {'tool':<12} {'median s':>9} {'MB/s':>8} {'peak RSS':>10} {'vs xbmhost':>11}")
    base = results.get(ours, (None, 0))[0]
    for name, (t, rss) in sorted(results.items(), key=lambda kv: kv[1][0]):
        mb = size_for(name) / t / 1e6
        ratio = f"{t / base:.1f}x" if base else "-"
        print(f"  {name:<12} {t:9.4f} {mb:8.0f} {rss / 1024:8.1f}MB {ratio:>11}")
    peers = [t for n, (t, _) in results.items() if n not in (ours, ceiling)]
    if base and peers:
        print(f"  xbmhost is {min(peers) / base:.1f}x the fastest peer")
    if base and ceiling in results:
        print(f"  xbmhost runs at {results[ceiling][0] / base:.2f} of the ceiling's speed")
    missing = [n for n in ("xbmtopbm", "pbmtoxbm", "Pillow", "ImageMagick") if n in failed_names(results)]
    if missing:
        print(f"  failed on this file: {', '.join(missing)}")


def cpu_share():
    """The CPUs this run may use: the cgroup quota where one is set."""
    try:
        quota, period = open("/sys/fs/cgroup/cpu.max").read().split()
        if quota != "max":
            return f"{int(quota) / int(period):g} CPUs (cgroup quota)"
    except (OSError, ValueError):
        pass
    return f"{len(os.sched_getaffinity(0))} CPUs"


def remove_outputs(folder):
    for name in os.listdir(folder):
        if name.endswith(".pbm"):
            os.unlink(os.path.join(folder, name))


def remove(path):
    if os.path.exists(path):
        os.unlink(path)


def write_floor(path, rounds):
    """Median seconds to write path's bytes, held in memory, to a new file in one
    call and rename it over an old copy: what the filesystem asks of any
    encoder of that output, measured the same way."""
    data = open(path, "rb").read()
    target = "floor-out.xbm"
    with open(target, "wb") as f:
        f.write(data)
    times = []
    for _ in range(rounds):
        start = time.perf_counter()
        with open(target + ".new", "wb") as f:
            f.write(data)
        os.rename(target + ".new", target)
        times.append(time.perf_counter() - start)
    os.unlink(target)
    return statistics.median(times)


def removal_floor(floor, rounds):
    """Median seconds the filesystem takes only to remove 1,000 flushed icon
    outputs on every CPU: a reference for what replacing them costs."""
    times = []
    for _ in range(rounds):
        out = subprocess.run([floor, "floor", "1000", "41", str(len(os.sched_getaffinity(0)))],
                             capture_output=True, text=True)
        if out.returncode == 0:
            times.append(float(out.stdout))
    shutil.rmtree("floor", ignore_errors=True)
    return statistics.median(times) if times else None


def icons(host, rounds, floor=None):
    """One 16 x 16 icon per process, and 1,000 icons in one batch against 1,000
    processes of the peer."""
    rng = random.Random(16)
    rows = rng.randbytes(2 * 16)
    with open("icon.xbm", "w") as f:
        f.write(x11_text(16, 16, rows))
    write_pbm("icon.pbm", 16, 16, rng)
    for name, tools in [
            ("load, one icon per process (output file replaced)",
             {"xbmhost": ([host, "load", "icon.xbm", "icon-out.pbm"], None),
              "xbmtopbm": (["xbmtopbm", "icon.xbm"], "icon-netpbm.pbm")}),
            ("save, one icon per process (output file replaced)",
             {"xbmhost": ([host, "save", "icon.pbm", "icon_out.xbm"], None),
              "pbmtoxbm": (["pbmtoxbm", "icon.pbm"], "icon-netpbm.xbm")}),
            ("load, one icon per process (new output file)",
             {"xbmhost": ([host, "load", "icon.xbm", "icon-new.pbm"], None,
                          lambda: remove("icon-new.pbm")),
              "xbmtopbm": (["xbmtopbm", "icon.xbm"], "icon-netpbm-new.pbm",
                           lambda: remove("icon-netpbm-new.pbm"))})]:
        res = measure(tools, rounds * 40)
        report(name, res, lambda n: 1)
    os.makedirs("many", exist_ok=True)
    for i in range(1000):
        shutil.copy("icon.xbm", f"many/icon_{i}.xbm")
    files = sorted(f"many/{n}" for n in os.listdir("many"))
    loop = "for f in many/*.xbm; do xbmtopbm \"$f\" > \"${f%.xbm}.pbm\"; done"
    res = measure({"xbmhost": ([host, "load", "--out-dir", "batch"] + files, None),
                   "xbmtopbm": (["sh", "-c", loop], None)}, rounds)
    report("1,000 icons: one xbmhost batch (--out-dir) against 1,000 xbmtopbm processes", res,
           lambda n: 1)
    least = removal_floor(floor, rounds) if floor else None
    if least and "xbmtopbm" in res:
        print(f"  only removing the 1,000 old outputs takes this filesystem {least:.4f} s; "
              f"the 1,000 xbmtopbm runs take {res['xbmtopbm'][0] / least:.1f}x that")
    # The same into outputs that do not exist yet: what replacing them costs
    # is then left out on both sides.
    os.makedirs("batch", exist_ok=True)
    res = measure({"xbmhost": ([host, "load", "--out-dir", "batch"] + files, None,
                               lambda: remove_outputs("batch")),
                   "xbmtopbm": (["sh", "-c", loop], None, lambda: remove_outputs("many"))},
                  rounds)
    report("1,000 icons into new outputs: one xbmhost batch against 1,000 xbmtopbm processes",
           res, lambda n: 1)


def main():
    host = os.path.abspath(sys.argv[1])
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    ceiling = os.path.abspath(sys.argv[3]) if len(sys.argv) > 3 else None
    work = tempfile.mkdtemp(prefix="xbmcompare-")
    rng = random.Random(20261222)
    try:
        os.chdir(work)
        cases = {}
        for name, w, h in [("a", 8192, 8192), ("d", 512, 200000), ("small", 512, 1000)]:
            rows = write_pbm(f"{name}.pbm", w, h, rng)
            subprocess.run([host, "save", f"{name}.pbm", f"{name}.xbm"], check=True)
            cases[name] = (w, h, rows)
        w, h, rows = cases["a"]
        del cases["small"]
        with open("b.xbm", "w") as f:
            f.write(x11_text(w, h, rows))
        with open("c.xbm", "w") as f:
            f.write(short_text(w, h, rows))
        w, h, rows = cases["d"]
        with open("e.xbm", "w") as f:
            f.write(x11_text(w, h, rows))
        print(f"machine: {cpu_share()}, load average {os.getloadavg()[0]:.2f}; {rounds} rounds")

        w, h, rows = 2048, 2048, rng.randbytes(2048 // 8 * 2048)
        with open("s.xbm", "w") as f:
            f.write(x11_text(w, h, rows))
        del rows, cases
        for case, label in [("s", "(s) 2048 x 2048, X11 style (small enough for every peer)"),
                            ("a", "(a) 8192 x 8192, the module's style"),
                            ("b", "(b) 8192 x 8192, X11 style"),
                            ("c", "(c) 8192 x 8192, 16-bit short"),
                            ("d", "(d) 512 x 200000, the module's style"),
                            ("e", "(e) 512 x 200000, X11 style")]:
            src = f"{case}.xbm"
            tools = {
                "xbmhost": ([host, "load", src, "out-host.pbm"], None),
                "xbmtopbm": (["xbmtopbm", src], "out-netpbm.pbm"),
                "Pillow": (PILLOW + [src, "out-pil.pbm"], None),
                "ImageMagick": (["convert", src, "out-im.pbm"], None),
            }
            if ceiling:
                tools["ceiling"] = ([ceiling, "decode", src, "out-ceiling.pbm"], None)
            res = measure(tools, rounds)
            size = os.path.getsize(src)
            report(f"decode {label}: {size / 1e6:.1f} MB of XBM", res, lambda n: size)

        for case, label in [("a", "(a) 8192 x 8192"), ("d", "(d) 512 x 200000")]:
            src = f"{case}.pbm"
            outs = {"xbmhost": "enc-host.xbm", "pbmtoxbm": "enc-netpbm.xbm", "Pillow": "enc-pil.xbm",
                    "ImageMagick": "enc-im.xbm", "ceiling": "enc-ceiling.xbm"}
            tools = {
                "xbmhost": ([host, "save", src, outs["xbmhost"]], None),
                "pbmtoxbm": (["pbmtoxbm", src], outs["pbmtoxbm"]),
                "Pillow": (PILLOW + [src, outs["Pillow"]], None),
                "ImageMagick": (["convert", src, outs["ImageMagick"]], None),
            }
            if ceiling:
                tools["ceiling"] = ([ceiling, "encode", src, outs["ceiling"]], None)
            res = measure(tools, rounds)
            report(f"encode {label}: MB/s of each tool's own XBM output", res,
                   lambda n: os.path.getsize(outs[n]) if os.path.exists(outs[n]) else 1)
            if "pbmtoxbm" in res and os.path.exists(outs["xbmhost"]):
                least = write_floor(outs["xbmhost"], rounds)
                print(f"  writing xbmhost's output from memory over an old copy takes {least:.4f} s; "
                      f"pbmtoxbm's time is {res['pbmtoxbm'][0] / least:.1f}x that")

        floor = os.path.join(os.path.dirname(ceiling), "removal_floor") if ceiling else None
        icons(host, rounds, floor if floor and os.path.exists(floor) else None)
        small = measure({"d": ([host, "load", "d.xbm", "o1.pbm"], None),
                         "small": ([host, "load", "small.xbm", "o2.pbm"], None)}, rounds)
        print(f"\nmemory: xbmhost load peak RSS {small['d'][1] / 1024:.2f} MB for 512 x 200000, "
              f"{small['small'][1] / 1024:.2f} MB for 512 x 1000 "
              f"(difference {(small['d'][1] - small['small'][1]) / 1024:.2f} MB)")
    finally:
        os.chdir("/")
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
