"""Runs the built morax binary on small fixtures in a scratch directory.

Standard input is empty and standard output a pipe, so the program runs without a terminal:
no escape sequences, and any box that waits for Esc reads the end of input as Esc.
"""
import dataclasses
import errno
import os
import pathlib
import subprocess

import pytest

BUILD_DIR = pathlib.Path(os.environ.get("MORAX_BUILD_DIR", pathlib.Path(__file__).parents[2] / "build"))
BIN_DIR = BUILD_DIR / "bin"
FIXTURES = pathlib.Path(__file__).parent / "fixtures"
# MORAX_TARGET=windows: the Windows build's programs (MORAX_BUILD_DIR is then build-windows)
# stand in for the Linux ones, run under Wine.
WINDOWS = os.environ.get("MORAX_TARGET") == "windows"
WINE_RUN = pathlib.Path(__file__).parents[2] / "scripts" / "wine-run"

# The error numbers of the failures the suites bring about, as Linux and as Windows (under
# Wine) report them; a run-time error ends with the number as its status.
_ERROR_NUMBERS = {
    "device fault": (errno.EIO, 31),          # ERROR_GEN_FAILURE: a short transfer, a fault
    "disk full": (errno.ENOSPC, 112),         # ERROR_DISK_FULL
    "is a directory": (errno.EISDIR, 5),      # ERROR_ACCESS_DENIED
    "not found": (errno.ENOENT, 2),           # ERROR_FILE_NOT_FOUND
    "no size": (errno.ESPIPE, 132),           # ERROR_SEEK_ON_DEVICE: a pipe
    "read refused": (errno.EIO, 21),          # ERROR_NOT_READY, Wine's word for EIO
}


def error_number(failure):
    """The status that a run-time error of the kind gives on the system under test."""
    return _ERROR_NUMBERS[failure][1 if WINDOWS else 0]


def command(name="morax"):
    """The command line that starts a program of the build."""
    path = BIN_DIR / (name + ".exe" if WINDOWS else name)
    if not path.exists():
        pytest.fail(f"{path} is not built")
    return [str(WINE_RUN), str(path)] if WINDOWS else [str(path)]


@dataclasses.dataclass
class Run:
    status: int
    stdout: bytes
    stderr: bytes
    workdir: pathlib.Path
    extract_name: str = "ut.txt"

    def file(self, name):
        path = self.workdir / name
        return path.read_bytes() if path.exists() else None

    @property
    def extract(self):
        return self.file(self.extract_name)

    @property
    def log(self):
        return self.file("GED.LOG")

    @property
    def text(self):
        """Standard output decoded as the UTF-8 the program writes."""
        return self.stdout.decode("utf-8")


def run_morax(workdir, args, program="morax", stdin=b"", timeout=120, env=None):
    """Runs a program of the build in workdir and answers what it left behind."""
    completed = subprocess.run([*command(program), *args], cwd=workdir, input=stdin,
                               capture_output=True, timeout=timeout,
                               env={**os.environ, **(env or {})})
    return Run(completed.returncode, completed.stdout, completed.stderr, pathlib.Path(workdir))


@pytest.fixture
def convert(tmp_path):
    """convert(ged_bytes, member="4711") writes the input as in.ged and converts it to ut.txt."""
    def run(ged, member="4711", input_name="in.ged", extract_name="ut.txt", program="morax"):
        (tmp_path / input_name).write_bytes(ged)
        result = run_morax(tmp_path, [input_name, extract_name, member], program=program)
        result.extract_name = extract_name
        return result
    return run


def fixture_bytes(name):
    """The bytes of a file under fixtures/ (e.g. "run/layout.ged")."""
    return (FIXTURES / name).read_bytes()


def with_line_ends(crlf_bytes, line_end):
    """The same CR LF text with every CR LF replaced by the given line end."""
    return crlf_bytes.replace(b"\r\n", line_end)


def crlf(text):
    """A fixture text with CR LF line ends, encoded in code page 437."""
    return text.replace("\n", "\r\n").encode("cp437")
