"""The extract file and GED.LOG of whole runs, compared byte for byte with files derived by hand.

Each input fixture is kept with LF line ends and run with every line end the reader knows; the
expected extract (.out) and log (.log) stand beside it.
"""
import pathlib

import pytest

FIXTURES = pathlib.Path(__file__).parent / "fixtures"

LINE_ENDS = {"CR LF": b"\r\n", "CR": b"\r", "LF": b"\n", "LF CR": b"\n\r"}

# Fixture, member number, and the summary figures: persons, couples, lines.
CASES = {
    # Several NAME lines: the smallest key of the store gets its first surname, the largest
    # its last; keys sort by byte value (I10 before I9); ids agreeing in ten characters share
    # a key; a surname without slashes is found but writes nothing; DATE and PLAC count only
    # right below the event, the last good DATE and the last PLAC win.
    "extract_persons": ("4711", 6, 0, 7),
    # One partner missing or unknown, partner lines without a pointer (ages under MARR), the
    # same surname twice, event tags at level 2, a later HUSB overriding an earlier one.
    "extract_families": ("4711", 4, 6, 15),
    "extract_end_in_person": ("4711", 1, 0, 1),
    "extract_end_in_family": ("4711", 2, 1, 2),
    # 0x04, CR and LF inside a field (a person's or a partner's surname, a place, the member
    # number) become "*"; years with a minus sign are logged.
    "extract_mends": ("47\x04\r\n1", 2, 1, 4),
    # Each of the 27 event tags makes a line; tags that only look like one (shorter, longer,
    # in lower or mixed case, or another tag) make none.
    "extract_event_tags": ("4711", 1, 0, 27),
    # ANSEL input: the extract holds the PC letters.
    "ansel_diacritics": ("4711", 4, 0, 4),
}


def summary(persons, couples, lines):
    return (f"{persons} personer och {couples} giften l\u00e4sta, "
            f"{lines} rader skrivna till utfilen.")


@pytest.mark.parametrize("line_end", LINE_ENDS)
@pytest.mark.parametrize("name", CASES)
def test_run_gives_the_expected_extract_and_log(convert, name, line_end):
    member, persons, couples, lines = CASES[name]
    ged = (FIXTURES / f"{name}.ged").read_bytes().replace(b"\n", LINE_ENDS[line_end])
    run = convert(ged, member=member)
    assert run.status == 0, run.stderr
    assert run.extract == (FIXTURES / f"{name}.out").read_bytes()
    assert run.log == (FIXTURES / f"{name}.log").read_bytes()
    assert summary(persons, couples, lines) in run.text

