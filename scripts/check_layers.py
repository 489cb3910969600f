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
Inside a folder the files point one way too: X.h and X.cpp are one file X,
and a circle of such files including one another (A includes B, B includes
C, C includes A) is reported with its files and fails the check.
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


OWN_INCLUDE = re.compile(r'^\s*#\s*include\s*"([A-Za-z_]+)/([^"/]+)\.h"')


def includes_within(folder, directory):
    """For each file X of the folder (X.h and X.cpp together), the other files of the folder it includes."""
    graph = {}
    for name in sorted(os.listdir(directory)):
        stem, extension = os.path.splitext(name)
        if extension not in (".cpp", ".h"):
            continue
        targets = graph.setdefault(stem, set())
        with open(os.path.join(directory, name), encoding="utf-8", errors="replace") as file:
            for line in file:
                match = OWN_INCLUDE.match(line)
                if match and match.group(1) == folder and match.group(2) != stem:
                    targets.add(match.group(2))
    return graph


def circles(graph):
    """The groups of files that reach one another through includes (Tarjan's components of more than one file)."""
    order, low, stack, on_stack, found = {}, {}, [], set(), []
    for start in sorted(graph):
        if start in order:
            continue
        work = [(start, iter(sorted(graph.get(start, ()))))]
        order[start] = low[start] = len(order)
        stack.append(start)
        on_stack.add(start)
        while work:
            node, targets = work[-1]
            target = next(targets, None)
            if target is not None:
                if target not in order:
                    order[target] = low[target] = len(order)
                    stack.append(target)
                    on_stack.add(target)
                    work.append((target, iter(sorted(graph.get(target, ())))))
                elif target in on_stack:
                    low[node] = min(low[node], order[target])
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == order[node]:
                members = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    members.append(member)
                    if member == node:
                        break
                if len(members) > 1:
                    found.append(tuple(sorted(members)))
    return sorted(found)


def shortest_circle(graph, members):
    """One way round the group: the shortest path from its first file back to it."""
    start, inside = members[0], set(members)
    came_from, frontier = {start: None}, [start]
    while frontier:
        following = []
        for node in frontier:
            for target in sorted(graph.get(node, ())):
                if target == start:
                    path = [node]
                    while came_from[path[-1]] is not None:
                        path.append(came_from[path[-1]])
                    return [start] + path[::-1][1:] + [start] if len(path) > 1 else [start, node, start]
                if target in inside and target not in came_from:
                    came_from[target] = node
                    following.append(target)
        frontier = following
    return list(members)


def circle_offences(root):
    src = os.path.join(root, "src")
    for folder in sorted(RANK):
        directory = os.path.join(src, folder)
        if not os.path.isdir(directory):
            continue
        graph = includes_within(folder, directory)
        for members in circles(graph):
            yield (f"src/{folder}: a circle of includes among {', '.join(members)}"
                   f" ({' -> '.join(shortest_circle(graph, members))}): move what the lower files"
                   f" need into a header below them")


def folder_of_object(path):
    match = re.search(r"[/\\]src[/\\]([A-Za-z_]+)[/\\]([^/\\]+?)\.o(bj)?$", path)
    return (match.group(1), match.group(2)) if match and match.group(1) in RANK else (None, None)


UNDEFINED = re.compile(r"^\s*U\s+(.+)$")
DEFINED = re.compile(r"^[0-9A-Fa-f]+\s+[TDBR]\s+(.+)$")


def symbols_of_objects(nm, objects):
    """For each object file, the demangled names it defines strongly and
    those it needs. One nm run reads them all: a run per file costs a
    process start each, which made the check take a minute."""
    defined = {path: set() for path in objects}
    needed = {path: set() for path in objects}
    if not objects:
        return defined, needed
    result = subprocess.run([nm, "-C", "-A", *objects], capture_output=True, text=True, check=True)
    for line in result.stdout.splitlines():
        path, separator, entry = line.partition(": ")
        if not separator or path not in defined:
            path, separator, entry = line.partition(":")
        if path not in defined:
            continue
        match = UNDEFINED.match(entry)
        if match:
            needed[path].add(match.group(1))
            continue
        match = DEFINED.match(entry)
        if match:
            defined[path].add(match.group(1))
    return defined, needed


def link_offences(nm, objects):
    defined_by_object, needed_by_object = symbols_of_objects(nm, objects)
    defined = {}
    for path in objects:
        folder, source = folder_of_object(path)
        if folder:
            for name in sorted(defined_by_object[path]):
                defined.setdefault(name, (folder, source))
    for path in sorted(objects):
        folder, source = folder_of_object(path)
        if not folder:
            continue
        for name in sorted(needed_by_object[path]):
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
    found += list(circle_offences(root))
    if objects:
        found += list(link_offences(nm, objects))
    for text in found:
        print(text)
    if found:
        print(f"{len(found)} include(s), call(s) or circle(s) against the layer order "
              + " < ".join("|".join(folders) for folders in LAYERS) + " or the one way inside a folder")
        return 1
    print("Every include of src/ points down the layers" + (", and every call" if objects else "")
          + "; inside a folder no files include one another in a circle")
    return 0


if __name__ == "__main__":
    sys.exit(main())
