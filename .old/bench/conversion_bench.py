#!/usr/bin/env python3
"""Benchmark of the whole conversion on a file of capacity size (about 3100 index pages).

Generates the file with gen_gedcom.py, then, in one run and on the same warm file, times
  - `wc -l` run twice (the baseline: the program reads its input twice),
  - morax_bigheap, whose heap never runs short, so nothing is swapped,
  - morax with the shipped 320 KiB heap, which swaps most of its pages to KVSWAP.TMP,
and prints the best wall time of each over the repeats, the peak memory (max RSS of one more
run of each under /usr/bin/time) and the ratios against their targets:
  - the never-swapping conversion within 15 times `wc -l` run twice,
  - the shipped heap within 3 times the never-swapping conversion,
  - the shipped heap's peak memory under 8 MB.
Both conversions must leave the same extract, GED.LOG and screen text, which is checked.

Usage: bench/conversion_bench.py [--build DIR] [--persons N] [--seed S] [--repeat R]
                                 [--file GEDCOM] [--workdir DIR]
"""
import argparse
import importlib.util
import os
import pathlib
import subprocess
import sys
import tempfile
import time

HERE = pathlib.Path(__file__).resolve().parent
MEMBER = "4711"
TARGET_BIG_VS_WC = 15.0
TARGET_SHIPPED_VS_BIG = 3.0
TARGET_PEAK_BYTES = 8 * 1000 * 1000
TIME = "/usr/bin/time"


def load_generator():
    module_spec = importlib.util.spec_from_file_location("gen_gedcom", HERE / "gen_gedcom.py")
    module = importlib.util.module_from_spec(module_spec)
    module_spec.loader.exec_module(module)
    return module


def timed(argv, cwd, env=None, stdout=subprocess.DEVNULL):
    """Runs argv to its end; answers (wall seconds, exit status)."""
    start = time.perf_counter()
    status = subprocess.call(argv, cwd=cwd, stdin=subprocess.DEVNULL, stdout=stdout,
                             stderr=subprocess.DEVNULL, env=env)
    return time.perf_counter() - start, status


def peak_rss(argv, cwd):
    """The child's max RSS in bytes, measured by /usr/bin/time in a run of its own: this
    process is too large to measure it from here (a child started from it carries its
    size until it execs)."""
    if not os.path.exists(TIME):
        return None
    with tempfile.NamedTemporaryFile("r", prefix="rss.") as out:
        subprocess.call([TIME, "-f", "%M", "-o", out.name, *argv], cwd=cwd,
                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                        stderr=subprocess.DEVNULL)
        return int(out.read().split()[-1]) * 1024


def converted(workdir, program, extract, env=None):
    """One conversion; answers the timing, and the extract, log and screen text it left."""
    screen = workdir / (extract + ".screen")
    with open(screen, "wb") as out:
        wall, status = timed([str(program), "in.ged", extract, MEMBER], workdir, env, out)
    if status != 0:
        sys.exit(f"{program.name} ended with status {status}")
    outputs = ((workdir / extract).read_bytes(), (workdir / "GED.LOG").read_bytes(),
               screen.read_bytes())
    return wall, outputs


def megabytes(n):
    return "n/a" if n is None else f"{n / 1e6:.1f} MB"


def verdict(ok):
    return "ok" if ok else "MISSED"


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.environ.get("MORAX_BUILD", HERE.parent / "build"))
    parser.add_argument("--persons", type=int, default=94000)
    parser.add_argument("--seed", type=int, default=3)
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--file", help="convert this GEDCOM file instead of a generated one")
    parser.add_argument("--workdir", help="keep the files here instead of a temporary folder")
    args = parser.parse_args(argv)

    bin_dir = pathlib.Path(args.build) / "bin"
    big, shipped = bin_dir / "morax_bigheap", bin_dir / "morax"
    for program in (big, shipped):
        if not program.exists():
            sys.exit(f"{program} is not built")

    with tempfile.TemporaryDirectory(prefix="conversion_bench.") as scratch:
        workdir = pathlib.Path(args.workdir or scratch)
        workdir.mkdir(parents=True, exist_ok=True)
        source = workdir / "in.ged"
        if args.file:
            data = pathlib.Path(args.file).read_bytes()
            described = args.file
        else:
            data, _ = load_generator().generate(args.persons, seed=args.seed)
            described = f"{args.persons} persons, seed {args.seed}"
        source.write_bytes(data)

        report = workdir / "pages.txt"
        env = {**os.environ, "MORAX_PAGE_REPORT": str(report)}
        _, big_outputs = converted(workdir, big, "big.ort", env)  # also warms the file
        pages = report.read_text().strip()

        best = {"wc": float("inf"), "big": float("inf"), "shipped": float("inf")}
        for _ in range(args.repeat):
            first, _ = timed(["wc", "-l", "in.ged"], workdir)
            second, _ = timed(["wc", "-l", "in.ged"], workdir)
            best["wc"] = min(best["wc"], first + second)
            wall, outputs = converted(workdir, big, "big.ort")
            best["big"] = min(best["big"], wall)
            if outputs != big_outputs:
                sys.exit("morax_bigheap gave different results on the same file")
            wall, outputs = converted(workdir, shipped, "shipped.ort")
            best["shipped"] = min(best["shipped"], wall)
            for name, mine, theirs in zip(("extract", "GED.LOG", "screen text"), outputs,
                                          big_outputs):
                if mine != theirs:
                    sys.exit(f"the shipped heap gave a different {name} than the big heap")
        peak = {"wc": peak_rss(["wc", "-l", "in.ged"], workdir),
                "big": peak_rss([str(big), "in.ged", "big.ort", MEMBER], workdir),
                "shipped": peak_rss([str(shipped), "in.ged", "shipped.ort", MEMBER], workdir)}

    lines = data.count(b"\n")
    print(f"file: {described}: {megabytes(len(data))}, {lines} lines; pages made: {pages}")
    print(f"{'':24}{'best of ' + str(args.repeat):>12}{'peak RSS':>12}")
    for key, label in (("wc", "wc -l, run twice"), ("big", "morax_bigheap (64 MiB)"),
                       ("shipped", "morax (320 KiB heap)")):
        print(f"{label:24}{best[key]:>10.3f} s{megabytes(peak[key]):>12}")
    big_vs_wc = best["big"] / best["wc"]
    shipped_vs_big = best["shipped"] / best["big"]
    print(f"morax_bigheap / wc -l twice: {big_vs_wc:7.2f}x  (target <= {TARGET_BIG_VS_WC:g}x)  "
          f"{verdict(big_vs_wc <= TARGET_BIG_VS_WC)}")
    print(f"morax / morax_bigheap:       {shipped_vs_big:7.2f}x  (target <= "
          f"{TARGET_SHIPPED_VS_BIG:g}x)  {verdict(shipped_vs_big <= TARGET_SHIPPED_VS_BIG)}")
    print(f"morax peak RSS:              {megabytes(peak['shipped']):>8}  (target < "
          f"{megabytes(TARGET_PEAK_BYTES)})  "
          f"{verdict(peak['shipped'] is not None and peak['shipped'] < TARGET_PEAK_BYTES)}")
    print(f"throughput: {len(data) * 2 / best['big'] / 1e6:.0f} MB/s read by morax_bigheap "
          f"(two passes), {lines * 2 / best['big'] / 1e6:.2f} M lines/s")
    print("outputs identical between the two heaps: extract, GED.LOG, screen text")


if __name__ == "__main__":
    main(sys.argv[1:])
