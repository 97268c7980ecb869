"""The keyboard on a terminal while the output goes elsewhere.

The shell in a pseudo-terminal runs the program with standard input on the terminal and
standard output (and standard error) sent to a file or a pipe. A box that waits for Esc must
then show its line on the terminal, where the user is; and keys typed during the run must not
be echoed there nor be left for the shell to read and run once the program has ended.
"""
import os
import signal
import time

from conftest import big_input, binary, morax_pid

SMALL_GEDCOM = (
    b"0 HEAD\r\n1 CHAR IBMPC\r\n"
    b"0 @I1@ INDI\r\n1 NAME Anna /Svensson/\r\n1 BIRT\r\n2 DATE 5 JAN 1900\r\n2 PLAC Lund\r\n"
    b"0 TRLR\r\n"
)
BUFFER_BOX_LINE = "Tryck ESC: Minnet fullt 6800 6800 vill ha 6400"


def wait_until(term, condition, what, timeout=30):
    deadline = time.monotonic() + timeout
    while not condition():
        assert time.monotonic() < deadline, f"{what}; screen:\n{term.text()}"
        term.pump(0.05)


def test_a_box_shows_its_line_on_the_terminal_when_the_output_goes_to_a_file(terminal,
                                                                             tmp_path):
    (tmp_path / "in.ged").write_bytes(SMALL_GEDCOM)
    script = (f"{binary('morax_tinyheap')} in.ged ut.ort 4711 > all.txt 2>&1; "
              f"echo \"status $?\" > status; echo AFTER; sleep 5")
    term = terminal("/bin/sh", "-c", script)
    term.wait_for(BUFFER_BOX_LINE)
    term.pump(0.5)
    assert "AFTER" not in term.text(), "the box waits for Esc"
    term.send("esc")
    term.wait_for("AFTER")
    assert (tmp_path / "status").read_text().split() == ["status", "0"]
    # The file has the line too, and the run's own texts; the terminal has only the line.
    written = (tmp_path / "all.txt").read_text(encoding="utf-8")
    assert BUFFER_BOX_LINE in written and "Klart!" in written
    assert "Klart!" not in term.text()


def test_keys_typed_while_the_output_goes_to_a_pipe_are_not_echoed_nor_left_for_the_shell(
        terminal, tmp_path):
    (tmp_path / "in.ged").write_bytes(big_input(persons=10_000))
    script = ("stty -g > before; "
              f"{binary('morax')} in.ged ut.txt 4711 | cat > out.txt; "
              "stty -g > after; echo AFTER; "
              "if read -t 2 rest; then echo \"LEFT[$rest]\"; else echo NOTHING LEFT; fi; "
              "sleep 5")
    term = terminal("/bin/sh", "-c", script)
    pid = morax_pid(term)
    # GED.LOG is made after the program has taken the keyboard over; the run is then held,
    # so that the keys are typed during it whatever its speed.
    deadline = time.monotonic() + 30
    while not (tmp_path / "GED.LOG").exists():
        assert time.monotonic() < deadline, "the run did not start"
        time.sleep(0.002)
    os.kill(pid, signal.SIGSTOP)
    try:
        assert "Pass 2 klart" not in (tmp_path / "GED.LOG").read_text(encoding="cp437")
        term.send(b"echo typed ahead\r")
        term.pump(0.5)
        assert "typed ahead" not in term.text(), "echoed while the run went on"
    finally:
        os.kill(pid, signal.SIGCONT)
    wait_until(term, lambda: "NOTHING LEFT" in term.text() or "LEFT[" in term.text(),
               "the shell did not read on", timeout=60)
    assert "typed ahead" not in term.text()
    assert "NOTHING LEFT" in term.text()
    assert (tmp_path / "after").read_text() == (tmp_path / "before").read_text()
    assert "Klart!" in (tmp_path / "out.txt").read_text(encoding="utf-8")
