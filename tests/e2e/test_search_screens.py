"""A file number that finds no casefile, with the real program at 80 x 25
in tmux.

Clients / Casefiles / Edit / File# on the example practice: 100100 (no such
casefile; six digits end the field by themselves) and then Enter, as a user
does who expects to press Enter, then a new file number typed and Ctrl-W as
if a casefile were open.  The Enter only ends the "no client" message: no
casefile opens, and after Quit every record of CURRENT holds what it held
before (read with dbfread).

usage: test_search_screens.py /path/to/lawdesk   (lawdesk-newoffice beside it)
"""
import os
import sys

from office import answer_first_run, dbf, new_office
from tmux import Tmux


def records(office):
    return [dict(r) for r in dbf(office, "CURRENT", ignore_missing_memofile=True)]


def main():
    binary = os.path.abspath(sys.argv[1])
    with new_office(binary, "--sample") as office:
        before = records(office)
        assert "100100" not in [r["FILE_NMBR"] for r in before], before
        with Tmux([binary], cwd=office, timeout=20) as t:
            answer_first_run(t, "Baker and Hale", "5125550100")
            t.send("n")
            t.wait_for("Menu is -> Main", row=24)
            t.menu("c", "Return Billing Casefiles")
            t.menu("c", "Return Add Print Edit Close")
            t.menu("e", "Return Name File# Closed")
            t.send("f")
            t.wait_for("table or (ESC) to exit", row=6)
            t.send("100100")
            rows = t.wait_for("no client with that name - try again", row=15)
            assert rows[15][25] == " ", rows[15]  # the bell rang: no glyph in its place
            t.send_key("Enter")
            t.send("9999")  # what an opened casefile would take as its number
            rows = t.wait_for("9999", row=6)  # typed into the search prompt again
            assert "Casefile Information" not in "".join(rows), rows
            t.send_key("C-w")
            t.wait_for("no client with that name - try again", row=15)
            t.send_key("Enter")  # ends the message (or is an empty search)
            t.send_key("Escape")
            t.wait_for("Return Name File# Closed", row=0)
            t.escape_to("Return Add Print Edit Close", "Return Billing Casefiles",
                        "Quit Clients Docket Utilities")
            t.quit_yes()
        assert records(office) == before


if __name__ == "__main__":
    main()
