"""What the converter's Python checks share: a tally that prints every check
and keeps the failed ones, xbmhost run with its status and words (through a
runner such as wine for the Windows build), and the grey and 1-bit netpbm
pictures they write and read back."""
import subprocess


def checker(failures):
    """check(ok, what): prints the check, and adds what failed to failures."""
    def check(ok, what):
        print(("ok   " if ok else "FAIL ") + what)
        if not ok:
            failures.append(what)
    return check


def runner(host, prefix=()):
    """xbmhost(*args) -> (status, stdout and stderr as one text)."""
    def xbmhost(*args):
        run = subprocess.run(list(prefix) + [host, *args], capture_output=True)
        return run.returncode, (run.stdout + run.stderr).decode("utf-8", "replace").strip()
    return xbmhost


def write_pgm(path, w, h, level):
    """An 8-bit PGM; level(x, y) gives the grey."""
    with open(path, "wb") as f:
        f.write(b"P5\n%d %d\n255\n" % (w, h) + bytes(level(x, y) for y in range(h) for x in range(w)))


def read_pbm(path):
    """A raw PBM as (width, height, rows of 0/1). The rows begin one byte after
    the height, whatever that byte is, so they are taken from the file's end."""
    data = open(path, "rb").read()
    parts = data.split(maxsplit=3)
    w, h = int(parts[1]), int(parts[2])
    k = (w + 7) // 8
    rows = data[len(data) - h * k:]
    return w, h, [[(rows[y * k + x // 8] >> (7 - x % 8)) & 1 for x in range(w)] for y in range(h)]
