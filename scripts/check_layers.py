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
Inside a folder the modules point one way by their calls as well: a module
is a stem's X.h, X.cpp, X_win.cpp and X_posix.cpp (X_win.h counts with X),
and a call from a file of one module into a function that a file of another
module defines joins the first to the second (using another module's
variable joins them the same way). With --modules, every circle of modules
that reach one another so is named with the calls that close it, and a
header that declares a function which only another module defines is named
with the function and the file that defines it. A folder listed in
CIRCLE_FREE_FOLDERS fails the check on a circle, one listed in
OWN_DECLARATION_FOLDERS on such a header; those of the other folders are
printed as notes, until their knots are broken and they join the lists. The calls need the objects of both builds: --nm may be given once per
build (the native build's objects hold the portable and "_posix" files, the
Windows build's the "_win" files, one file per object); 64-bit integer types,
which the two compilers name differently, are read as one.
Usage: check_layers.py <source root> [--nm <nm> <file listing the object files, one a line>]...
                       [--modules[=<folder>,...]]
  --modules=<folders> fails on circles and headers of those folders instead of the lists'.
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


# The folders whose modules must form no circle, and those whose headers
# must declare only their own modules' functions. A folder joins a list once
# its knots are broken (its headers mended); the others' are listed as notes.
CIRCLE_FREE_FOLDERS = ["platform", "stockdb", "analysis", "chart", "simulator", "online", "app"]
OWN_DECLARATION_FOLDERS = ["platform", "stockdb", "analysis", "chart", "simulator", "online", "app"]


def folder_of_object(path):
    match = re.search(r"[/\\]src[/\\]([A-Za-z_]+)[/\\]([^/\\]+?)(\.cpp)?\.o(bj)?$", path)
    return (match.group(1), match.group(2)) if match and match.group(1) in RANK else (None, None)


def module_of(stem):
    """X_win and X_posix belong to module X."""
    return re.sub(r"_(win|posix)$", "", stem)


def platform_of(stem):
    match = re.search(r"_(win|posix)$", stem)
    return match.group(1) if match else ""


def normalised(name):
    """The two builds' names of one function made equal: int64_t is long
    natively and long long for Windows (size_t unsigned long and unsigned
    long long), and the standard library's ABI tag shows in one build's
    names only where a return type carries it."""
    return name.replace("long long", "long").replace("[abi:cxx11]", "")


def symbols_of_objects(runs):
    """For each object file, the demangled names it defines strongly (with
    the kind of each: "T" for a function) and those it needs. One nm run
    per build reads all its objects: a run per file costs a process start
    each, which made the check take a minute. A definition in a section of
    its own name ("$" in COFF, the linker's keep-one copies of inline
    functions and constants) is every user's copy, no one's own.
    runs: (nm, object paths) pairs."""
    defined, needed = {}, {}
    for nm, objects in runs:
        for path in objects:
            defined[path], needed[path] = {}, set()
        if not objects:
            continue
        result = subprocess.run([nm, "-C", "-A", "-f", "sysv", *objects], capture_output=True, text=True)
        if result.returncode != 0:
            raise SystemExit(f"{nm} could not read the object files: {result.stderr.strip()}")
        for line in result.stdout.splitlines():
            fields = line.rsplit("|", 6)
            if len(fields) != 7:
                continue
            path, separator, name = fields[0].partition(":")
            if not separator or path not in defined:
                continue
            name, kind, section = normalised(name.strip()), fields[2].strip(), fields[6].strip()
            if kind == "U":
                needed[path].add(name)
            elif kind in "TDBR" and len(kind) == 1 and "$" not in section:
                defined[path][name] = kind
    return defined, needed


def link_offences(objects, defined_by_object, needed_by_object):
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
                yield (f"src/{folder}/{source}.cpp: calls {name}, which src/{target}/{target_source}.cpp defines"
                       f" ({target} is not below {folder}: hand it down as a parameter or a hook)")


def short_name(name):
    """A function's name without its parameters ("UpdateMenus()" -> "UpdateMenus")."""
    if not name.endswith(")"):
        return name
    depth = 0
    for at in range(len(name) - 1, -1, -1):
        depth += {")": 1, "(": -1}.get(name[at], 0)
        if depth == 0:
            return name[:at]
    return name


def module_calls(objects, defined_by_object, needed_by_object):
    """Inside each folder, for each pair of modules (caller, callee), the
    calls that join them: (calling file, name, kind, defining file). A file
    reaches the definitions its own build links: a "_win" file those of the
    portable and "_win" files, a "_posix" file those of the portable and
    "_posix" files, a portable file all of them (it is built for both)."""
    definers = {}
    for path in objects:
        folder, source = folder_of_object(path)
        if folder:
            for name, kind in defined_by_object[path].items():
                definers.setdefault(name, set()).add((folder, source, kind))
    calls = {}
    for path in sorted(objects):
        folder, source = folder_of_object(path)
        if not folder:
            continue
        caller, platform = module_of(source), platform_of(source)
        for name in needed_by_object[path]:
            for target, target_source, kind in definers.get(name, ()):
                target_platform = platform_of(target_source)
                if target != folder or module_of(target_source) == caller:
                    continue
                if platform and target_platform and target_platform != platform:
                    continue
                calls.setdefault(folder, {}).setdefault((caller, module_of(target_source)), set()).add(
                    (source, name, kind, target_source))
    return calls


def shortest_path(graph, start, goal, inside):
    """The modules from start to goal, through the group only (breadth first)."""
    came_from, frontier = {start: None}, [start]
    while frontier:
        following = []
        for node in frontier:
            if node == goal:
                path = [node]
                while came_from[path[-1]] is not None:
                    path.append(came_from[path[-1]])
                return path[::-1]
            for target in sorted(graph.get(node, ())):
                if target in inside and target not in came_from:
                    came_from[target] = node
                    following.append(target)
        frontier = following
    return None


def circles_through_every_call(graph, members):
    """Circles of the group that together hold every pair of its modules
    joined by a call: for each pair not yet shown, the pair and the shortest
    way back, so that no call that closes a circle goes unnamed."""
    inside, shown, found = set(members), set(), []
    for caller in members:
        for callee in sorted(graph.get(caller, ())):
            if callee not in inside or (caller, callee) in shown:
                continue
            back = shortest_path(graph, callee, caller, inside)
            circle = [caller] + back
            shown.update(zip(circle, circle[1:]))
            found.append(circle)
    return found


def describe_call(pair, joined):
    source, name, kind, target_source = sorted(joined[pair])[0]
    verb = "calls" if kind == "T" else "uses"
    more = len({call[1] for call in joined[pair]}) - 1
    text = f"{source}.cpp {verb} {short_name(name)} ({target_source}.cpp)"
    return text + (f" and {more} more of {pair[1]}" if more else "")


def module_offences(root, objects, defined_by_object, needed_by_object, circle_free, own_declarations):
    """The circles of modules of every folder, and the headers that declare
    another module's functions. Yields (fails, text): those of a folder not
    in the list (circle_free, own_declarations) are notes."""
    calls = module_calls(objects, defined_by_object, needed_by_object)
    for folder in sorted(RANK):
        joined = calls.get(folder, {})
        graph = {}
        for caller, callee in joined:
            graph.setdefault(caller, set()).add(callee)
        for members in circles(graph):
            fails = folder in circle_free
            label = f"src/{folder}" + ("" if fails else " (not checked yet)")
            if len(members) > 2:
                yield fails, f"{label}: a knot of {len(members)} modules: {', '.join(members)}"
            for circle in circles_through_every_call(graph, members):
                steps = "; ".join(describe_call(pair, joined) for pair in zip(circle, circle[1:]))
                yield fails, f"{label}: circle {' -> '.join(circle)}: {steps}"
    for folder, text in header_offences(root, objects, defined_by_object):
        fails = folder in own_declarations
        yield fails, text if fails else text.replace(": declares", " (not checked yet): declares", 1)


DECLARATION = re.compile(r"^(?:[\w:<>,*&\s]+?)[\s*&]~?(\w+)\s*\((.*)\)[\w\s]*(?:=\s*(?:0|default|delete)\s*)?;$", re.S)


def header_declarations(text):
    """The functions a header declares at namespace scope (qualified), read
    roughly: comments, preprocessor lines (with their continuations) and
    string literals out; bodies of structs, classes, enums and inline
    functions skipped; type aliases, externs (a hook's variable), function
    pointers and templates are no declaration of a function."""
    text = re.sub(r"//[^\n]*|/\*.*?\*/", " ", text, flags=re.S)
    text = re.sub(r"^\s*#(?:[^\n]*\\\n)*[^\n]*", " ", text, flags=re.M)
    text = re.sub(r'"(?:\\.|[^"\\])*"', '""', text)
    names, scopes, statement = [], [], ""
    for character in text:
        if character == "{":
            match = re.search(r"\bnamespace\s*(\w*)\s*$", statement)
            scopes.append(match.group(1) if match else None)
            statement = ""
        elif character == "}":
            if scopes:
                scopes.pop()
            statement = ""
        elif None in scopes:
            continue
        elif character == ";":
            declaration = " ".join(statement.split())
            statement = ""
            if re.match(r"(using|typedef|extern|struct|class|enum|union|static_assert|template|friend|return)\b",
                        declaration):
                continue
            match = DECLARATION.match(declaration + ";")
            if match and "(*" not in declaration and "operator" not in declaration:
                names.append("::".join([scope for scope in scopes if scope] + [match.group(1)]))
        else:
            statement += character
    return names


def header_offences(root, objects, defined_by_object):
    """Headers that declare a function no file of their own module defines
    and a file of another module does: (folder, text)."""
    defining = {}
    for path in objects:
        folder, source = folder_of_object(path)
        if folder:
            for name, kind in defined_by_object[path].items():
                if kind == "T":
                    defining.setdefault(short_name(name), set()).add((folder, source))
    for folder in sorted(RANK):
        directory = os.path.join(root, "src", folder)
        if not os.path.isdir(directory):
            continue
        for header in sorted(os.listdir(directory)):
            if not header.endswith(".h"):
                continue
            module = module_of(header[:-2])
            with open(os.path.join(directory, header), encoding="utf-8", errors="replace") as file:
                declared = header_declarations(file.read())
            for name in sorted(set(declared)):
                sources = defining.get(name, set())
                if not sources or any(f == folder and module_of(s) == module for f, s in sources):
                    continue
                where = ", ".join(f"src/{f}/{s}.cpp" for f, s in sorted(sources))
                yield folder, (f"src/{folder}/{header}: declares {name}, which {where} defines"
                       f" (a header declares only what its own module {module} defines: move the declaration"
                       f" to the defining module's header, or the body beside this one)")


def read_arguments(arguments):
    runs, checked, rest = [], None, []
    at = 0
    while at < len(arguments):
        argument = arguments[at]
        if argument == "--nm":
            listing = arguments[at + 2]
            if not os.path.isfile(listing):
                raise SystemExit(f"No list of object files at {listing}: build that preset first"
                                 " (the module check reads the native and the Windows builds' objects)")
            with open(listing, encoding="utf-8") as file:
                # (A precompiled header, which the Windows build lists among
                # its objects, is no object file.)
                objects = [line.strip() for line in file if line.strip().endswith((".o", ".obj"))]
            missing = [path for path in objects if not os.path.isfile(path)]
            if missing:
                raise SystemExit(f"{len(missing)} object file(s) of {listing} are not built, {missing[0]} the"
                                 " first: build that preset first")
            runs.append((arguments[at + 1], objects))
            at += 3
            continue
        if argument == "--modules":
            checked = (list(CIRCLE_FREE_FOLDERS), list(OWN_DECLARATION_FOLDERS))
        elif argument.startswith("--modules="):
            folders = [folder for folder in argument.split("=", 1)[1].split(",") if folder]
            checked = (folders, folders)
        else:
            rest.append(argument)
        at += 1
    return rest, runs, checked


def main():
    arguments, runs, checked = read_arguments(sys.argv[1:])
    root = arguments[0] if arguments else os.path.join(os.path.dirname(__file__), "..")
    objects = [path for _, paths in runs for path in paths]
    found = list(offences(root))
    found += list(circle_offences(root))
    notes = []
    if objects:
        defined, needed = symbols_of_objects(runs)
        found += list(link_offences(objects, defined, needed))
        if checked is not None:
            for fails, text in module_offences(root, objects, defined, needed, *checked):
                (found if fails else notes).append(text)
    for text in notes + found:
        print(text)
    if found:
        print(f"{len(found)} include(s), call(s), circle(s) or declaration(s) against the layer order "
              + " < ".join("|".join(folders) for folders in LAYERS) + " or the one way inside a folder")
        return 1
    print("Every include of src/ points down the layers" + (", and every call" if objects else "")
          + "; inside a folder no files include one another in a circle"
          + (f"; the modules of {', '.join(checked[0]) or 'no folder yet'} call one another in no circle"
             if checked else "")
          + (f"; the headers of {', '.join(checked[1])} declare only their own modules' functions"
             if checked and checked[1] else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())
