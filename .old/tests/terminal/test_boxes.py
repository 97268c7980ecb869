"""The message and fatal-error boxes as a user sees them in an 80x25 terminal, through
box_driver: geometry, frames, colours, what the screen looks like after them, and the keys
the box's key reader acts on."""
import os
import re
import subprocess
import time

import pytest

from conftest import binary

MESSAGE_TITLE = " Tryck ESC "
FATAL_TITLE = " Fatalt fel, k\u00f6rningen avbryts. Notera status och tryck ESC "

# window, frame, title attribute; memory and status attribute
SETS = {
    "mono": {"message": (0x07, 0x0F, 0x0F), "fatal": (0x4F, 0x8C, 0x0C), "memory": 0x07,
             "status": 0x0F},
    "colour": {"message": (0x74, 0x70, 0x1E), "fatal": (0x74, 0xCF, 0x4F), "memory": 0x0F,
               "status": 0x0F},
}

DUMP_SIZE = 102 * 162


def pattern_char(row, column):
    """The letter box_driver --fill writes at a cell (1-based)."""
    return chr(ord("A") + (7 * row + column) % 26)


def pattern_attr(row, column):
    return 16 * (row % 8) + 1 + column % 15


def text_of(length):
    return "".join(chr(ord("a") + i % 26) for i in range(length))


def wait_until(term, predicate, what, timeout=15):
    deadline = time.monotonic() + timeout
    while not predicate():
        if time.monotonic() > deadline:
            raise AssertionError(f"{what} did not happen; screen:\n{term.text()}")
        term.pump(0.1)


def settle(term, quiet=0.4):
    """Lets the program draw all it is going to, with nothing sent meanwhile."""
    term.pump(quiet)


def start(terminal, set_name, *commands, fill=True, env=None):
    args = [f"--{set_name}"] + (["--fill"] if fill else []) + list(commands)
    return terminal("box_driver", *args, env=env)


def box_up(term, title, top):
    return title in term.row(top)


def expect_box(term, top, left, right, text, title, colours):
    """A three-row box with the double frame, the title centred in its top border and the text
    from the first interior cell, in the given window, frame and title attributes."""
    window, frame, title_attr = colours
    bottom = top + 2
    corners = {(top, left): "\u2554", (top, right): "\u2557", (bottom, left): "\u255a",
               (bottom, right): "\u255d", (top + 1, left): "\u2551", (top + 1, right): "\u2551"}
    for (row, column), char in corners.items():
        assert term.cell(row, column).data == char, (row, column, term.text())
        assert term.attribute(row, column) == frame, (row, column)
    for column in range(left + 1, right):
        assert term.cell(bottom, column).data == "\u2550", column
        assert term.attribute(bottom, column) == frame, column
    inner = right - left - 1
    border = term.row(top)[left:right - 1]
    at = border.find(title)
    assert at >= 0, f"title not in the top border: {border!r}"
    assert abs(at - (inner - at - len(title))) <= 1, f"title not centred: {border!r}"
    for i in range(inner):
        in_title = at <= i < at + len(title)
        assert term.attribute(top, left + 1 + i) == (title_attr if in_title else frame), i
        if not in_title:
            assert term.cell(top, left + 1 + i).data == "\u2550", i
    assert term.row(top + 1)[left:right - 1] == text.ljust(inner)
    for column in range(left + 1, right):
        assert term.attribute(top + 1, column) == window, column


# Where a mouse driver puts the pointer until the mouse moves: the screen's centre.
POINTER_AT_START = (13, 41)


def expect_pattern(term, rows, columns, pointer=None):
    """The --fill pattern; at the pointer's cell, if given, with its colours complemented."""
    for row in rows:
        for column in columns:
            assert term.cell(row, column).data == pattern_char(row, column), (row, column)
            expected = pattern_attr(row, column)
            if (row, column) == pointer:
                expected ^= 0x77
            assert term.attribute(row, column) == expected, (row, column)


def expect_status_line(term, attribute):
    assert term.row(25) == " " * 80
    for column in range(1, 81):
        assert term.attribute(25, column) == attribute, column


@pytest.mark.parametrize("set_name", ["mono", "colour"])
@pytest.mark.parametrize("length,left,right", [(5, 32, 48), (40, 19, 60), (70, 4, 75),
                                               (76, 1, 78)])
def test_message_box_geometry_colours_and_restore(terminal, set_name, length, left, right):
    text = text_of(length)
    term = start(terminal, set_name, "message", text, "pause")
    term.wait_for(MESSAGE_TITLE)
    settle(term)
    colours = SETS[set_name]
    expect_box(term, 13, left, right, text, MESSAGE_TITLE, colours["message"])
    expect_status_line(term, colours["status"])
    # Around the box the screen is untouched.
    expect_pattern(term, [*range(1, 13), *range(16, 25)], range(1, 81))
    expect_pattern(term, range(13, 16), [*range(1, left), *range(right + 1, 81)])

    term.send("esc")
    wait_until(term, lambda: not box_up(term, MESSAGE_TITLE, 13), "closing the box")
    settle(term)
    # Back as it was, and the pointer that the box hid is shown again.
    expect_pattern(term, range(1, 25), range(1, 81), pointer=POINTER_AT_START)
    expect_status_line(term, colours["status"])
    term.send("x")
    assert term.wait_exit() == 0


@pytest.mark.parametrize("set_name", ["mono", "colour"])
def test_fatal_box_then_cleared_screen_and_fatal_status(terminal, set_name):
    text = text_of(16)
    term = start(terminal, set_name, "fatal", text)
    term.wait_for(FATAL_TITLE)
    settle(term)
    expect_box(term, 18, 4, 69, text, FATAL_TITLE, SETS[set_name]["fatal"])
    expect_pattern(term, range(1, 18), range(1, 81))
    term.send("esc")
    assert term.wait_exit() == 3
    assert term.text().strip() == ""


def test_internal_error_9907(terminal):
    term = start(terminal, "colour", "internal", "9907")
    term.wait_for(FATAL_TITLE)
    settle(term)
    expect_box(term, 18, 4, 69, "Internt fel 9907", FATAL_TITLE, SETS["colour"]["fatal"])
    term.send("esc")
    assert term.wait_exit() == 3
    for row in range(1, 26):
        assert term.row(row) == " " * 80, row
        for column in range(1, 81):
            assert term.attribute(row, column) == 0x07, (row, column)
    assert not term.screen.cursor.hidden


def test_other_keys_leave_the_box_up_and_f1_rings(terminal):
    term = start(terminal, "mono", "message", "Hej", "pause")
    term.wait_for(MESSAGE_TITLE)
    settle(term)
    for key in ["a", "\r", " ", "f1", "alt_f1", b"\x1b[A", "q"]:
        bells = term.raw.count(b"\x07")
        term.send(key)
        settle(term)
        assert box_up(term, MESSAGE_TITLE, 13), key
        expect_box(term, 13, 32, 48, "Hej", MESSAGE_TITLE, SETS["mono"]["message"])
        rang = term.raw.count(b"\x07") - bells
        assert rang == (1 if key in ("f1", "alt_f1") else 0), key
    term.send("esc")
    wait_until(term, lambda: not box_up(term, MESSAGE_TITLE, 13), "closing the box")
    term.send("x")
    assert term.wait_exit() == 0


MEMORY = re.compile(r"(\d+)-(\d+) *")


def memory_figures(term):
    field = term.row(2)[59:78]
    match = MEMORY.fullmatch(field)
    assert match, f"no memory figures at row 2, column 60: {field!r}"
    total, largest = int(match.group(1)), int(match.group(2))
    assert 0 < largest <= total <= 320 * 1024
    return field


@pytest.mark.parametrize("set_name", ["mono", "colour"])
def test_memory_figures_on_alt_9(terminal, set_name):
    # Three boxes of different widths: each keeps a different amount of the screen beneath it.
    term = start(terminal, set_name, "message", "A", "message", text_of(70), "message", "B",
                 "pause")
    term.wait_for(MESSAGE_TITLE)
    settle(term)
    assert term.row(2)[59:78] == "".join(pattern_char(2, c) for c in range(60, 79))
    term.send("alt_9")
    wait_until(term, lambda: MEMORY.fullmatch(term.row(2)[59:78]), "the memory figures")
    first = memory_figures(term)
    for column in range(60, 79):
        assert term.attribute(2, column) == SETS[set_name]["memory"], column
    expect_pattern(term, [2], [*range(1, 60), 79, 80])
    assert box_up(term, MESSAGE_TITLE, 13)

    # The next box's wait draws the figures again, with that box's memory taken.
    term.send("esc")
    wait_until(term, lambda: text_of(70) in term.row(14), "the second box")
    settle(term)
    second = memory_figures(term)
    assert second != first

    # Switched off: the figures stay as they were, and are not drawn again.
    term.send("alt_9")
    settle(term)
    term.send("esc")
    wait_until(term, lambda: "B" in term.row(14)[32:47] and text_of(70) not in term.row(14),
               "the third box")
    settle(term)
    assert memory_figures(term) == second
    term.send("esc")
    wait_until(term, lambda: not box_up(term, MESSAGE_TITLE, 13), "closing the box")
    settle(term)
    assert memory_figures(term) == second
    term.send("x")
    assert term.wait_exit() == 0


def read_dump(path):
    """SCREEN.SCR as rows of (character, attribute) lists, checking its layout."""
    content = path.read_bytes()
    lines = content.split(b"\r\n")
    assert lines[-1] == b"" and len(lines) == 103, len(lines)
    lines = lines[:-1]
    assert all(len(line) == 160 for line in lines)
    assert b"\r" not in content.replace(b"\r\n", b"") and b"\n" not in content.replace(b"\r\n", b"")
    values = [[int(line[i:i + 4]) for i in range(0, 160, 4)] for line in lines]
    for line in lines:
        for i in range(0, 160, 4):
            assert re.fullmatch(rb" *\d+", line[i:i + 4]), line[i:i + 4]
    rows = []
    for r in range(24):
        chars = values[4 * r] + values[4 * r + 1]
        attrs = values[4 * r + 2] + values[4 * r + 3]
        rows.append((chars, attrs))
    assert values[96:] == [[32] * 40] * 6
    return rows


def expect_dump_matches_screen(term, path):
    rows = read_dump(path)
    for r, (chars, attrs) in enumerate(rows, start=1):
        shown = "".join(bytes([c]).decode("cp437") for c in chars)
        assert shown == term.row(r), r
        for column in range(1, 81):
            assert attrs[column - 1] == term.attribute(r, column), (r, column)


def test_alt_8_dumps_the_screen_and_a_second_dump_replaces_it(terminal, tmp_path):
    dump = tmp_path / "SCREEN.SCR"
    dump.write_bytes(b"old\r\n" * 10000)
    term = start(terminal, "mono", "message", "Hej", "fatal", text_of(30))
    term.wait_for(MESSAGE_TITLE)
    settle(term)
    term.send("alt_9")
    wait_until(term, lambda: MEMORY.fullmatch(term.row(2)[59:78]), "the memory figures")
    term.send("alt_8")
    wait_until(term, lambda: dump.exists() and dump.stat().st_size == DUMP_SIZE, "the dump")
    settle(term)
    assert box_up(term, MESSAGE_TITLE, 13)
    expect_dump_matches_screen(term, dump)
    first = dump.read_bytes()

    term.send("esc")
    term.wait_for(FATAL_TITLE)
    settle(term)
    before = dump.stat().st_mtime_ns
    term.send("alt_8")
    wait_until(term, lambda: dump.read_bytes() != first, "the second dump")
    settle(term)
    assert dump.stat().st_size == DUMP_SIZE
    expect_dump_matches_screen(term, dump)
    assert dump.stat().st_mtime_ns >= before
    assert box_up(term, FATAL_TITLE, 18)
    term.send("esc")
    assert term.wait_exit() == 3


def start_dump_into_directory(terminal, tmp_path):
    # Tests run as root, for whom a read-only file is still writable; nobody can open a
    # directory for writing.
    (tmp_path / "SCREEN.SCR").mkdir()
    term = start(terminal, "mono", "message", "Hej", "pause")
    term.wait_for(MESSAGE_TITLE)
    settle(term)
    term.send("alt_8")
    return term


def test_dump_that_cannot_be_written_stops_the_program(terminal, tmp_path):
    term = start_dump_into_directory(terminal, tmp_path)
    assert term.wait_exit() == 21  # EISDIR
    assert (tmp_path / "SCREEN.SCR").is_dir()


def test_dump_failure_report_is_readable(terminal, tmp_path):
    term = start_dump_into_directory(terminal, tmp_path)
    term.wait_exit()
    assert "vid" in term.text() and "SCREEN.SCR" in term.text(), term.text()


def test_ctrl_c_in_a_box_clears_the_screen_and_ends_with_255(terminal):
    term = start(terminal, "colour", "message", "Hej", "pause")
    term.wait_for(MESSAGE_TITLE)
    settle(term)
    term.send("ctrl_c")
    assert term.wait_exit() == 255
    assert term.text().strip() == ""


MOUSE_MODES = {1000, 1002, 1003, 1006}


def test_mouse_click_leaves_the_box_up_and_the_terminal_is_restored(terminal):
    term = start(terminal, "mono", "message", "Hej", "pause")
    term.wait_for(MESSAGE_TITLE)
    settle(term)
    term.send(b"\x1b[<0;10;5M")
    settle(term)
    term.send(b"\x1b[<0;10;5m")
    settle(term)
    assert box_up(term, MESSAGE_TITLE, 13)
    expect_box(term, 13, 32, 48, "Hej", MESSAGE_TITLE, SETS["mono"]["message"])
    # The pointer is hidden while the box is up: the cell under it is as the pattern left it.
    expect_pattern(term, [5], range(1, 81))
    term.send("esc")
    wait_until(term, lambda: not box_up(term, MESSAGE_TITLE, 13), "closing the box")
    settle(term)
    # Shown again where the mouse went.
    expect_pattern(term, range(1, 25), range(1, 81), pointer=(5, 10))
    term.send("x")
    assert term.wait_exit() == 0
    assert not term.screen.cursor.hidden
    assert not {mode << 5 for mode in MOUSE_MODES} & term.screen.mode


def test_without_a_mouse_no_pointer_is_shown(terminal):
    # A terminal type that reports no mouse events: the driver has no mouse.
    term = start(terminal, "mono", "message", "Hej", "pause", env={"TERM": "linux"})
    term.wait_for(MESSAGE_TITLE)
    settle(term)
    term.send("esc")
    wait_until(term, lambda: not box_up(term, MESSAGE_TITLE, 13), "closing the box")
    settle(term)
    expect_pattern(term, range(1, 25), range(1, 81))
    term.send("x")
    assert term.wait_exit() == 0
    assert b"\x1b[?1003h" not in term.raw


@pytest.mark.parametrize("command,argument,status,line", [
    ("message", "Minnet fullt 10-10", 0, "Tryck ESC: Minnet fullt 10-10"),
    ("internal", "9902", 3,
     "Fatalt fel, k\u00f6rningen avbryts. Notera status och tryck ESC: Internt fel 9902"),
])
def test_without_a_terminal_the_box_is_one_line_on_standard_error(tmp_path, command, argument,
                                                                   status, line):
    completed = subprocess.run([binary("box_driver"), command, argument], cwd=tmp_path,
                               input=b"", capture_output=True, timeout=30)
    assert completed.returncode == status
    assert line.encode("utf-8") in completed.stderr.splitlines()
