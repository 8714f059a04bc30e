#!/usr/bin/env python3
"""Lists the operations the design documents' interface sections name and
checks each against the headers under src/.

The design documents are Markdown files, each a series of numbered sections
("# <Word> <n>.<m>: <title>") with bold sub-headings ("**Interfaces**"). In
the interface sub-section (tables, lists and prose alike) every operation is
written in backticks as `Class.operation`, `pkg.Class.operation`,
`Outer.Inner.operation` or `module.function`, optionally followed by its
argument lists: `Text.getRanges` (), (start, length) names two overloads.

For every such name the script finds the class (or namespace) in the headers
(parsed with Debian's Python bindings of libclang, as tools/api-calls does)
and the operation in it or in one of its bases, and compares the argument
counts written with those declared (a default argument makes a range, a pack
or C varargs no upper bound). It reports:

  missing class      no header under src/ defines a class of that name
  missing operation  the class (and its bases) declares nothing of that name
  missing overload   the name is declared, but with no declaration that takes
                     a written argument count
  source only        missing from the headers, but a source file beside the
                     class defines a function of that name (a local helper)

A finding that has been read and found to live under another name (or to be
an argument list counted from words) is written in the namings file, by
default named.txt beside this script, one per line:

  Class.operation[ (n), (m)]<TAB>where the behaviour lives

The name is written as the documents write it. Without argument counts the
line covers the name at every count; with them, only a finding whose counts
at fault (those no declaration takes, or those written when the name is
missing) are all among them. A covered finding is reported as named, not
missing; a line that covers nothing (the name is now declared, or the
documents no longer name it) is reported as stale, so the file stays true.

Argument counts are read from the text, so a list written in words ("the
parent item, null at the top level") can count wrongly: a missing overload
is a lead to read, not a verdict. Names of the platform (`IDispatch.Invoke`,
`get_Document`), constants (`KIT.SINGLE`) and classes alone are not
operations and are skipped. Constructors (`this`, `thisWithX`) count as
present when the class exists; destructors are not checked.

Usage:
  list_interfaces.py DOCS [--repo ROOT] [--section 7.125] [--all] [--named] [--namings FILE]

DOCS is the folder of the design documents (every *.md in it). The report
goes to standard output: the open findings, then the counts. With --named
the named findings are listed too, each with where its behaviour lives; with
--all every operation is listed with its answer. Exit status: 0 when nothing
is open and no naming is stale, 1 otherwise, 2 on a usage or parse error
(a malformed namings file included).
"""

import argparse
import collections
import glob
import os
import re
import sys
from dataclasses import dataclass, field

# The libclang set-up and the cursor helpers are the call tables' generator's.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "api-calls"))
from generate import LLVM, ci, kind, qualified  # noqa: E402

UNBOUNDED = 1 << 30

# ---- the documents -------------------------------------------------------------------

SECTION = re.compile(r"^# \w+ (\d+\.\d+): ")
SUBHEADING = re.compile(r"^\*\*(.+?)\*\*\s*$")
INTERFACES = "Interfaces"
# A dotted name in backticks, then any argument lists right after it.
NAME = re.compile(r"`([A-Za-z_~][\w~]*(?:\.[A-Za-z_~][\w~]*)+)`")
GROUP = re.compile(r"\s*\(((?:[^()]|\([^()]*\))*)\)")
GROUP_JOIN = re.compile(r"\s*,\s*(?=\()")
# Words that start prose, not a parameter: "(the work area)", "(all live
# top-level shells)", "(see Algorithms)", "(called by `Resource.dispose`)".
PROSE = {"a", "an", "the", "all", "also", "and", "or", "as", "at", "by", "for", "from", "in", "of", "on", "to",
         "with", "without", "when", "while", "which", "each", "both", "any", "only", "its", "their", "this", "that",
         "see", "same", "not", "no", "called", "checks", "returns", "gives", "sets", "e.g.", "i.e.", "inherited",
         "new", "abstract", "static", "virtual", "override", "stop", "part", "parts", "section", "sections", "else",
         "otherwise", "then", "is", "are", "if", "unless", "but", "so", "after", "before", "once", "per", "via",
         "through", "than"}
NO_ARGUMENTS = {"", "none", "no arguments", "nothing"}
# A value or name written as an argument: "start", "int type", "`FontData` data", "true", "0x20", "-1".
ARGUMENT = re.compile(r"^[\w`'.\-+*&\[\]]+(?: [\w`'.\-+*&\[\]]+){0,2}$")

@dataclass
class Mention:
    section: str
    dotted: str  # as written, e.g. "kit.Control.setFocus"
    arities: set  # argument counts written with it (empty: none written)
    variadic: bool  # a written list ends in "..." (any count from there)
    line: int
    document: str
    field_like: bool = False  # its line speaks of fields: a data member may answer for it


def split_top(text, sep=","):
    depth, cur, out = 0, "", []
    for ch in text:
        if ch in "([{<":
            depth += 1
        elif ch in ")]}>":
            depth -= 1
        if ch == sep and depth == 0:
            out.append(cur)
            cur = ""
        else:
            cur += ch
    out.append(cur)
    return out


def arity_of(group):
    """The argument count of a written list, (None, False) when it reads as prose (a remark, a result type or a
    reference), not as a list of arguments."""
    g = " ".join(group.split())
    if g.lower() in NO_ARGUMENTS:
        return 0, False
    if re.fullmatch(r"`[A-Z][\w.]*`", g):
        return None, False  # a type alone: the result or the kind, as often as the argument
    pieces = [p.strip() for p in split_top(g)]
    variadic = pieces[-1].endswith("...")
    if variadic:
        pieces[-1] = pieces[-1][:-3].strip()
        if not pieces[-1]:
            pieces.pop()
    for p in pieces:
        if not ARGUMENT.match(p) or any(w.lower().strip("`") in PROSE for w in p.split()):
            return None, False
    return len(pieces), variadic


def read_documents(folder):
    mentions = []
    files = sorted(glob.glob(os.path.join(folder, "*.md")))
    if not files:
        sys.exit(f"list_interfaces.py: no *.md in {folder}")
    sections = set()
    for path in files:
        section = None
        sub = None
        with open(path, encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                m = SECTION.match(line)
                if m:
                    section, sub = m.group(1), None
                    sections.add(section)
                    continue
                if line.startswith("# "):
                    section, sub = None, None
                    continue
                m = SUBHEADING.match(line)
                if m:
                    sub = m.group(1)
                    continue
                if section is None or sub != INTERFACES:
                    continue
                for m in NAME.finditer(line):
                    arities, variadic = set(), False
                    pos = m.end()
                    while True:
                        g = GROUP.match(line, pos)
                        if not g:
                            break
                        n, v = arity_of(g.group(1))
                        if n is not None:
                            arities.add(n)
                            variadic = variadic or v
                        pos = g.end()
                        j = GROUP_JOIN.match(line, pos)
                        if not j:
                            break
                        pos = j.end()
                    mentions.append(Mention(section, m.group(1), arities, variadic, number, os.path.basename(path),
                                            "field" in line.lower()))
    return mentions, sections


# ---- the headers ---------------------------------------------------------------------

def clang_args(root):
    gcc = sorted(glob.glob("/usr/lib/gcc/x86_64-w64-mingw32/*-posix/include/c++"))
    if not gcc:
        sys.exit("list_interfaces.py: the mingw-w64 C++ headers are missing (install g++-mingw-w64-x86-64-posix)")
    cxx = gcc[-1]
    args = ["-x", "c++", "-std=c++20", "--target=x86_64-w64-mingw32", "-resource-dir", f"{LLVM}/lib/clang/16",
            "-isystem", cxx, "-isystem", f"{cxx}/x86_64-w64-mingw32", "-isystem", "/usr/x86_64-w64-mingw32/include",
            "-DUNICODE", "-D_UNICODE", "-I", os.path.join(root, "src")]
    # SQLite's header, which the database wrapper's headers include.
    deps = os.path.expanduser("~/.cache/quillory/deps/windows/include")
    if os.path.isdir(deps):
        args += ["-isystem", deps]
    return args


@dataclass
class Declared:
    """What a class or namespace declares: name -> [(least, most) argument counts]."""
    name: str
    header: str
    members: dict = field(default_factory=lambda: collections.defaultdict(list))
    fields: set = field(default_factory=set)
    bases: list = field(default_factory=list)
    constructors: int = 0


CLASS_KINDS = (ci.CursorKind.CLASS_DECL, ci.CursorKind.STRUCT_DECL, ci.CursorKind.CLASS_TEMPLATE)
FUNCTION_KINDS = (ci.CursorKind.CXX_METHOD, ci.CursorKind.FUNCTION_DECL, ci.CursorKind.FUNCTION_TEMPLATE)


def argument_range(c):
    params = [p for p in c.get_children() if kind(p) == ci.CursorKind.PARM_DECL]
    least, most = 0, 0
    for p in params:
        tokens = [t.spelling for t in p.get_tokens()]
        if "..." in tokens:
            return least, UNBOUNDED
        most += 1
        if "=" not in tokens:
            least = most
    try:
        if c.type.is_function_variadic():
            most = UNBOUNDED
    except Exception:  # a template's type has no prototype
        pass
    return least, most


class Headers:
    def __init__(self, root):
        self.root = os.path.abspath(root)
        self.src = os.path.join(self.root, "src")
        self.classes = {}  # qualified name -> Declared
        self.platform = set()  # names of the classes the platform's headers define
        self.namespaces = {}  # qualified name -> Declared (free functions)
        headers = sorted(glob.glob(os.path.join(self.src, "**", "*.h"), recursive=True))
        # The platform header first, its colour macro gone, as the code's own
        # platform header does: the graphics value class has that name.
        text = "#include <windows.h>\n#undef RGB\n" + "".join(f'#include "{h}"\n' for h in headers)
        tu = ci.Index.create().parse("interfaces.cpp", args=clang_args(self.root),
                                     unsaved_files=[("interfaces.cpp", text)],
                                     options=ci.TranslationUnit.PARSE_SKIP_FUNCTION_BODIES)
        errors = [d for d in tu.diagnostics if d.severity >= ci.Diagnostic.Error]
        fatal = any(d.severity >= ci.Diagnostic.Fatal for d in errors)
        self.errors = [str(d) for d in errors]  # texts: a diagnostic must not outlive its unit
        if fatal:
            sys.exit("list_interfaces.py: the headers do not parse:\n" + "\n".join(self.errors[:20]))
        self.collect(tu.cursor)
        self.by_short = collections.defaultdict(list)
        for q in self.classes:
            self.by_short[q.rsplit("::", 1)[-1]].append(q)

    def ours(self, c):
        f = c.location.file
        return f is not None and os.path.abspath(f.name).startswith(self.src + os.sep)

    def relative(self, c):
        return os.path.relpath(os.path.abspath(c.location.file.name), self.root)

    def collect(self, cursor):
        for c in cursor.get_children():
            k = kind(c)
            if k == ci.CursorKind.NAMESPACE:
                if self.ours(c):
                    self.namespace(c)
                self.collect(c)
            elif k in CLASS_KINDS and c.is_definition():
                if self.ours(c):
                    self.klass(c)
                else:
                    self.platform.add(c.spelling)
            elif k == ci.CursorKind.TYPEDEF_DECL and not self.ours(c):
                self.platform.add(c.spelling)

    def namespace(self, c):
        q = qualified(c)
        d = self.namespaces.setdefault(q, Declared(q, self.relative(c)))
        for m in c.get_children():
            if kind(m) in (ci.CursorKind.FUNCTION_DECL, ci.CursorKind.FUNCTION_TEMPLATE) and self.ours(m):
                d.members[m.spelling].append(argument_range(m))
            elif kind(m) == ci.CursorKind.VAR_DECL and self.ours(m):
                d.fields.add(m.spelling)

    def klass(self, c):
        q = qualified(c)
        if q in self.classes:
            return
        d = Declared(q, self.relative(c))
        self.classes[q] = d
        for m in c.get_children():
            k = kind(m)
            if k in FUNCTION_KINDS:
                d.members[m.spelling].append(argument_range(m))
            elif k == ci.CursorKind.CONSTRUCTOR:
                d.constructors += 1
            elif k in (ci.CursorKind.FIELD_DECL, ci.CursorKind.VAR_DECL):
                d.fields.add(m.spelling.rstrip("_"))  # palette_ holds the palette
            elif k == ci.CursorKind.CXX_BASE_SPECIFIER:
                # A template base names its template: Implements<IDispatch> is Implements.
                d.bases.append(re.sub(r"<.*", "", qualified(m.type.get_declaration())))
            elif k in CLASS_KINDS and m.is_definition():
                self.klass(m)

    def lineage(self, q):
        seen, order, todo = set(), [], [q]
        while todo:
            c = todo.pop(0)
            if c in seen or c not in self.classes:
                continue
            seen.add(c)
            order.append(self.classes[c])
            todo.extend(self.classes[c].bases)
        return order


# ---- matching ------------------------------------------------------------------------

# `this`, `thisWithText`, `thisDefault`: the constructors.
CONSTRUCTOR = re.compile(r"^this(?:[A-Z]\w*)?$")
PLATFORM_OPERATION = re.compile(r"_|^[A-Z]")  # get_Document, Invoke, QueryInterface
CONSTANT = re.compile(r"^[A-Z0-9_]+$")


@dataclass
class Answer:
    mention: Mention
    verdict: str  # "ok", "missing class", "missing operation", "missing overload", "source only"
    where: str = ""  # the class's header, or where it is expected
    declared: list = field(default_factory=list)  # argument ranges found
    naming: object = None  # the Naming that covers this finding, if one does

    def at_fault(self):
        """The argument counts the finding is about: those no declaration takes, or those written."""
        if self.verdict == "missing overload":
            return {a for a in self.mention.arities if not any(lo <= a <= hi for lo, hi in self.declared)}
        return set(self.mention.arities)

    def is_open(self):
        return self.verdict != "ok" and self.naming is None


def split_name(dotted):
    """(package components, class chain, operation) or None when the name is no operation."""
    parts = dotted.split(".")
    op = parts[-1]
    if CONSTRUCTOR.match(op) or op == "~this":
        pass
    elif PLATFORM_OPERATION.search(op) or CONSTANT.match(op) or not op[0].islower():
        return None
    head = parts[:-1]
    package = []
    while head and head[0][0].islower():
        package.append(head.pop(0))
    return package, head, op


class Matcher:
    def __init__(self, headers, section_namespaces):
        self.h = headers
        self.section_namespaces = section_namespaces  # section -> namespaces its text names

    def candidates(self, package, chain, section):
        suffix = "::".join(chain)
        found = [q for q in self.h.by_short.get(chain[-1], []) if q == suffix or q.endswith("::" + suffix)]
        if package:
            prefix = "::".join(package) + "::"
            narrowed = [q for q in found if q.startswith(prefix)]
            found = narrowed or found
        if len(found) > 1:
            named = self.section_namespaces.get(section, set())
            preferred = [q for q in found if q.rsplit("::", len(chain))[0] in named]
            found = preferred or found
        return found

    def check(self, m):
        split = split_name(m.dotted)
        if split is None:
            return None
        package, chain, op = split
        if not chain:
            return self.check_function(m, package, op)
        classes = self.candidates(package, chain, m.section)
        if not classes and len(chain) > 1:
            # `Control.DropTarget`, `Application.ErrForm`: a class of its own beside the outer one.
            classes = self.candidates(package, chain[-1:], m.section)
        if not classes:
            # A module of functions may have a class's name (`Browser.navigate`).
            if self.namespaces_named(package + chain):
                return self.check_function(m, package + chain, op)
            if chain[-1] in self.h.platform:
                return None  # the platform's own interface
            local = self.source_class(chain[-1])
            if local:
                return Answer(m, "source only", local)
            return Answer(m, "missing class", self.expected_header(package, chain, m.section))
        if op == "~this":
            return None
        if CONSTRUCTOR.match(op):
            return Answer(m, "ok", self.h.classes[classes[0]].header)
        best = None
        for q in classes:
            ranges, has_field = [], False
            for d in self.h.lineage(q):
                ranges += d.members.get(op, [])
                has_field = has_field or op in d.fields
            answer = self.judge(m, ranges, has_field, self.h.classes[q].header)
            if best is None or answer.verdict == "ok":
                best = answer
            if answer.verdict == "ok":
                break
        if best.verdict == "missing operation":
            local = self.source_definition(best.where, op)
            if local:
                best.verdict, best.where = "source only", local
        return best

    def namespaces_named(self, path):
        suffix = "::".join(path)
        return [q for q in self.h.namespaces if q == suffix or q.endswith("::" + suffix)]

    def check_function(self, m, package, op):
        # `utils.printStackTrace`: a function of a namespace of that name.
        if not package:
            return None
        suffix = "::".join(package)
        spaces = self.namespaces_named(package)
        if not spaces or any(q == suffix + "::" + op or q.endswith("::" + suffix + "::" + op)
                             for q in self.h.namespaces) or op in self.h.by_short:
            return None  # a module path, not a function
        ranges = [r for q in spaces for r in self.h.namespaces[q].members.get(op, [])]
        has_field = any(op in self.h.namespaces[q].fields for q in spaces)
        answer = self.judge(m, ranges, has_field, self.h.namespaces[spaces[0]].header)
        if answer.verdict == "missing operation":
            local = self.source_definition(answer.where, op)
            if local:
                answer.verdict, answer.where = "source only", local
        return answer

    def source_class(self, name):
        pattern = re.compile(rf"^\s*(?:class|struct) (?:\w+::)*{re.escape(name)}\b[^;]*$", re.MULTILINE)
        for path in sorted(glob.glob(os.path.join(self.h.src, "**", "*.cpp"), recursive=True)):
            with open(path, encoding="utf-8", errors="replace") as f:
                if pattern.search(f.read()):
                    return os.path.relpath(path, self.h.root)
        return None

    def judge(self, m, ranges, has_field, header):
        if not ranges:
            if has_field:
                return Answer(m, "ok", header)
            return Answer(m, "missing field" if m.field_like else "missing operation", header)
        if m.variadic:
            return Answer(m, "ok", header, ranges)
        lacking = [a for a in m.arities if not any(lo <= a <= hi for lo, hi in ranges)]
        return Answer(m, "missing overload" if lacking else "ok", header, ranges)

    def source_definition(self, header, op):
        folder = os.path.join(self.h.root, os.path.dirname(header))
        pattern = re.compile(rf"^[^/\n]*\b{re.escape(op)}\s*\([^;]*$", re.MULTILINE)
        for path in sorted(glob.glob(os.path.join(folder, "*.cpp"))):
            with open(path, encoding="utf-8", errors="replace") as f:
                if pattern.search(f.read()):
                    return os.path.relpath(path, self.h.root)
        return None

    def expected_header(self, package, chain, section):
        named = sorted(self.section_namespaces.get(section, set()))
        if package:
            return "src/" + "/".join(package) + "/" + chain[0] + ".h (or its module)"
        if named:
            return "src/" + named[0].replace("::", "/") + "/" + chain[0] + ".h (or beside it)"
        return chain[0] + ".h"


def section_namespaces(folder, headers):
    """The namespaces whose module names each section's text mentions (`kit.widgets.Shell` names kit::widgets)."""
    out = collections.defaultdict(set)
    module = re.compile(r"`((?:[a-z]\w*\.)+)[A-Z]\w*")
    for path in sorted(glob.glob(os.path.join(folder, "*.md"))):
        section = None
        with open(path, encoding="utf-8") as f:
            for line in f:
                m = SECTION.match(line)
                if m:
                    section = m.group(1)
                    continue
                if line.startswith("# "):
                    section = None
                if section is None:
                    continue
                for mm in module.finditer(line):
                    ns = mm.group(1).rstrip(".").replace(".", "::")
                    if any(q == ns or q.startswith(ns + "::") for q in headers.namespaces):
                        out[section].add(ns)
    return out


# ---- namings -------------------------------------------------------------------------

NAMINGS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "named.txt")
NAMING_KEY = re.compile(r"([A-Za-z_~][\w~]*(?:\.[A-Za-z_~][\w~]*)+)((?:\s*\(\d+\)\s*,?)*)\s*")


class NamingError(Exception):
    pass


@dataclass
class Naming:
    dotted: str
    arities: set  # empty: the name at every count
    where: str
    line: int
    used: bool = False

    def covers(self, answer):
        if not self.arities:
            return True
        fault = answer.at_fault()
        return bool(fault) and fault <= self.arities


def read_namings(path):
    """name as written -> [Naming]; a missing file names nothing."""
    namings = collections.defaultdict(list)
    if not os.path.exists(path):
        return namings
    with open(path, encoding="utf-8") as f:
        for number, text in enumerate(f, 1):
            text = text.rstrip("\n")
            if not text.strip() or text.lstrip().startswith("#"):
                continue
            key, tab, where = text.partition("\t")
            m = NAMING_KEY.fullmatch(key)
            if not tab or not where.strip() or not m:
                raise NamingError(f"{path}:{number}: expected 'Class.operation[ (counts)]<TAB>where it lives'")
            arities = {int(n) for n in re.findall(r"\((\d+)\)", m.group(2))}
            namings[m.group(1)].append(Naming(m.group(1), arities, where.strip(), number))
    return namings


def apply_namings(answers, namings):
    for a in answers:
        if a.verdict == "ok":
            continue
        for n in namings.get(a.mention.dotted, []):
            if n.covers(a):
                a.naming = n
                n.used = True
                break


# ---- report --------------------------------------------------------------------------

def show_ranges(ranges):
    return ", ".join(f"{lo}" if lo == hi else f"{lo}..{'n' if hi == UNBOUNDED else hi}" for lo, hi in sorted(set(ranges)))


def number_key(section):
    a, b = section.split(".")
    return int(a), int(b)


def check(docs, repo, only_sections=None):
    """Every operation the documents name, one Answer per (section, name), and the number of sections."""
    mentions, sections = read_documents(docs)
    if only_sections:
        mentions = [m for m in mentions if m.section in only_sections]
    headers = Headers(repo)
    matcher = Matcher(headers, section_namespaces(docs, headers))
    # One answer per (section, name): its argument counts joined.
    joined = {}
    for m in mentions:
        key = (m.section, m.dotted)
        if key in joined:
            joined[key].arities |= m.arities
            joined[key].variadic |= m.variadic
            joined[key].field_like |= m.field_like
        else:
            joined[key] = Mention(m.section, m.dotted, set(m.arities), m.variadic, m.line, m.document, m.field_like)
    answers = [a for a in (matcher.check(m) for m in joined.values()) if a is not None]
    answers.sort(key=lambda a: (number_key(a.mention.section), a.mention.dotted))
    return answers, len(sections), headers.errors


def describe(a):
    m = a.mention
    written = ", ".join(f"({n})" for n in sorted(m.arities)) + (" (...)" if m.variadic else "")
    line = f"{m.section:>7}  {'named' if a.naming else a.verdict:<17} {m.dotted}"
    if written:
        line += f" {written}"
    if a.declared:
        line += f"  [declared: {show_ranges(a.declared)}]"
    line += f"  -> {a.where}  ({m.document}:{m.line})"
    if a.naming:
        line += f"\n{'':>26}{a.verdict}; lives in: {a.naming.where}"
    return line


VERDICTS = ("ok", "missing class", "missing operation", "missing overload", "missing field", "source only")


def main(argv):
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("docs")
    p.add_argument("--repo", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    p.add_argument("--section", action="append", help="only these sections (repeatable)")
    p.add_argument("--all", action="store_true", help="list every operation, not only the findings")
    p.add_argument("--named", action="store_true", help="list the named findings too, with where each lives")
    p.add_argument("--namings", default=NAMINGS, help="the namings file (default: named.txt beside this script)")
    args = p.parse_args(argv)

    try:
        namings = read_namings(args.namings)
    except NamingError as e:
        print(f"list_interfaces.py: {e}", file=sys.stderr)
        return 2
    answers, sections, errors = check(args.docs, args.repo, args.section)
    apply_namings(answers, namings)
    shown = [a for a in answers if args.all or a.is_open() or (args.named and a.naming)]
    for a in shown:
        print(describe(a))
    # A naming that covers nothing is stale; with only some sections read, most are merely unread.
    stale = [] if args.section else [n for ns in namings.values() for n in ns if not n.used]
    for n in sorted(stale, key=lambda n: n.line):
        print(f"  stale naming      {n.dotted}{''.join(f' ({c})' for c in sorted(n.arities))}"
              f"  ({os.path.basename(args.namings)}:{n.line}): covers no finding")
    counts = collections.Counter("named" if a.naming else a.verdict for a in answers)
    forms = sum(max(1, len(a.mention.arities)) for a in answers)
    print()
    print(f"sections: {sections}, with operations checked: {len({a.mention.section for a in answers})}")
    print(f"operations named: {len(answers)} (name and section), argument forms: {forms}")
    for verdict in VERDICTS:
        print(f"  {verdict}: {counts.get(verdict, 0)}")
    print(f"  named (in {os.path.basename(args.namings)}): {counts.get('named', 0)}")
    if stale:
        print(f"  stale namings: {len(stale)}")
    if errors:
        print(f"(the headers parsed with {len(errors)} error(s); first: {errors[0]})", file=sys.stderr)
    return 1 if stale or any(a.is_open() for a in answers) else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
