"""The screen layer on a terminal and off it, through screen_driver: the cell model drawn at the
top left in its characters and colours, only changed cells rewritten, plain lines before the
program takes the screen and whenever the output is no terminal, the terminal handed back on
every way out, Ctrl-C as Ctrl-Break, keys typed ahead, the mouse."""
import os
import re
import signal
import subprocess
import time

import termios

import pytest

from conftest import binary

DRIVER = "screen_driver"
ESC = b"\x1b"
EXIT_CTRL_BREAK = 255

# The glyphs of the control codes as the PC screen shows them (Python's cp437 codec has the
# control characters themselves there).
CONTROL_GLYPHS = ("\u0020\u263a\u263b\u2665\u2666\u2663\u2660\u2022\u25d8\u25cb\u25d9\u2642"
                  "\u2640\u266a\u266b\u263c\u25ba\u25c4\u2195\u203c\u00b6\u00a7\u25ac\u21a8"
                  "\u2191\u2193\u2192\u2190\u221f\u2194\u25b2\u25bc")


def glyph(byte):
    if byte < 0x20:
        return CONTROL_GLYPHS[byte]
    if byte == 0x7F:
        return "\u2302"
    return bytes([byte]).decode("cp437")


def drive(terminal, *steps, **kwargs):
    return terminal(DRIVER, "start", *steps, **kwargs)


def wait_until(term, predicate, what, timeout=10):
    deadline = time.monotonic() + timeout
    while not predicate():
        if time.monotonic() > deadline:
            raise AssertionError(f"{what} did not happen; screen:\n{term.text()}")
        term.pump(0.05)


def run_plain(*steps, stdin=b""):
    """The driver with standard output a pipe."""
    return subprocess.run([binary(DRIVER), "start", *steps], input=stdin, capture_output=True,
                          timeout=30)


def test_the_model_is_drawn_at_the_top_left_cell_by_cell(terminal):
    term = drive(terminal, "clear", "table", "colours", "write", "drawn", "keys", "1")
    term.wait_for("drawn")
    term.pump(0.2)
    for byte in range(256):
        row, column = 3 + byte // 32, 1 + byte % 32
        assert term.cell(row, column).data == glyph(byte), hex(byte)
        assert term.attribute(row, column) == 0x07, hex(byte)
    for attribute in range(256):
        row, column = 12 + attribute // 32, 1 + attribute % 32
        assert term.cell(row, column).data == "X"
        assert term.attribute(row, column) == attribute, hex(attribute)
    assert term.row(1).startswith("drawn")
    # Colours are always explicit, never the terminal's own default.
    for row in range(1, 26):
        for column in range(1, 81):
            cell = term.cell(row, column)
            assert cell.fg != "default" and cell.bg != "default", (row, column)
    term.send("esc")
    assert term.wait_exit() == 0


def test_a_second_refresh_rewrites_only_the_changed_cells(terminal):
    term = drive(terminal, "clear", "table", "colours", "write", "one", "keys", "1",
                 "direct", "20", "70", "4E", "Z", "write", "two", "keys", "1")
    term.wait_for("one")
    term.pump(0.3)
    first = len(term.raw)
    assert first > 2000, "the first refresh draws the whole screen"
    term.send("q")
    wait_until(term, lambda: term.cell(20, 70).data == "Z", "the direct write shown")
    term.wait_for("two")
    term.pump(0.3)
    second = bytes(term.raw[first:])
    assert term.attribute(20, 70) == 0x4E
    assert term.row(1).startswith("one[1071]two")
    # "[1071]two" and "Z", with their positions and attributes: a few dozen bytes.
    assert len(second) < 120, second
    term.send("esc")
    assert term.wait_exit() == 0


def test_output_before_the_first_clear_is_plain_lines(terminal):
    term = drive(terminal, "line", "f\\x94rsta raden", "write", "utan slut", "sleep", "300",
                 "clear", "write", "efter", "keys", "1")
    term.wait_for("efter")
    raw = bytes(term.raw)
    before = raw[:raw.index(ESC)]
    assert before == "f\u00f6rsta raden\r\nutan slut\r\n".encode()
    term.send("esc")
    assert term.wait_exit() == 0


def test_a_run_that_never_clears_writes_no_escape_sequence(terminal):
    term = drive(terminal, "line", "", "line", "MORAX - Skapar utdrag", "end", "1")
    assert term.wait_exit() == 1
    assert bytes(term.raw) == b"\r\nMORAX - Skapar utdrag\r\n"


SHELL_STEPS = {
    "normal end": (["line", "second"], 0),
    "EndProgram": (["line", "second", "end", "3"], 3),
    "exit": (["line", "second", "exit", "4"], 4),
    "SIGTERM": (["line", "second", "signal", str(int(signal.SIGTERM))], 128 + signal.SIGTERM),
    "SIGHUP": (["line", "second", "signal", str(int(signal.SIGHUP))], 128 + signal.SIGHUP),
    "SIGSEGV": (["line", "second", "signal", str(int(signal.SIGSEGV))], 128 + signal.SIGSEGV),
    "Ctrl-C": (["line", "second", "progress", "Pass1"], 255),
}


@pytest.mark.parametrize("way_out", SHELL_STEPS)
def test_every_way_out_restores_the_terminal_and_leaves_the_cursor_below(terminal, tmp_path,
                                                                         way_out):
    steps, status = SHELL_STEPS[way_out]
    driver = binary(DRIVER)
    args = " ".join(f"'{s}'" for s in
                    ["start", "clear", "mouse", "direct", "6", "1", "1E", "last written", "line",
                     "first"] + steps)
    # The shell says nothing of a signal that ended the driver (its errors go nowhere) and
    # outlives a Ctrl-C.
    script = (f"exec 2>/dev/null; trap true INT; stty -g > before; {driver} {args}; "
              f"echo \"status $?\" > status; stty -g > after; echo AFTER; sleep 5")
    term = terminal("/bin/sh", "-c", script)  # an absolute name runs that program
    if way_out == "Ctrl-C":
        wait_until(term, lambda: "Pass1" in term.row(10), "the progress figure")
        term.send("ctrl_c")
    term.wait_for("AFTER")
    assert (tmp_path / "status").read_text().split() == ["status", str(status)]
    assert (tmp_path / "before").read_text() == (tmp_path / "after").read_text()
    after_row = next(r for r in range(1, 26) if "AFTER" in term.row(r))
    lowest = 10 if way_out == "Ctrl-C" else 6
    assert after_row == lowest + 1, term.text()
    assert not term.screen.cursor.hidden
    raw = bytes(term.raw)
    assert raw.rindex(b"\x1b[?1003l") > raw.rindex(b"\x1b[?1003h"), "mouse reporting left on"
    assert raw.rindex(b"\x1b[?7h") > raw.rindex(b"\x1b[?7l"), "autowrap left off"
    assert term.attribute(13, 41) == 0x07, "the pointer is left behind on the screen"
    cell = term.cell(after_row, 1)
    assert (cell.fg, cell.bg) == ("default", "default"), "colours not reset"
    if way_out == "Ctrl-C":
        assert re.fullmatch(r"Pass1 \d+%\^C *", term.row(10)), term.row(10)


def test_ctrl_c_during_a_pass_ends_at_the_next_output_with_255(terminal):
    term = drive(terminal, "hide", "clear", "progress", "Pass2")
    wait_until(term, lambda: "Pass2" in term.row(10), "the progress figure")
    term.send("ctrl_c")
    assert term.wait_exit() == EXIT_CTRL_BREAK
    assert re.fullmatch(r"Pass2 \d+%\^C *", term.row(10)), term.row(10)
    assert term.screen.cursor.y + 1 == 11 and term.screen.cursor.x == 0
    assert not term.screen.cursor.hidden


def test_ctrl_c_while_keys_are_read_is_the_ctrl_break_key(terminal):
    term = drive(terminal, "clear", "write", "waiting", "keys", "1", "line", "", "end", "0")
    term.wait_for("waiting")
    term.send("ctrl_c")
    assert term.wait_exit() == 0
    assert term.row(1).startswith("waiting[0000]")


def test_a_smaller_terminal_shows_what_fits(terminal):
    term = drive(terminal, "clear", "table", "colours", "direct", "25", "1", "07", "bottom",
                 "direct", "20", "55", "1F", "0123456789", "write", "small", "keys", "1",
                 "sleep", "3000", rows=20, columns=60)
    term.wait_for("small")
    term.pump(0.3)
    assert term.row(20) == " " * 54 + "012345"
    assert term.attribute(20, 60) == 0x1F
    for byte in range(0, 256, 32):
        row = 3 + byte // 32
        assert term.row(row)[:32] == "".join(glyph(b) for b in range(byte, byte + 32))
    term.send("x")
    term.wait_for("small[2D78]")
    assert term.wait_exit() == 0
    # The last line written (row 25) is below the terminal's bottom: the cursor is left on a
    # new line below everything, the screen scrolled up by one.
    assert term.row(19) == " " * 54 + "012345"
    assert term.screen.cursor.y + 1 == 20


def test_typed_keys_are_not_echoed_and_wait_for_the_next_read(terminal):
    term = drive(terminal, "clear", "write", "busy", "sleep", "1500", "keys", "3")
    term.wait_for("busy")
    term.send("a")
    term.send("f1")
    term.send("esc")
    term.pump(0.3)
    assert term.row(1).rstrip() == "busy", "typed keys were echoed"
    term.wait_for("[1E61][3B00][011B]")
    assert term.wait_exit() == 0


def test_during_a_run_the_pointer_follows_and_typed_keys_wait(terminal):
    term = drive(terminal, "clear", "mouse", "figures", "Pass1", "1500", "write", "done",
                 "keys", "3")
    wait_until(term, lambda: "Pass1" in term.row(10), "the progress figure")
    term.send(mouse_report(35, 5, 4))
    term.send("a")
    wait_until(term, lambda: term.attribute(4, 5) == 0x07 ^ 0x77, "the pointer moved")
    assert "done" not in term.text(), "the run was over too soon to tell"
    term.send(b"bc")
    term.wait_for("[1E61][3062][2E63]")
    assert term.wait_exit() == 0


def test_keys_typed_ahead_are_kept_up_to_fifteen(terminal):
    term = drive(terminal, "clear", "figures", "Pass1", "1000", "goto", "1", "1", "keys", "15",
                 "pressed")
    wait_until(term, lambda: "Pass1" in term.row(10), "the progress figure")
    for _ in range(20):
        term.send("x")
        time.sleep(0.02)
    assert term.wait_exit() == 0
    assert (term.row(1) + term.row(2)).rstrip() == "[2D78]" * 15 + "[none]"


def test_keys_typed_before_the_screen_is_taken_are_kept(terminal):
    term = drive(terminal, "line", "early", "sleep", "800", "clear", "keys", "1")
    term.wait_for("early")
    term.send("z")
    term.wait_for("[2C7A]")
    assert term.wait_exit() == 0


def test_without_a_terminal_there_are_plain_lines_and_no_escape_sequence():
    progress = []
    for label, last in (("Pass1", 100), ("Pass2", 99)):
        for percent in range(last + 1):
            progress += ["goto", "1", "10", "eol", "write", f"{label} {percent}%"]
    result = run_plain("line", "b\\x86rjan", "hide", "clear", "mouse", *progress,
                       "goto", "1", "10", "eol", "line", "Klart!", "line", "",
                       "window", "10", "5", "40", "9", " Tryck ESC ", "keys", "1", "remove",
                       "line", "slut")
    assert result.returncode == 0
    assert ESC not in result.stdout
    assert result.stdout.decode() == ("b\u00e5rjan\n[no mouse]\nPass1 100%\nPass2 99%\nKlart!\n\n"
                                      "[011B]\nslut\n")


def test_the_end_of_standard_input_reads_as_esc_for_ever():
    result = run_plain("keys", "4", "line", "", stdin=b"x\x1b[1;3P")
    assert result.returncode == 0
    assert result.stdout == b"[2D78][6800][011B][011B]\n"


def test_held_text_is_printed_however_the_program_ends():
    for way_out in (["end", "3"], ["exit", "4"], ["restore"]):
        result = run_plain("write", "half a line", *way_out)
        assert result.stdout == b"half a line\n", way_out


def test_a_ctrl_c_without_a_terminal_ends_the_same_way():
    process = subprocess.Popen([binary(DRIVER), "start", "clear", "progress", "Pass1"],
                               stdin=subprocess.DEVNULL, stdout=subprocess.PIPE)
    time.sleep(0.5)
    process.send_signal(signal.SIGINT)
    out, _ = process.communicate(timeout=10)
    assert process.returncode == EXIT_CTRL_BREAK
    assert ESC not in out
    assert re.fullmatch(rb"(Pass1 \d+%\n)*Pass1 \d+%\^C\n", out), out[-200:]


@pytest.mark.parametrize("term_name, adapter, mode, mouse", [
    ("xterm", 4, 3, True),
    ("xterm-256color", 4, 3, True),
    ("screen", 4, 3, True),
    ("linux", 4, 3, False),
    ("xterm-mono", 0, 7, True),
    ("vt100", 0, 7, False),
    ("dumb", 0, 7, False),
    ("", 0, 7, False),
])
def test_the_terminal_type_gives_the_adapter_and_the_mouse(terminal, term_name, adapter, mode,
                                                         mouse):
    term = drive(terminal, "clear", "adapter", "mouse", "write", "!", "end", "0",
                 env={"TERM": term_name})
    assert term.wait_exit() == 0
    expected = f"[adapter {adapter} mode {mode}][{'mouse' if mouse else 'no mouse'}]!"
    assert term.row(1).startswith(expected), term.row(1)
    if term_name == "dumb":  # a terminal that cannot place its cursor gets plain lines
        assert ESC not in bytes(term.raw)


def test_no_terminal_is_a_monochrome_adapter_without_a_mouse():
    result = run_plain("adapter", "mouse", "line", "")
    assert result.stdout == b"[adapter 0 mode 7][no mouse]\n"


def mouse_report(button, column, row, release=False):
    return f"\x1b[<{button};{column};{row}{'m' if release else 'M'}".encode()


def test_the_mouse_pointer_follows_the_mouse_and_buttons_give_their_codes(terminal):
    term = drive(terminal, "clear", "colours", "mouse", "buttons", "4", "end", "0")
    term.wait_for("[mouse]")
    term.pump(0.2)
    assert term.attribute(13, 41) == 0x07 ^ 0x77, "the pointer starts at the centre"
    assert term.cell(13, 41).data == " "
    term.send(mouse_report(35, 5, 12))  # motion without a button, onto the colour table
    wait_until(term, lambda: term.attribute(12, 5) == 0x04 ^ 0x77, "the pointer moved")
    assert term.cell(12, 5).data == "X", "the cell keeps its character"
    assert term.attribute(13, 41) == 0x07
    term.send(mouse_report(0, 5, 12) + mouse_report(0, 5, 12, release=True))
    term.send(mouse_report(2, 5, 12) + mouse_report(2, 5, 12, release=True))
    term.send(mouse_report(0, 5, 12) + mouse_report(2, 5, 12))
    term.send(b"k")
    term.wait_for("[mouse][EF00][EE00][EF00][ED00]")
    assert term.wait_exit() == 0
    assert term.attribute(12, 5) == 0x04, "the pointer is left behind on the screen"
    raw = bytes(term.raw)
    assert raw.rindex(b"\x1b[?1003l") > raw.rindex(b"\x1b[?1003h")
    assert b"\x1b[?1006h" in raw


def test_without_a_mouse_driver_reports_are_not_asked_for(terminal):
    term = drive(terminal, "clear", "mouse", "end", "0", env={"TERM": "linux"})
    assert term.wait_exit() == 0
    assert b"\x1b[?1003h" not in bytes(term.raw)
    assert all(term.attribute(13, c) == 0x07 for c in range(1, 81))


def local_modes(term):
    """The pseudo-terminal's local modes as the program left them (read on the master side)."""
    return termios.tcgetattr(term.child.child_fd)[3]


def test_ctrl_z_hands_the_terminal_back_and_continuing_takes_it_again(terminal):
    term = drive(terminal, "clear", "hide", "direct", "3", "3", "1E", "drawn", "keys", "1")
    term.wait_for("drawn")
    term.pump(0.2)
    assert not local_modes(term) & (termios.ECHO | termios.ICANON)
    start = len(term.raw)
    # The driver leads its own session here, so the kernel does not really stop it (an
    # orphaned group): the handler hands the terminal back and takes it again at once.
    term.child.kill(signal.SIGTSTP)
    wait_until(term, lambda: b"\x1b[?7l" in term.raw[start:], "the terminal taken again")
    handed_back = bytes(term.raw[start:])
    assert handed_back.index(b"\x1b[?25h") < handed_back.index(b"\x1b[?7h") < \
        handed_back.index(b"\x1b[?7l")
    assert not local_modes(term) & (termios.ECHO | termios.ICANON)
    retaken = start + bytes(term.raw[start:]).index(b"\x1b[?7l")
    wait_until(term, lambda: b"drawn" in term.raw[retaken:], "the screen drawn anew")
    assert b"\x1b[2J" in term.raw[retaken:]
    term.send("w")
    term.wait_for("[1177]")
    assert term.wait_exit() == 0
