#!/usr/bin/env python3
"""Fails when a source file includes a header of a module its own module does not use.

The manifest (written by CMake into the build directory, one line per module: name,
directory or file relative to the project, the modules it lists) comes from
src/CMakeLists.txt and each module's vell_module() call, so the layering is recorded once.
A module may include its own headers and those of every module it uses, directly or through
another. Every source under src/ must belong to a module.

usage: check_layers.py <build>/layers.txt <project root>
"""

import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_SUFFIXES = (".cpp", ".hpp", ".h")


def read_manifest(path):
    layers = {}
    with open(path, encoding="utf-8") as manifest:
        for line in manifest:
            if line.strip():
                name, where, *uses = line.split()
                layers[name] = (os.path.normpath(where), uses)
    return layers


def used_modules(layers, name):
    seen, pending = set(), [name]
    while pending:
        for used in layers[pending.pop()][1]:
            if used not in seen:
                seen.add(used)
                pending.append(used)
    return seen | {name}


def owner(layers, path):
    """The module whose directory holds `path` most closely, or None."""
    best, best_length = None, -1
    for name, (where, _) in layers.items():
        if (path == where or path.startswith(where + os.sep)) and len(where) > best_length:
            best, best_length = name, len(where)
    return best


def sources_below(root, where):
    full = os.path.join(root, where)
    if os.path.isfile(full):
        return [where]
    found = []
    for directory, _, files in os.walk(full):
        for file in files:
            if file.endswith(SOURCE_SUFFIXES):
                found.append(os.path.relpath(os.path.join(directory, file), root))
    return sorted(found)


def included_path(root, source, header):
    """The project-relative path an include names: next to the source, else under src/."""
    beside = os.path.normpath(os.path.join(os.path.dirname(source), header))
    if os.path.exists(os.path.join(root, beside)):
        return beside
    return os.path.normpath(os.path.join("src", header))


def check(layers, root):
    problems = []
    for source in sources_below(root, "src"):
        if owner(layers, source) is None:
            problems.append(f"{source}: belongs to no module listed in src/CMakeLists.txt")
    for name, (where, _) in layers.items():
        allowed = used_modules(layers, name)
        for source in sources_below(root, where):
            if owner(layers, source) != name:
                continue
            with open(os.path.join(root, source), encoding="utf-8") as text:
                for number, line in enumerate(text, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    header = match.group(1)
                    target = owner(layers, included_path(root, source, header))
                    if target is None:
                        problems.append(f'{source}:{number}: "{header}" belongs to no module')
                    elif target not in allowed:
                        problems.append(
                            f'{source}:{number}: "{header}" is in module {target}, '
                            f"which {name} does not use"
                        )
    return problems


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__.strip().splitlines()[-1])
    layers = read_manifest(sys.argv[1])
    problems = check(layers, sys.argv[2])
    for problem in problems:
        print(problem, file=sys.stderr)
    if problems:
        sys.exit(f"layering: {len(problems)} include(s) against the module order")
    print(f"layering: {len(layers)} modules, every include allowed")


if __name__ == "__main__":
    main()
