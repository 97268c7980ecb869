"""A file too large for a block bitmap of 3200 pages (morax_smallbitmap, which has the DOS
program's bitmap), converted in an 80x25 terminal: the run stops in pass 1 with the fatal-error
box for internal error 9913, which waits for Esc, and the input is left as it was. Generating
and converting the file up to the stop takes some ten seconds.
"""
import hashlib

import gen_gedcom

# Some 3400 pages: the 3201st is made well before the end of pass 1.
PERSONS = 104000
FATAL_TITLE = " Fatalt fel, k\u00f6rningen avbryts. Notera status och tryck ESC "


def test_the_page_past_the_bitmap_shows_internal_error_9913_in_the_fatal_box(terminal, tmp_path):
    data, _ = gen_gedcom.generate(PERSONS, seed=5)
    source = tmp_path / "stor.ged"
    source.write_bytes(data)
    digest = hashlib.sha256(data).hexdigest()

    term = terminal("morax_smallbitmap", "stor.ged", "stor.ort", "4711")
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
