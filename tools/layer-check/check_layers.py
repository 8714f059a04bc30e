#!/usr/bin/env python3
"""Checks that the code keeps to the layer table of docs/ARCHITECTURE.md.

Reads every quoted #include under src/ and reports, with the including file:
  - an include of a layer the includer's layer may not use;
  - an include of another module whose library the includer's CMakeLists.txt
    does not link (DEPS, WINDOWS_DEPS or target_link_libraries);
  - a module folder no row of the table names;
and, in the table itself, an unknown layer name and a cycle among the layers.

Usage: check_layers.py [REPO]   (exit 0 when clean, 1 with one line a problem)
"""

import os
import re
import sys

TABLE_HEADING = "## Layers"
MODULE_CALL = re.compile(r"\bql_module\s*\((.*?)\)", re.S)
LINK_CALL = re.compile(r"\btarget_link_libraries\s*\(\s*(\S+)(.*?)\)", re.S)
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".inc")
# Words of ql_module and target_link_libraries that are not library names.
CMAKE_KEYWORDS = {"WINDOWS_ONLY", "PORTABLE", "WINDOWS", "DEPS", "WINDOWS_DEPS",
                  "PUBLIC", "PRIVATE", "INTERFACE"}


class LayerTable:
    """The rows of the table: layer name, the entries it holds, what it may use.

    An entry is `dir` (the folder and everything below it), `dir/*` (the files
    directly in the folder) or a single file. The longest entry that matches a
    path decides its layer, so `kit/internal/win32` wins over `kit/internal`.
    """

    def __init__(self, rows):
        self.rows = rows  # [(name, [entries], [may use])]
        self.may_use = {name: set(uses) for name, _, uses in rows}

    def layer_of(self, rel_path):
        best, best_len = None, -1
        for name, entries, _ in self.rows:
            for entry in entries:
                if entry.endswith("/*"):
                    hit = os.path.dirname(rel_path) == entry[:-2]
                else:
                    hit = rel_path == entry or rel_path.startswith(entry + "/")
                if hit and len(entry) > best_len:
                    best, best_len = name, len(entry)
        return best

    def listed_file(self, rel_path):
        return any(rel_path == e for _, entries, _ in self.rows for e in entries)


def read_table(architecture_md):
    rows, inside = [], False
    with open(architecture_md, encoding="utf-8") as f:
        for line in f:
            if line.startswith("## "):
                inside = line.strip() == TABLE_HEADING
                continue
            if not inside or not line.startswith("|"):
                continue
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if len(cells) != 3 or cells[0] in ("Layer", "") or set(cells[0]) <= {"-"}:
                continue
            entries = re.findall(r"`([^`]+)`", cells[1])
            uses = [u.strip() for u in cells[2].split(",") if u.strip() not in ("", "—", "-")]
            rows.append((cells[0], entries, uses))
    return LayerTable(rows)


def strip_cmake_comments(text):
    return "\n".join(line.split("#", 1)[0] for line in text.splitlines())


def read_modules(src):
    """Module folder (relative to src) -> set of libraries it links."""
    modules = {}
    for folder, _, files in os.walk(src):
        if "CMakeLists.txt" not in files:
            continue
        with open(os.path.join(folder, "CMakeLists.txt"), encoding="utf-8") as f:
            text = strip_cmake_comments(f.read())
        call = MODULE_CALL.search(text)
        if not call:
            continue
        rel = os.path.relpath(folder, src).replace(os.sep, "/")
        links = set(call.group(1).split()) - CMAKE_KEYWORDS
        own = rel.replace("/", "_")
        for target, args in LINK_CALL.findall(text):
            if target == own:
                links |= set(args.split()) - CMAKE_KEYWORDS
        modules[rel] = links
    return modules


def module_of(rel_path, modules):
    folder = os.path.dirname(rel_path)
    while folder and folder not in modules:
        folder = os.path.dirname(folder)
    return folder if folder in modules else None


def table_problems(table):
    problems = []
    names = [name for name, _, _ in table.rows]
    for name, _, uses in table.rows:
        for use in uses:
            if use not in names:
                problems.append(f"layer table: layer '{name}' may use '{use}', which is no layer")
    # Depth-first search for a cycle among the layers.
    state = {}

    def visit(name, path):
        state[name] = "open"
        for use in sorted(table.may_use.get(name, ())):
            if state.get(use) == "open":
                cycle = path[path.index(use):] + [use]
                problems.append("layer table: the layers form a cycle: " + " -> ".join(cycle))
            elif use in table.may_use and use not in state:
                visit(use, path + [use])
        state[name] = "done"

    for name in names:
        if name not in state:
            visit(name, [name])
    return problems


def check(repo):
    src = os.path.join(repo, "src")
    table = read_table(os.path.join(repo, "docs", "ARCHITECTURE.md"))
    if not table.rows:
        return [f"docs/ARCHITECTURE.md: no table under '{TABLE_HEADING}'"]
    problems = table_problems(table)
    modules = read_modules(src)
    for module in sorted(modules):
        if table.layer_of(module + "/CMakeLists.txt") is None:
            problems.append(f"src/{module}: no row of the layer table names this module")

    for folder, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, src).replace(os.sep, "/")
            with open(path, encoding="utf-8", errors="replace") as f:
                lines = f.readlines()
            for number, line in enumerate(lines, 1):
                m = INCLUDE.match(line)
                if m:
                    problems += include_problems(src, rel, number, m.group(1), table, modules)
    return problems


def include_problems(src, rel, number, included, table, modules):
    # Includes are written from src/ ("kit/widgets/Shell.h"); a bare name is
    # the includer's own folder.
    target = included
    if not os.path.exists(os.path.join(src, target)):
        target = os.path.normpath(os.path.join(os.path.dirname(rel), included)).replace(os.sep, "/")
        if not os.path.exists(os.path.join(src, target)):
            return []  # a generated or system header
    where = f"src/{rel}:{number}"
    from_layer, to_layer = table.layer_of(rel), table.layer_of(target)
    if from_layer is None or to_layer is None:
        return []  # reported once, for the module
    if from_layer != to_layer and to_layer not in table.may_use.get(from_layer, ()):
        return [f"{where}: includes {target}: layer '{from_layer}' may not use layer '{to_layer}'"]
    # A header the table lists by itself has no code to link.
    if table.listed_file(target):
        return []
    from_module, to_module = module_of(rel, modules), module_of(target, modules)
    if from_module and to_module and from_module != to_module:
        library = to_module.replace("/", "_")
        if library not in modules[from_module]:
            return [f"{where}: includes {target}: src/{from_module}/CMakeLists.txt does not link {library}"]
    return []


def main(argv):
    repo = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
    problems = check(os.path.abspath(repo))
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} layer problem(s); the table is in docs/ARCHITECTURE.md under '{TABLE_HEADING}'")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
