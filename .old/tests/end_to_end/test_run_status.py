"""Exit statuses of the command-line paths and the files each path leaves behind."""
import os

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


def test_long_arguments_are_cut_to_eighty_characters(tmp_path):
    long_input = "i" * 80
    (tmp_path / long_input).write_bytes(MINIMAL)
    long_extract = "u" * 80
    run = run_morax(tmp_path, [long_input + "-more", long_extract + ".txt", "4711"])
    assert run.status == 0
    assert sorted(listing(tmp_path)) == sorted(["GED.LOG", long_input, long_extract])
