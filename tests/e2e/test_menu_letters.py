"""The menus of the real program chosen by the first letter of an item, in
either case, in tmux at 80 x 25: the main bar, Clients, Billing, Casefiles,
Docket and Utilities, "Return" included; "Files" on the Utilities bar
rebuilds the index files (a deleted one comes back whole).

usage: test_menu_letters.py /path/to/lawdesk   (lawdesk-newoffice beside it)
"""
import os
import sys

import ntxwalk
from office import answer_first_run, dbf, find, new_office
from tmux import Tmux

MAIN = "Quit Clients Docket Utilities"
CLIENTS = "Return Billing Casefiles"
BILLING = "Return Add Print Edit Clear"
CASEFILES = "Return Add Print Edit Close"
DOCKET = "Return Add Print Display Clear"
UTILITIES = "Return Files Name Lookup Printer"

# (letter, the bar it brings, the menu path it leaves)
WALK = [
    ("C", CLIENTS, "Main Clients"),
    ("b", BILLING, "Main Clients Billing"),
    ("A", "Return Service Expenses  Payments", "Main Clients Billing Add"),
    ("r", BILLING, "Main Clients Billing"),
    ("R", CLIENTS, "Main Clients"),
    ("c", CASEFILES, "Main Clients Casefiles"),
    ("E", "Return Name File# Closed", "Main Clients Casefiles Edit"),
    ("r", CASEFILES, "Main Clients Casefiles"),
    ("p", "Return Long Short Closed", "Main Clients Casefiles Print"),
    ("C", "Return Name File#", "Main Clients Casefiles Print Closed"),
    ("R", "Return Long Short Closed", "Main Clients Casefiles Print"),
    ("r", CASEFILES, "Main Clients Casefiles"),
    ("r", CLIENTS, "Main Clients"),
    ("r", MAIN, "Main"),
    ("D", DOCKET, "Main Docket"),
    ("p", "Return Date File# Critical Appeals", "Main Docket Print"),
    ("R", DOCKET, "Main Docket"),
    ("c", "Return Some All", "Main Docket Clear"),
    ("r", DOCKET, "Main Docket"),
    ("r", MAIN, "Main"),
    ("U", UTILITIES, "Main Utilities"),
]


def choose(t, letter, bar, path):
    t.send(letter)
    rows = t.wait_for("Menu is -> " + path + " " * 10, row=24)
    assert rows[0].startswith(bar + " "), (letter, rows[0])


def main():
    binary = os.path.abspath(sys.argv[1])
    with new_office(binary, "--sample") as office:
        numbers = sorted(r["FILE_NMBR"] for r in dbf(office, "CURRENT"))
        with Tmux([binary], cwd=office) as t:
            answer_first_run(t, "Smith and Jones", "2175550100")
            t.send("n")
            t.wait_for("Menu is -> Main", row=24)
            for letter, bar, path in WALK:
                choose(t, letter, bar, path)

            # "Files" rebuilds the indexes and comes back to the bar; "Name"
            # then opens the firm's screen, which Esc leaves.
            os.remove(find(office, "CURRNMBR.NTX"))
            t.send("f")
            t.send("N")
            t.wait_for("Enter the name to appear on bills")
            t.send_key("Escape")
            t.wait_for(UTILITIES, row=0)
            with open(find(office, "CURRNMBR.NTX"), "rb") as f:
                keys = [k.decode("cp437") for k, _ in ntxwalk.walk(f.read())]
            assert keys == numbers, (keys, numbers)

            choose(t, "R", MAIN, "Main")
            t.quit_yes()
    print("menu letters: ok")


if __name__ == "__main__":
    main()
