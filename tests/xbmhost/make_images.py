#!/usr/bin/env python3
"""Writes PBM images of many shapes (random pixels, a fixed seed) into a folder:
widths around the byte and the write-chunk boundaries, P4 and P1 forms."""
import os
import random
import sys

SIZES = [(1, 1), (7, 3), (8, 8), (9, 5), (16, 16), (33, 17), (100, 1), (1160, 2), (1168, 3),
         (1170, 2), (2400, 4), (5, 300)]


def main(folder):
    rng = random.Random(20261222)
    os.makedirs(folder, exist_ok=True)
    for i, (w, h) in enumerate(SIZES):
        row_bytes = (w + 7) // 8
        pad = row_bytes * 8 - w
        rows = []
        for _ in range(h):
            row = bytearray(rng.getrandbits(8) for _ in range(row_bytes))
            row[-1] &= (0xFF << pad) & 0xFF
            rows.append(bytes(row))
        name = os.path.join(folder, f"gen-{w}x{h}")
        if i % 3 == 2:
            with open(name + ".pbm", "w", newline="\n") as f:
                f.write(f"P1\n# plain form\n{w} {h}\n")
                for row in rows:
                    bits = "".join("1" if row[x >> 3] & (0x80 >> (x & 7)) else "0" for x in range(w))
                    for k in range(0, len(bits), 70):
                        f.write(bits[k:k + 70] + "\n")
        else:
            with open(name + ".pbm", "wb") as f:
                f.write(f"P4\n{w} {h}\n".encode())
                f.write(b"".join(rows))


if __name__ == "__main__":
    main(sys.argv[1])
