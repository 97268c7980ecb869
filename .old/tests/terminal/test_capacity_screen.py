"""A file too large for the index's 3200 pages, converted in an 80x25 terminal: the run stops
in pass 1 with the fatal-error box for internal error 9913, which waits for Esc, and the input
is left as it was. Generating and converting the file up to the stop takes some ten seconds.
"""
import hashlib
import importlib.util
import pathlib


GENERATOR = pathlib.Path(__file__).parents[2] / "bench" / "gen_gedcom.py"
# Some 3400 pages: the 3201st is made well before the end of pass 1.
PERSONS = 104000
FATAL_TITLE = " Fatalt fel, k\u00f6rningen avbryts. Notera status och tryck ESC "


def load_generator():
    module_spec = importlib.util.spec_from_file_location("gen_gedcom", GENERATOR)
    module = importlib.util.module_from_spec(module_spec)
    module_spec.loader.exec_module(module)
    return module


def test_the_3201st_page_shows_internal_error_9913_in_the_fatal_box(terminal, tmp_path):
    data, _ = load_generator().generate(PERSONS, seed=5)
    source = tmp_path / "stor.ged"
    source.write_bytes(data)
    digest = hashlib.sha256(data).hexdigest()

    term = terminal("morax", "stor.ged", "stor.ort", "4711")
    term.wait_for("Internt fel 9913", timeout=120)
    term.pump(0.3)
    # The box stands at columns 4 to 69, rows 18 to 20, the title centred in its top border.
    assert term.row(18)[3:69] == "\u2554\u2550\u2550" + FATAL_TITLE + "\u2550\u2550\u2557"
    assert term.row(19)[3:69] == "\u2551Internt fel 9913" + " " * 48 + "\u2551"
    assert term.row(20)[3:69] == "\u255a" + "\u2550" * 64 + "\u255d"
    # It came in pass 1: the progress row shows that pass, and it never reached its end.
    assert term.row(10).startswith("Pass1 ")
    assert "Klart!" not in term.text()

    term.pump(1.0)
    assert term.child.isalive(), "the box waits for Esc"
    term.send("esc")
    assert term.wait_exit() == 3
    assert term.text().strip() == "", "after Esc the screen is cleared"
    assert hashlib.sha256(source.read_bytes()).hexdigest() == digest
    assert (tmp_path / "stor.ort").read_bytes() == b""
