"""Endless key input while a box waits, without a terminal.

morax_tinyheap cannot give the read buffer and shows the memory report in the Esc box, whose
key reader then reads standard input. However many bytes come, and however long none of them
is Esc, the program's memory stays what it was: bytes are decoded as they are read and no more
of them are read than the keys waiting can take. Memory is measured by the peak resident size
the system reports (VmHWM), after a given number of bytes has been read, never over a time.
"""
import pathlib
import subprocess
import threading
import time

import pytest

from conftest import WINDOWS, command

# The figures are the Linux process's own, from /proc.
pytestmark = pytest.mark.skipif(WINDOWS, reason="reads the figures of a Linux process")

SMALL_INPUT = (b"0 HEAD\r\n1 CHAR IBMPC\r\n0 @I1@ INDI\r\n1 NAME Anna /Berg/\r\n1 BIRT\r\n"
               b"2 DATE 1900\r\n2 PLAC Mora\r\n0 TRLR\r\n")
MEGABYTE = 1 << 20
# Far above what the program needs (a few MB), far below what keeping the bytes would take.
PEAK_BOUND_KB = 24 * 1024


def status_value(pid, name):
    for line in pathlib.Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith(name + ":"):
            return int(line.split()[1])
    raise AssertionError(f"no {name} for {pid}")


def bytes_read(pid):
    for line in pathlib.Path(f"/proc/{pid}/io").read_text().splitlines():
        if line.startswith("rchar:"):
            return int(line.split()[1])
    raise AssertionError(f"no rchar for {pid}")


def start(tmp_path, stdin):
    (tmp_path / "in.ged").write_bytes(SMALL_INPUT)
    return subprocess.Popen([*command("morax_tinyheap"), "in.ged", "ut.txt", "4711"], cwd=tmp_path,
                            stdin=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def test_standard_input_from_dev_zero_keeps_memory_flat_while_the_box_waits(tmp_path):
    with open("/dev/zero", "rb") as zeros:
        program = start(tmp_path, zeros)
    try:
        deadline = time.monotonic() + 60
        while bytes_read(program.pid) < 16 * MEGABYTE:
            assert program.poll() is None, "no byte of /dev/zero is Esc: the box waits on"
            assert time.monotonic() < deadline, "the key reader stopped reading"
            time.sleep(0.05)
        assert status_value(program.pid, "VmHWM") < PEAK_BOUND_KB
        assert program.poll() is None
    finally:
        program.kill()
        program.wait()


def test_a_paste_of_megabytes_keeps_memory_flat_and_the_esc_after_it_closes_the_box(tmp_path):
    program = start(tmp_path, subprocess.PIPE)
    paste = (b"Lorem ipsum \xc3\xa5\xc3\xa4\xc3\xb6 dolor\r\n" * 65536)[:MEGABYTE]
    written = threading.Event()

    def write_paste():
        for _ in range(8):
            program.stdin.write(paste)
        program.stdin.flush()
        written.set()

    writer = threading.Thread(target=write_paste, daemon=True)
    writer.start()
    try:
        # The writes return only once the program has read all but what the pipe holds.
        assert written.wait(120), "the key reader stopped reading"
        assert status_value(program.pid, "VmHWM") < PEAK_BOUND_KB
        assert program.poll() is None, "nothing pasted was Esc"
        program.stdin.write(b"\x1b")
        program.stdin.close()
        assert program.wait(60) == 0
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()
    assert b"Berg\x04Mora\x041900\x044711" in (tmp_path / "ut.txt").read_bytes()
