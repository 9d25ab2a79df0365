#!/usr/bin/env python3
"""Checks that the libraries of one program link only downwards.

Reads the main graph of `cmake --graphviz`, keeps the libraries whose name
starts with the prefix (default configtool_) and fails on the first link
cycle; otherwise prints each library's floor and what it links.

    cmake -S . -B /tmp/graph --graphviz=/tmp/graph/deps.dot
    scripts/check_library_cycles.py /tmp/graph/deps.dot configtool_
"""
import re, sys
dot, prefix = sys.argv[1], (sys.argv[2] if len(sys.argv) > 2 else "configtool_")
names, edges = {}, {}
for line in open(dot, encoding="utf-8"):
    m = re.match(r'\s*"(node\d+)"\s*\[\s*label\s*=\s*"([^"]+)"', line)
    if m:
        names[m.group(1)] = m.group(2)
        continue
    m = re.match(r'\s*"(node\d+)"\s*->\s*"(node\d+)"', line)
    if m:
        edges.setdefault(m.group(1), set()).add(m.group(2))
libs = {n for n, label in names.items() if label.startswith(prefix) and not label.startswith(prefix + "test")}
graph = {names[n]: sorted(names[d] for d in edges.get(n, ()) if d in libs) for n in libs}
floor, state = {}, {}
def visit(lib, path):
    if state.get(lib) == "open":
        sys.exit("cycle: " + " -> ".join(path + [lib]))
    if lib in floor:
        return floor[lib]
    state[lib] = "open"
    floor[lib] = 1 + max((visit(d, path + [lib]) for d in graph[lib]), default=0)
    state[lib] = "done"
    return floor[lib]
for lib in sorted(graph):
    visit(lib, [])
for lib in sorted(graph, key=lambda l: (floor[l], l)):
    print(floor[lib], lib, "->", " ".join(graph[lib]))
print("no cycle among", len(graph), "libraries")
