#!/usr/bin/env python3
"""Prints which folder of src/ includes which, and with --check fails on a cycle between
folders or a Qt header outside desktop/.

Usage: folder-graph.py [--check] <src folder>
"""
import re
import sys
from pathlib import Path

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.MULTILINE)


def folder_of(relative: Path) -> str:
    # A layer is a top-level folder; what it nests (desktop/web/) is part of it.
    parts = relative.parts[:-1]
    return parts[0] if parts else "."


def scan(src: Path):
    edges = {}
    qt_outside = []
    for file in sorted(src.rglob("*")):
        if file.suffix not in (".h", ".cpp") or not file.is_file():
            continue
        relative = file.relative_to(src)
        folder = folder_of(relative)
        edges.setdefault(folder, set())
        for kind, name in INCLUDE.findall(file.read_text(encoding="utf-8", errors="replace")):
            if kind == "<" and name.startswith("Q") and folder != "desktop":
                qt_outside.append(f"{relative}: <{name}>")
            if kind != '"' or not (src / name).is_file():
                continue
            target = folder_of(Path(name))
            if target != folder:
                edges[folder].add(target)
    return edges, qt_outside


def find_cycle(edges):
    """One cycle as a list of folders, or None."""
    state = {}
    stack = []

    def visit(node):
        state[node] = "open"
        stack.append(node)
        for nxt in sorted(edges.get(node, ())):
            if state.get(nxt) == "open":
                return stack[stack.index(nxt):] + [nxt]
            if nxt not in state:
                found = visit(nxt)
                if found:
                    return found
        stack.pop()
        state[node] = "done"
        return None

    for node in sorted(edges):
        if node not in state:
            found = visit(node)
            if found:
                return found
    return None


def main(argv):
    check = "--check" in argv
    paths = [a for a in argv if a != "--check"]
    if len(paths) != 1:
        print(__doc__, file=sys.stderr)
        return 2
    edges, qt_outside = scan(Path(paths[0]))
    for folder in sorted(edges):
        print(f"{folder} -> {', '.join(sorted(edges[folder])) or '(nothing)'}")
    if not check:
        return 0
    status = 0
    cycle = find_cycle(edges)
    if cycle:
        print("cycle between folders: " + " -> ".join(cycle), file=sys.stderr)
        status = 1
    for line in qt_outside:
        print("Qt outside desktop/: " + line, file=sys.stderr)
        status = 1
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
