"""The header and submitter records in GED.LOG: echo lines, the CHAR rules and the closing
line, compared byte for byte with logs derived by hand."""
import pytest

from conftest import fixture_bytes

HEADER_FIXTURES = [
    "char_ansel",               # lines before CHAR unconverted, after it converted; faulty marks
    "char_ibmpc",
    "char_ascii",
    "char_ansel_blank",         # the trimmed value counts
    "char_lower_case",          # exact comparison: logged, no character set
    "char_unknown",
    "char_ansel_then_unknown",  # logged once, ANSEL stays
    "char_deeper_level",        # CHAR at any level inside the header
    "no_char",
    "header_last",              # no trailer: the header ends on the end of the input
    "second_header",            # a second header decides anew
    "submitter",
    "overlong_header_line",     # echo lines cut to 80 characters
]


@pytest.mark.parametrize("name", HEADER_FIXTURES)
def test_header_log(convert, name):
    run = convert(fixture_bytes(f"run/{name}.ged"))
    assert run.status == 0
    assert run.log == fixture_bytes(f"run/{name}.log")
    assert run.extract == b""
