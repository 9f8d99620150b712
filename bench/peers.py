#!/usr/bin/python3
"""Side-by-side figures: the vexa tool and Gnumeric's ssconvert on the shared benchmark
workbooks, on this machine in this run. Each command runs several times; the median wall time
and the largest resident set size are reported, with the ratio to ssconvert --recalc.

Reading: `vexa cells` (with and without --recalc) against `ssconvert --recalc` to CSV.
Writing: `vexa convert` to BIFF8 against `ssconvert` to BIFF8, both reading the same file.
Delimited text: a CSV of 60,000 rows by 8 columns (numbers, texts, dates), made once by this
script in its temporary folder; `vexa cells` (import) and `vexa convert` to CSV (import and
export; our CSV is UTF-16, ssconvert's UTF-8) against `ssconvert` CSV to CSV.

Usage: bench/peers.py [VEXA] [--runs N] [--files a.xls,b.xls]
ssconvert is optional (apt-get install gnumeric); without it only our figures are shown.
"""
import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
BENCH = os.path.normpath(os.path.join(HERE, "..", "..", "shared", "bench"))


def measure(command, runs):
    """Median seconds and peak resident kilobytes of a command whose output is discarded."""
    seconds, peak = [], 0
    for _ in range(runs):
        start = time.perf_counter()
        with open(os.devnull, "wb") as sink:
            process = subprocess.Popen(command, stdout=sink, stderr=subprocess.PIPE)
            _, status, usage = os.wait4(process.pid, 0)
        seconds.append(time.perf_counter() - start)
        peak = max(peak, usage.ru_maxrss)
        if os.waitstatus_to_exitcode(status) != 0:
            raise SystemExit(f"failed: {' '.join(command)}: {process.stderr.read().decode()}")
    return statistics.median(seconds), peak


def write_big_csv(path, rows=60000):
    """A CSV of mixed columns: whole and decimal numbers, plain and quoted texts, dates."""
    pick = random.Random(60000)
    with open(path, "w", encoding="utf-8", newline="") as out:
        out.write("Id,Item,Price,Date,Qty,Place,Code,Ratio\r\n")
        for n in range(1, rows):
            out.write(f"{n},Item {pick.randrange(1000)},{pick.randrange(100000) / 100},"
                      f"{pick.randrange(1, 13)}/{pick.randrange(1, 29)}/{pick.randrange(1990, 2030)},"
                      f"{pick.randrange(500)},\"Town, {pick.randrange(300)}\",A{n:05d},"
                      f"{pick.random():.6f}\r\n")


def report(name, groups, runs, size, ssconvert):
    for ours, peer in groups:
        rows = ours + ([peer] if ssconvert else [])
        results = [(label, *measure(command, runs)) for label, command in rows]
        peer_seconds = results[-1][1] if ssconvert else None
        for label, seconds, peak in results:
            ratio = f"{peer_seconds / seconds:9.1f}" if peer_seconds else f"{'-':>9}"
            print(f"{name:14} {label:28} {seconds:9.3f} {peak / 1024:8.1f} {ratio} "
                  f"{peak * 1024 / size:9.2f}")


def csv_groups(vexa, ssconvert, out):
    path = os.path.join(out, "big.csv")
    write_big_csv(path)
    result = os.path.join(out, "out.csv")
    return path, [
        ([("vexa cells (csv)", [vexa, "cells", "--raw", path]),
          ("vexa convert (csv to csv)", [vexa, "convert", path, result])],
         ("ssconvert (csv to csv)", [ssconvert, path, result])),
    ]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("vexa", nargs="?", default=os.path.join(HERE, "..", "build", "src", "cli", "vexa"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--files", default="form60k.xls")
    arguments = parser.parse_args()
    ssconvert = shutil.which("ssconvert")
    out = tempfile.mkdtemp()
    print(f"{'file':14} {'command':28} {'median s':>9} {'peak MB':>8} {'x faster':>9} {'mem/file':>9}")
    names = [n for n in arguments.files.split(",") if n]
    if not os.path.isdir(BENCH):
        print(f"no shared benchmark folder at {BENCH}; only the generated CSV is measured")
        names = []
    for name in names:
        path = os.path.join(BENCH, name)
        xls = os.path.join(out, "out.xls")
        groups = [
            ([("vexa cells", [arguments.vexa, "cells", "--raw", path]),
              ("vexa cells --recalc", [arguments.vexa, "cells", "--raw", "--recalc", path])],
             ("ssconvert --recalc (csv)", [ssconvert, "--recalc", path, os.path.join(out, "out.csv")])),
            ([("vexa convert (xls97)", [arguments.vexa, "convert", path, xls, "--to", "xls97"])],
             ("ssconvert (xls97)", [ssconvert, "-T", "Gnumeric_Excel:excel_biff8", path, xls])),
        ]
        report(name, groups, arguments.runs, os.path.getsize(path), ssconvert)
    csv_path, groups = csv_groups(arguments.vexa, ssconvert, out)
    report("big.csv", groups, arguments.runs, os.path.getsize(csv_path), ssconvert)
    shutil.rmtree(out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
