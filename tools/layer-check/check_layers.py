#!/usr/bin/env python3
"""Checks that the code keeps to the layer table of docs/ARCHITECTURE.md.

Reads every quoted #include under src/ and tools/ and reports, with the
including file:
  - an include of a layer the includer's layer may not use;
  - an include of another module whose library the includer's CMakeLists.txt
    does not link (DEPS, WINDOWS_DEPS or target_link_libraries);
  - a module folder, or a tool folder, no row of the table names;
  - a cycle among the modules (a module that, through includes, ends up
    including itself) that the table of allowed module cycles does not list
    exactly: a new cycle fails, and so does a listed one that has changed, so
    the table can only follow the code as its cycles shrink;
and, in the layer table itself, an unknown layer name and a cycle among the
layers.

Files under src/ are named relative to src/ ("kit/widgets/Shell.h"), files
under tools/ relative to the repository ("tools/bench-tree/BenchTree.cpp");
both are looked up in the same table.

Usage: check_layers.py [REPO]   (exit 0 when clean, 1 with one line a problem)
"""

import argparse
import os
import re
import sys

TABLE_HEADING = "## Layers"
CYCLES_HEADING = "## Allowed module cycles"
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


def read_allowed_cycles(architecture_md):
    """The rows of the allowed-cycles table: each a set of module folders."""
    cycles, inside = [], False
    with open(architecture_md, encoding="utf-8") as f:
        for line in f:
            if line.startswith("## "):
                inside = line.strip() == CYCLES_HEADING
                continue
            if not inside or not line.startswith("|"):
                continue
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if not cells or cells[0].startswith("Modules") or set(cells[0]) <= {"-"}:
                continue  # the heading row and the rule under it
            modules = re.findall(r"`([^`]+)`", cells[0])
            if modules:
                cycles.append(frozenset(modules))
    return cycles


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


def source_files(root, key_prefix):
    """(path, key) of every source file under root; key = key_prefix + the path below root."""
    for folder, dirs, files in os.walk(root):
        dirs.sort()
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                path = os.path.join(folder, name)
                yield path, key_prefix + os.path.relpath(path, root).replace(os.sep, "/")


def check(repo):
    src = os.path.join(repo, "src")
    architecture = os.path.join(repo, "docs", "ARCHITECTURE.md")
    table = read_table(architecture)
    if not table.rows:
        return [f"docs/ARCHITECTURE.md: no table under '{TABLE_HEADING}'"]
    problems = table_problems(table)
    modules = read_modules(src)
    for module in sorted(modules):
        if table.layer_of(module + "/CMakeLists.txt") is None:
            problems.append(f"src/{module}: no row of the layer table names this module")
    tools = os.path.join(repo, "tools")
    if os.path.isdir(tools):
        for name in sorted(os.listdir(tools)):
            if os.path.isdir(os.path.join(tools, name)) and table.layer_of(f"tools/{name}/x") is None:
                problems.append(f"tools/{name}: no row of the layer table names this tool")

    uses = {module: set() for module in modules}  # module -> modules it includes
    files = list(source_files(src, ""))
    if os.path.isdir(tools):
        files += list(source_files(tools, "tools/"))
    for path, key in files:
        with open(path, encoding="utf-8", errors="replace") as f:
            lines = f.readlines()
        for number, line in enumerate(lines, 1):
            m = INCLUDE.match(line)
            if m:
                problems += include_problems(src, path, key, number, m.group(1), table, modules, uses)
    problems += cycle_problems(uses, read_allowed_cycles(architecture))
    return problems


def resolve(src, path, included):
    """The key of an included file, or None for a generated or system header.

    Includes are written from src/ ("kit/widgets/Shell.h"); a bare name is the
    includer's own folder.
    """
    if os.path.exists(os.path.join(src, included)):
        return included
    local = os.path.normpath(os.path.join(os.path.dirname(path), included))
    if not os.path.exists(local):
        return None
    repo = os.path.dirname(src)
    if local.startswith(src + os.sep):
        return os.path.relpath(local, src).replace(os.sep, "/")
    return os.path.relpath(local, repo).replace(os.sep, "/")


def include_problems(src, path, rel, number, included, table, modules, uses):
    target = resolve(src, path, included)
    if target is None:
        return []
    in_src = not rel.startswith("tools/")
    where = f"src/{rel}:{number}" if in_src else f"{rel}:{number}"
    from_layer, to_layer = table.layer_of(rel), table.layer_of(target)
    if from_layer is None or to_layer is None:
        return []  # reported once, for the module or the tool
    if from_layer != to_layer and to_layer not in table.may_use.get(from_layer, ()):
        return [f"{where}: includes {target}: layer '{from_layer}' may not use layer '{to_layer}'"]
    if not in_src or target.startswith("tools/"):
        return []
    from_module, to_module = module_of(rel, modules), module_of(target, modules)
    if from_module and to_module and from_module != to_module:
        # A header the table lists by itself joins its folder's module all
        # the same: including it ties the two modules as any include does.
        uses[from_module].add(to_module)
        library = to_module.replace("/", "_")
        # It has no code, so no library to link.
        if library not in modules[from_module] and not table.listed_file(target):
            return [f"{where}: includes {target}: src/{from_module}/CMakeLists.txt does not link {library}"]
    return []


def module_cycles(uses):
    """The groups of modules that include each other in a circle (strongly
    connected components of more than one module), each as a frozenset."""
    index, low, on_stack, stack, groups = {}, {}, set(), [], []
    counter = [0]

    def connect(v):
        # Iterative Tarjan: the module graph is deep enough to make recursion fragile.
        work = [(v, iter(sorted(uses.get(v, ()))))]
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        while work:
            node, edges = work[-1]
            advanced = False
            for w in edges:
                if w not in index:
                    index[w] = low[w] = counter[0]
                    counter[0] += 1
                    stack.append(w)
                    on_stack.add(w)
                    work.append((w, iter(sorted(uses.get(w, ())))))
                    advanced = True
                    break
                if w in on_stack:
                    low[node] = min(low[node], index[w])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                group = set()
                while True:
                    w = stack.pop()
                    on_stack.discard(w)
                    group.add(w)
                    if w == node:
                        break
                if len(group) > 1:
                    groups.append(frozenset(group))

    for v in sorted(uses):
        if v not in index:
            connect(v)
    return groups


def cycle_problems(uses, allowed):
    problems = []
    found = module_cycles(uses)
    for group in sorted(found, key=sorted):
        if group not in allowed:
            problems.append("module cycle not in the table of allowed module cycles: "
                            + ", ".join(sorted(group)))
    for group in sorted(allowed, key=sorted):
        if group not in found:
            problems.append("allowed module cycle no longer found as listed (update the table): "
                            + ", ".join(sorted(group)))
    return problems


def main(argv):
    parser = argparse.ArgumentParser(
        prog=os.path.basename(argv[0]) if argv else "check_layers.py",
        description="Checks that the code keeps to the layer table of docs/ARCHITECTURE.md. "
                    "Exits 0 when clean, 1 with one line a problem.")
    parser.add_argument("repo", nargs="?", default=os.path.join(os.path.dirname(__file__), "..", ".."),
                        help="the repository to check (default: the one holding this script)")
    args = parser.parse_args(argv[1:])
    problems = check(os.path.abspath(args.repo))
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} layer problem(s); the table is in docs/ARCHITECTURE.md under '{TABLE_HEADING}'")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
