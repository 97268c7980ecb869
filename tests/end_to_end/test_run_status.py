"""Exit statuses of the command-line paths and the files each path leaves behind."""
import os
import pathlib

import pytest

from conftest import crlf, run_morax

MINIMAL = crlf("0 HEAD\n1 CHAR IBMPC\n0 TRLR\n")
USAGE = ["", "MORAX - Skapar utdrag till ORTREG ur en GEDCOM-fil", "Anrop:",
         "MORAX infil utfil medlemsnummer", "Felutskrifter och annan information i GED.LOG", ""]
BANNER_FIRST = "MORAX - version 3 - från MORAX-projektet."


def listing(path):
    return sorted(p.name for p in path.iterdir())


def lines_of(run):
    return run.text.replace("\r\n", "\n").split("\n")


@pytest.mark.parametrize("args", [[], ["in.ged"], ["in.ged", "ut.txt"]])
def test_too_few_arguments_show_usage_and_banner_and_create_nothing(tmp_path, args):
    (tmp_path / "in.ged").write_bytes(MINIMAL)
    run = run_morax(tmp_path, args)
    assert run.status == 1
    shown = lines_of(run)
    assert shown[:len(USAGE)] == USAGE
    assert shown[len(USAGE)] == BANNER_FIRST
    assert listing(tmp_path) == ["in.ged"]


@pytest.mark.parametrize("input_name", ["saknas.ged", "", "katalog"])
def test_missing_input_is_reported_and_nothing_created(tmp_path, input_name):
    (tmp_path / "katalog").mkdir()
    run = run_morax(tmp_path, [input_name, "ut.txt", "4711"])
    assert run.status == 1
    assert "Infilen saknas" in run.text
    assert "MORAX - version" not in run.text
    assert listing(tmp_path) == ["katalog"]


@pytest.mark.parametrize("extract_name", ["in.ged", "./in.ged", "länk.ged", "hård.ged"])
def test_extract_that_is_the_input_is_refused_and_the_input_kept(tmp_path, extract_name):
    (tmp_path / "in.ged").write_bytes(MINIMAL)
    os.symlink("in.ged", tmp_path / "länk.ged")
    os.link(tmp_path / "in.ged", tmp_path / "hård.ged")
    run = run_morax(tmp_path, ["in.ged", extract_name, "4711"])
    assert run.status == 1
    assert "Kan ej skapa utfilen" in run.text
    assert (tmp_path / "in.ged").read_bytes() == MINIMAL
    assert listing(tmp_path) == ["hård.ged", "in.ged", "länk.ged"]


@pytest.mark.parametrize("fixed_name", ["GED.LOG", "KVSWAP.TMP", "SCREEN.SCR"])
@pytest.mark.parametrize("exists", [True, False])
def test_extract_that_is_a_fixed_file_is_refused(tmp_path, fixed_name, exists):
    (tmp_path / "in.ged").write_bytes(MINIMAL)
    if exists:
        (tmp_path / fixed_name).write_bytes(b"earlier\r\n")
    run = run_morax(tmp_path, ["in.ged", fixed_name, "4711"])
    assert run.status == 1
    assert "Kan ej skapa utfilen" in run.text
    assert (tmp_path / fixed_name).exists() == exists
    if exists:
        assert (tmp_path / fixed_name).read_bytes() == b"earlier\r\n"
    assert len(listing(tmp_path)) == (2 if exists else 1)


@pytest.mark.parametrize("fixed_name", ["GED.LOG", "KVSWAP.TMP", "SCREEN.SCR", "./GED.LOG"])
def test_input_that_is_a_fixed_file_stops_before_creating_anything(tmp_path, fixed_name):
    (tmp_path / fixed_name).write_bytes(MINIMAL)
    run = run_morax(tmp_path, [fixed_name, "ut.txt", "4711"])
    assert run.status not in (0, 1)
    assert (tmp_path / fixed_name).read_bytes() == MINIMAL
    assert listing(tmp_path) == [os.path.basename(fixed_name)]


@pytest.mark.parametrize("extract_name", ["saknad/ut.txt", "katalog", ""])
def test_extract_not_creatable(tmp_path, extract_name):
    (tmp_path / "in.ged").write_bytes(MINIMAL)
    (tmp_path / "katalog").mkdir()
    run = run_morax(tmp_path, ["in.ged", extract_name, "4711"])
    assert run.status == 1
    assert "Kan ej skapa utfilen" in run.text
    assert "MORAX - version" not in run.text
    assert listing(tmp_path) == ["in.ged", "katalog"]


def test_normal_end(tmp_path):
    (tmp_path / "in.ged").write_bytes(MINIMAL)
    (tmp_path / "in.ged").chmod(0o444)
    (tmp_path / "ut.txt").write_bytes(b"an earlier extract\r\n")
    run = run_morax(tmp_path, ["in.ged", "ut.txt", "4711", "ignored"])
    assert run.status == 0
    assert run.extract == b""  # replaced by the new, empty extract
    assert listing(tmp_path) == ["GED.LOG", "in.ged", "ut.txt"]  # no swap file left
    shown = lines_of(run)
    summary = shown.index("0 personer och 0 giften lästa, 0 rader skrivna till utfilen.")
    assert shown[summary - 2:summary] == ["Klart!", ""]
    assert shown[summary + 1:summary + 3] == ["Inspektera GED.LOG.", ""]
    assert shown[summary + 3] == BANNER_FIRST
    assert shown[summary + 4] != ""
    assert shown[summary + 5] == ""


def long_folder(root, length):
    """A folder under root whose path from root is at least length characters long."""
    folder = root
    while len(str(folder.relative_to(root))) < length:
        folder = folder / ("mapp-med-ett-l\u00e5ngt-namn-" + "x" * 20)
    folder.mkdir(parents=True)
    return folder


@pytest.mark.parametrize("length", [150, 400])
def test_file_names_are_taken_whole(tmp_path, length):
    folder = long_folder(tmp_path, length)
    (folder / "in.ged").write_bytes(MINIMAL)
    extract = str(folder.relative_to(tmp_path) / ("utdrag-" + "u" * 150 + ".txt"))
    source = str(folder.relative_to(tmp_path) / "in.ged")
    run = run_morax(tmp_path, [source, extract, "4711"])
    assert run.status == 0, run.stderr
    assert (tmp_path / extract).exists()
    assert sorted(p.name for p in folder.iterdir()) == ["in.ged", pathlib.Path(extract).name]
    assert listing(tmp_path) == ["GED.LOG", folder.relative_to(tmp_path).parts[0]]


def test_long_input_name_is_not_read_as_its_first_eighty_characters(tmp_path):
    # The first 80 characters name a file that exists; the whole name does not.
    (tmp_path / ("i" * 80)).write_bytes(MINIMAL)
    run = run_morax(tmp_path, ["i" * 80 + "-saknas", "ut.txt", "4711"])
    assert run.status == 1
    assert "Infilen saknas" in run.text
    assert sorted(listing(tmp_path)) == ["i" * 80]


def test_member_number_is_cut_to_eighty_characters(tmp_path):
    ged = b"0 HEAD\r\n0 @I1@ INDI\r\n1 NAME A /Berg/\r\n1 BIRT\r\n2 DATE 1900\r\n0 TRLR\r\n"
    (tmp_path / "in.ged").write_bytes(ged)
    member = "1234567890" * 8
    run = run_morax(tmp_path, ["in.ged", "ut.txt", member + "-more"])
    assert run.status == 0
    assert run.file("ut.txt") == b"Berg\x04\x041900\x04" + member.encode() + b"\r\n"