#!/usr/bin/python3
"""Times the two passes of morax over a large generated GEDCOM file against `wc -l` run twice
over the same file, in the same run, and prints the ratio.

The file holds a header and then source records of many lines each (no persons or families:
the line reader, the record loops and the skipping are measured bare), or, with --people,
persons and families as a register would (the indexes and the extraction come in as well).
"""
import argparse
import os
import pathlib
import subprocess
import tempfile
import time

REPO = pathlib.Path(__file__).resolve().parents[1]


def generate(path, megabytes, people):
    target = megabytes * 1024 * 1024
    with open(path, "wb") as out:
        out.write(b"0 HEAD\r\n1 SOUR MORAX\r\n1 CHAR IBMPC\r\n0 @U1@ SUBM\r\n1 NAME Bench\r\n")
        written = 0
        n = 0
        while written < target:
            n += 1
            if people:
                chunk = (f"0 @I{n}@ INDI\r\n1 NAME Anna /Svensson{n % 997}/\r\n1 SEX F\r\n"
                         f"1 BIRT\r\n2 DATE {n % 28 + 1} JAN {1800 + n % 200}\r\n"
                         f"2 PLAC V\x84xj\x94, Kronoberg\r\n1 DEAT\r\n2 DATE {1850 + n % 150}\r\n"
                         f"2 PLAC \x8fhult\r\n1 FAMS @F{n}@\r\n"
                         f"0 @F{n}@ FAM\r\n1 HUSB @I{n}@\r\n1 WIFE @I{n + 1}@\r\n"
                         f"1 MARR\r\n2 DATE 1 MAY {1820 + n % 180}\r\n2 PLAC Sk\x94vde\r\n")
            else:
                chunk = (f"0 @S{n}@ SOUR\r\n1 TITL Husf\x94rh\x94rsl\x84ngd {n}\r\n"
                         f"1 AUTH Kyrkoarkivet\r\n1 PUBL V\x84xj\x94 landsarkiv\r\n"
                         f"1 TEXT Sida {n % 400}, rad {n % 40}\r\n2 CONT G\x86rd nr {n % 90}\r\n"
                         f"2 CONT Anteckning om flyttning\r\n1 NOTE @N{n}@\r\n")
            data = chunk.encode("latin-1")
            out.write(data)
            written += len(data)
        out.write(b"0 TRLR\r\n")


def best_of(runs, command, cwd):
    best = None
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run(command, cwd=cwd, check=False, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    return best


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build-dir", default=os.environ.get("MORAX_BUILD_DIR", REPO / "build"))
    parser.add_argument("--megabytes", type=int, default=None,
                        help="size of the generated file (40, or 4 with --people: the indexes "
                             "hold at most 3200 pages)")
    parser.add_argument("--runs", type=int, default=5, help="the best of this many runs counts")
    parser.add_argument("--people", action="store_true", help="persons and families instead")
    args = parser.parse_args()
    if args.megabytes is None:
        args.megabytes = 4 if args.people else 40
    morax = pathlib.Path(args.build_dir) / "bin" / "morax"
    if not morax.exists():
        raise SystemExit(f"{morax} is not built")

    with tempfile.TemporaryDirectory(prefix="morax-bench-") as work:
        ged = pathlib.Path(work) / "bench.ged"
        generate(ged, args.megabytes, args.people)
        lines = sum(1 for _ in open(ged, "rb"))
        subprocess.run(["cat", str(ged)], stdout=subprocess.DEVNULL, check=True)  # into the cache
        wc_twice = best_of(args.runs, ["sh", "-c", "wc -l bench.ged && wc -l bench.ged"], work)
        passes = best_of(args.runs, [str(morax), "bench.ged", "ut.txt", "4711"], work)
        status = subprocess.run([str(morax), "bench.ged", "ut.txt", "4711"], cwd=work,
                                stdout=subprocess.DEVNULL, stdin=subprocess.DEVNULL).returncode
        kind = "persons and families" if args.people else "source records only"
        print(f"input: {ged.stat().st_size / 1e6:.1f} MB, {lines} lines ({kind})")
        print(f"wc -l twice:     {wc_twice * 1000:8.1f} ms")
        print(f"morax, 2 passes: {passes * 1000:8.1f} ms (exit status {status})")
        print(f"ratio:           {passes / wc_twice:8.2f}")


if __name__ == "__main__":
    main()
