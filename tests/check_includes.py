#!/usr/bin/env python3
"""Checks that the engine's includes run one way: a module includes only itself and lower layers,
and inside a module no two files include each other, directly or round a longer loop.

A module is a folder of firmware/app, or a file at its top level (named by its stem). Usage:
check_includes.py FIRMWARE_APP_DIR; prints each offence and exits 1 when there is any."""
import os
import re
import sys

# Lowest first. A module may include modules of lower layers only; modules of one layer are
# independent of each other.
LAYERS = [
    ["sine_table", "bytes"],
    ["fixed"],
    ["curve", "filterx", "lfo", "wavetable"],
    ["envelope"],
    ["synth"],
    ["osc", "fx", "arp", "midimap", "presets"],
    ["engine"],
    ["seq"],
    ["api"],
]
RANK = {module: rank for rank, layer in enumerate(LAYERS) for module in layer}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SOURCE_ENDINGS = (".h", ".cpp", ".inc")


def module_and_stem(root, path):
    """The module of a file path relative to root, and the file's stem (its unit in the module)."""
    rel = os.path.relpath(path, root)
    parts = rel.split(os.sep)
    stem = os.path.splitext(parts[-1])[0]
    return (parts[0] if len(parts) > 1 else stem), stem


def resolve(root, including_file, name):
    """The file an include names: beside the including file first, then from the app root."""
    beside = os.path.join(os.path.dirname(including_file), name)
    if os.path.isfile(beside):
        return beside
    from_root = os.path.join(root, name)
    return from_root if os.path.isfile(from_root) else None


def source_files(root):
    for folder, _, names in os.walk(root):
        for name in sorted(names):
            if name.endswith(SOURCE_ENDINGS) and not name.endswith(".def"):
                yield os.path.join(folder, name)


def find_loop(edges):
    """One loop of the graph {node: set of nodes} as a list of nodes, or None."""
    state = {}

    def visit(node, trail):
        state[node] = "open"
        trail.append(node)
        for nxt in sorted(edges.get(node, ())):
            if state.get(nxt) == "open":
                return trail[trail.index(nxt):] + [nxt]
            if nxt not in state:
                loop = visit(nxt, trail)
                if loop:
                    return loop
        state[node] = "done"
        trail.pop()
        return None

    for node in sorted(edges):
        if node not in state:
            loop = visit(node, [])
            if loop:
                return loop
    return None


def check(root):
    offences = []
    units = {}  # module -> {stem: set of stems it includes}
    for path in source_files(root):
        module, stem = module_and_stem(root, path)
        if module not in RANK:
            offences.append(f"{os.path.relpath(path, root)}: module '{module}' has no layer")
            continue
        with open(path, encoding="utf-8") as f:
            text = f.read()
        for name in INCLUDE.findall(text):
            target = resolve(root, path, name)
            if target is None:
                continue  # not an engine file (a generated table beside a tool, a test header)
            to_module, to_stem = module_and_stem(root, target)
            if to_module == module:
                if to_stem != stem:
                    units.setdefault(module, {}).setdefault(stem, set()).add(to_stem)
            elif RANK.get(to_module, len(LAYERS)) >= RANK[module]:
                offences.append(f"{os.path.relpath(path, root)}: includes {name}, and '{to_module}' "
                                f"is not below '{module}'")
    for module, edges in sorted(units.items()):
        loop = find_loop(edges)
        if loop:
            offences.append(f"{module}: files include each other: {' -> '.join(loop)}")
    return offences


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: check_includes.py FIRMWARE_APP_DIR")
    offences = check(sys.argv[1])
    for line in offences:
        print(line)
    print(f"{len(offences)} include offences")
    sys.exit(1 if offences else 0)


if __name__ == "__main__":
    main()
