#!/usr/bin/env python3
"""Fails when an item of a menu or a key of a key table in resources/*.rc
gives its command id as a bare number instead of a name of
resources/ResourceIds.h, or when two command names of that header give one
number.

Every command id has one name, shared by the menus, the keys and the
command tables of the windows: a bare number in a template is a command no
table can be seen to hold, and a second name for a number hides that two
commands are one. A name may be followed by "+ n" for the items of a run of
ids (the screen patterns, the result sheet's tabs).
Usage: check_command_ids.py <source root>
"""
import glob
import os
import re
import sys

DEFINE = re.compile(r'^#define\s+(\w+)\s+(.+?)\s*(?://.*)?$')
BLOCK_START = re.compile(r'^(\w+)\s+(MENU|MENUEX|ACCELERATORS)\b')
MENU_ITEM = re.compile(r'^\s*MENUITEM\s+"(?:[^"]|"")*"\s*,\s*([^,]+?)\s*(?:,.*)?$')
KEY = re.compile(r'^\s*("(?:[^"]|"")*"|\w+)\s*,\s*([^,]+?)\s*(?:,.*)?$')
NAMED_ID = re.compile(r'^(ID_\w+)(?:\s*\+\s*\d+)?$')


def read_names(header):
    names = {}
    with open(header, encoding="utf-8") as lines:
        for line in lines:
            match = DEFINE.match(line.strip())
            if match:
                names[match.group(1)] = match.group(2)
    return names


def numbers_with_two_names(names):
    by_number = {}
    for name, value in names.items():
        if name.startswith("ID_") and value.isdigit():
            by_number.setdefault(int(value), []).append(name)
    return [f"{number}: named {', '.join(sorted(found))}" for number, found in sorted(by_number.items())
            if len(found) > 1]


def command_ids(script):
    """(line number, kind, resource, id text) of every item and key."""
    found = []
    kind = resource = None
    depth = 0
    with open(script, encoding="utf-8") as lines:
        for number, line in enumerate(lines, 1):
            text = line.rstrip()
            if text.lstrip().startswith("//"):
                continue
            start = BLOCK_START.match(text)
            if start and depth == 0:
                resource, kind = start.group(1), start.group(2)
                continue
            if kind is None:
                continue
            word = text.strip()
            if word == "BEGIN":
                depth += 1
                continue
            if word == "END":
                depth -= 1
                if depth == 0:
                    kind = None
                continue
            if kind in ("MENU", "MENUEX"):
                item = MENU_ITEM.match(text)
                if item:
                    found.append((number, "menu", resource, item.group(1)))
            else:
                key = KEY.match(text)
                if key:
                    found.append((number, "key table", resource, key.group(2)))
    return found


def main(root):
    names = read_names(os.path.join(root, "resources", "ResourceIds.h"))
    faults = numbers_with_two_names(names)
    for script in sorted(glob.glob(os.path.join(root, "resources", "*.rc"))):
        where = os.path.relpath(script, root)
        for number, kind, resource, id_text in command_ids(script):
            match = NAMED_ID.match(id_text)
            if not match:
                faults.append(f"{where}:{number}: {kind} {resource} gives {id_text!r}, not a command name")
            elif match.group(1) not in names:
                faults.append(f"{where}:{number}: {kind} {resource} names {match.group(1)}, "
                              "which resources/ResourceIds.h does not define")
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} command ids without their one name")
        return 1
    print("every item and key names its command, and every command number has one name")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
