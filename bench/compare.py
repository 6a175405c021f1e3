#!/usr/bin/env python3
"""Runs xbmhost beside netpbm (xbmtopbm / pbmtoxbm), Pillow and ImageMagick on
the same files, in the same run, interleaved, and prints medians and ratios.

usage: compare.py XBMHOST [ROUNDS] [REFERENCE]

Everything runs in a folder on tmpfs (/dev/shm) where there is one, so that
no disk's own delays fall on one tool more than another. Whole processes are
timed (wall clock); peak resident memory comes from GNU time, except for the
one-icon-per-process cases, which are timed bare. Ratios are the fastest
peer's median time over xbmhost's. With REFERENCE (bench's single-thread
reference: the whole file in memory, no kernel), every case also shows
xbmhost's speed as a fraction of it; dlopen_only beside it (a C program that
only loads the module) shows what one icon per process costs beyond loading
the module. The last table compares the ratios with the floors they are held
to."""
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


def run(cmd, stdout_path=None, rss=True):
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
    wrap = ["/usr/bin/time", "-a", "-f", "%M", "-o", rss_file] if rss else []
    proc = subprocess.Popen(wrap + cmd, stdout=out, stderr=subprocess.DEVNULL)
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


def measure(tools, rounds, rss=True):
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
            t, m, code = run(cmd, out, rss)
            if code != 0:
                failed.add(name)
                continue
            times[name].append(t)
            rss[name] = max(rss[name], m)
    return {n: (statistics.median(v), rss[n]) for n, v in times.items() if v and n not in failed}


def report(title, results, size_for, ours="xbmhost", reference="reference"):
    print(f"\n{title}")
    print(f"  {'tool':<12} {'median s':>9} {'MB/s':>8} {'peak RSS':>10} {'vs xbmhost':>11}")
    base = results.get(ours, (None, 0))[0]
    for name, (t, rss) in sorted(results.items(), key=lambda kv: kv[1][0]):
        mb = size_for(name) / t / 1e6
        ratio = f"{t / base:.1f}x" if base else "-"
        print(f"  {name:<12} {t:9.4f} {mb:8.0f} {rss / 1024:8.1f}MB {ratio:>11}")
    peers = [t for n, (t, _) in results.items() if n not in (ours, reference, "dlopen_only")]
    if base and peers:
        print(f"  xbmhost is {min(peers) / base:.1f}x the fastest peer")
    if base and reference in results:
        print(f"  xbmhost runs at {results[reference][0] / base:.2f} of the reference's speed")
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


FLOORS = []  # (case, ratio, floor, "x peer" or "x dlopen_only")


def floor(case, results, floor_ratio, peer):
    if "xbmhost" in results and peer in results:
        FLOORS.append((case, results[peer][0] / results["xbmhost"][0], floor_ratio, peer))


def icons(host, rounds, dlopen_only=None, module=None):
    """One 16 x 16 icon per process, and 1,000 icons in one batch against 1,000
    processes of the peer."""
    rng = random.Random(16)
    rows = rng.randbytes(2 * 16)
    with open("icon.xbm", "w") as f:
        f.write(x11_text(16, 16, rows))
    write_pbm("icon.pbm", 16, 16, rng)
    base = {"dlopen_only": ([dlopen_only, module], None)} if dlopen_only else {}
    for name, key, tools in [
            ("load, one icon per process (output file replaced)", "replaced",
             {"xbmhost": ([host, "load", "icon.xbm", "icon-out.pbm"], None),
              "xbmtopbm": (["xbmtopbm", "icon.xbm"], "icon-netpbm.pbm")}),
            ("save, one icon per process (output file replaced)", None,
             {"xbmhost": ([host, "save", "icon.pbm", "icon_out.xbm"], None),
              "pbmtoxbm": (["pbmtoxbm", "icon.pbm"], "icon-netpbm.xbm")}),
            ("load, one icon per process (new output file)", "new",
             {"xbmhost": ([host, "load", "icon.xbm", "icon-new.pbm"], None,
                          lambda: remove("icon-new.pbm")),
              "xbmtopbm": (["xbmtopbm", "icon.xbm"], "icon-netpbm-new.pbm",
                           lambda: remove("icon-netpbm-new.pbm"))})]:
        res = measure(dict(tools, **base), rounds * 40, rss=False)
        report(name, res, lambda n: 1)
        # Reported, not held to a floor: one icon costs a person nothing they
        # notice, and many icons go through one batch.
        if key and "dlopen_only" in res:
            t, b = res["xbmhost"][0], res["dlopen_only"][0]
            print(f"  xbmhost takes {t / b:.2f}x the time of a program that only loads the module")
    os.makedirs("many", exist_ok=True)
    for i in range(1000):
        shutil.copy("icon.xbm", f"many/icon_{i}.xbm")
    files = sorted(f"many/{n}" for n in os.listdir("many"))
    loop = "for f in many/*.xbm; do xbmtopbm \"$f\" > \"${f%.xbm}.pbm\"; done"
    res = measure({"xbmhost": ([host, "load", "--out-dir", "batch"] + files, None),
                   "xbmtopbm": (["sh", "-c", loop], None)}, rounds)
    report("1,000 icons: one xbmhost batch (--out-dir) against 1,000 xbmtopbm processes", res,
           lambda n: 1)
    floor("1,000 icons in one batch, outputs replaced", res, 20, "xbmtopbm")
    # The same into outputs that do not exist yet: what replacing them costs
    # is then left out on both sides.
    os.makedirs("batch", exist_ok=True)
    res = measure({"xbmhost": ([host, "load", "--out-dir", "batch"] + files, None,
                               lambda: remove_outputs("batch")),
                   "xbmtopbm": (["sh", "-c", loop], None, lambda: remove_outputs("many"))},
                  rounds)
    report("1,000 icons into new outputs: one xbmhost batch against 1,000 xbmtopbm processes",
           res, lambda n: 1)


def print_floors():
    print("\nfloors")
    print(f"  {'case':<62} {'ratio':>7} {'floor':>9}  met")
    for case, ratio, least, kind in FLOORS:
        if kind == "at most":
            met, shown = ratio <= least, f"<= {least:.2f}"
        else:
            met, shown = ratio >= least, f">= {least:.1f}"
        print(f"  {case:<62} {ratio:7.2f} {shown:>9}  {'yes' if met else 'NO'}")


def main():
    host = os.path.abspath(sys.argv[1])
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    reference = os.path.abspath(sys.argv[3]) if len(sys.argv) > 3 else None
    shm = "/dev/shm" if os.path.isdir("/dev/shm") and os.access("/dev/shm", os.W_OK) else None
    work = tempfile.mkdtemp(prefix="xbmcompare-", dir=shm)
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
        print(f"machine: {cpu_share()}, load average {os.getloadavg()[0]:.2f}; {rounds} rounds; "
              f"files on {'tmpfs' if shm else 'the temporary folder'}")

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
            if reference:
                tools["reference"] = ([reference, "decode", src, "out-reference.pbm"], None)
            res = measure(tools, rounds)
            size = os.path.getsize(src)
            report(f"decode {label}: {size / 1e6:.1f} MB of XBM", res, lambda n: size)
            least = {"a": 4.5, "d": 4, "b": 3.5, "c": 2.2}.get(case)
            if least:
                floor(f"decode {label}", res, least, "xbmtopbm")

        for case, label in [("a", "(a) 8192 x 8192"), ("d", "(d) 512 x 200000")]:
            src = f"{case}.pbm"
            outs = {"xbmhost": "enc-host.xbm", "pbmtoxbm": "enc-netpbm.xbm", "Pillow": "enc-pil.xbm",
                    "ImageMagick": "enc-im.xbm", "reference": "enc-reference.xbm"}
            tools = {
                "xbmhost": ([host, "save", src, outs["xbmhost"]], None),
                "pbmtoxbm": (["pbmtoxbm", src], outs["pbmtoxbm"]),
                "Pillow": (PILLOW + [src, outs["Pillow"]], None),
                "ImageMagick": (["convert", src, outs["ImageMagick"]], None),
            }
            if reference:
                tools["reference"] = ([reference, "encode", src, outs["reference"]], None)
            res = measure(tools, rounds)
            report(f"encode {label}: MB/s of each tool's own XBM output", res,
                   lambda n: os.path.getsize(outs[n]) if os.path.exists(outs[n]) else 1)
            floor(f"encode {label}", res, 6, "pbmtoxbm")
            if "pbmtoxbm" in res and os.path.exists(outs["xbmhost"]):
                least = write_floor(outs["xbmhost"], rounds)
                print(f"  writing xbmhost's output from memory over an old copy takes {least:.4f} s; "
                      f"pbmtoxbm's time is {res['pbmtoxbm'][0] / least:.1f}x that")

        bench_bin = os.path.dirname(reference) if reference else None
        dlopen_only = os.path.join(bench_bin, "dlopen_only") if bench_bin else None
        module = os.path.join(os.path.dirname(host), "libxbmfilter.so")
        icons(host, rounds, dlopen_only if dlopen_only and os.path.exists(dlopen_only) else None,
              module)
        small = measure({"d": ([host, "load", "d.xbm", "o1.pbm"], None),
                         "small": ([host, "load", "small.xbm", "o2.pbm"], None)}, rounds)
        print(f"\nmemory: xbmhost load peak RSS {small['d'][1] / 1024:.2f} MB for 512 x 200000, "
              f"{small['small'][1] / 1024:.2f} MB for 512 x 1000 "
              f"(difference {(small['d'][1] - small['small'][1]) / 1024:.2f} MB)")
        print_floors()
    finally:
        os.chdir("/")
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
