#!/usr/bin/env python3
"""The example host's folders stay layered: a file includes headers only from
its own folder and from those below it, and only the platform layer asks
which system it is built for (files chosen per platform by CMake live there
too). A new include that points upwards, or a platform test outside
platform/, fails here with the file and line.

usage: host_layers.py HOST-DIR"""
import os
import re
import sys

# Lowest first: each folder may use those before it.
LAYERS = ["platform", "base", "picture", "formats", "output", "convert", "batch", "cli"]
PLATFORM_TEST = re.compile(
    r"^\s*#\s*(if|elif|ifdef|ifndef)\b.*(_WIN32|_WIN64|__linux__|__unix__|__APPLE__|__GLIBC__|"
    r"__MINGW32__|_MSC_VER|_POSIX_VERSION)")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def main():
    host = sys.argv[1]
    problems = []
    folders = sorted(d for d in os.listdir(host) if os.path.isdir(os.path.join(host, d)))
    for folder in folders:
        if folder not in LAYERS:
            problems.append(f"{folder}/: a folder with no place in the layers {LAYERS}")
            continue
        rank = LAYERS.index(folder)
        for name in sorted(os.listdir(os.path.join(host, folder))):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(folder, name)
            with open(os.path.join(host, path), encoding="utf-8") as f:
                lines = f.read().splitlines()
            for number, line in enumerate(lines, 1):
                where = f"{path}:{number}"
                if folder != "platform" and PLATFORM_TEST.match(line):
                    problems.append(f"{where}: a platform test outside platform/: {line.strip()}")
                m = INCLUDE.match(line)
                if not m:
                    continue
                target = m.group(1)
                top = target.split("/")[0]
                if "/" not in target:
                    if os.path.exists(os.path.join(host, folder, target)):
                        problems.append(f"{where}: \"{target}\" without its folder")
                    continue  # the host kit's, the kernel's or the module's headers
                if top not in LAYERS:
                    continue
                if LAYERS.index(top) > rank:
                    problems.append(f"{where}: {folder}/ includes {target}, which is above it")
    for p in problems:
        print("FAIL:", p)
    if problems:
        sys.exit(1)
    print(f"{len(folders)} folders layered as {' < '.join(LAYERS)}")


if __name__ == "__main__":
    main()
