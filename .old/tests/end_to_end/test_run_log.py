"""GED.LOG of whole runs, compared byte for byte with logs derived by hand."""
import pytest

from conftest import FIXTURES, fixture_bytes, with_line_ends

RUN_FIXTURES = ["layout", "empty_line_after_trailer", "leading_lines", "note_record",
                "overlong_record_line"]  # the entry shows the first 255 bytes of the line


@pytest.mark.parametrize("name", RUN_FIXTURES)
def test_log_of_a_run(convert, name):
    run = convert(fixture_bytes(f"run/{name}.ged"))
    assert run.status == 0
    assert run.log == fixture_bytes(f"run/{name}.log")
    assert run.extract == b""


LINE_END_FIXTURES = ["char_ansel", "empty_line_after_trailer", "overlong_header_line",
                     "leading_lines"]
LINE_ENDS = {"CR": b"\r", "LF": b"\n", "LF CR": b"\n\r", "CR LF then Ctrl-Z": b"\r\n"}


@pytest.mark.parametrize("line_end", LINE_ENDS)
@pytest.mark.parametrize("name", LINE_END_FIXTURES)
def test_every_line_end_gives_the_same_log(convert, name, line_end):
    ged = with_line_ends(fixture_bytes(f"run/{name}.ged"), LINE_ENDS[line_end])
    if line_end.endswith("Ctrl-Z"):
        ged += b"\x1a0 TRLR\r\n"  # nothing after the Ctrl-Z is read
    run = convert(ged)
    assert run.status == 0
    assert run.log == fixture_bytes(f"run/{name}.log")


def test_every_fixture_has_its_log():
    for ged in FIXTURES.glob("run/*.ged"):
        assert ged.with_suffix(".log").exists(), ged.name


@pytest.mark.parametrize("name", ["char_ansel", "overlong_header_line", "leading_lines"])
def test_without_the_large_read_buffer_the_log_is_the_same(convert, name):
    # A heap too small for the 6400-byte buffer: the file's own small buffer reads the input,
    # and long lines cross its boundaries many times.
    run = convert(fixture_bytes(f"run/{name}.ged"), program="morax_tinyheap")
    assert run.status == 0
    assert b"vill ha 6400" in run.stderr  # the box's report: the buffer was refused
    assert run.log == fixture_bytes(f"run/{name}.log")
