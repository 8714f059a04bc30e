"""The interface lister itself, on a small tree: each kind of finding is
reported for the name that causes it, overloads are counted by the argument
lists written after a name, prose in parentheses is not taken for one, and
the namings file turns exactly the findings it covers into named ones."""

import contextlib
import io
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "..", "tools", "interface-list"))
import list_interfaces  # noqa: E402

DOCUMENT = """# Overview

`Widget.ignored` outside a numbered section is not read.

# Section 4.2: Widgets

**Data model**

`Widget.notAnInterface` is not in the interface sub-section.

**Interfaces**

| operation | effect |
|---|---|
| `Widget.this` (parent) | makes one |
| `Widget.getRanges` (), (start, length) | two overloads, one declared |
| `Widget.setText`(text) | declared with a default argument after the text |
| `Widget.size` (Section 1.2) | a reference, not an argument list |
| `Widget.clampOffset`(offset) | declared nowhere |
| `Widget.helper` | defined in the source beside the header only |
| `Widget.count` | a field |
| `Gadget.run` | no such class |
| `demo.utils.join` (parts...) | a function of a namespace |

- `IDispatch.Invoke` and `KIT.SINGLE` are the platform's and a constant.
- `Base.inherited` (a, b) comes through `Widget`'s base: `Widget.inherited` (a, b).
"""

HEADER = """#pragma once
#include <string>
namespace demo {
class Base {
public:
    void inherited(int a, int b);
};
class Widget : public Base {
public:
    explicit Widget(Widget* parent);
    void getRanges(int start, int length);
    void setText(const std::string& text, bool notify = true);
    int size() const;
private:
    int count_ = 0;
};
namespace utils {
std::string join(const char* first, ...);
}
}  // namespace demo
"""

SOURCE = """#include "demo/Widget.h"
namespace {
void helper(demo::Widget& w) {
    (void)w;
}
}  // namespace
"""


# Where the behaviour of a finding lives: the whole name, one count of a
# name, a count the finding is not about, and a name that is not a finding.
NAMINGS = """# a comment, then a blank line

Widget.clampOffset\tWidget::clamp, under another name
Widget.getRanges (0)\tWidget::allRanges, the form without arguments
Widget.helper (3)\tnever written with three arguments
Widget.setText\tdeclared as written: nothing to name
"""


class ListInterfacesTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.root)
        files = {
            "docs/piece.md": DOCUMENT,
            "repo/src/demo/Widget.h": HEADER,
            "repo/src/demo/Widget.cpp": SOURCE,
        }
        for rel, text in files.items():
            path = os.path.join(self.root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)
        answers, self.sections, _ = list_interfaces.check(os.path.join(self.root, "docs"),
                                                          os.path.join(self.root, "repo"))
        self.verdicts = {a.mention.dotted: a.verdict for a in answers}
        self.answers = {a.mention.dotted: a for a in answers}

    def test_each_kind_of_finding_names_its_operation(self):
        self.assertEqual(self.verdicts["Widget.getRanges"], "missing overload")
        self.assertEqual(self.answers["Widget.getRanges"].mention.arities, {0, 2})
        self.assertEqual(self.verdicts["Widget.clampOffset"], "missing operation")
        self.assertEqual(self.answers["Widget.clampOffset"].where, os.path.join("src", "demo", "Widget.h"))
        self.assertEqual(self.verdicts["Gadget.run"], "missing class")
        self.assertEqual(self.verdicts["Widget.helper"], "source only")

    def test_declared_operations_pass_in_their_forms(self):
        for name in ("Widget.this", "Widget.setText", "Widget.size", "Widget.count", "demo.utils.join",
                     "Widget.inherited", "Base.inherited"):
            self.assertEqual(self.verdicts.get(name), "ok", name)
        self.assertEqual(self.answers["Widget.size"].mention.arities, set(), "a reference is no argument list")

    def named(self, text):
        path = os.path.join(self.root, "named.txt")
        with open(path, "w") as f:
            f.write(text)
        namings = list_interfaces.read_namings(path)
        answers, _, _ = list_interfaces.check(os.path.join(self.root, "docs"), os.path.join(self.root, "repo"))
        list_interfaces.apply_namings(answers, namings)
        return {a.mention.dotted: a for a in answers}, namings

    def test_a_naming_covers_the_findings_it_names_and_no_others(self):
        answers, namings = self.named(NAMINGS)
        self.assertEqual(answers["Widget.clampOffset"].naming.where, "Widget::clamp, under another name")
        self.assertFalse(answers["Widget.clampOffset"].is_open())
        # getRanges is written as (), (start, length) and declared with two: the naming of (0) covers it.
        self.assertIsNotNone(answers["Widget.getRanges"].naming)
        # A naming of counts the finding is not about leaves it open.
        self.assertIsNone(answers["Widget.helper"].naming)
        self.assertTrue(answers["Widget.helper"].is_open())
        self.assertTrue(answers["Gadget.run"].is_open())
        # A declared operation is no finding: its naming covers nothing and is stale.
        self.assertEqual(answers["Widget.setText"].verdict, "ok")
        stale = sorted(n.dotted for ns in namings.values() for n in ns if not n.used)
        self.assertEqual(stale, ["Widget.helper", "Widget.setText"])

    def test_the_report_lists_open_findings_and_counts_the_named_and_the_stale(self):
        self.named(NAMINGS)
        args = [os.path.join(self.root, "docs"), "--repo", os.path.join(self.root, "repo"),
                "--namings", os.path.join(self.root, "named.txt")]
        for extra, named_listed in (([], False), (["--named"], True)):
            out = io.StringIO()
            with contextlib.redirect_stdout(out):
                status = list_interfaces.main(args + extra)
            text = out.getvalue()
            self.assertEqual(status, 1)  # Gadget.run is open
            self.assertIn("missing class     Gadget.run", text)
            self.assertIn("named (in named.txt): 2", text)
            self.assertIn("stale namings: 2", text)
            self.assertIn("stale naming      Widget.setText", text)
            self.assertEqual("lives in: Widget::clamp" in text, named_listed, extra)

    def test_a_naming_of_one_count_leaves_the_others_open(self):
        answers, _ = self.named("Widget.getRanges (2)\tnot the count at fault\n")
        self.assertIsNone(answers["Widget.getRanges"].naming)

    def test_a_malformed_naming_is_refused_with_its_line(self):
        for text in ("Widget.clampOffset without a tab\n", "Widget.clampOffset\t\n", "clampOffset\tno class\n"):
            with self.subTest(text=text), self.assertRaisesRegex(list_interfaces.NamingError, r"named\.txt:1:"):
                self.named(text)

    def test_names_outside_the_interface_sub_sections_and_not_operations_are_skipped(self):
        for name in ("Widget.ignored", "Widget.notAnInterface", "IDispatch.Invoke", "KIT.SINGLE"):
            self.assertNotIn(name, self.verdicts)
        self.assertEqual(self.sections, 1)


if __name__ == "__main__":
    unittest.main()
