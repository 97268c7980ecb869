"""Runs the built morax binary on small fixtures in a scratch directory.

Standard input is empty and standard output a pipe, so the program runs without a terminal:
no escape sequences, and any box that waits for Esc reads the end of input as Esc.
"""
import dataclasses
import os
import pathlib
import subprocess

import pytest

from build_target import BIN_DIR, BUILD_DIR, WINDOWS, binary, command, error_number

FIXTURES = pathlib.Path(__file__).parent / "fixtures"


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
