"""Interrupting a long run in a terminal.

Ctrl-C at many points of both passes (at given progress figures, and after given delays)
ends the run with "^C" behind the figure and status 255, leaves the input as it was and the
run log as far as the run came; SIGTERM, SIGHUP and SIGINT sent to the process give the
terminal back before the process ends. The terminal's state is read by `stty -a` in the
same pseudo-terminal afterwards: the shell that started the program runs it.
"""
import os
import pathlib
import re
import signal
import time

import pytest

from conftest import binary

SCRIPT = ("trap true INT; stty -a > before; {program} {input} ut.txt 4711; "
          "echo \"status $?\" > status; stty -a > after; echo AFTER; sleep 5")
FIGURE = re.compile(r"(Pass[12]) (\d+)%")
STOPPED = re.compile(r"(Pass[12]) (\d+)%\^C")


EVENTS = ["BIRT", "CHR", "CONF", "EMIG", "DEAT", "BURI"]


def big_input(persons=40_000):
    """About 14 MB, a run of a second or more: persons with six dated events each and couples
    with one (an index of some hundred pages, so the run also swaps)."""
    lines = ["0 HEAD", "1 CHAR IBMPC"]
    for i in range(1, persons + 1):
        lines += [f"0 @I{i}@ INDI", f"1 NAME Karin /Efternamn{i % 3000}/"]
        for n, event in enumerate(EVENTS):
            lines += [f"1 {event}", f"2 DATE {i % 28 + 1} MAR {1800 + n * 10 + i % 150}",
                      f"2 PLAC Socken {(i + n) % 170}"]
    for i in range(1, persons // 2):
        lines += [f"0 @F{i}@ FAM", f"1 HUSB @I{i}@", f"1 WIFE @I{persons - i}@", "1 MARR",
                  f"2 DATE {1820 + i % 100}", f"2 PLAC Kyrka {i % 5}"]
    lines.append("0 TRLR")
    return ("\r\n".join(lines) + "\r\n").encode("cp437")


@pytest.fixture(scope="module")
def big_file(tmp_path_factory):
    path = tmp_path_factory.mktemp("input") / "big.ged"
    path.write_bytes(big_input())
    return path


def start_run(terminal, tmp_path, big_file):
    os.link(big_file, tmp_path / "big.ged")
    return terminal("/bin/sh", "-c", SCRIPT.format(program=binary("morax"), input="big.ged"))


def figure(term):
    """The progress figure on row 10 as (label, percent), or None."""
    match = FIGURE.fullmatch(term.row(10).rstrip())
    return (match.group(1), int(match.group(2))) if match else None


def wait_for_figure(term, label, percent, timeout=60):
    """Waits until row 10 shows the pass at the percentage or beyond (or the later pass)."""
    deadline = time.monotonic() + timeout
    while True:
        shown = figure(term)
        if shown and (shown[0] > label or (shown[0] == label and shown[1] >= percent)):
            return shown
        if time.monotonic() > deadline or not term.child.isalive():
            raise AssertionError(f"{label} {percent}% did not appear; screen:\n{term.text()}")
        term.pump(0.005)


def morax_pid(term):
    """The program's process: the child of the shell in the terminal that runs morax."""
    deadline = time.monotonic() + 10
    children = pathlib.Path(f"/proc/{term.child.pid}/task/{term.child.pid}/children")
    while time.monotonic() < deadline:
        for pid in children.read_text().split():
            try:
                if pathlib.Path(f"/proc/{pid}/comm").read_text().strip() == "morax":
                    return int(pid)
            except FileNotFoundError:
                pass
        time.sleep(0.005)
    raise AssertionError("the shell did not start morax")


def modes(stty_output):
    """The settings that stty -a lists, as words (a leading '-' means off)."""
    return set(stty_output.split())


def check_terminal_given_back(term, tmp_path):
    term.wait_for("AFTER", timeout=60)
    before = (tmp_path / "before").read_text()
    after = (tmp_path / "after").read_text()
    assert {"icanon", "echo", "isig"} <= modes(after), after
    assert after == before
    assert not term.screen.cursor.hidden
    return (tmp_path / "status").read_text().split()


# Ctrl-C once the figure shows the pass at the percentage. The screen is read with some lag,
# so the program may be further on when the key arrives, never before.
POINTS = [("Pass1", 0), ("Pass1", 40), ("Pass1", 90), ("Pass2", 0), ("Pass2", 35),
          ("Pass2", 70)]


@pytest.mark.parametrize("label, percent", POINTS, ids=[f"{l}-{p}" for l, p in POINTS])
def test_ctrl_c_at_a_progress_figure_ends_the_run_with_255(terminal, tmp_path, big_file, label,
                                                           percent):
    term = start_run(terminal, tmp_path, big_file)
    pressed_at = wait_for_figure(term, label, percent)
    term.send("ctrl_c")
    assert check_terminal_given_back(term, tmp_path) == ["status", "255"]
    stopped = STOPPED.fullmatch(term.row(10).rstrip())
    assert stopped, f"row 10: {term.row(10)!r}"
    # The run stops at a figure it shows after the key, so never before the press.
    assert (stopped.group(1), int(stopped.group(2))) >= pressed_at
    assert term.row(11).startswith("AFTER")
    assert (tmp_path / "big.ged").read_bytes() == big_file.read_bytes()
    # The log is left as far as the run came.
    log = (tmp_path / "GED.LOG").read_bytes()
    assert b"Startar pass 1\r\n" in log and b"Pass 2 klart" not in log
    assert (b"Pass 1 klart" in log) == (stopped.group(1) == "Pass2")
    if stopped.group(1) == "Pass2":
        # Nothing of the program's own runs on the way out: the swap file made in pass 1
        # stays, and so does the extract as far as it was written.
        assert (tmp_path / "KVSWAP.TMP").exists()
        if int(stopped.group(2)) >= 2:
            assert (tmp_path / "ut.txt").stat().st_size > 0


@pytest.mark.parametrize("delay", [0.0, 0.05, 0.2, 0.5])
def test_ctrl_c_after_a_delay_ends_the_run_with_255(terminal, tmp_path, big_file, delay):
    term = start_run(terminal, tmp_path, big_file)
    wait_for_figure(term, "Pass1", 0)
    time.sleep(delay)
    term.send("ctrl_c")
    assert check_terminal_given_back(term, tmp_path) == ["status", "255"]
    assert STOPPED.fullmatch(term.row(10).rstrip()), f"row 10: {term.row(10)!r}"


SIGNALS = [signal.SIGTERM, signal.SIGHUP, signal.SIGINT]


@pytest.mark.parametrize("signal_number", SIGNALS, ids=[s.name for s in SIGNALS])
@pytest.mark.parametrize("label", ["Pass1", "Pass2"])
def test_a_signal_gives_the_terminal_back_before_the_process_ends(terminal, tmp_path, big_file,
                                                                  signal_number, label):
    term = start_run(terminal, tmp_path, big_file)
    pid = morax_pid(term)
    wait_for_figure(term, label, 10)
    os.kill(pid, signal_number)
    status = check_terminal_given_back(term, tmp_path)
    assert status[0] == "status" and status[1] != "0", status
    assert (tmp_path / "big.ged").read_bytes() == big_file.read_bytes()


def test_ctrl_c_in_the_memory_box_of_a_run_ends_it_with_255(terminal, tmp_path):
    """The test build with a heap too small for the read buffer stops in the Esc box."""
    (tmp_path / "in.ged").write_bytes(b"0 HEAD\r\n1 CHAR IBMPC\r\n0 TRLR\r\n")
    term = terminal("/bin/sh", "-c",
                    SCRIPT.format(program=binary("morax_tinyheap"), input="in.ged"))
    term.wait_for("vill ha 6400")
    term.send("ctrl_c")
    assert check_terminal_given_back(term, tmp_path) == ["status", "255"]
    # The buffer is asked for before GED.LOG is made, and nothing runs on the way out.
    assert not (tmp_path / "GED.LOG").exists()
    assert (tmp_path / "ut.txt").read_bytes() == b""
