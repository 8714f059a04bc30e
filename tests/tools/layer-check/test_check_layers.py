"""The layer check itself: each kind of fault in a small tree is reported, with
the file and line that cause it, and a tree that keeps the rules passes."""

import contextlib
import io
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "..", "tools", "layer-check"))
import check_layers  # noqa: E402

TABLE = """# Architecture

## Layers

| Layer | Folders and files (under `src/`) | May use |
|---|---|---|
| low | `low`, `top/*`, `tools/lowtool` | — |
| high | `high`, `peer`, `low/Base.h`, `high/Alone.h` | {high_uses} |

## Allowed module cycles

| Modules (under `src/`) | Why |
|---|---|
{cycles}
## Next
"""


class LayerCheckTest(unittest.TestCase):
    def make_tree(self, files, high_uses="low", cycles=""):
        root = tempfile.mkdtemp()
        self.addCleanup(lambda: __import__("shutil").rmtree(root))
        os.makedirs(os.path.join(root, "docs"))
        with open(os.path.join(root, "docs", "ARCHITECTURE.md"), "w") as f:
            f.write(TABLE.format(high_uses=high_uses, cycles=cycles))
        tree = {
            "src/low/CMakeLists.txt": "ql_module(PORTABLE A.cpp)\n",
            "src/low/A.h": "#pragma once\n",
            "src/low/Base.h": "#pragma once\n",
            "src/high/CMakeLists.txt": "ql_module(\n  PORTABLE B.cpp\n  DEPS low  # the low layer\n)\n",
            "src/high/B.h": '#pragma once\n#include "low/A.h"\n#include "B2.h"\n',
            "src/high/B2.h": "#pragma once\n",
        }
        tree.update(files)
        for rel, text in tree.items():
            if text is None:
                continue
            path = os.path.join(root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)
        return root

    def test_a_tree_that_keeps_the_rules_passes(self):
        self.assertEqual(check_layers.check(self.make_tree({})), [])

    def test_an_include_of_a_layer_not_allowed_is_reported_where_it_is(self):
        root = self.make_tree({"src/low/A.h": '#pragma once\n\n#include "high/B.h"\n'})
        self.assertEqual(check_layers.check(root), [
            "src/low/A.h:3: includes high/B.h: layer 'low' may not use layer 'high'"])

    def test_an_include_of_a_module_not_linked_is_reported(self):
        root = self.make_tree({"src/high/CMakeLists.txt": "ql_module(PORTABLE B.cpp)  # DEPS low\n"})
        self.assertEqual(check_layers.check(root), [
            "src/high/B.h:2: includes low/A.h: src/high/CMakeLists.txt does not link low"])

    def test_a_library_linked_by_target_link_libraries_counts(self):
        root = self.make_tree({"src/high/CMakeLists.txt":
                               "ql_module(PORTABLE B.cpp)\ntarget_link_libraries(high PUBLIC low)\n"})
        self.assertEqual(check_layers.check(root), [])

    def test_a_header_listed_by_itself_takes_the_layer_of_its_row(self):
        # low/Base.h is listed in the high layer: low may not include it, and
        # high needs no library for it.
        root = self.make_tree({
            "src/low/A.h": '#pragma once\n#include "low/Base.h"\n',
            "src/high/CMakeLists.txt": "ql_module(PORTABLE B.cpp)\n",
            "src/high/B.h": '#pragma once\n#include "low/Base.h"\n',
        })
        self.assertEqual(check_layers.check(root), [
            "src/low/A.h:2: includes low/Base.h: layer 'low' may not use layer 'high'"])

    def test_a_module_no_row_names_is_reported(self):
        root = self.make_tree({"src/other/CMakeLists.txt": "ql_module(PORTABLE C.cpp)\n"})
        self.assertEqual(check_layers.check(root),
                         ["src/other: no row of the layer table names this module"])

    def test_a_cycle_and_an_unknown_name_in_the_table_are_reported(self):
        table = TABLE.replace("| low | `low`, `top/*`, `tools/lowtool` | — |", "| low | `low`, `top/*`, `tools/lowtool` | high, nowhere |")
        root = self.make_tree({})
        with open(os.path.join(root, "docs", "ARCHITECTURE.md"), "w") as f:
            f.write(table.format(high_uses="low", cycles=""))
        self.assertEqual(check_layers.check(root), [
            "layer table: layer 'low' may use 'nowhere', which is no layer",
            "layer table: the layers form a cycle: low -> high -> low"])

    # high and peer include each other: a module cycle.
    PEERS = {
        "src/high/CMakeLists.txt": "ql_module(PORTABLE B.cpp DEPS low peer)\n",
        "src/high/B.h": '#pragma once\n#include "peer/P.h"\n',
        "src/peer/CMakeLists.txt": "ql_module(PORTABLE P.cpp DEPS high)\n",
        "src/peer/P.h": '#pragma once\n#include "high/B2.h"\n',
    }

    def test_a_module_cycle_not_listed_is_reported(self):
        self.assertEqual(check_layers.check(self.make_tree(self.PEERS)), [
            "module cycle not in the table of allowed module cycles: high, peer"])

    def test_a_listed_module_cycle_passes_and_a_broken_one_must_leave_the_table(self):
        row = "| `high`, `peer` | they call each other |\n"
        self.assertEqual(check_layers.check(self.make_tree(self.PEERS, cycles=row)), [])
        # The cycle broken (peer no longer includes high) but still listed.
        broken = dict(self.PEERS)
        broken["src/peer/P.h"] = "#pragma once\n"
        self.assertEqual(check_layers.check(self.make_tree(broken, cycles=row)), [
            "allowed module cycle no longer found as listed (update the table): high, peer"])

    def test_a_header_listed_by_itself_still_ties_its_module_into_a_cycle(self):
        # peer needs no library for high/Alone.h, but including it makes
        # peer use high, and high uses peer.
        root = self.make_tree({
            "src/high/CMakeLists.txt": "ql_module(PORTABLE B.cpp DEPS low peer)\n",
            "src/high/B.h": '#pragma once\n#include "peer/P.h"\n',
            "src/high/Alone.h": "#pragma once\n",
            "src/peer/CMakeLists.txt": "ql_module(PORTABLE P.cpp)\n",
            "src/peer/P.h": '#pragma once\n#include "high/Alone.h"\n',
        })
        self.assertEqual(check_layers.check(root), [
            "module cycle not in the table of allowed module cycles: high, peer"])

    def test_the_command_line_takes_options_apart_from_the_repository(self):
        cases = [(["--help"], 0, "usage:"), (["--no-such-option"], 2, "usage:")]
        for args, code, text in cases:
            with self.subTest(args=args):
                out = io.StringIO()
                with contextlib.redirect_stdout(out), contextlib.redirect_stderr(out):
                    with self.assertRaises(SystemExit) as stop:
                        check_layers.main(["check_layers.py"] + args)
                self.assertEqual(stop.exception.code, code)
                self.assertIn(text, out.getvalue())
        # A repository given by path is checked as before.
        with contextlib.redirect_stdout(io.StringIO()):
            self.assertEqual(check_layers.main(["check_layers.py", self.make_tree({})]), 0)

    def test_a_tool_is_held_to_its_layer_and_must_have_one(self):
        root = self.make_tree({
            "tools/lowtool/Main.cpp": '#include "low/A.h"\n#include "Local.h"\n#include "high/B.h"\n',
            "tools/lowtool/Local.h": "#pragma once\n",
            "tools/stray/Main.cpp": "int main() {}\n",
        })
        self.assertEqual(check_layers.check(root), [
            "tools/stray: no row of the layer table names this tool",
            "tools/lowtool/Main.cpp:3: includes high/B.h: layer 'low' may not use layer 'high'"])


if __name__ == "__main__":
    unittest.main()
