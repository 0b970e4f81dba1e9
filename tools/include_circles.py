#!/usr/bin/env python3
"""Include circles that cross folders.

A unit is a header and its source file (render/render_run.h and .cpp). Unit A
uses unit B when a file of A includes B's header. A circle is a strongly
connected group of units; those whose units lie in more than one folder are
printed, one a line, with the count of their units. Tests, build trees and
third-party code are left out.

    python3 tools/include_circles.py [ROOT]
"""
import os
import re
import sys

ROOT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
SKIP = {"tests", "build", ".git", "tools", "bench"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def units(root):
    found = {}
    for folder, dirs, files in os.walk(root):
        rel = os.path.relpath(folder, root)
        top = rel.split(os.sep)[0]
        if top in SKIP or top.startswith("build"):
            dirs[:] = []
            continue
        for name in files:
            stem, ext = os.path.splitext(name)
            if ext not in (".h", ".cpp"):
                continue
            path = os.path.normpath(os.path.join(rel, name))
            found.setdefault(os.path.splitext(path)[0], []).append(path)
    return found


def edges(root, found):
    graph = {unit: set() for unit in found}
    for unit, paths in found.items():
        for path in paths:
            with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                text = f.read()
            for target in INCLUDE.findall(text):
                other = os.path.splitext(os.path.normpath(target))[0]
                if other in graph and other != unit:
                    graph[unit].add(other)
    return graph


def circles(graph):
    # Tarjan's strongly connected components, without recursion.
    index, low, on, stack, out = {}, {}, set(), [], []
    counter = 0
    for start in sorted(graph):
        if start in index:
            continue
        work = [(start, iter(sorted(graph[start])))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on.add(start)
        while work:
            node, children = work[-1]
            advanced = False
            for child in children:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on.add(child)
                    work.append((child, iter(sorted(graph[child]))))
                    advanced = True
                    break
                if child in on:
                    low[node] = min(low[node], index[child])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                group = []
                while True:
                    member = stack.pop()
                    on.discard(member)
                    group.append(member)
                    if member == node:
                        break
                if len(group) > 1:
                    out.append(sorted(group))
    return out


def main():
    found = units(ROOT)
    crossing = [g for g in circles(edges(ROOT, found)) if len({u.split(os.sep)[0] for u in g}) > 1]
    for group in crossing:
        folders = sorted({u.split(os.sep)[0] for u in group})
        print(f"{len(group)} units in {', '.join(folders)}: {' '.join(group)}")
    print(f"{len(crossing)} include circles cross folders")


main()
