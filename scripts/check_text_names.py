#!/usr/bin/env python3
"""Fails when two tables of Japanese texts ("*.ja.txt") give one name two
different texts.

Each table becomes a header of inline constants in one namespace, so a name
defined twice with different texts breaks the one-definition rule: the
linker keeps one of the two, and the other code shows the wrong message.
Usage: check_text_names.py <source root>
"""
import glob
import os
import sys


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


def main(root):
    clashes = 0
    for name, uses in sorted(texts_by_name(root).items()):
        if len({text for text, _ in uses}) > 1:
            clashes += 1
            print(f"{name}: different texts in " + ", ".join(table for _, table in uses))
    if clashes:
        print(f"{clashes} text names with more than one text")
        return 1
    print("every text name has one text")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
