#!/usr/bin/env python3
"""Fuzzes the catalog reader with spoilt copies of the sample catalog.

Each case is a copy of a base catalog (the sample, or the sample with 3,000
more categories and 5,000 more programs, whose passes take several batches)
spoilt in one way: bytes changed at random places, pages copied over other
pages, or the file cut short. The reader (fuzz-catalog) reads each copy as
the window would, under a time limit and a memory limit (ulimit -v, or the
sanitizer's own limit for a sanitized reader), and every case must end
within them: read whole, refused as damaged, or not opened. Anything else (a
limit met, a crash) is a failure, kept under the output folder with the
case's description.

    fuzz.py --reader PATH --mkcatalog PATH --out DIR [--cases N] [--seed S]
            [--jobs J] [--seconds T] [--megabytes M] [--sanitized]
"""
import argparse
import concurrent.futures
import os
import random
import shutil
import sqlite3
import subprocess
import sys
import time

EXTRA = """
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)
 INSERT INTO Quillory_categories SELECT printf('Extra %04d', i), '01', printf('Extra %04d', i) FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000)
 INSERT INTO Quillory_softs (name, attribute, belongto, total, home)
 SELECT printf('Extra %04d', i), 'publish', printf('Games | Puzzle | Extra %04d', i), CAST(i % 89 AS TEXT),
        printf('### Extra %d', i) FROM n;
"""


def make_bases(mkcatalog, folder):
    """The base catalogs, written once: name -> bytes."""
    bases = {}
    for name, extra in (("sample", None), ("large", EXTRA)):
        path = os.path.join(folder, name + ".db")
        if os.path.exists(path):
            os.remove(path)
        subprocess.run([mkcatalog, path], check=True)
        if extra:
            db = sqlite3.connect(path)
            db.executescript(extra)
            db.commit()
            db.close()
        with open(path, "rb") as f:
            bases[name] = f.read()
    return bases


def page_size(data):
    size = int.from_bytes(data[16:18], "big")
    return 65536 if size == 1 else size


def spoil(data, kind, rng):
    """A spoilt copy of `data` and a description of what was done."""
    out = bytearray(data)
    size = page_size(data)
    pages = len(data) // size
    if kind == "flip":
        done = []
        for _ in range(rng.randint(1, 8)):
            at = rng.randrange(len(out))
            value = rng.randrange(256) if rng.random() < 0.5 else out[at] ^ (1 << rng.randrange(8))
            out[at] = value
            done.append(f"{at}={value}")
        return bytes(out), "flip " + " ".join(done)
    if kind == "copy":
        done = []
        for _ in range(rng.randint(1, 2)):
            source, target = rng.sample(range(1, pages + 1), 2)
            out[(target - 1) * size:target * size] = data[(source - 1) * size:source * size]
            done.append(f"{source}>{target}")
        return bytes(out), "copy " + " ".join(done)
    # A cut: at a page boundary or anywhere.
    at = rng.randrange(1, pages) * size if rng.random() < 0.5 else rng.randrange(len(data))
    return bytes(out[:at]), f"cut {at}"


def run_case(args, case, base, kind, data, description):
    folder = os.path.join(args.out, "work", f"case-{case}")
    catalog_dir = os.path.join(folder, "Quillory", "Quillory")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(catalog_dir)
    with open(os.path.join(catalog_dir, "Quillory"), "wb") as f:
        f.write(data)
    env = dict(os.environ)
    if args.sanitized:
        # The sanitizer reserves far more address space than any limit
        # would allow: its own limit on what the reader holds stands in.
        env["ASAN_OPTIONS"] = f"hard_rss_limit_mb={args.megabytes}:detect_leaks=0"
        command = [args.reader, folder]
    else:
        command = ["bash", "-c", f'ulimit -v {args.megabytes * 1024}; exec "$0" "$@"', args.reader, folder]
    start = time.monotonic()
    try:
        done = subprocess.run(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                              timeout=args.seconds)
        seconds = time.monotonic() - start
        lines = done.stderr.decode("utf-8", "replace").strip().splitlines()
        last = lines[-1] if lines else ""
        if done.returncode == 0 and last == "read whole":
            outcome = "read whole"
        elif done.returncode == 0 and last.startswith("refused: ") and "cannot be read" in last:
            outcome = "refused as damaged"
        elif done.returncode == 0 and last.startswith("not opened: "):
            outcome = "not opened"
        else:
            outcome = f"failed (status {done.returncode})"
        detail = "\n".join(lines[-20:])
    except subprocess.TimeoutExpired as e:
        seconds = time.monotonic() - start
        outcome = "failed (time limit)"
        detail = (e.stderr or b"").decode("utf-8", "replace")[-2000:]
    if outcome.startswith("failed"):
        keep = os.path.join(args.out, "failures", f"case-{case}")
        os.makedirs(keep, exist_ok=True)
        with open(os.path.join(keep, "Quillory"), "wb") as f:
            f.write(data)
        with open(os.path.join(keep, "what.txt"), "w") as f:
            f.write(f"{base}: {description}\n{outcome} after {seconds:.1f} s\n{detail}\n")
    shutil.rmtree(folder, ignore_errors=True)
    return case, base, kind, outcome, seconds


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--reader", required=True)
    parser.add_argument("--mkcatalog", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--cases", type=int, default=3000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--seconds", type=float, default=30.0, help="time limit of a case")
    parser.add_argument("--megabytes", type=int, default=1024, help="memory limit of a case")
    parser.add_argument("--sanitized", action="store_true", help="the reader is built with AddressSanitizer")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    shutil.rmtree(os.path.join(args.out, "failures"), ignore_errors=True)
    bases = make_bases(args.mkcatalog, args.out)
    rng = random.Random(args.seed)
    cases = []
    for case in range(args.cases):
        base = "large" if case % 4 == 3 else "sample"
        kind = ("flip", "copy", "cut")[case % 3]
        data, description = spoil(bases[base], kind, rng)
        cases.append((case, base, kind, data, description))
    counts, slowest = {}, (0.0, None)
    started = time.monotonic()
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for case, base, kind, outcome, seconds in pool.map(lambda c: run_case(args, *c), cases):
            counts.setdefault(outcome, {}).setdefault(kind, 0)
            counts[outcome][kind] += 1
            if seconds > slowest[0]:
                slowest = (seconds, f"case {case} ({base}, {kind})")
    shutil.rmtree(os.path.join(args.out, "work"), ignore_errors=True)
    print(f"{args.cases} cases (seed {args.seed}) in {time.monotonic() - started:.0f} s;"
          f" limits {args.seconds:g} s and {args.megabytes} MB a case; slowest {slowest[0]:.2f} s, {slowest[1]}")
    for outcome in sorted(counts):
        kinds = ", ".join(f"{kind} {n}" for kind, n in sorted(counts[outcome].items()))
        print(f"  {outcome}: {sum(counts[outcome].values())} ({kinds})")
    failed = sum(sum(k.values()) for o, k in counts.items() if o.startswith("failed"))
    if failed:
        print(f"{failed} case(s) failed: see {os.path.join(args.out, 'failures')}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
