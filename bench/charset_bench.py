#!/usr/bin/env python3
"""Benchmark of the character sets: the same persons and families written in each of them,
converted with the heap that never swaps, timed against the PC code page measured in the
same run.

gen_gedcom.py writes the file in IBMPC (no conversion: the baseline), ANSEL, ANSI
(Windows-1252) and UTF-8 with every accented letter decomposed (base letter and combining
mark); the UTF-8 text is also written as UTF-16 LE with its byte-order mark, which the input
decodes whole before the passes. Each file is converted --repeat times; the best wall time
counts. Every conversion must give the baseline's extract, which is checked.

Usage: bench/charset_bench.py [--build DIR] [--persons N] [--seed S] [--repeat R]
"""
import argparse
import os
import pathlib
import sys
import tempfile

import gen_gedcom  # beside this file
from conversion_bench import timed, MEMBER

HERE = pathlib.Path(__file__).resolve().parent


def forms(persons, seed):
    """(name, file bytes) for each form; the baseline first."""
    made = {charset: gen_gedcom.generate(persons, seed=seed, charset=charset)[0]
            for charset in ("IBMPC", "ANSEL", "ANSI", "UTF-8")}
    utf16 = b"\xff\xfe" + made["UTF-8"].replace(b"1 CHAR UTF-8", b"1 CHAR UNICODE") \
        .decode("utf-8").encode("utf-16-le")
    return [*made.items(), ("UTF-16", utf16)]


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.environ.get("MORAX_BUILD", HERE.parent / "build"))
    parser.add_argument("--persons", type=int, default=100000)
    parser.add_argument("--seed", type=int, default=3)
    parser.add_argument("--repeat", type=int, default=5)
    args = parser.parse_args(argv)
    program = pathlib.Path(args.build).resolve() / "bin" / "morax_bigheap"
    if not program.exists():
        sys.exit(f"{program} is not built")
    with tempfile.TemporaryDirectory(prefix="charset_bench.") as scratch:
        workdir = pathlib.Path(scratch)
        baseline_time = baseline_extract = None
        for name, data in forms(args.persons, args.seed):
            (workdir / "in.ged").write_bytes(data)
            best = None
            for _ in range(args.repeat):
                wall, status = timed([str(program), "in.ged", "ut.txt", MEMBER], workdir)
                if status != 0:
                    sys.exit(f"{name}: status {status}")
                best = wall if best is None else min(best, wall)
            extract = (workdir / "ut.txt").read_bytes()
            if baseline_extract is None:
                baseline_time, baseline_extract = best, extract
            elif extract != baseline_extract:
                sys.exit(f"{name}: the extract differs from the IBMPC file's")
            print(f"{name:7} {len(data) / 1e6:7.1f} MB  {best:7.3f} s  "
                  f"{best / baseline_time:5.2f} x IBMPC")


if __name__ == "__main__":
    main(sys.argv[1:])
