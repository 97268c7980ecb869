"""UTF-8, Windows-1252 and UTF-16 input end to end: the extract holds PC letters and GED.LOG
says where characters were lost, compared byte for byte with files derived by hand.

Fixtures are kept with LF line ends and run with CR LF ones.
"""
import pytest

from conftest import fixture_bytes

MARK = b"\xef\xbb\xbf"


def crlf_fixture(name):
    return fixture_bytes(f"char_sets/{name}.ged").replace(b"\n", b"\r\n")


def unicode_text():
    return crlf_fixture("unicode").decode("utf-8")


# One text, without a CHAR line, in every form that marks it as Unicode: the same log and
# extract from each.
MARKED_FORMS = {
    "UTF-8 with mark": lambda: MARK + unicode_text().encode("utf-8"),
    "UTF-16 LE with mark": lambda: b"\xff\xfe" + unicode_text().encode("utf-16-le"),
    "UTF-16 BE with mark": lambda: b"\xfe\xff" + unicode_text().encode("utf-16-be"),
    "UTF-16 LE": lambda: unicode_text().encode("utf-16-le"),
    "UTF-16 BE": lambda: unicode_text().encode("utf-16-be"),
}


@pytest.mark.parametrize("form", MARKED_FORMS)
def test_marked_unicode_converts_from_the_first_line(convert, form):
    run = convert(MARKED_FORMS[form]())
    assert run.status == 0, run.stderr
    assert run.log == fixture_bytes("char_sets/unicode.log")
    assert run.extract == fixture_bytes("char_sets/unicode.out")
    assert "3 personer och 0 giften l\u00e4sta, 3 rader skrivna till utfilen." in run.text
    # The figure measures the file's own bytes, not the decoded text's.
    assert "Pass1 100%" in run.text and "Pass2 100%" in run.text


FIXTURES = [
    "utf8_declared",          # lines before the CHAR line are read as they are
    "ansi",                   # Windows-1252, with an undefined byte
    "utf8_faults",            # ill-formed sequences, a sequence broken by the line cut
    "gedcom7",                # a GEDCOM 7 header has no CHAR line
    "gedcom7_not_declared",   # VERS under SOUR, or not right after GEDC, does not count
]


@pytest.mark.parametrize("name", FIXTURES)
def test_declared_character_sets(convert, name):
    run = convert(crlf_fixture(name))
    assert run.status == 0, run.stderr
    assert run.log == fixture_bytes(f"char_sets/{name}.log")
    assert run.extract == fixture_bytes(f"char_sets/{name}.out")
