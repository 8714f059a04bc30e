#!/usr/bin/env python3
"""Changes one thing at a time in a source file and lists the changes no test noticed.

The changes (mutants), found with libclang in the file's syntax tree:
  drop     an expression statement (a call, an assignment, ++/--) becomes `(void)0`
  negate   the condition of an if, a while, a do-while or a ?: becomes `!(...)`
  compare  `<` and `<=`, `>` and `>=`, `==` and `!=`, `&&` and `||` swap
  return   a function returning void or bool returns at once (`return;`,
           `return false;`, `return true;`)
Nothing inside a macro's arguments or expansion is changed.

For each mutant: the file is written with the change, the build targets are
built (a mutant that does not build is counted apart: it tells nothing), the
test command runs with a time limit (a run past it counts as noticed: a hang is
a failure), and the file gets its own bytes back. Before the first mutant the
command runs on the unchanged file and must pass. The original is also kept
beside the file as FILE.mutate-orig until it is restored, so even a killed run
leaves it; a run refuses to start while such a copy exists.

Usage (from the repository's root; see README.md):
  mutate.py FILE --list [--function RE]
  mutate.py FILE --build DIR --target T [--target T...] [--max N] [--seed S]
            [--function RE] [--only ID,...] [--timeout SECONDS] [--log FILE]
            -- TEST COMMAND...

Needs Debian's Python bindings of libclang (python3-clang-16, libclang-16-dev),
installed by scripts/setup.sh, as the call tables' generator does.
"""

import argparse
import glob
import json
import os
import random
import re
import signal
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass

LLVM = "/usr/lib/llvm-16"
sys.path.append("/usr/lib/python3/dist-packages")
try:
    import clang.cindex as ci
except ImportError:
    sys.exit("mutate.py: the Python bindings of libclang are missing (install python3-clang-16)")
ci.Config.set_library_file(f"{LLVM}/lib/libclang-16.so.1")

K = ci.CursorKind
FUNCTIONS = {K.FUNCTION_DECL, K.CXX_METHOD, K.CONSTRUCTOR, K.DESTRUCTOR, K.FUNCTION_TEMPLATE}
SWAPS = {"<": "<=", "<=": "<", ">": ">=", ">=": ">", "==": "!=", "!=": "==", "&&": "||", "||": "&&"}


@dataclass
class Mutant:
    start: int  # byte offsets of the replaced text
    end: int
    text: str  # what replaces it
    kind: str
    line: int
    function: str

    def key(self):
        return (self.start, self.end, self.text)

    def describe(self, source):
        old = source[self.start:self.end].decode(errors="replace")
        old = re.sub(r"\s+", " ", old)
        new = re.sub(r"\s+", " ", self.text)
        if len(old) > 60:
            old, new = old[:57] + "...", new[:60] + "..." if len(new) > 60 else new
        return f"{self.kind} line {self.line} in {self.function or '(file scope)'}: '{old}' -> '{new}'"


def clang_args(root):
    # The mingw-w64 target, so Windows-only files parse too; a header that
    # cannot be found leaves parts of the tree out, which is reported.
    gcc = sorted(glob.glob("/usr/lib/gcc/x86_64-w64-mingw32/*-posix/include/c++"))
    if not gcc:
        sys.exit("mutate.py: the mingw-w64 C++ headers are missing (install g++-mingw-w64-x86-64-posix)")
    cxx = gcc[-1]
    deps = os.path.expanduser(os.environ.get("QL_CACHE", "~/.cache/quillory")) + "/deps/windows/include"
    return ["-x", "c++", "-std=c++20", "--target=x86_64-w64-mingw32", "-resource-dir", f"{LLVM}/lib/clang/16",
            "-isystem", cxx, "-isystem", f"{cxx}/x86_64-w64-mingw32", "-isystem", "/usr/x86_64-w64-mingw32/include",
            "-isystem", deps, "-DUNICODE", "-D_UNICODE", "-I", os.path.join(root, "src"),
            "-I", os.path.join(root, "tests")]


def qualified(c):
    parts = []
    while c is not None and c.kind != K.TRANSLATION_UNIT:
        if c.spelling:
            parts.append(c.spelling)
        c = c.semantic_parent
    return "::".join(reversed(parts))


def find_mutants(path, root):
    """Every mutant of the file, in source order."""
    source = open(path, "rb").read()
    tu = ci.Index.create().parse(path, args=clang_args(root),
                                 options=ci.TranslationUnit.PARSE_DETAILED_PROCESSING_RECORD)
    errors = [d for d in tu.diagnostics if d.severity >= ci.Diagnostic.Error]
    if errors:
        print(f"mutate.py: {len(errors)} parse errors (parts of the file may be left out), first: {errors[0]}",
              file=sys.stderr)
    real = os.path.realpath(path)
    # Byte ranges of macro uses: nothing in them is changed, since the text
    # there is not the code the compiler sees.
    macros = [(c.extent.start.offset, c.extent.end.offset) for c in tu.cursor.get_children()
              if c.kind == K.MACRO_INSTANTIATION and c.location.file and os.path.realpath(c.location.file.name) == real]
    out = []

    def ours(c):
        s, e = c.extent.start, c.extent.end
        if not s.file or not e.file or os.path.realpath(s.file.name) != real or os.path.realpath(e.file.name) != real:
            return False
        return s.offset < e.offset and not any(a < e.offset and s.offset < b for a, b in macros)

    def add(start, end, text, kind, cursor, function):
        out.append(Mutant(start, end, text, kind, cursor.extent.start.line, function))

    def in_parens(c):
        # The condition of an if or while: `(` right before it, `)` right after.
        before = source[:c.extent.start.offset].rstrip()
        after = source[c.extent.end.offset:].lstrip()
        return before.endswith(b"(") and after.startswith(b")")

    def operator_token(c):
        # The operator of a binary expression: the first token after its left side.
        kids = list(c.get_children())
        if len(kids) != 2:
            return None
        split = kids[0].extent.end.offset
        for t in c.get_tokens():
            if t.extent.start.offset >= split:
                return t
        return None

    def visit(c, function):
        if c.kind in FUNCTIONS and c.is_definition():
            function = qualified(c)
            body = next((k for k in c.get_children() if k.kind == K.COMPOUND_STMT), None)
            result = c.result_type.kind
            if body is not None and ours(body) and source[body.extent.start.offset:body.extent.start.offset + 1] == b"{":
                statements = list(body.get_children())
                at = body.extent.start.offset + 1
                trivial = len(statements) == 0 or (len(statements) == 1 and statements[0].kind == K.RETURN_STMT)
                if not trivial and result == ci.TypeKind.VOID and c.kind != K.FUNCTION_TEMPLATE:
                    add(at, at, " return;", "return", body, function)
                elif not trivial and result == ci.TypeKind.BOOL:
                    add(at, at, " return false;", "return", body, function)
                    add(at, at, " return true;", "return", body, function)
        if c.kind == K.LAMBDA_EXPR:
            function = f"{function}::<lambda line {c.extent.start.line}>"
        if c.kind == K.COMPOUND_STMT and ours(c):
            for s in c.get_children():
                if s.kind.is_expression() and ours(s) and s.kind != K.LAMBDA_EXPR:
                    add(s.extent.start.offset, s.extent.end.offset, "(void)0", "drop", s, function)
        if c.kind in (K.IF_STMT, K.WHILE_STMT, K.DO_STMT, K.CONDITIONAL_OPERATOR) and ours(c):
            kids = list(c.get_children())
            simple = not any(k.kind in (K.VAR_DECL, K.DECL_STMT) for k in kids)
            tokens = [t.spelling for t, _ in zip(c.get_tokens(), range(2))]
            if simple and tokens[:2] != ["if", "constexpr"] and kids:
                cond = kids[-1] if c.kind == K.DO_STMT else kids[0]
                if cond.kind.is_expression() and ours(cond) and (c.kind == K.CONDITIONAL_OPERATOR or in_parens(cond)):
                    text = source[cond.extent.start.offset:cond.extent.end.offset].decode()
                    add(cond.extent.start.offset, cond.extent.end.offset, f"!({text})", "negate", cond, function)
        if c.kind == K.BINARY_OPERATOR and ours(c):
            t = operator_token(c)
            if t is not None and t.spelling in ("&&", "||"):
                # Parenthesised, so that `a || b || c` keeps its grouping
                # (and no warning about mixing the two stops the build).
                lhs, rhs = (source[k.extent.start.offset:k.extent.end.offset].decode() for k in c.get_children())
                add(c.extent.start.offset, c.extent.end.offset, f"(({lhs}) {SWAPS[t.spelling]} ({rhs}))",
                    "compare", c, function)
            elif t is not None and t.spelling in SWAPS:
                add(t.extent.start.offset, t.extent.end.offset, SWAPS[t.spelling], "compare", c, function)
        for k in c.get_children():
            visit(k, function)

    for c in tu.cursor.get_children():
        if c.location.file and os.path.realpath(c.location.file.name) == real:
            visit(c, "")
    # One mutant per place and text (a template seen twice gives one), in order.
    unique = {m.key(): m for m in out}
    return source, sorted(unique.values(), key=lambda m: (m.start, m.end, m.text))


class Restorer:
    """Puts the file's own bytes back, whatever ends the run."""

    def __init__(self, path, source):
        self.path, self.source, self.backup = path, source, path + ".mutate-orig"
        if os.path.exists(self.backup):
            sys.exit(f"mutate.py: {self.backup} exists: a run was killed. Compare it with {path}, "
                     "put it back with `mv` (or delete it if the file is right), then run again.")
        with open(self.backup, "wb") as f:
            f.write(source)

    def write(self, data):
        with open(self.path, "wb") as f:
            f.write(data)

    def restore(self):
        self.write(self.source)
        os.remove(self.backup)


def run(command, timeout, log):
    """Runs a command in its own process group; answers (exit code or None on timeout, output, seconds).

    The output goes to a file, not a pipe: a process the command leaves
    behind (Wine's services) may hold a pipe open long after the command ended.
    """
    start = time.monotonic()
    with tempfile.TemporaryFile() as f:
        p = subprocess.Popen(command, stdout=f, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                             start_new_session=True)
        try:
            code = p.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            code = None
        except BaseException:
            os.killpg(p.pid, signal.SIGKILL)
            p.wait()
            raise
        if code is None:
            os.killpg(p.pid, signal.SIGKILL)
            p.wait()
        f.seek(0)
        out = f.read().decode(errors="replace")
    if log:
        log.write(out)
        log.flush()
    return code, out, time.monotonic() - start


def first_failure(output):
    m = re.search(r"^\[  FAILED  \] (\S+) \(", output, re.M)
    if m:
        return m.group(1)
    m = re.search(r"(ERROR: AddressSanitizer: \S+|runtime error: .*|Assertion .* failed)", output)
    return m.group(1)[:80] if m else "exit code"


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0],
                                 usage="mutate.py FILE [options] [-- TEST COMMAND...]  (see README.md)")
    ap.add_argument("file")
    ap.add_argument("--list", action="store_true", help="list the mutants and stop")
    ap.add_argument("--function", help="only mutants in functions whose qualified name matches this regex")
    ap.add_argument("--kinds", default="drop,negate,compare,return")
    ap.add_argument("--max", type=int, help="a random sample of this many (after --function and --kinds)")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--only", help="these mutant ids (as --list shows) only")
    ap.add_argument("--build", help="the build tree (build/native or build/windows)")
    ap.add_argument("--target", action="append", default=[], help="a ninja target to build")
    ap.add_argument("--timeout", type=float, help="seconds a test run may take (default 3 x the run on the "
                    "unchanged file + 30)")
    ap.add_argument("--log", help="append every build's and test's output to this file")
    ap.add_argument("--results", help="append one JSON line per mutant to this file")
    argv = sys.argv[1:]
    split = argv.index("--") if "--" in argv else len(argv)
    a = ap.parse_args(argv[:split])
    a.command = argv[split + 1:]  # the test command

    root = os.getcwd()
    path = os.path.relpath(a.file, root)
    source, mutants = find_mutants(path, root)
    ids = {id(m): i for i, m in enumerate(mutants)}
    kinds = set(a.kinds.split(","))
    chosen = [m for m in mutants if m.kind in kinds and (not a.function or re.search(a.function, m.function))]
    if a.only:
        wanted = {int(x) for x in a.only.split(",")}
        chosen = [m for m in mutants if ids[id(m)] in wanted]
    elif a.max is not None and len(chosen) > a.max:
        chosen = sorted(random.Random(a.seed).sample(chosen, a.max), key=lambda m: m.start)
    print(f"{path}: {len(mutants)} mutants, {len(chosen)} chosen", flush=True)
    if a.list:
        for m in chosen:
            print(f"#{ids[id(m)]} {m.describe(source)}")
        return 0
    if not a.build or not a.target or not a.command:
        ap.error("--build, --target and a test command are needed to run mutants")

    log = open(a.log, "a") if a.log else None
    results = open(a.results, "a") if a.results else None
    build = ["ninja", "-C", a.build, "-j", os.environ.get("QL_JOBS", "2")] + a.target
    restorer = Restorer(path, source)

    def stop(signum, frame):
        raise KeyboardInterrupt(f"signal {signum}")
    for s in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(s, stop)

    counts = {"killed": 0, "survived": 0, "no build": 0}
    survivors = []
    try:
        code, out, _ = run(build, None, log)
        if code != 0:
            print(out[-3000:])
            sys.exit("mutate.py: the unchanged file does not build")
        code, out, took = run(a.command, a.timeout, log)
        if code != 0:
            print(out[-3000:])
            sys.exit(f"mutate.py: the tests fail on the unchanged file ({first_failure(out)})")
        timeout = a.timeout or 3 * took + 30
        print(f"unchanged: tests pass in {took:.0f} s; limit per mutant {timeout:.0f} s", flush=True)
        for n, m in enumerate(chosen, 1):
            i = ids[id(m)]
            restorer.write(source[:m.start] + m.text.encode() + source[m.end:])
            code, out, _ = run(build, None, log)
            if code != 0:
                verdict, why = "no build", out.strip().splitlines()[-1][:100] if out.strip() else ""
            else:
                code, out, took = run(a.command, timeout, log)
                if code is None:
                    verdict, why = "killed", f"timeout after {took:.0f} s"
                elif code != 0:
                    verdict, why = "killed", first_failure(out)
                else:
                    verdict, why = "survived", f"{took:.0f} s"
                    survivors.append((i, m))
            restorer.write(source)
            counts[verdict] += 1
            print(f"[{n}/{len(chosen)}] #{i} {m.describe(source)}: {verdict.upper()} ({why})", flush=True)
            if results:
                results.write(json.dumps({"file": path, "id": i, "kind": m.kind, "line": m.line,
                                          "function": m.function, "change": m.describe(source),
                                          "verdict": verdict, "why": why}) + "\n")
                results.flush()
    finally:
        restorer.restore()
    print(f"\n{path}: {len(chosen)} run: {counts['killed']} killed, {counts['survived']} survived, "
          f"{counts['no build']} did not build")
    for i, m in survivors:
        print(f"  survived #{i} {m.describe(source)}")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except KeyboardInterrupt as e:
        sys.exit(f"mutate.py: stopped ({e}); the file has its own bytes back")
