"""Memory shortage in heaps too small for the boxes that report it, without a terminal.

The test build morax_faults runs in the heap that MORAX_FAULTS_HEAP gives. Below about 4000
bytes no run gets far: the read buffer is refused (its report in the Esc box, which the empty
standard input closes) and then an index page or node, which is fatal. In the smallest heaps
even the box's window cannot be had; the report being put up then ends the run as one line.
Every such run ends with status 3 and one fatal line, never with a crash or a report that
reports itself over and over.
"""
import pytest

from conftest import run_morax

SMALL_INPUT = (b"0 HEAD\r\n1 CHAR IBMPC\r\n0 @I1@ INDI\r\n1 NAME Anna /Berg/\r\n1 BIRT\r\n"
               b"2 DATE 1900\r\n2 PLAC Mora\r\n0 TRLR\r\n")
FATAL = "Fatalt fel, k\u00f6rningen avbryts. Notera status och tryck ESC: Minnet fullt "


# The heap and the request whose shortage ends the run: the buffer itself where even the Esc
# box cannot be put up, else the first directory node or index page.
CASES = [(64, 6400), (128, 6400), (200, 6400), (256, 512), (400, 512), (1000, 512),
         (2000, 2048), (2600, 2048)]


@pytest.mark.parametrize("heap, wanted", CASES)
def test_a_heap_too_small_for_the_run_ends_it_with_one_fatal_line(tmp_path, heap, wanted):
    (tmp_path / "in.ged").write_bytes(SMALL_INPUT)
    run = run_morax(tmp_path, ["in.ged", "ut.txt", "4711"], program="morax_faults",
                    env={"MORAX_FAULTS_HEAP": str(heap)}, timeout=30)
    errors = run.stderr.decode("utf-8").splitlines()
    assert run.status == 3, errors[:4]
    fatal = [line for line in errors if line.startswith(FATAL)]
    assert len(fatal) == 1 and fatal[0].endswith(f" vill ha {wanted}"), errors[:4]
    # The buffer's report in the Esc box, where that box could be put up.
    boxed = [line for line in errors if line.startswith("Tryck ESC: Minnet fullt ")]
    assert len(boxed) == (0 if wanted == 6400 else 1), errors[:4]
    assert (tmp_path / "in.ged").read_bytes() == SMALL_INPUT
