#!/usr/bin/env python3
"""Makes the page one HTML file: each line of the template that says
"include NAME" (in a /* */ or // comment) becomes the text of the file given
for NAME.

    assemble.py TEMPLATE OUT NAME=PATH...
"""
import os
import re
import sys

INCLUDE = re.compile(r"^\s*(?:/\*|//)\s*include\s+(\S+?)\s*(?:\*/)?\s*$")
# Inside <script> and <style> the HTML parser looks only for these: text
# holding them would end the element early or change how it is read.
UNSAFE = re.compile(r"</script|</style|<!--", re.IGNORECASE)


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__.strip())
    template, out, pairs = argv[0], argv[1], argv[2:]
    sources = {}
    for pair in pairs:
        name, sep, path = pair.partition("=")
        if not sep:
            sys.exit(f"assemble.py: {pair}: give NAME=PATH")
        sources[name] = path
    lines = []
    used = set()
    with open(template, encoding="utf-8") as f:
        for line in f:
            match = INCLUDE.match(line)
            if match is None:
                lines.append(line)
                continue
            name = match.group(1)
            if name not in sources:
                sys.exit(f"assemble.py: {template}: no file given for {name}")
            with open(sources[name], encoding="utf-8") as part:
                text = part.read()
            found = UNSAFE.search(text)
            if found is not None:
                sys.exit(f"assemble.py: {sources[name]}: holds {found.group(0)!r}, "
                         "which cannot stand inside the page's <script> or <style>")
            lines.append(text if text.endswith("\n") else text + "\n")
            used.add(name)
    unused = sorted(set(sources) - used)
    if unused:
        sys.exit(f"assemble.py: {template} does not include {', '.join(unused)}")
    # Written beside and renamed, so that a failed run leaves no half page.
    partial = out + ".partial"
    with open(partial, "w", encoding="utf-8", newline="\n") as f:
        f.writelines(lines)
    os.replace(partial, out)


if __name__ == "__main__":
    main(sys.argv[1:])
