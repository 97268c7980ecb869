"""Memory shortage as the user meets it, with the program built for heaps far below the
shipped 320 KiB: morax_tinyheap (6800 bytes) cannot give the 6400-byte read buffer and its
reserve, reports that in the Esc box and converts the input without it; morax_tinierheap
(2592 bytes) then cannot give even the first index page and stops with the fatal box.
"""
import re
import subprocess
import time

import pytest

from conftest import binary

# Two persons and one couple: one page and one directory node in each index.
SMALL_GEDCOM = (
    b"0 HEAD\r\n1 CHAR IBMPC\r\n"
    b"0 @I1@ INDI\r\n1 NAME Anna /Svensson/\r\n1 BIRT\r\n2 DATE 5 JAN 1900\r\n2 PLAC Lund\r\n"
    b"0 @I2@ INDI\r\n1 NAME Per /Berg/\r\n1 DEAT\r\n2 DATE 1950\r\n2 PLAC V\x84xj\x94\r\n"
    b"0 @F1@ FAM\r\n1 HUSB @I2@\r\n1 WIFE @I1@\r\n1 MARR\r\n2 DATE 1920\r\n2 PLAC Ystad\r\n"
    b"0 TRLR\r\n"
)
MESSAGE_TITLE = " Tryck ESC "
FATAL_TITLE = " Fatalt fel, k\u00f6rningen avbryts. Notera status och tryck ESC "
BUFFER_REPORT = "Minnet fullt {0} {0} vill ha 6400"


def start(terminal, tmp_path, program):
    (tmp_path / "in.ged").write_bytes(SMALL_GEDCOM)
    return terminal(program, "in.ged", "ut.ort", "4711")


def expect_buffer_box(term, heap_bytes):
    """The report for the buffer, asked for before anything else is in the heap: both figures
    are the whole heap. The box is centred: 37 columns wide, rows 13 to 15."""
    text = BUFFER_REPORT.format(heap_bytes)
    term.wait_for(text)
    term.pump(0.3)
    assert term.row(13)[21:58].startswith("\u2554") and MESSAGE_TITLE in term.row(13)[21:58]
    assert term.row(14)[21:58] == "\u2551" + text + "\u2551"
    assert term.row(15)[21:58] == "\u255a" + "\u2550" * 35 + "\u255d"
    term.pump(0.5)
    assert term.child.isalive(), "the box waits for Esc"


def test_refused_read_buffer_is_reported_and_the_run_goes_on_without_it(terminal, tmp_path):
    term = start(terminal, tmp_path, "morax_tinyheap")
    expect_buffer_box(term, 6800)
    assert (tmp_path / "KVSWAP.TMP").exists(), "the shortage made the swap file"
    term.send("esc")
    assert term.wait_exit() == 0
    assert "Klart!" in term.text()
    assert "2 personer och 1 giften l\u00e4sta" in term.text()
    assert not (tmp_path / "KVSWAP.TMP").exists(), "the normal end deletes the swap file"

    # The same conversion as with the shipped heap, byte for byte.
    shipped = tmp_path / "shipped"
    shipped.mkdir()
    (shipped / "in.ged").write_bytes(SMALL_GEDCOM)
    run = subprocess.run([binary("morax"), "in.ged", "ut.ort", "4711"], cwd=shipped,
                         stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
    assert run.returncode == 0
    extract = (tmp_path / "ut.ort").read_bytes()
    assert extract == (shipped / "ut.ort").read_bytes()
    assert b"Svensson\x04Lund\x041900\x044711" in extract
    assert (tmp_path / "GED.LOG").read_bytes() == (shipped / "GED.LOG").read_bytes()


def test_page_that_cannot_be_had_is_the_fatal_stop(terminal, tmp_path):
    term = start(terminal, tmp_path, "morax_tinierheap")
    expect_buffer_box(term, 2592)
    term.send("esc")
    term.wait_for("vill ha 2048")
    term.pump(0.3)
    # The fatal box at columns 4 to 69, rows 18 to 20, with the figures of the moment.
    assert FATAL_TITLE in term.row(18)[3:69]
    interior = term.row(19)[3:69]
    match = re.fullmatch("\u2551Minnet fullt (\\d+) (\\d+) vill ha 2048 *\u2551", interior)
    assert match, interior
    total, largest = int(match.group(1)), int(match.group(2))
    assert largest <= total <= 2592
    assert largest < 2048 + 580, "the largest block cannot take a page and the reserve"
    # The log says why the run ends, already while the box waits.
    entry = f"K\u00f6rningen avbr\u00f6ts: Minnet fullt {total} {largest} vill ha 2048\r\n"
    assert (tmp_path / "GED.LOG").read_bytes().endswith(entry.encode("cp437"))
    term.pump(0.5)
    assert term.child.isalive(), "the box waits for Esc"
    term.send("esc")
    assert term.wait_exit() == 3
    assert term.text().strip() == "", "after Esc the screen is cleared"
    assert "Klart!" not in term.text()
    # A run that did not end normally leaves the swap file; nothing reached the extract.
    assert (tmp_path / "KVSWAP.TMP").exists()
    assert (tmp_path / "ut.ort").read_bytes() == b""


# Heaps where the run cannot go on: the smallest cannot even give the window of the box for
# the read buffer's report, the others give it but not the index page or node after it.
TINY_HEAPS = [64, 128, 200, 256, 400, 1000, 2000, 2600]
SHELL_SCRIPT = ("stty -g > before; {program} in.ged ut.ort 4711; echo \"status $?\" > status; "
                "stty -g > after; echo AFTER; sleep 5")


@pytest.mark.parametrize("heap", TINY_HEAPS)
def test_a_heap_too_small_for_the_run_ends_it_with_the_terminal_given_back(terminal, tmp_path,
                                                                          heap):
    (tmp_path / "in.ged").write_bytes(SMALL_GEDCOM)
    term = terminal("/bin/sh", "-c", SHELL_SCRIPT.format(program=binary("morax_faults")),
                    env={"MORAX_FAULTS_HEAP": str(heap)})
    deadline = time.monotonic() + 30
    while "AFTER" not in term.text():
        assert time.monotonic() < deadline, term.text()
        term.pump(0.1)
        if "\u2554" in term.text():  # a box is up: Esc closes it
            term.send("esc")
            term.pump(0.3)
    assert (tmp_path / "status").read_text().split() == ["status", "3"]
    assert (tmp_path / "after").read_text() == (tmp_path / "before").read_text()
    assert not term.screen.cursor.hidden
    raw = bytes(term.raw)
    # Autowrap and the cursor, if the program took them, are given back.
    assert raw.rfind(b"\x1b[?7l") < raw.rfind(b"\x1b[?7h") or b"\x1b[?7l" not in raw
    assert raw.rfind(b"\x1b[?25l") < raw.rfind(b"\x1b[?25h") or b"\x1b[?25l" not in raw
    # The one fatal report, in the box or as a line, once.
    assert raw.decode("utf-8", "replace").count(FATAL_TITLE.strip()) == 1
