"""Which build the suites run: the Linux one, or with MORAX_TARGET=windows the Windows one,
under Wine (MORAX_BUILD_DIR then names build-windows; scripts/test-windows sets both). Shared by
the suites' conftests and by the modules that one suite imports from another, so a program of
the build is started the same way from every suite.
"""
import errno
import os
import pathlib

import pytest

SOURCE_DIR = pathlib.Path(__file__).parents[1]
BUILD_DIR = pathlib.Path(os.environ.get("MORAX_BUILD_DIR", SOURCE_DIR / "build"))
BIN_DIR = BUILD_DIR / "bin"
WINDOWS = os.environ.get("MORAX_TARGET") == "windows"
WINE_RUN = SOURCE_DIR / "scripts" / "wine-run"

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


def binary(name):
    """The path of a program of the build (morax.exe and so on for Windows)."""
    path = BIN_DIR / (name + ".exe" if WINDOWS else name)
    if not path.exists():
        pytest.fail(f"{path} is not built")
    return str(path)


def command(name="morax"):
    """The command line that starts a program of the build."""
    return [str(WINE_RUN), binary(name)] if WINDOWS else [binary(name)]
