"""Real failures of the files a run uses, as they happen on a machine (tests run as root, so
permission bits stop nothing; these fail for root too): a full device, names taken by
directories, a read that the system refuses. Each run ends at once with the run-time error
report and the system's error number as status, and leaves the input as it was."""
import os

import pytest

from build_target import WINDOWS, error_number
from test_faults import ALT_8, BOX_HEAP, SMALL_INPUT, run_faults, swapping_input


def make_directory(name):
    return lambda workdir: (workdir / name).mkdir()


def dangling_link(name):
    return lambda workdir: os.symlink(workdir / "saknas" / name, workdir / name)


def full_device(name):
    return lambda workdir: os.symlink("/dev/full", workdir / name)


def nothing(workdir):
    pass


def fifo(name):
    return lambda workdir: os.mkfifo(workdir / name)


# (case, input, set-up of the directory, arguments, heap, keys, error, report's operation
# and file)
CASES = [
    ("extract on a full device", SMALL_INPUT, nothing, ["in.ged", "/dev/full", "4711"], None,
     b"", error_number("disk full"), "skrivning", "/dev/full"),
    ("GED.LOG is a directory", SMALL_INPUT, make_directory("GED.LOG"), None, None, b"",
     error_number("is a directory"), "skapande", "GED.LOG"),
    ("GED.LOG leads into a missing directory", SMALL_INPUT, dangling_link("GED.LOG"), None,
     None, b"", error_number("not found"), "skapande", "GED.LOG"),
    ("GED.LOG on a full device", SMALL_INPUT, full_device("GED.LOG"), None, None, b"",
     error_number("disk full"), "skrivning", "GED.LOG"),
    # The swap file is measured before it is written, and on Windows a device has no size.
    ("KVSWAP.TMP on a full device", swapping_input(), full_device("KVSWAP.TMP"), None, None,
     b"", *((error_number("no size"), "storleksmätning") if WINDOWS else
            (error_number("disk full"), "skrivning")), "KVSWAP.TMP"),
    ("KVSWAP.TMP is a directory", swapping_input(), make_directory("KVSWAP.TMP"), None, None,
     b"", error_number("is a directory"), "skapande", "KVSWAP.TMP"),
    ("SCREEN.SCR is a directory", SMALL_INPUT, make_directory("SCREEN.SCR"), None, BOX_HEAP,
     ALT_8, error_number("is a directory"), "skapande", "SCREEN.SCR"),
    ("the system refuses to read the input", SMALL_INPUT, nothing,
     ["/proc/self/mem", "ut.txt", "4711"], None, b"", error_number("read refused"), "läsning", "/proc/self/mem"),
    # An input that cannot be read twice and has no size: a named pipe (that no program
    # writes to) and standard input from a pipe.
    ("the input is a named pipe", SMALL_INPUT, fifo("in.fifo"), ["in.fifo", "ut.txt", "4711"],
     None, b"", error_number("no size"), "storleksmätning", "in.fifo"),
    ("the input is a pipe", SMALL_INPUT, nothing, ["/dev/stdin", "ut.txt", "4711"], None,
     SMALL_INPUT, error_number("no size"), "storleksmätning", "/dev/stdin"),
]


@pytest.mark.parametrize("ged, prepare, args, heap, keys, error, operation, path",
                         [case[1:] for case in CASES], ids=[case[0] for case in CASES])
def test_a_real_failure_ends_the_run_with_its_error_number(tmp_path, ged, prepare, args, heap,
                                                          keys, error, operation, path):
    prepare(tmp_path)
    result = run_faults(tmp_path, ged, heap=heap, stdin=keys, args=args)
    assert not result["hang"]
    assert result["last_line"] == f"Körfel {error} vid {operation} av {path}", result["text"]
    assert result["status"] == error
    assert result["input_kept"]
    assert "file operations" not in result["stderr"], "the run went on after the failure"
