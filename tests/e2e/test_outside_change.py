"""Tables changed by another program between two runs, with the real
program at 80 x 25 in tmux.

The sample office is started once (its tables opened from the Clients
menu), then Debian's python3-dbf appends two billing codes to TWO.DBF and
renames a casefile in CURRENT.DBF.  At the next start the entry screen
finds both new codes by typing them and the renamed casefile in the client
pick list, and the edit screen finds the casefile by its new name.  After
Quit the index files are walked page by page (ntxwalk, written from the
published layout) and each entry is checked against the record it names,
as python3-dbf reads it.

usage: test_outside_change.py /path/to/lawdesk   (lawdesk-newoffice beside it)
"""
import os
import sys
import time

import ntxwalk
from office import answer_first_run, find, new_office
from tmux import Tmux

try:
    import dbf
except ImportError:  # python3-dbf, installed by scripts/deps.sh
    sys.path.append("/usr/lib/python3/dist-packages")
    import dbf

RENAMED = "PYDBF RENAMED"
CODES = [("97", "PYDBF FIRST CODE"), ("ZQ", "PYDBF OBJECT")]


def start_and_open_clients(t):
    t.menu("c", "Return Billing Casefiles")
    t.escape_to("Quit Clients Docket Utilities")


def change_elsewhere(office):
    """The other program's changes; gives the renamed casefile's number.
    (python3-dbf writes a record's change when its "with" ends, in a table
    opened and closed by hand.)"""
    two = dbf.Table(find(office, "TWO.DBF"))
    two.open(dbf.READ_WRITE)
    for code, text in CODES:
        two.append((code, text))
    two.close()
    current = dbf.Table(find(office, "CURRENT.DBF"))
    current.open(dbf.READ_WRITE)
    with current[2] as rec:
        rec.clientname = RENAMED
        number = rec.file_nmbr.strip()
    current.close()
    return number


def entry_screen_finds_them(t, number):
    t.menu("c", "Return Billing Casefiles")
    t.menu("b", "Return Add Print Edit Clear")
    t.menu("a", "Return Service Expenses")
    t.send("s")
    t.wait_for("SERVICE ENTRIES")
    t.wait_for("ENTER DATE")
    t.send("121026")
    t.send_key("Enter")
    t.send("150")
    t.send_key("Enter")
    t.send_key("Up")  # the client list over the lookup array
    t.wait_for("PYDBF RENA - ")
    t.send_key("Escape")
    t.send(number)
    t.send_key("Enter")
    t.wait_for(RENAMED + "-")
    for code, text in CODES:
        t.send(code)
        t.send_key("Enter")
    t.wait_for(CODES[0][1] + " " + CODES[1][1])
    for _ in range(8):  # each Esc goes back a field, then leaves the screen
        t.send_key("Escape")
        time.sleep(0.2)
        if "Return Service Expenses" in t.rows()[0]:
            break
    t.wait_for("Return Service Expenses", row=0)
    t.escape_to("Return Add Print Edit Clear",
                "Return Billing Casefiles", "Quit Clients Docket Utilities")


def edit_screen_finds_it(t, number):
    t.menu("c", "Return Billing Casefiles")
    t.menu("c", "Return Add Print Edit Close")
    t.menu("e", "Return Name File# Closed")
    t.send("n")
    t.wait_for("table or (ESC) to exit")
    t.send("PYDBF")
    t.send_key("Enter")
    t.wait_for("*** Casefile Information ***")
    t.wait_for(number)
    t.wait_for(RENAMED)
    t.send_key("Escape")
    t.wait_gone("*** Casefile Information ***")
    t.wait_for("table or (ESC) to exit")
    t.escape_to("Return Name File# Closed", "Return Add Print Edit Close",
                "Return Billing Casefiles", "Quit Clients Docket Utilities")


def indexes_match(office):
    checks = [("TWO", "CODE.NTX", lambda r: r.code),
              ("CURRENT", "CURRNMBR.NTX", lambda r: r.file_nmbr),
              ("CURRENT", "CURRNAME.NTX", lambda r: r.clientname)]
    for table, index, key in checks:
        t = dbf.Table(find(office, table + ".DBF"))
        with t.open(dbf.READ_ONLY):
            data = open(find(office, index), "rb").read()
            width = ntxwalk.read_header(data)["key_length"]
            entries = [(k.decode("cp437"), r) for k, r in ntxwalk.walk(data)]
            assert len(entries) == len(t), (index, len(entries), len(t))
            assert sorted(r for _, r in entries) == list(range(1, len(t) + 1)), index
            keys = [k for k, _ in entries]
            assert keys == sorted(keys), (index, "keys out of order")
            for k, r in entries:
                holds = key(t[r - 1]).ljust(width)[:width]
                assert k == holds, (index, r, k, holds)
        print(index, "matches", table, "in", len(entries), "entries")


def main():
    binary = os.path.abspath(sys.argv[1])
    with new_office(binary, "--sample") as office:
        with Tmux([binary], cwd=office, timeout=20) as t:
            answer_first_run(t, "Baker and Hale", "5125550100")
            t.send("n")
            t.wait_for("Menu is -> Main", row=24)
            start_and_open_clients(t)
            t.quit_yes()
        number = change_elsewhere(office)
        with Tmux([binary], cwd=office, timeout=20) as t:
            t.wait_for("No printer selected - do you want to select one (Y/N)", row=22)
            t.send("n")
            t.wait_for("Menu is -> Main", row=24)
            entry_screen_finds_them(t, number)
            edit_screen_finds_it(t, number)
            t.quit_yes()
        indexes_match(office)
    print("ok")


if __name__ == "__main__":
    main()
