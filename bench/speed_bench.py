#!/usr/bin/env python3
"""The speed targets, measured as ratios against `wc -l` run twice over the same file in the
same run (the program reads its input twice).

Prints, each time the best of --repeat runs, with `wc -l` and the program taken in turn:
  - the bare passes (read, parse, skip and log only) on two files: the generated register of
    --persons persons with every INDI and FAM record turned into a NOTE record, and the
    source-records file of passes_bench.py; target: at most 3 times `wc -l` twice;
  - the whole conversion of the register with the shipped 320 KiB heap (target 45 times) and
    with a heap that never swaps (target 15 times), and the shipped heap's peak memory
    (target under 8 MB);
  - a table for each of --sizes persons: time, ratio, pages written to and read from
    KVSWAP.TMP, peak memory of the shipped heap; a size the store cannot hold yet is shown
    as skipped with the reason the run gave;
  - the system-call counts of one shipped-heap run, from `strace -c` where it is installed.

Usage: bench/speed_bench.py [--build DIR] [--persons N] [--sizes N,N] [--repeat R]
                            [--workdir DIR]
"""
import argparse
import importlib.util
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent
MEMBER = "4711"
TARGET_BARE = 3.0
TARGET_SHIPPED = 45.0
TARGET_NEVER_SWAPS = 15.0
TARGET_PEAK_BYTES = 8 * 1000 * 1000


def load(name):
    module_spec = importlib.util.spec_from_file_location(name, HERE / f"{name}.py")
    module = importlib.util.module_from_spec(module_spec)
    module_spec.loader.exec_module(module)
    return module


conversion_bench = load("conversion_bench")
timed, peak_rss, megabytes = (conversion_bench.timed, conversion_bench.peak_rss,
                              conversion_bench.megabytes)


def verdict(ratio, target):
    return f"{ratio:7.2f}x  (target <= {target:g}x)  {'ok' if ratio <= target else 'MISSED'}"


def wc_twice_once(name, cwd):
    return timed(["wc", "-l", name], cwd)[0] + timed(["wc", "-l", name], cwd)[0]


def wc_twice(repeat, name, cwd):
    return min(wc_twice_once(name, cwd) for _ in range(repeat))


def best_against_wc(repeat, name, programs, cwd):
    """The best of `repeat` rounds of `wc -l` twice and a run of each program on name, taken
    in turn within each round, so that a machine that speeds up or slows down during the
    benchmark moves the baseline with the runs it is the yardstick of."""
    baseline, bests = float("inf"), [float("inf")] * len(programs)
    for _ in range(repeat):
        baseline = min(baseline, wc_twice_once(name, cwd))
        for i, program in enumerate(programs):
            bests[i] = min(bests[i], timed([str(program), name, "ut.ort", MEMBER], cwd)[0])
    return baseline, bests


def counted_run(counted, heap, name, workdir):
    """One run of morax_counted; answers (status, counts or None, the last line it said)."""
    report = workdir / "counts.txt"
    report.unlink(missing_ok=True)
    run = subprocess.run([str(counted), heap, str(report), name, "ut.ort", MEMBER], cwd=workdir,
                         stdin=subprocess.DEVNULL, capture_output=True)
    counts = None
    if report.exists():
        fields = report.read_text().split()
        counts = {fields[i]: int(fields[i + 1]) for i in range(0, len(fields), 2)}
    # A box's words go to standard error when there is no terminal.
    said = (run.stderr.strip() or run.stdout).decode("utf-8", "replace")
    shown = [line for line in said.splitlines() if line.strip()]
    return run.returncode, counts, shown[-1] if shown else ""


def note_only(data):
    """The register with every person and family record turned into a NOTE record."""
    return re.sub(rb"^0 (@[^@\r\n]+@) (INDI|FAM)\r\n", rb"0 \1 NOTE\r\n", data, flags=re.M)


def system_calls(program, name, workdir):
    """The `strace -c` summary of one run, its rows by descending count, or None."""
    if shutil.which("strace") is None:
        return None
    summary = workdir / "strace.txt"
    subprocess.run(["strace", "-c", "-o", str(summary), str(program), name, "ut.ort", MEMBER],
                   cwd=workdir, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    rows = []
    for line in summary.read_text().splitlines():
        fields = line.split()
        if len(fields) >= 5 and fields[3].isdigit() and fields[-1] != "total":
            rows.append((int(fields[3]), fields[-1]))
    return sorted(rows, reverse=True)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.environ.get("MORAX_BUILD", HERE.parent / "build"))
    parser.add_argument("--persons", type=int, default=100000)
    parser.add_argument("--sizes", default="100000,1000000",
                        help="persons of each row of the table")
    parser.add_argument("--source-megabytes", type=int, default=40,
                        help="size of the source-records file of passes_bench.py")
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--workdir", help="keep the files here instead of a temporary folder")
    args = parser.parse_args(argv)

    bin_dir = pathlib.Path(args.build).resolve() / "bin"
    shipped, big, counted = bin_dir / "morax", bin_dir / "morax_bigheap", bin_dir / "morax_counted"
    for program in (shipped, big, counted):
        if not program.exists():
            sys.exit(f"{program} is not built")
    generator = load("gen_gedcom")

    with tempfile.TemporaryDirectory(prefix="speed_bench.") as scratch:
        workdir = pathlib.Path(args.workdir or scratch)
        workdir.mkdir(parents=True, exist_ok=True)

        register, _ = generator.generate(args.persons, seed=1)
        (workdir / "register.ged").write_bytes(register)
        (workdir / "notes.ged").write_bytes(note_only(register))
        load("passes_bench").generate(workdir / "sources.ged", args.source_megabytes, False)

        print(f"Bare passes (best of {args.repeat}):")
        for name, label in (("notes.ged", f"register of {args.persons} as NOTE records"),
                            ("sources.ged", "source records")):
            size = (workdir / name).stat().st_size
            subprocess.run(["cat", name], cwd=workdir, stdout=subprocess.DEVNULL)  # warm
            baseline, (passes,) = best_against_wc(args.repeat, name, [shipped], workdir)
            print(f"  {label:40} {size / 1e6:6.1f} MB  wc -l twice {baseline * 1000:7.1f} ms  "
                  f"morax {passes * 1000:7.1f} ms  {verdict(passes / baseline, TARGET_BARE)}")

        print(f"Whole conversion of {args.persons} persons (best of {args.repeat}):")
        status, _, shown = counted_run(counted, "default", "register.ged", workdir)
        if status != 0:
            print(f"  skipped: the run ended with status {status}: {shown}")
        else:
            baseline, (default_heap, never_swaps) = best_against_wc(
                args.repeat, "register.ged", [shipped, big], workdir)
            peak = peak_rss([str(shipped), "register.ged", "ut.ort", MEMBER], workdir)
            print(f"  wc -l twice {baseline * 1000:7.1f} ms")
            print(f"  default heap {default_heap:7.3f} s  "
                  f"{verdict(default_heap / baseline, TARGET_SHIPPED)}")
            print(f"  never swaps  {never_swaps:7.3f} s  "
                  f"{verdict(never_swaps / baseline, TARGET_NEVER_SWAPS)}")
            ok = peak is not None and peak < TARGET_PEAK_BYTES
            print(f"  peak memory, default heap {megabytes(peak)}  "
                  f"(target < {megabytes(TARGET_PEAK_BYTES)})  {'ok' if ok else 'MISSED'}")

        print("Default heap by size (one run each; pages of KVSWAP.TMP):")
        print(f"  {'persons':>9} {'MB':>6} {'time':>8} {'wc ratio':>9} {'written':>9} "
              f"{'read':>10} {'peak':>8}")
        for persons in (int(n) for n in args.sizes.split(",")):
            name = f"size{persons}.ged"
            if persons == args.persons:
                shutil.copyfile(workdir / "register.ged", workdir / name)
            else:
                (workdir / name).write_bytes(generator.generate(persons, seed=1)[0])
            size = (workdir / name).stat().st_size
            subprocess.run(["cat", name], cwd=workdir, stdout=subprocess.DEVNULL)
            baseline = wc_twice(1, name, workdir)
            elapsed, status = timed([str(shipped), name, "ut.ort", MEMBER], workdir)
            if status != 0:
                _, _, shown = counted_run(counted, "default", name, workdir)
                print(f"  {persons:>9} {size / 1e6:6.0f} skipped: status {status}: {shown}")
            else:
                _, counts, _ = counted_run(counted, "default", name, workdir)
                peak = peak_rss([str(shipped), name, "ut.ort", MEMBER], workdir)
                print(f"  {persons:>9} {size / 1e6:6.0f} {elapsed:7.2f}s "
                      f"{elapsed / baseline:8.1f}x {counts['pages_written']:>9} "
                      f"{counts['pages_read']:>10} {megabytes(peak):>8}")
            (workdir / name).unlink()

        rows = system_calls(shipped, "register.ged", workdir)
        if rows is None:
            print("System calls: strace is not installed")
        else:
            print(f"System calls of one default-heap run on {args.persons} persons (strace -c):")
            print("  " + ", ".join(f"{name} {count}" for count, name in rows[:8]))
        print("  and of the bare passes on the NOTE records: ", end="")
        rows = system_calls(shipped, "notes.ged", workdir) or []
        print(", ".join(f"{name} {count}" for count, name in rows[:6]))


if __name__ == "__main__":
    main(sys.argv[1:])
