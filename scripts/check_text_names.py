#!/usr/bin/env python3
"""Fails when two tables of Japanese texts ("*.ja.txt") give one name two
different texts, or when a text as the program gets it holds a control
character inside a path ("BACKUP<TAB>line01.dat" where the table says
BACKUP\\tline01.dat).

Each table becomes a header of inline constants in one namespace, so a name
defined twice with different texts breaks the one-definition rule: the
linker keeps one of the two, and the other code shows the wrong message.
Usage: check_text_names.py <source root>
"""
import glob
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cp932_texts import unescape  # noqa: E402

# A folder name, a control character, then a file name with its extension.
PATH_WITH_CONTROL = re.compile(r'[A-Za-z0-9_-]+[\x00-\x1f][A-Za-z0-9_%~-]*\.[A-Za-z0-9]+')


def texts_by_name(root):
    found = {}
    for table in sorted(glob.glob(os.path.join(root, "src", "**", "*.ja.txt"), recursive=True)):
        with open(table, encoding="utf-8") as lines:
            for line in lines:
                line = line.rstrip("\n")
                if not line.strip() or line.lstrip().startswith("#"):
                    continue
                name, _, text = line.partition("\t")
                found.setdefault(name, []).append((text, os.path.relpath(table, root)))
    return found


def paths_with_controls(found):
    faults = []
    for name, uses in sorted(found.items()):
        for text, table in uses:
            match = PATH_WITH_CONTROL.search(unescape(text))
            if match:
                faults.append(f"{name} in {table}: a control character inside the path {match.group(0)!r}")
    return faults


def main(root):
    found = texts_by_name(root)
    faults = paths_with_controls(found)
    for fault in faults:
        print(fault)
    count = len(faults)
    for name, uses in sorted(found.items()):
        if len({text for text, _ in uses}) > 1:
            count += 1
            print(f"{name}: different texts in " + ", ".join(table for _, table in uses))
    if count:
        print(f"{count} faults in the tables of texts")
        return 1
    print("every text name has one text, and every path comes out as written")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
