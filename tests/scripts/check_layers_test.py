#!/usr/bin/env python3
"""The layer check names a circle of modules planted in a folder, with the
calls that close it, and a header that declares another module's function;
it fails on both only where the folder is checked, and it reads a call as
one whichever build's names its object carries (a "_win" file's 64-bit
integers are long long, the portable file's long).
The fixture is a source root of its own in a temporary folder: a few small
files compiled here with the native compiler.
Usage: check_layers_test.py <c++ compiler> <nm>"""
import os
import subprocess
import sys
import tempfile

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check_layers.py")

# src/chart: Store (portable) and View (a "_win" file) call each other;
# Store.h also declares View's Redraw. Around it, what a header may hold
# without declaring a function: a hook's type and variable, a struct of
# function pointers, an inline body, a macro over lines.
FILES = {
    "src/chart/Store.h": """#pragma once
#include <cstdint>
#define KEEP_TWICE(value) \\
    Redraw(); \\
    Keep(value)
using RedrawHook = void (*)();
extern void (*g_redrawHook)();
struct StoreHooks {
    void (*redraw)();
    int (*count)(int64_t first);
};
inline int Twice(int value) { return 2 * value; }
void Keep(int64_t value);
int64_t Kept();
void Redraw();
""",
    "src/chart/Store.cpp": """#include "chart/Store.h"
namespace { int64_t s_kept; }
void (*g_redrawHook)() = nullptr;
void Keep(int64_t value) { s_kept = value; Redraw(); }
int64_t Kept() { return s_kept; }
""",
    # The Windows compiler's int64_t, as the "_win" object names it.
    "src/chart/View_win.cpp": """void Keep(long long value);
void Redraw() {}
void Press() { Keep(1); }
""",
    # A module that calls into the circle but is not part of it.
    "src/chart/Menu.cpp": """#include "chart/Store.h"
long long Twice64(long long value) { return Kept() + value; }
""",
}


def build_fixture(root, compiler):
    native, windows = [], []
    for name, text in FILES.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as file:
            file.write(text)
        if name.endswith(".cpp"):
            target = os.path.join(root, "objects", name + ".o")
            os.makedirs(os.path.dirname(target), exist_ok=True)
            subprocess.run([compiler, "-std=c++20", "-O1", "-I", os.path.join(root, "src"), "-c", path, "-o", target],
                           check=True)
            (windows if name.endswith("_win.cpp") else native).append(target)
    lists = []
    for label, objects in (("native", native), ("windows", windows)):
        listing = os.path.join(root, f"{label}_objects.txt")
        with open(listing, "w", encoding="utf-8") as file:
            file.write("\n".join(objects) + "\n")
        lists.append(listing)
    return lists


def run_check(root, nm, lists, modules):
    command = [sys.executable, CHECK, root, "--nm", nm, lists[0], "--nm", nm, lists[1], modules]
    return subprocess.run(command, capture_output=True, text=True)


def main():
    compiler, nm = sys.argv[1], sys.argv[2]
    failures = []
    circle = ("src/chart: circle Store -> View -> Store: Store.cpp calls Redraw (View_win.cpp);"
              " View_win.cpp calls Keep (Store.cpp)")
    header = "src/chart/Store.h: declares Redraw, which src/chart/View_win.cpp defines"
    with tempfile.TemporaryDirectory() as root:
        lists = build_fixture(root, compiler)
        # (the folders checked, the exit status, texts the output must hold, texts it must not)
        cases = [
            ("--modules=chart", 1, [circle, header], ["Twice", "Keep,", "Kept", "RedrawHook", "redraw", "count",
                                                       "Menu"]),
            ("--modules=platform", 0, [circle.replace("src/chart:", "src/chart (not checked yet):"),
                                       header.replace("Store.h:", "Store.h (not checked yet):")], []),
        ]
        for modules, status, present, absent in cases:
            result = run_check(root, nm, lists, modules)
            output = result.stdout + result.stderr
            if result.returncode != status:
                failures.append(f"{modules}: exit status {result.returncode}, expected {status}")
            failures += [f"{modules}: no line holds {text!r}" for text in present if text not in output]
            failures += [f"{modules}: the output names {text!r}" for text in absent
                         if any(text in line for line in output.splitlines() if "Store.h" in line)]
            if failures:
                print(output)
    for failure in failures:
        print(failure)
    print("FAILED" if failures else "The planted circle and the misplaced declaration are named")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
