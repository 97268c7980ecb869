"""Capacity: generated files of realistic shape, from a few thousand persons up to and past the
3200 index pages a DOS heap allowed, converted by the real binary with its 320 KiB heap (which
swaps pages to KVSWAP.TMP long before that size) and by morax_bigheap, whose heap never runs
short. The end of the block bitmap (internal error 9913) is reached with morax_smallbitmap,
whose bitmap holds the 3200 blocks of the DOS program instead of 65,535.

Every conversion is checked against what the generator says the file must give: each extract
line in order, the summary's counters and the log's entries. The swapping program must give
exactly the bytes of the never-swapping one. The number of pages a file needs is read from the
store of a morax_bigheap run (MORAX_PAGE_REPORT).

The runs on files near the limit take from a few seconds to about half a minute each
(longer under the sanitizers).
"""
import hashlib
import os
import re
import subprocess

import gen_gedcom
import pytest

from conftest import command

MEMBER = b"4711"
SMALL_BITMAP_PAGES = 3200  # the blocks of morax_smallbitmap
FAMILIES_PER_PAGE = 61
# About 3100 pages in all (person and family index), below the limit by a margin that the
# boundary test fills with tail families.
CAPACITY_PERSONS = 94000
HEAP_BYTES = 320 * 1024
PAGE_BYTES = 2048

BAD_DATE = b'"Ok\x84nt datumformat"'
UNKNOWN_RECORD = b'Ok\x84nd "tag" med "level number" 0, skippas'
BAD_MARK = b"Felaktig diakritisk kombination"
LOG_ENTRY = re.compile(rb"^(\d+) (.*)\r\n --- (.*)\r$", re.M)


def run(program, workdir, input_name="in.ged", extract_name="ut.txt", env=None):
    completed = subprocess.run([*command(program), input_name, extract_name, MEMBER.decode()],
                               cwd=workdir, stdin=subprocess.DEVNULL, capture_output=True,
                               timeout=600, env={**os.environ, **(env or {})})
    return completed


def page_report(workdir, input_name="in.ged"):
    """Runs morax_bigheap and answers the pages its stores made, and the run itself."""
    report = workdir / "pages.txt"
    completed = run("morax_bigheap", workdir, input_name, "big.txt",
                    env={"MORAX_PAGE_REPORT": str(report)})
    assert completed.returncode == 0, completed.stderr
    persons, families, total = map(int, re.fullmatch(
        r"persons (\d+) families (\d+) total (\d+)\n", report.read_text()).groups())
    assert persons + families == total, "every page made belongs to one of the two indexes"
    return total, completed


def check_extract(extract, expected):
    assert extract.endswith(b"\r\n") or not expected.lines
    lines = extract.split(b"\r\n")[:-1]
    assert len(lines) == len(expected.lines)
    wrong = []
    for number, (line, (choices, place, year)) in enumerate(zip(lines, expected.lines), 1):
        fields = line.split(b"\x04")
        if fields[0] not in choices or fields[1:] != [place, year, MEMBER]:
            wrong.append((number, line, choices, place, year))
    assert not wrong, f"{len(wrong)} extract lines differ, the first: {wrong[:3]}"


def check_log(log, data, expected):
    """Counts the log's entries of each kind, and checks that each date entry shows the input
    line of its number."""
    entries = LOG_ENTRY.findall(log)
    kinds = {}
    for _, message, _ in entries:
        kinds[message] = kinds.get(message, 0) + 1
    assert kinds == {key: value for key, value in {BAD_DATE: expected.bad_dates,
                                                   UNKNOWN_RECORD: expected.unknown_records,
                                                   BAD_MARK: expected.bad_marks}.items()
                     if value}
    input_lines = data.split(b"\r\n")
    for number, message, text in entries:
        if message == BAD_DATE:
            assert input_lines[int(number) - 1] == text
    assert log.count(b"Pass 1 klart") == 1 and log.count(b"Pass 2 klart") == 1


def check_summary(stdout, expected):
    summary = (f"{expected.persons_read} personer och {expected.families_read} giften l\u00e4sta, "
               f"{len(expected.lines)} rader skrivna till utfilen.")
    assert summary in stdout.decode("utf-8")


def digest(path):
    return hashlib.sha256(path.read_bytes()).hexdigest()


@pytest.mark.parametrize("charset,persons,shuffle_ids", [
    ("ANSEL", 4000, False),
    ("IBMPC", 4000, False),
    ("ANSEL", 4000, True),     # ids in random order: pages split anywhere, not only at the end
    ("IBMPC", 12000, True),    # some 400 pages: the default heap swaps, the big one does not
    ("UTF-8", 4000, False),    # letters as base and combining mark: composed to PC letters
    ("ANSI", 4000, True),
])
def test_generated_file_gives_what_the_generator_expects(tmp_path, charset, persons,
                                                         shuffle_ids):
    data, expected = gen_gedcom.generate(persons, seed=persons + len(charset), charset=charset,
                                         shuffle_ids=shuffle_ids)
    (tmp_path / "in.ged").write_bytes(data)
    _, big = page_report(tmp_path)
    shipped = run("morax", tmp_path)
    assert shipped.returncode == 0, shipped.stderr
    check_extract((tmp_path / "ut.txt").read_bytes(), expected)
    check_log((tmp_path / "GED.LOG").read_bytes(), data, expected)
    check_summary(shipped.stdout, expected)
    assert (tmp_path / "ut.txt").read_bytes() == (tmp_path / "big.txt").read_bytes()
    assert shipped.stdout == big.stdout


@pytest.fixture(scope="module")
def capacity_file(tmp_path_factory):
    """A file of about 3100 pages and the pages it needs, measured on the store."""
    workdir = tmp_path_factory.mktemp("capacity")
    data, expected = gen_gedcom.generate(CAPACITY_PERSONS, seed=3)
    (workdir / "in.ged").write_bytes(data)
    pages, big = page_report(workdir)
    big_log = (workdir / "GED.LOG").read_bytes()
    return workdir, data, expected, pages, big, big_log


def test_file_of_about_3000_pages_converts_with_the_default_heap(capacity_file):
    workdir, data, expected, pages, big, big_log = capacity_file
    assert 2900 <= pages < SMALL_BITMAP_PAGES
    assert pages * PAGE_BYTES > 10 * HEAP_BYTES, "most pages must live in the swap file"
    shipped = run("morax", workdir)
    assert shipped.returncode == 0, shipped.stderr
    assert shipped.stderr == b""
    extract = (workdir / "ut.txt").read_bytes()
    check_extract(extract, expected)
    log = (workdir / "GED.LOG").read_bytes()
    check_log(log, data, expected)
    check_summary(shipped.stdout, expected)
    # Swapping is invisible: the same bytes as the run that kept every page in memory.
    assert extract == (workdir / "big.txt").read_bytes()
    assert log == big_log
    assert shipped.stdout == big.stdout
    assert not (workdir / "KVSWAP.TMP").exists(), "the normal end deletes the swap file"


def test_the_last_block_is_the_last_page_and_one_more_stops_with_internal_error_9913(
        capacity_file, tmp_path):
    base_dir, data, expected, pages, _, _ = capacity_file
    # Tail families fill the family index's last page first; (3200 - pages) * 61 of them make
    # exactly 3200 pages whatever room that page had, and 61 more make one page too many.
    fitting = (SMALL_BITMAP_PAGES - pages) * FAMILIES_PER_PAGE
    full, full_expected = gen_gedcom.add_tail_families(data, expected, fitting)
    (tmp_path / "in.ged").write_bytes(full)
    total, big = page_report(tmp_path)
    assert total == SMALL_BITMAP_PAGES
    small = run("morax_smallbitmap", tmp_path, extract_name="small.txt")
    assert small.returncode == 0, small.stderr
    assert (tmp_path / "small.txt").read_bytes() == (tmp_path / "big.txt").read_bytes()
    check_summary(big.stdout, full_expected)

    over, over_expected = gen_gedcom.add_tail_families(data, expected,
                                                       fitting + FAMILIES_PER_PAGE)
    (tmp_path / "in.ged").write_bytes(over)
    before = digest(tmp_path / "in.ged"), (tmp_path / "in.ged").stat().st_mtime_ns
    stopped = run("morax_smallbitmap", tmp_path)
    assert stopped.returncode == 3
    assert b"Internt fel 9913" in stopped.stderr
    assert b"Klart!" not in stopped.stdout and b"personer och" not in stopped.stdout
    assert (digest(tmp_path / "in.ged"), (tmp_path / "in.ged").stat().st_mtime_ns) == before
    # The stop came in pass 1, before any extract line was written.
    assert (tmp_path / "ut.txt").read_bytes() == b""
    log = (tmp_path / "GED.LOG").read_bytes()
    assert b"Pass 1 klart" not in log
    assert log.endswith("\r\nK\u00f6rningen avbr\u00f6ts: Internt fel 9913\r\n".encode("cp437"))
    # Only the normal end deletes the swap file; the shipped heap made one long before.
    assert (tmp_path / "KVSWAP.TMP").stat().st_size > 0

    # The program's own bitmap goes on to block 65,535: the same file converts, with the
    # shipped heap, to what the never-swapping heap gives.
    total, big = page_report(tmp_path)
    assert total == SMALL_BITMAP_PAGES + 1
    shipped = run("morax", tmp_path)
    assert shipped.returncode == 0, shipped.stderr
    check_extract((tmp_path / "ut.txt").read_bytes(), over_expected)
    check_summary(shipped.stdout, over_expected)
    assert (tmp_path / "ut.txt").read_bytes() == (tmp_path / "big.txt").read_bytes()
    assert shipped.stdout == big.stdout
