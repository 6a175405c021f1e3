#!/usr/bin/env python3
"""The readers at their faults, on the small pictures make_reader_faults.py
writes, through xbmhost save and load on either build: each picture gives
exactly the rows it must (its transparent pixels white, then over black), or
is refused with the reason; the EXIF orientations agree with --rotate and
--flip of the stored picture and --keep-orientation keeps it; show gives the
size as shown; a BMP whose indices run past its table gives the same bytes on
every run. On Windows the system's decoders read JPEG and BMP: the faults
they decide for themselves (damaged data, a short table, RLE's left-out
pixels) are shown there, not held to these rows; the orientation and the
GIF's screen are the converter's own on both builds.
usage: reader_faults.py XBMHOST WORK-DIR [RUNNER...]"""
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import host_checks  # noqa: E402
import make_reader_faults  # noqa: E402

HOST, WORK = os.path.abspath(sys.argv[1]), sys.argv[2]
RUNNER = sys.argv[3:]
FAILURES = []
check = host_checks.checker(FAILURES)
xbmhost = host_checks.runner(HOST, RUNNER)

# What a refusal says, after "NAME: ".
REFUSALS = {
    "jpeg-cut.jpg": "cannot read the JPEG file: the file ends too soon",
    "jpeg-cut-end.jpg": "cannot read the JPEG file: Corrupt JPEG data: premature end of data segment",
    "rle8-cut.bmp": "cannot read the BMP file: the file ends too soon",
}
# What the Windows Imaging Component decides on the Windows build.
SYSTEM_DECIDES = {"jpeg-cut.jpg", "jpeg-cut-end.jpg", "short-table.bmp", "rle8.bmp", "rle4.bmp",
                  "rle8-past-table.bmp", "rle8-cut.bmp"} if RUNNER else set()
# The steps that show the stored picture as each orientation does.
TURNS = {1: [], 2: ["--flip", "h"], 3: ["--rotate", "180"], 4: ["--flip", "v"],
         5: ["--rotate", "90", "--flip", "h"], 6: ["--rotate", "90"],
         7: ["--rotate", "270", "--flip", "h"], 8: ["--rotate", "270"]}


def rows_of(name, *options):
    """The rows the XBM of name holds ('B'/'W'), or the message of a refusal."""
    for f in ("out.xbm", "out.pbm"):
        if os.path.exists(f):
            os.remove(f)
    status, said = xbmhost("save", "-q", *options, name, "out.xbm")
    if status != 0:
        return said
    status, said = xbmhost("load", "out.xbm", "out.pbm")
    if status != 0:
        return said
    data = open("out.pbm", "rb").read()
    parts = data.split(maxsplit=3)
    w, h = int(parts[1]), int(parts[2])
    k = (w + 7) // 8
    bits = parts[3]
    return ["".join("B" if bits[y * k + x // 8] >> (7 - x % 8) & 1 else "W" for x in range(w))
            for y in range(h)]


def main():
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)
    os.chdir(WORK)
    expected = make_reader_faults.write_all(".")
    print(f"{'picture':24} {'size':9} result")
    for name, want in sorted(expected.items()):
        if name in SYSTEM_DECIDES:
            have = rows_of(name)
            print(f"     {name:24} the system's decoder: "
                  + (have if isinstance(have, str) else f"{len(have[0])}x{len(have)} {have[:6]}"))
            continue
        if want is None:
            have = rows_of(name)
            check(have == f"{name}: {REFUSALS[name]}", f"{name}: refused: {have}")
            continue
        over_white = [r.replace(".", "W") for r in want]
        over_black = [r.replace(".", "B") for r in want]
        have = rows_of(name)
        black = rows_of(name, "--background", "black")
        size = f"{len(want[0])}x{len(want)}"
        check(have == over_white and black == over_black,
              f"{name:24} {size:9} " + ("as shown" if have == over_white else f"have {have}")
              + ("" if black == over_black else f"; over black {black}"))

    for kind in ("jpg", "png"):
        stored = rows_of(f"orient-1.{kind}")
        for n in range(1, 9):
            name = f"orient-{n}.{kind}"
            turned = rows_of("orient-1." + kind, *TURNS[n])
            check(rows_of(name) == turned, f"{name} as orient-1.{kind} {' '.join(TURNS[n]) or 'as it is'}")
            check(rows_of(name, "--keep-orientation") == stored, f"{name} --keep-orientation as stored")
        _, said = xbmhost("show", "--ascii", f"orient-6.{kind}")
        check(said.startswith(f"orient-6.{kind}: 16 x 24"), f"show orient-6.{kind}: {said.splitlines()[0]}")
        # info, where it tells a picture's size, tells the size shown.
        _, said = xbmhost("info", f"orient-6.{kind}")
        check("24 x 16" not in said and ("16 x 24" in said or "refused" in said),
              f"info orient-6.{kind}: {said}")
        _, said = xbmhost("show", "--ascii", "--keep-orientation", f"orient-6.{kind}")
        check(said.startswith(f"orient-6.{kind}: 24 x 16"),
              f"show --keep-orientation orient-6.{kind}: {said.splitlines()[0]}")

    # The indices past the table read nothing that varies between runs.
    outputs = []
    for _ in range(2):
        xbmhost("save", "short-table.bmp", "out.xbm")
        outputs.append(open("out.xbm", "rb").read())
    check(outputs[0] == outputs[1], "short-table.bmp: the same bytes twice")

    # Damaged data that libjpeg decodes without a warning, to coefficients where
    # libjpeg-turbo's SIMD and plain inverse transforms part: the converter's
    # bytes are the same on either path (the page's build has only the plain).
    if not RUNNER:
        damaged = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures",
                               "jpeg-damaged-decodes.jpg")
        paths = []
        for setting in ({}, {"JSIMD_FORCENONE": "1"}):
            run = subprocess.run([HOST, "convert", "--dither", "floyd-steinberg", damaged, "-"],
                                 capture_output=True, env={**os.environ, **setting})
            paths.append((run.returncode, run.stdout))
        check(paths[0][0] == 0 and paths[0] == paths[1],
              "jpeg-damaged-decodes.jpg: the same bytes with JSIMD_FORCENONE=1 as without")

    print(f"reader faults: {len(FAILURES)} failed")
    return 1 if FAILURES else 0


sys.exit(main())
