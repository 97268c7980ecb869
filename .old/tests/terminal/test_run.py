"""The program as a user sees it in an 80x25 terminal: the usage text, a whole run with its
progress figure, "Klart!", the summary and the banner, Ctrl-C during a long run, and the same
texts when the output is a pipe."""
import pathlib
import re
import subprocess
import time

import pytest

from conftest import binary

EXAMPLE = pathlib.Path(__file__).parents[2] / "examples" / "svenska_familjer.ged"
USAGE = ["", "MORAX - Skapar utdrag till ORTREG ur en GEDCOM-fil", "Anrop:",
         "MORAX infil utfil medlemsnummer", "Felutskrifter och annan information i GED.LOG", ""]
BANNER = ["MORAX - version 3 - från MORAX-projektet.",
          "Synpunkter och felrapporter tas tacksamt emot.", ""]
SUMMARY = "5 personer och 2 giften lästa, 13 rader skrivna till utfilen."
CLOSING = ["Klart!", "", SUMMARY, "Inspektera GED.LOG.", ""] + BANNER


def rows(term, first, last):
    return [term.row(n).rstrip() for n in range(first, last + 1)]


def wait_until(term, predicate, what, timeout=30):
    deadline = time.monotonic() + timeout
    while not predicate():
        if time.monotonic() > deadline or not term.child.isalive():
            raise AssertionError(f"{what} did not appear; screen:\n{term.text()}")
        term.pump(0.02)


def long_input(path):
    """Lines that are each logged in both passes, so that a run lasts some seconds."""
    path.write_bytes(b"0 HEAD\r\n1 CHAR IBMPC\r\n" + b"x\r\n" * 400_000)


def test_usage_text_and_banner(terminal, tmp_path):
    term = terminal("morax", "in.ged")
    assert term.wait_exit() == 1
    assert rows(term, 1, 9) == USAGE + BANNER
    assert list(tmp_path.iterdir()) == []


def test_a_whole_run_ends_with_klart_summary_and_banner(terminal, tmp_path):
    (tmp_path / "in.ged").write_bytes(EXAMPLE.read_bytes())
    term = terminal("morax", "in.ged", "ut.txt", "4711")
    assert term.wait_exit() == 0
    assert rows(term, 1, 9) == [""] * 9  # the run took over the screen and cleared it
    assert rows(term, 10, 17) == CLOSING
    assert not term.screen.cursor.hidden
    assert term.screen.cursor.y + 1 == 18


def test_progress_on_row_ten_then_ctrl_c_ends_with_255_and_restores_the_terminal(terminal,
                                                                                tmp_path):
    long_input(tmp_path / "in.ged")
    script = (f"exec 2>/dev/null; trap true INT; stty -g > before; "
              f"{binary('morax')} in.ged ut.txt 4711; echo \"status $?\" > status; "
              f"stty -g > after; echo AFTER; sleep 5")
    term = terminal("/bin/sh", "-c", script)
    seen = {}
    for label in ("Pass1", "Pass2"):
        wait_until(term, lambda: re.fullmatch(label + r" \d+%", term.row(10).rstrip()),
                   f"the {label} figure")
        seen[label] = term.row(10).rstrip()
        assert rows(term, 1, 9) == [""] * 9
    percent = int(seen["Pass2"].split()[1].rstrip("%"))
    assert 0 <= percent <= 100
    term.send("ctrl_c")
    term.wait_for("AFTER")
    assert (tmp_path / "status").read_text().split() == ["status", "255"]
    assert re.fullmatch(r"Pass2 \d+%\^C", term.row(10).rstrip()), term.row(10)
    assert term.row(11).startswith("AFTER")
    assert (tmp_path / "before").read_text() == (tmp_path / "after").read_text()
    assert not term.screen.cursor.hidden
    # Files are left as they stood: the log of the broken run ends inside pass 2.
    log = (tmp_path / "GED.LOG").read_bytes()
    assert b"Startar pass 2\r\n" in log and b"Pass 2 klart" not in log


def test_output_to_a_pipe_shows_the_same_texts_without_escape_sequences(tmp_path):
    (tmp_path / "in.ged").write_bytes(EXAMPLE.read_bytes())
    run = subprocess.run([binary("morax"), "in.ged", "ut.txt", "4711"], cwd=tmp_path,
                         stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
    assert run.returncode == 0
    assert b"\x1b" not in run.stdout
    lines = run.stdout.decode("utf-8").split("\n")
    # The progress figure leaves one line per pass, as it stood at the end of the pass: each
    # line counts its length and 1.5 for its CR LF, so a pass ends short of 100%.
    size = EXAMPLE.stat().st_size
    line_count = EXAMPLE.read_bytes().count(b"\r\n")
    final = int((size - line_count / 2) * 100 / size + 0.5)
    assert final < 100
    assert lines[:2] == [f"Pass1 {final}%", f"Pass2 {final}%"]
    assert lines[2:-1] == CLOSING
    assert lines[-1] == ""


@pytest.mark.parametrize("term_name, window, frame", [("xterm", 0x74, 0x70),  # colour set
                                                      ("vt100", 0x07, 0x0F)])  # monochrome set
def test_attribute_set_follows_the_display(terminal, tmp_path, term_name, window, frame):
    # The heap of morax_tinyheap refuses the read buffer, so the run shows its report in the
    # message box, drawn in the message colours of the set chosen at start.
    (tmp_path / "in.ged").write_bytes(EXAMPLE.read_bytes())
    term = terminal("morax_tinyheap", "in.ged", "ut.txt", "4711", env={"TERM": term_name})
    term.wait_for("vill ha 6400")
    term.pump(0.3)
    box_row = next(r for r in range(1, 26) if "vill ha 6400" in term.row(r))
    text_column = term.row(box_row).index("Minnet") + 1
    assert term.attribute(box_row, text_column) == window
    assert term.attribute(box_row, text_column - 1) == frame  # the frame's left edge
    term.send("esc")
    assert term.wait_exit() == 0
