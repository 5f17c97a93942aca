#!/usr/bin/env python3
"""Fails when a source folder includes a header of a folder above it.

The order is the one of the top-level CMakeLists.txt: a folder may include
itself and the folders listed before it, never one listed after it.
"""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
order = re.search(r"foreach\(dir ([a-z ]+)\)", (root / "CMakeLists.txt").read_text()).group(1).split()
rank = {folder: i for i, folder in enumerate(order)}
include = re.compile(r'^\s*#\s*include\s+"([a-z]+)/', re.M)

faults = []
for folder in order:
    for source in sorted((root / folder).glob("*.[ch]*")):
        for target in include.findall(source.read_text(encoding="utf-8")):
            if target in rank and rank[target] > rank[folder]:
                faults.append(f"{source.relative_to(root)} includes {target}/, which is above {folder}/")
print("\n".join(faults) or f"{len(order)} folders include only themselves and folders below them")
sys.exit(1 if faults else 0)
