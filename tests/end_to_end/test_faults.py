"""Fault injection: every file operation of a run fails in turn.

The test build morax_faults runs the program in a heap of 64 KiB, so that the generated input
below swaps, and makes the N-th file operation fail as with EIO. A run without a failure tells
how many operations there are; then each N from 1 to that count is run. Every run must end at
once with the run-time error report and the error number as status (or, for the creation of
the extract, a command-line check, with "Kan ej skapa utfilen" and status 1): never a crash, a
sanitizer report, a hang or a run that goes on, and never a changed input.
"""
import concurrent.futures
import os
import re
import subprocess

import pytest

from build_target import WINDOWS, command, error_number

FAULTS = "morax_faults"
EIO = error_number("device fault")
REPORT = re.compile(r"Körfel (\d+) vid (\S+) av (.+)")
COUNTS = re.compile(r"file operations: (\d+) swapped out: (\d+) read back: (\d+)")
SANITIZER_TEXTS = ("AddressSanitizer", "runtime error", "LeakSanitizer")
COMMAND_LINE = "command line"
COMMAND_LINE_STOPS = ("Infilen saknas", "Kan ej skapa utfilen")
PROGRAM_FILES = {"in.ged", "ut.txt", "GED.LOG", "KVSWAP.TMP", "SCREEN.SCR"}
ALT_8 = b"\x1b8"
# A heap too small for the read buffer: the run starts with the memory report in the Esc box,
# where Alt+8 writes SCREEN.SCR.
BOX_HEAP = 6800


def swapping_input(persons=400):
    """Persons with long surnames, their events and families: about 37 pages of index, more
    than the 64 KiB heap holds beside the read buffer."""
    lines = ["0 HEAD", "1 CHAR IBMPC", "0 @U1@ SUBM", "1 NAME Provare"]
    for i in range(1, persons + 1):
        surname = ("Lång" if i % 2 else "Öst") + f"{i:04d}" + "e" * 50
        lines += [f"0 @I{i}@ INDI", f"1 NAME Karin /{surname}/", "1 BIRT",
                  f"2 DATE {i % 28 + 1} MAR {1800 + i % 150}", f"2 PLAC Socken {i % 17}"]
    for i in range(1, persons // 2):
        lines += [f"0 @F{i}@ FAM", f"1 HUSB @I{i}@", f"1 WIFE @I{persons - i}@", "1 MARR",
                  f"2 DATE {1820 + i % 100}", f"2 PLAC Kyrka {i % 5}"]
    lines.append("0 TRLR")
    return ("\r\n".join(lines) + "\r\n").encode("cp437")


SMALL_INPUT = "0 HEAD\r\n1 CHAR IBMPC\r\n0 @I1@ INDI\r\n1 NAME Anna /Berg/\r\n1 BIRT\r\n" \
              "2 DATE 1900\r\n2 PLAC Mora\r\n0 TRLR\r\n".encode("ascii")


def run_faults(workdir, ged, failing=None, heap=None, stdin=b"", args=None):
    """Runs the test build in workdir on a fresh copy of ged; answers a dict of what it did."""
    workdir.mkdir(parents=True, exist_ok=True)
    (workdir / "in.ged").write_bytes(ged)
    env = dict(os.environ)
    env.pop("MORAX_FAIL_OPERATION", None)
    if failing is not None:
        env["MORAX_FAIL_OPERATION"] = str(failing)
    if heap is not None:
        env["MORAX_FAULTS_HEAP"] = str(heap)
    for _ in range(WINE_START_ATTEMPTS):
        try:
            done = subprocess.run([*command(FAULTS), *(args or ["in.ged", "ut.txt", "4711"])],
                                  cwd=workdir, input=stdin, capture_output=True, timeout=30,
                                  env=env)
        except subprocess.TimeoutExpired:
            return {"failing": failing, "hang": True}
        if not wine_did_not_start(done, workdir):
            break
    text = done.stdout.decode("utf-8", errors="replace")
    shown = [line for line in text.replace("\r\n", "\n").split("\n") if line]
    return {
        "failing": failing,
        "hang": False,
        "status": done.returncode,
        "last_line": shown[-1] if shown else "",
        "text": text,
        "stderr": done.stderr.decode("utf-8", errors="replace"),
        "input_kept": (workdir / "in.ged").read_bytes() == ged,
        "log_lines": log_lines(workdir),
        "files": sorted(p.name for p in workdir.iterdir()),
    }


# Under Wine, with hundreds of runs a sweep at once on a loaded machine, now and then a program
# never starts: status 1, not a byte on either output, nothing created. Every way the program
# itself ends writes a line, so such a run is started again.
WINE_START_ATTEMPTS = 3 if WINDOWS else 1


def wine_did_not_start(done, workdir):
    return (WINDOWS and done.returncode == 1 and not done.stdout and not done.stderr
            and sorted(p.name for p in workdir.iterdir()) == ["in.ged"])


def log_lines(workdir):
    """GED.LOG's lines, or None when the run made none (or it is no file)."""
    path = workdir / "GED.LOG"
    return path.read_bytes().decode("cp437").split("\r\n") if path.is_file() else None


def counts_of(result):
    match = COUNTS.search(result["stderr"])
    assert match, f"no operation count from the test build: {result['stderr']!r}"
    return tuple(int(n) for n in match.groups())


def sweep(base, ged, count, **kwargs):
    """Runs every failing operation 1..count, in parallel, each in its own directory."""
    workers = max(2, (os.cpu_count() or 2))
    with concurrent.futures.ThreadPoolExecutor(workers) as pool:
        return list(pool.map(lambda n: run_faults(base / f"n{n}", ged, failing=n, **kwargs),
                             range(1, count + 1)))


def judge(result):
    """What is wrong with one run that had a failing operation (None when it ended cleanly),
    and how it ended: the (operation, file) its report names, or (COMMAND_LINE, the line)."""
    n = result["failing"]
    if result["hang"]:
        return f"N={n}: no end within 30 s", None
    if result["status"] < 0:
        return f"N={n}: killed by signal {-result['status']}", None
    if any(text in result["stderr"] for text in SANITIZER_TEXTS):
        return f"N={n}: sanitizer report {result['stderr'][:300]!r}", None
    if not result["input_kept"]:
        return f"N={n}: the input was changed", None
    # The command-line checks answer a failure in words and end the run normally, before
    # anything is created; judge_all sees that they come first.
    if result["last_line"] in COMMAND_LINE_STOPS:
        ok = result["status"] == 1 and result["files"] == ["in.ged"]
        problem = None if ok else f"N={n}: {result['status']} {result['last_line']!r}"
        return problem, (COMMAND_LINE, result["last_line"])
    if COUNTS.search(result["stderr"]):
        return f"N={n}: the run went on to its end (status {result['status']})", None
    match = REPORT.fullmatch(result["last_line"])
    if not match:
        return (f"N={n}: last line {result['last_line']!r} is no run-time error report "
                f"(status {result['status']}, files {result['files']}, "
                f"standard error {result['stderr'][:300]!r})"), None
    number, operation, path = match.groups()
    if int(number) != EIO or result["status"] != EIO:
        return f"N={n}: report {number}, status {result['status']}, wanted {EIO}", None
    if path not in PROGRAM_FILES:
        return f"N={n}: the report names {path!r}", None
    return None, (operation, path)


def judge_all(results):
    """The problems of a sweep and the (operation, file) pairs its reports named."""
    problems, named, stops, reports = [], set(), [], []
    for result in results:
        problem, pair = judge(result)
        if problem:
            problems.append(problem)
        if pair and pair[0] == COMMAND_LINE:
            stops.append((result["failing"], pair[1]))
        elif pair:
            named.add(pair)
            reports.append(result["failing"])
    problems += stop_reason_problems(results)
    # The extract's creation is always among the operations; the command-line checks come
    # before every operation of the run itself.
    if [text for _, text in stops].count("Kan ej skapa utfilen") != 1:
        problems.append(f"the command-line stops were {stops}")
    if stops and reports and max(n for n, _ in stops) > min(reports):
        problems.append(f"a command-line stop after a run-time error: {stops}")
    return problems, named


def stop_reason_problems(results):
    """While GED.LOG is open (after its creation, before its closing), a failed operation on
    any other file leaves "Körningen avbröts: " and the report as the log's last entry; a
    failure on the log itself, or outside that span, leaves no such entry."""
    judged = [(result, judge(result)[1]) for result in results]
    created = [r["failing"] for r, pair in judged if pair == ("skapande", "GED.LOG")]
    closed = [r["failing"] for r, pair in judged if pair == ("stängning", "GED.LOG")]
    if len(created) != 1 or len(closed) != 1:
        return [f"GED.LOG created at {created}, closed at {closed}"]
    problems = []
    for result, pair in judged:
        if not pair or pair[0] == COMMAND_LINE:
            continue
        n, lines = result["failing"], result["log_lines"] or []
        entry = ("Körningen avbröts: " + result["last_line"])[:80]
        wanted = created[0] < n < closed[0] and pair[1] != "GED.LOG"
        if wanted and lines[-2:] != [entry, ""]:
            problems.append(f"N={n}: the log ends {lines[-3:]!r}, wanted {entry!r}")
        if not wanted and any(line.startswith("Körningen avbröts") for line in lines):
            problems.append(f"N={n}: a stop entry in the log for {pair}")
    return problems


@pytest.fixture(scope="module")
def swapping_run(tmp_path_factory):
    ged = swapping_input()
    result = run_faults(tmp_path_factory.mktemp("reference"), ged)
    assert result["status"] == 0, result["text"]
    operations, swapped_out, read_back = counts_of(result)
    assert swapped_out > 0 and read_back > 0, "the reference run does not swap"
    assert "KVSWAP.TMP" not in result["files"]
    return ged, operations


def test_the_operation_count_is_exact(swapping_run, tmp_path):
    """Failing one beyond the last operation changes nothing; failing the last one does."""
    ged, operations = swapping_run
    beyond = run_faults(tmp_path / "beyond", ged, failing=operations + 1)
    assert beyond["status"] == 0 and counts_of(beyond)[0] == operations
    last = run_faults(tmp_path / "last", ged, failing=operations)
    assert last["status"] == EIO
    # The last operation of a run that swapped is the deletion of the swap file.
    assert last["last_line"] == f"Körfel {EIO} vid borttagning av KVSWAP.TMP"


def test_every_file_operation_of_a_swapping_run_failing_in_turn(swapping_run, tmp_path):
    ged, operations = swapping_run
    problems, named = judge_all(sweep(tmp_path, ged, operations))
    assert not problems, "\n".join(problems[:20])
    # Every kind of operation on every file of the run was among those failed.
    wanted = {
        ("öppning", "in.ged"), ("storleksmätning", "in.ged"), ("läsning", "in.ged"),
        ("stängning", "in.ged"),
        ("skrivning", "ut.txt"), ("stängning", "ut.txt"),
        ("skapande", "GED.LOG"), ("skrivning", "GED.LOG"), ("stängning", "GED.LOG"),
        ("skapande", "KVSWAP.TMP"), ("storleksmätning", "KVSWAP.TMP"),
        ("positionering", "KVSWAP.TMP"), ("skrivning", "KVSWAP.TMP"), ("läsning", "KVSWAP.TMP"),
        ("stängning", "KVSWAP.TMP"), ("borttagning", "KVSWAP.TMP"),
    }
    assert wanted <= named, f"never failed: {sorted(wanted - named)}"


def test_every_file_operation_around_a_screen_dump_failing_in_turn(tmp_path):
    """Alt+8 in the memory box at the start writes SCREEN.SCR; each of its operations too."""
    reference = run_faults(tmp_path / "reference", SMALL_INPUT, heap=BOX_HEAP, stdin=ALT_8)
    assert reference["status"] == 0, reference["text"]
    assert "SCREEN.SCR" in reference["files"]
    operations = counts_of(reference)[0]
    problems, named = judge_all(sweep(tmp_path, SMALL_INPUT, operations, heap=BOX_HEAP,
                                      stdin=ALT_8))
    assert not problems, "\n".join(problems[:20])
    wanted = {("skapande", "SCREEN.SCR"), ("skrivning", "SCREEN.SCR"),
              ("stängning", "SCREEN.SCR")}
    assert wanted <= named, f"never failed: {sorted(wanted - named)}"
