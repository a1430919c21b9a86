"""Help in an office without INHELP, with the real program at 80 x 25 in
tmux.

A large office made by make-big-office has no INHELP (as an office copied
from an older installation may not): F1 on the main menu shows the help the
program carries for it, never "No help has been written for this place yet".
Alt-F1 in that box makes INHELP, with every text the program carries, and
the editor starts from the main menu's text: saved as it stands, INHELP
(read with dbfread after Quit) holds one record for each place of the help
files in src/tools/help, the main menu's with its screen file.

usage: test_help_carried.py /path/to/lawdesk
"""
import glob
import os
import subprocess
import sys
import tempfile

from office import dbf, make_big_office
from tmux import Tmux

HELP_FILES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src", "tools",
                          "help", "*.txt")


def carried_places():
    """The places of the help files, as [PROCEDURE FIELD LINE] gives them."""
    places = []
    for name in sorted(glob.glob(HELP_FILES)):
        with open(name, encoding="utf-8") as f:
            places += [line.strip() for line in f if line.startswith("[")]
    return places


def main():
    binary = os.path.abspath(sys.argv[1])
    places = carried_places()
    assert "[Start liocti 229]" in places, places
    with tempfile.TemporaryDirectory() as root:
        office = os.path.join(root, "office")
        subprocess.run([make_big_office(), office, "--casefiles", "2000", "--settings",
                        "--arrays"], check=True, capture_output=True)
        assert "INHELP.DBF" not in [f.upper() for f in os.listdir(office)]
        with Tmux([binary], cwd=office, timeout=30) as t:
            t.wait_for("Menu is -> Main", row=24)
            t.send_key("F1")
            rows = t.wait_for(" Help ")
            assert "No help has been written" not in "\n".join(rows), "\n".join(rows)
            assert any("The main menu." in r for r in rows), "\n".join(rows)
            # Alt-F1 in the box: the editor, on the carried text.
            t.send_key("M-F1")
            t.wait_for(" Place the help box ")
            t.send_key("Enter")
            rows = t.wait_for(" Ctrl-W saves  Esc abandons ")
            assert any("The main menu." in r for r in rows), "\n".join(rows)
            t.send_key("C-w")
            t.wait_gone(" Ctrl-W saves ")
            t.send_key("Escape")
            t.wait_for("Menu is -> Main", row=24)
            t.quit_yes()
        records = list(dbf(office, "INHELP"))
        assert len(records) == len(places), (len(records), len(places))
        main_menu = [r for r in records if r["LOOKIT"].strip() == "Startliocti 229"]
        assert len(main_menu) == 1, main_menu
        assert main_menu[0]["HELPSCR"].startswith("The main menu."), main_menu[0]["HELPSCR"]
        screen = main_menu[0]["PRGSCR"].strip()
        assert screen.startswith("HLP"), screen
        assert [f for f in os.listdir(office) if f.upper().startswith(screen.upper())], screen
        # Every other place is there with its carried text and no screen file.
        assert all(r["HELPSCR"].strip() for r in records), "a place without text"
    print("ok")


if __name__ == "__main__":
    main()
