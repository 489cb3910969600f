#!/usr/bin/env python3
"""Fails when a folder of src/ reaches a layer above its own.

The layers, from the bottom (the README's Layout section says why):
    platform, stockdb, analysis, chart, simulator | online, app
A folder includes its own headers and those of the layers below it.
simulator and online share a layer and include neither each other.
With --nm and the library's object files, the same rule holds for the
calls: no object file may need a symbol that only a file of a higher layer
(or of the sibling) defines, which catches a lower header whose functions
a higher layer defines.
Usage: check_layers.py <source root> [--nm <nm> <file listing the object files, one a line>]
"""
import os
import re
import subprocess
import sys

LAYERS = [["platform"], ["stockdb"], ["analysis"], ["chart"], ["simulator", "online"], ["app"]]
RANK = {folder: rank for rank, folders in enumerate(LAYERS) for folder in folders}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([A-Za-z_]+)/[^"]+"')


def allowed_below(folder):
    return [f for f in RANK if RANK[f] < RANK[folder]]


def offences(root):
    src = os.path.join(root, "src")
    for folder in sorted(RANK):
        directory = os.path.join(src, folder)
        if not os.path.isdir(directory):
            continue
        for name in sorted(os.listdir(directory)):
            if not name.endswith((".cpp", ".h")):
                continue
            path = os.path.join(directory, name)
            with open(path, encoding="utf-8", errors="replace") as file:
                for number, line in enumerate(file, 1):
                    match = INCLUDE.match(line)
                    if not match or match.group(1) not in RANK or match.group(1) == folder:
                        continue
                    target = match.group(1)
                    if RANK[target] >= RANK[folder]:
                        below = ", ".join(allowed_below(folder)) or "nothing else"
                        yield (f"src/{folder}/{name}:{number}: includes {match.group(0).split('include')[1].strip()}"
                               f" ({target} is not below {folder}; {folder} may include only itself and: {below})")


def folder_of_object(path):
    match = re.search(r"[/\\]src[/\\]([A-Za-z_]+)[/\\]([^/\\]+?)\.o(bj)?$", path)
    return (match.group(1), match.group(2)) if match and match.group(1) in RANK else (None, None)


UNDEFINED = re.compile(r"^\s*U\s+(.+)$")
DEFINED = re.compile(r"^[0-9A-Fa-f]+\s+[TDBR]\s+(.+)$")


def symbols(nm, path, flag):
    """The demangled names an object file needs (-u) or defines strongly."""
    pattern = UNDEFINED if flag == "-u" else DEFINED
    result = subprocess.run([nm, "-C", flag, path], capture_output=True, text=True, check=True)
    for line in result.stdout.splitlines():
        match = pattern.match(line)
        if match:
            yield match.group(1)


def link_offences(nm, objects):
    defined = {}
    for path in objects:
        folder, source = folder_of_object(path)
        if folder:
            for name in symbols(nm, path, "--defined-only"):
                defined.setdefault(name, (folder, source))
    for path in sorted(objects):
        folder, source = folder_of_object(path)
        if not folder:
            continue
        for name in sorted(set(symbols(nm, path, "-u"))):
            if name not in defined:
                continue
            target, target_source = defined[name]
            if target != folder and RANK[target] >= RANK[folder]:
                yield (f"src/{folder}/{source}: calls {name}, which src/{target}/{target_source} defines"
                       f" ({target} is not below {folder}: hand it down as a parameter or a hook)")


def main():
    arguments = sys.argv[1:]
    objects = []
    if "--nm" in arguments:
        at = arguments.index("--nm")
        nm = arguments[at + 1]
        with open(arguments[at + 2], encoding="utf-8") as listing:
            objects = [line.strip() for line in listing if line.strip()]
        arguments = arguments[:at]
    root = arguments[0] if arguments else os.path.join(os.path.dirname(__file__), "..")
    found = list(offences(root))
    if objects:
        found += list(link_offences(nm, objects))
    for text in found:
        print(text)
    if found:
        print(f"{len(found)} include(s) or call(s) against the layer order "
              + " < ".join("|".join(folders) for folders in LAYERS))
        return 1
    print("Every include of src/ points down the layers" + (", and every call" if objects else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())
