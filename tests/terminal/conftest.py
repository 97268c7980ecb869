"""Runs a program of the build in an 80x25 pseudo-terminal and reads the screen through pyte,
as a user would see it.

The program's attributes are read back as PC attribute bytes: the screen layer draws
foreground colours with SGR 30-37 / 90-97, backgrounds with 40-47 and the blink bit with SGR 5,
in the PC colour order (0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown,
7 light grey, 8-15 their bright forms). pyte reads SGR 90-97 as the base colour with bold set,
and drops the blink bit; PcScreen keeps it.
"""
import os
import pathlib
import signal
import time

import pexpect
import pyte
import pytest

from build_target import WINDOWS, binary, command

_PYTE_COLOURS = ["black", "blue", "green", "cyan", "red", "magenta", "brown", "white"]
KEYS = {
    "esc": b"\x1b",
    "f1": b"\x1bOP",
    "alt_f1": b"\x1b[1;3P",
    "alt_8": b"\x1b8",
    "alt_9": b"\x1b9",
    "ctrl_c": b"\x03",
}


def spawn_command(program):
    """The executable and leading arguments that start a program in the terminal: a program
    of the build by its name (the Windows one through Wine), any other by its path."""
    if os.path.isabs(program):
        return program, []
    started = command(program)
    return started[0], started[1:]


def _pc_colour(name, default):
    if name == "default":
        return default
    bright = name.startswith("bright")
    base = name[len("bright"):] if bright else name
    if base not in _PYTE_COLOURS:
        raise AssertionError(f"colour {name!r} is not one the screen layer draws")
    return _PYTE_COLOURS.index(base) + (8 if bright else 0)


class PcScreen(pyte.Screen):
    """A pyte screen that keeps the blink bit (SGR 5 / 25) in the cells' strikethrough flag,
    which the screen layer never uses."""

    def select_graphic_rendition(self, *attrs):
        blink = self.cursor.attrs.strikethrough
        params = list(attrs) or [0]
        i = 0
        while i < len(params):
            p = params[i]
            if p == 0 or p == 25:
                blink = False
            elif p == 5:
                blink = True
            elif p in (38, 48):  # extended colours carry their own numbers
                i += 2 if i + 1 < len(params) and params[i + 1] == 5 else 4
            i += 1
        super().select_graphic_rendition(*attrs)
        self.cursor.attrs = self.cursor.attrs._replace(strikethrough=blink)


class Terminal:
    """One program in a pseudo-terminal; the screen is pyte's reading of everything it wrote."""

    def __init__(self, program, args, cwd, rows=25, columns=80, env=None):
        self.screen = PcScreen(columns, rows)
        self.stream = pyte.ByteStream(self.screen)
        self.raw = bytearray()
        environment = {**os.environ, "TERM": "xterm", "LANG": "C.UTF-8", **(env or {})}
        executable, leading = spawn_command(program)
        self.child = pexpect.spawn(executable, leading + list(args), cwd=str(cwd),
                                   env=environment, dimensions=(rows, columns))
        self.status = None

    def pump(self, timeout=0.2):
        """Feeds what the program wrote within the timeout to the screen."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                data = self.child.read_nonblocking(65536, timeout=max(0.0, deadline - time.monotonic()))
            except pexpect.TIMEOUT:
                return
            except pexpect.EOF:
                return
            self.raw += data
            self.stream.feed(data)
            if time.monotonic() >= deadline:
                return

    def text(self):
        return "\n".join(self.screen.display)

    def row(self, n):
        """Screen row n (1-based) as text."""
        return self.screen.display[n - 1]

    def wait_for(self, text, timeout=15):
        deadline = time.monotonic() + timeout
        while text not in self.text():
            if time.monotonic() > deadline:
                raise AssertionError(f"{text!r} did not appear; screen:\n{self.text()}")
            if not self.child.isalive():
                self.pump(0.2)
                if text in self.text():
                    return
                raise AssertionError(f"program ended before {text!r}; screen:\n{self.text()}")
            self.pump(0.1)

    def cell(self, row, column):
        return self.screen.buffer[row - 1][column - 1]

    def attribute(self, row, column):
        """The PC attribute byte of a cell (1-based)."""
        char = self.cell(row, column)
        foreground = _pc_colour(char.fg, 7) | (8 if char.bold else 0)
        background = _pc_colour(char.bg, 0)
        if char.reverse:
            foreground, background = background, foreground
        blink = getattr(char, "blink", False) or char.strikethrough
        return (0x80 if blink else 0) | (background & 7) << 4 | foreground

    def send(self, data):
        self.child.send(KEYS.get(data, data) if isinstance(data, str) else data)

    def wait_exit(self, timeout=30):
        """Waits for the end; answers the exit status (128 + n after signal n)."""
        deadline = time.monotonic() + timeout
        while self.child.isalive():
            if time.monotonic() > deadline:
                self.child.kill(9)
                raise AssertionError(f"program did not end; screen:\n{self.text()}")
            self.pump(0.1)
        self.pump(0.1)
        self.child.close()
        self.status = (self.child.exitstatus if self.child.exitstatus is not None
                       else 128 + self.child.signalstatus)
        return self.status

    def close(self):
        if self.child.isalive():
            self.child.kill(9)
        self.child.close()


EVENTS = ["BIRT", "CHR", "CONF", "EMIG", "DEAT", "BURI"]


def big_input(persons=50_000):
    """About 30 MB: persons with twelve dated events each and couples with one (an index of
    some thousand pages, so the run also swaps)."""
    lines = ["0 HEAD", "1 CHAR IBMPC"]
    for i in range(1, persons + 1):
        lines += [f"0 @I{i}@ INDI", f"1 NAME Karin /Efternamn{i % 3000}/"]
        for n, event in enumerate(EVENTS + EVENTS):
            lines += [f"1 {event}", f"2 DATE {i % 28 + 1} MAR {1800 + n * 10 + i % 150}",
                      f"2 PLAC Socken {(i + n) % 170}"]
    for i in range(1, persons // 2):
        lines += [f"0 @F{i}@ FAM", f"1 HUSB @I{i}@", f"1 WIFE @I{persons - i}@", "1 MARR",
                  f"2 DATE {1820 + i % 100}", f"2 PLAC Kyrka {i % 5}"]
    lines.append("0 TRLR")
    return ("\r\n".join(lines) + "\r\n").encode("cp437")


def morax_pid(term):
    """The program's process: the child of the shell in the terminal that runs morax."""
    deadline = time.monotonic() + 10
    children = pathlib.Path(f"/proc/{term.child.pid}/task/{term.child.pid}/children")
    while time.monotonic() < deadline:
        for pid in children.read_text().split():
            try:
                if pathlib.Path(f"/proc/{pid}/comm").read_text().strip() == "morax":
                    return int(pid)
            except (FileNotFoundError, ProcessLookupError):
                pass  # a child that ended between the listing and the read (ESRCH from proc)
        time.sleep(0.005)
    raise AssertionError("the shell did not start morax")


def ctrl_c_while_held(term, pid):
    """Types Ctrl-C while the program is held, then lets it go on: it meets the key at its
    next output, however fast it runs."""
    os.kill(pid, signal.SIGSTOP)
    term.send("ctrl_c")
    time.sleep(0.05)  # the terminal turns the key into SIGINT, which waits for the program
    os.kill(pid, signal.SIGCONT)


@pytest.fixture
def terminal(tmp_path):
    """terminal(program, *args) starts a program of the build in tmp_path."""
    started = []

    def start(program, *args, **kwargs):
        term = Terminal(program, args, kwargs.pop("cwd", tmp_path), **kwargs)
        started.append(term)
        return term

    yield start
    for term in started:
        term.close()
