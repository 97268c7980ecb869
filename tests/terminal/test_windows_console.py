"""The Windows build in an 80x25 pseudo-terminal through Wine's console: the progress of a run
and its closing texts, a message box with the keys it acts on (F1, Alt+8, Alt+9, Esc), and
Ctrl-C. Wine draws the console's cells into the terminal itself; the program reads its keys as
console input records.

Runs with MORAX_TARGET=windows (scripts/test-windows). The console shows the PC's blink bit as
a bright background; the attributes compared here have none.
"""
import pathlib

import pytest

from conftest import WINDOWS
from test_boxes import DUMP_SIZE
from test_run import rows, wait_until

pytestmark = pytest.mark.skipif(not WINDOWS, reason="the Windows build under Wine")

EXAMPLE = pathlib.Path(__file__).parents[2] / "examples" / "svenska_familjer.ged"
SUMMARY = "5 personer och 2 giften lästa, 13 rader skrivna till utfilen."
MESSAGE_TITLE = " Tryck ESC "
# Wine's start and its console are slow to come up the first time a prefix is used.
FIRST_SCREEN_SECONDS = 60


def test_a_run_shows_its_progress_and_ends_with_klart_and_the_summary(terminal, tmp_path):
    # Lines logged in both passes, so that the progress figure stands for a while.
    (tmp_path / "in.ged").write_bytes(b"0 HEAD\r\n1 CHAR IBMPC\r\n" + b"x\r\n" * 60_000 +
                                      EXAMPLE.read_bytes())
    term = terminal("morax", "in.ged", "ut.txt", "4711")
    wait_until(term, lambda: term.row(10).startswith("Pass"), "the progress figure",
               FIRST_SCREEN_SECONDS)
    assert term.wait_exit(timeout=120) == 0
    assert rows(term, 10, 14) == ["Klart!", "", SUMMARY, "Inspektera GED.LOG.", ""]
    assert term.row(15).startswith("MORAX - version 3 - från")


def test_a_message_box_with_its_keys(terminal, tmp_path):
    term = terminal("box_driver", "--colour", "message", "Hej hopp", "pause")
    wait_until(term, lambda: MESSAGE_TITLE in term.row(13), "the box", FIRST_SCREEN_SECONDS)
    term.pump(0.5)
    assert term.row(13)[31:48] == "╔══ Tryck ESC ══╗"
    assert term.row(14)[31:48] == "║Hej hopp       ║"
    assert term.row(15)[31:48] == "╚═══════════════╝"
    # The colour set's message box: window 74, frame 70, title 1E; the status line 0F.
    assert term.attribute(14, 33) == 0x74
    assert term.attribute(13, 32) == 0x70
    assert term.attribute(13, 36) == 0x1E
    assert all(term.attribute(25, column) == 0x0F for column in range(1, 81))
    bells = term.raw.count(b"\x07")
    term.send("f1")
    term.pump(1.0)
    assert MESSAGE_TITLE in term.row(13)
    assert term.raw.count(b"\x07") > bells
    term.send("alt_8")
    dump = tmp_path / "SCREEN.SCR"
    wait_until(term, lambda: dump.exists() and dump.stat().st_size == DUMP_SIZE, "SCREEN.SCR")
    assert MESSAGE_TITLE in term.row(13)
    term.send("alt_9")
    wait_until(term, lambda: term.row(2)[59:78].strip() != "", "the memory figures")
    total, largest = term.row(2)[59:78].strip().split("-")
    assert int(total) >= int(largest) > 0
    term.send("esc")
    wait_until(term, lambda: MESSAGE_TITLE not in term.row(13), "the box closing")
    assert term.row(2)[59:78].strip() == f"{total}-{largest}"  # the figures stay
    term.send("x")  # the pause
    assert term.wait_exit() == 0


def test_ctrl_c_in_a_box_ends_with_255(terminal):
    term = terminal("box_driver", "--mono", "message", "Hej")
    wait_until(term, lambda: MESSAGE_TITLE in term.row(13), "the box", FIRST_SCREEN_SECONDS)
    term.send("ctrl_c")
    assert term.wait_exit() == 255
