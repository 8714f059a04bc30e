#!/usr/bin/env python3
"""Lists every lock declared in the sources and checks each has a verdict.

A lock is a declaration of a std::mutex (plain, recursive, shared or timed),
a CRITICAL_SECTION or an SRWLOCK, or a function that answers one. Outside
code run while one is held (a listener, an equality or hash, the destructor
of something let go under it) may use the object again and wait for ever, so
each lock is named in locks.txt, beside this file, with what was found:

  PATH NAME: tried by TEST            its callbacks are tried (support/LockTries.h)
  PATH NAME: no outside code: WHY     what runs under it is the class's own
  PATH NAME: pending: WHY             outside code runs under it, not yet moved out

Usage: check_locks.py ROOT   exit 1 when a lock has no verdict, or a verdict
                             names a lock that is gone
"""

import os
import re
import sys

DECLARATION = re.compile(
    r"(?<![<\w:])(?:static\s+|mutable\s+|inline\s+)*"
    r"(?:std::(?:recursive_|shared_|timed_|recursive_timed_)?mutex|CRITICAL_SECTION|SRWLOCK)"
    r"\s*(?:&|\*)?\s*(?:\*\s*)?([A-Za-z_]\w*)\s*(?:[;{=(\[]|$)")


def locks_in(root):
    found = set()
    src = os.path.join(root, "src")
    for folder, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp", ".inc")):
                continue
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, root)
            with open(path, encoding="utf-8", errors="replace") as f:
                for line in f:
                    code = line.split("//", 1)[0]
                    for m in DECLARATION.finditer(code):
                        found.add((rel, m.group(1)))
    return found


def verdicts(path):
    table = {}
    problems = []
    with open(path, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            m = re.match(r"(\S+)\s+(\w+):\s*(tried by \S.*|no outside code: \S.*|pending: \S.*)$", line)
            if not m:
                problems.append(f"locks.txt:{n}: not PATH NAME: tried by TEST | no outside code: WHY | pending: WHY")
                continue
            table[(m.group(1), m.group(2))] = m.group(3)
    return table, problems


def main(argv):
    if len(argv) != 2:
        sys.exit(__doc__)
    root = os.path.abspath(argv[1])
    found = locks_in(root)
    table, problems = verdicts(os.path.join(os.path.dirname(os.path.abspath(__file__)), "locks.txt"))
    for key in sorted(found - set(table)):
        problems.append(f"{key[0]} {key[1]}: a lock without a verdict in tools/lock-check/locks.txt")
    for key in sorted(set(table) - found):
        problems.append(f"{key[0]} {key[1]}: in locks.txt, but no such lock in the sources")
    for p in problems:
        print(p)
    print(f"{len(found)} locks, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
