"""A run broken off by a failed file operation gives the terminal back.

From a sweep of every failing operation without a terminal (the helpers of the end-to-end
fault tests), one operation of each kind on each file is taken, and that run is repeated in
a pseudo-terminal: the report stands on the screen, the status is the error number, and
`stty -a` in the same terminal afterwards finds the modes as they were, with the cursor
shown. The screen dump is failed from its Esc box, where Alt+8 is pressed.
"""
import importlib.util
import pathlib

from conftest import binary

_spec = importlib.util.spec_from_file_location(
    "fault_runs", pathlib.Path(__file__).parents[1] / "end_to_end" / "test_faults.py")
fault_runs = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(fault_runs)

SCRIPT = ("trap true INT; stty -a > before; MORAX_FAIL_OPERATION={n} {env}{program} "
          "in.ged ut.txt 4711; echo \"status $?\" > status; stty -a > after; echo AFTER; "
          "sleep 5")


def first_of_each_kind(results):
    """{(operation, file): the first N whose failure the report names so}."""
    chosen = {}
    for result in results:
        problem, pair = fault_runs.judge(result)
        assert problem is None, problem
        if pair and pair[0] != fault_runs.COMMAND_LINE and pair not in chosen:
            chosen[pair] = result["failing"]
    return chosen


def sample(base, ged, **kwargs):
    reference = fault_runs.run_faults(base / "reference", ged, **kwargs)
    operations = fault_runs.counts_of(reference)[0]
    return first_of_each_kind(fault_runs.sweep(base, ged, operations, **kwargs))


def run_in_terminal(terminal, workdir, ged, n, heap=None, keys_after=None):
    workdir.mkdir()
    (workdir / "in.ged").write_bytes(ged)
    env = f"MORAX_FAULTS_HEAP={heap} " if heap else ""
    term = terminal("/bin/sh", "-c",
                    SCRIPT.format(n=n, env=env, program=binary(fault_runs.FAULTS)),
                    cwd=workdir)
    if keys_after:
        shown, keys = keys_after
        term.wait_for(shown)
        term.send(keys)
    term.wait_for("AFTER", timeout=60)
    return term


def check(term, workdir, ged, operation, path):
    problems = []
    report = f"Körfel {fault_runs.EIO} vid {operation} av {path}"
    if report not in term.text():
        problems.append(f"{report!r} is not on the screen:\n{term.text()}")
    status = (workdir / "status").read_text().split()
    if status != ["status", str(fault_runs.EIO)]:
        problems.append(f"{report}: {status}")
    before, after = (workdir / "before").read_text(), (workdir / "after").read_text()
    if after != before or not {"icanon", "echo"} <= set(after.split()):
        problems.append(f"{report}: terminal modes not given back:\n{after}")
    if term.screen.cursor.hidden:
        problems.append(f"{report}: the cursor stays hidden")
    if (workdir / "in.ged").read_bytes() != ged:
        problems.append(f"{report}: the input was changed")
    return problems


def test_a_failed_operation_of_each_kind_gives_the_terminal_back(terminal, tmp_path):
    ged = fault_runs.swapping_input()
    chosen = sample(tmp_path / "sweep", ged)
    assert ("skrivning", "KVSWAP.TMP") in chosen and ("skrivning", "ut.txt") in chosen
    problems = []
    for (operation, path), n in sorted(chosen.items()):
        workdir = tmp_path / f"pty{n}"
        term = run_in_terminal(terminal, workdir, ged, n)
        problems += check(term, workdir, ged, operation, path)
    assert not problems, "\n".join(problems)


def test_a_failed_screen_dump_from_its_box_gives_the_terminal_back(terminal, tmp_path):
    ged = fault_runs.SMALL_INPUT
    heap = fault_runs.BOX_HEAP
    chosen = sample(tmp_path / "sweep", ged, heap=heap, stdin=fault_runs.ALT_8)
    dump = {pair: n for pair, n in chosen.items() if pair[1] == "SCREEN.SCR"}
    assert {operation for operation, _ in dump} == {"skapande", "skrivning", "stängning"}
    problems = []
    for (operation, path), n in sorted(dump.items()):
        workdir = tmp_path / f"pty{n}"
        term = run_in_terminal(terminal, workdir, ged, n, heap=heap,
                               keys_after=("vill ha 6400", "alt_8"))
        problems += check(term, workdir, ged, operation, path)
    assert not problems, "\n".join(problems)
