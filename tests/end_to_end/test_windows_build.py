"""The Windows build against the Linux one: morax.exe needs no DLL beside it, and converts
every file of the corpus to the same extract, log and status as the Linux binary.

Runs with MORAX_TARGET=windows (scripts/test-windows), with MORAX_LINUX_BUILD_DIR naming the
Linux build to compare with; the corpus comparison is skipped when ../shared is absent.
"""
import os
import pathlib
import subprocess

import pytest

from conftest import BIN_DIR, WINDOWS, command

pytestmark = pytest.mark.skipif(not WINDOWS, reason="compares the Windows build under Wine")

SOURCE_DIR = pathlib.Path(__file__).parents[2]
LINUX_BIN_DIR = pathlib.Path(os.environ.get("MORAX_LINUX_BUILD_DIR", SOURCE_DIR / "build")) / "bin"
CORPUS = SOURCE_DIR.parent / "shared" / "corpus"
CORPUS_FILES = sorted(p.name for p in CORPUS.glob("*.ged")) if CORPUS.is_dir() else []

# The system libraries every Windows has; anything else would have to lie beside the program.
SYSTEM_DLLS = {"kernel32.dll", "msvcrt.dll", "shell32.dll", "user32.dll", "advapi32.dll",
               "ws2_32.dll", "ntdll.dll"}


@pytest.mark.parametrize("program", ["morax", "morax_faults"])
def test_program_needs_no_dll_beside_it(program):
    headers = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", str(BIN_DIR / f"{program}.exe")],
                             capture_output=True, text=True, check=True).stdout
    dlls = {line.split(":", 1)[1].strip().lower() for line in headers.splitlines()
            if "DLL Name:" in line}
    assert dlls and dlls <= SYSTEM_DLLS, dlls


def convert(program_command, ged, workdir):
    workdir.mkdir()
    (workdir / "in.ged").write_bytes(ged)
    done = subprocess.run([*program_command, "in.ged", "ut.txt", "4711"], cwd=workdir,
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=600)
    files = {name: (workdir / name).read_bytes() for name in ("ut.txt", "GED.LOG")
             if (workdir / name).exists()}
    return done.returncode, files, done.stdout.replace(b"\r\n", b"\n")


@pytest.mark.skipif(not CORPUS_FILES, reason="no corpus beside the worktree")
@pytest.mark.parametrize("name", CORPUS_FILES)
def test_corpus_file_converts_as_on_linux(tmp_path, name):
    ged = (CORPUS / name).read_bytes()
    linux = convert([str(LINUX_BIN_DIR / "morax")], ged, tmp_path / "linux")
    windows = convert(command("morax"), ged, tmp_path / "windows")
    assert windows[0] == linux[0]
    assert windows[1] == linux[1]
    assert windows[2] == linux[2]
