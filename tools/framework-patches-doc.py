#!/usr/bin/env python3
"""Writes docs/framework-patches.md from the patches' own descriptions.

Each patch in tools/juce-patches/ starts with what it mends and the test
that shows it; the page gathers those texts, in the order they are applied.
Run from the project root after adding or changing a patch.
"""
import glob
import os
import re

INTRO = """# Framework patches

The panel is built on JUCE 7.0.5 as Debian ships it (`juce-modules-source`).
Where the framework itself wakes the program for nothing, loses input or
misplaces a window, the build mends it: `cmake/PatchedJuce.cmake` copies the
modules that `tools/juce-patches/*.patch` touch into the build folder and
applies the patches there, in order. Debian's files are never changed. Each
patch starts with what it mends and names the test that shows it; that text
is repeated here (`tools/framework-patches-doc.py` writes this page).
"""


def main():
    out = [INTRO]
    for path in sorted(glob.glob("tools/juce-patches/*.patch")):
        name = os.path.basename(path)
        with open(path, encoding="utf-8") as f:
            text = f.read()
        description = re.split(r"\n(?:--- |diff |Index: )", text)[0].rstrip()
        title = name[5:-len(".patch")].replace("-", " ")
        out.append(f"## {name[:4]}: {title[0].upper()}{title[1:]}\n\n`{path}`\n\n{description}\n")
    with open("docs/framework-patches.md", "w", encoding="utf-8") as f:
        f.write("\n".join(out))


if __name__ == "__main__":
    main()
