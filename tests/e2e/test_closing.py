"""Closing a casefile with the real program at 80 x 25 in tmux.

A new office with the example practice: the carried casefile 140103 (CITY
OF RIVERTON) has entries in SERVICE, carried entries in CODEFIVE and a
docket event.  The user looks for it by the beginning of its name (not
found), then by its full name, confirms it, and leaves through the client
pick list; then prints the closed list by number.  After Quit the files are
read with dbfread (which hides deleted records) and the NTX walker: the
casefile is in CLOSED and its index, and no longer in CURRENT, SERVICE,
CODEFIVE or the client lookup array; its docket event stays; a dated backup
holds the tables as they were.  Another casefile's entry and carried entry,
marked deleted before the run, are still there with their marks (read from
the file's bytes).

usage: test_closing.py /path/to/lawdesk   (lawdesk-newoffice beside it)
"""
import os
import struct
import sys

import ntxwalk
from office import (answer_first_run, choose_first_printer, dbf, find, new_office, raw_records,
                    read_mem_texts)
from tmux import Tmux

NUMBER, NAME = "140103", "CITY OF RIVERTON"


def numbers(office, table):
    return [r["FILE_NMBR"] for r in dbf(office, table, ignore_missing_memofile=True)]


def marked_and_numbers(office, table):
    return [(marked, v["FILE_NMBR"].decode()) for marked, v in
            raw_records(find(office, table + ".DBF"))]


def mark_other_entries(office):
    """Marks deleted the first SERVICE entry of 100106, and adds to CODEFIVE a
    marked carried entry of 180002 (a copy of its first record), as the
    edit grid and the close leave such entries."""
    path = find(office, "SERVICE.DBF")
    data = bytearray(open(path, "rb").read())
    hlen, reclen = struct.unpack_from("<HH", data, 8)
    at = [i for i, (_, v) in enumerate(raw_records(path)) if v["FILE_NMBR"] == b"100106"][0]
    data[hlen + at * reclen] = ord("*")
    open(path, "wb").write(data)

    path = find(office, "CODEFIVE.DBF")
    data = bytearray(open(path, "rb").read())
    count, hlen, reclen = struct.unpack_from("<IHH", data, 4)
    first = bytearray(data[hlen:hlen + reclen])
    first[0] = ord("*")
    first[1:7] = b"180002"  # FILE_NMBR is the first field
    end = hlen + count * reclen
    data[end:] = bytes(first) + b"\x1a"
    struct.pack_into("<I", data, 4, count + 1)
    open(path, "wb").write(data)


def close_casefile(t):
    t.menu("c", "Return Billing Casefiles")
    t.menu("c", "Return Add Print Edit Close")
    t.menu("c", "Return Name File#")
    t.send("n")
    t.wait_for("(ESC) to exit")
    # The beginning of a name does not find the client.
    t.send("CITY OF")
    t.send_key("Enter")
    t.wait_for("no client with that name - try again", row=15)
    t.send_key("Enter")  # ends the message (or, after it, an empty search: asked again)
    t.send(NAME.lower())
    t.send_key("Enter")
    rows = t.wait_for("is this the case to close? (Y) or (N)", row=15)
    assert rows[10].startswith("         client  - " + NAME), rows[10]
    assert rows[12].startswith("     file number - " + NUMBER), rows[12]
    t.send("y")
    t.wait_gone("is this the case to close?")
    # Esc in the client pick list ends the visit: the casefile moves.
    t.wait_for("(ESC) to exit")
    t.send_key("Up")
    t.wait_for("PgUp  PgDn")
    t.send_key("Escape")
    t.wait_for("Return Name File#", row=0, timeout=60)
    t.wait_for("Menu is -> Main Clients Casefiles Close", row=24)


def print_closed_by_number(t):
    t.escape_to("Return Add Print Edit Close")
    t.menu("p", "Return Long Short Closed")
    t.menu("c", "Return Name File#")
    t.send("f")
    t.wait_for("position printer at top of paper and hit any key, ESC to exit", row=3)
    t.send_key("Enter")
    t.wait_for("Return Name File#", row=0, timeout=60)
    t.escape_to("Return Long Short Closed", "Return Add Print Edit Close",
                "Return Billing Casefiles", "Quit Clients Docket Utilities")


def main():
    binary = os.path.abspath(sys.argv[1])
    with new_office(binary, "--sample") as office:
        mark_other_entries(office)
        before = {t: numbers(office, t) for t in ("CURRENT", "SERVICE", "CODEFIVE", "REMCAL")}
        assert NUMBER in before["CURRENT"] and NUMBER in before["SERVICE"], before
        assert NUMBER in before["CODEFIVE"] and NUMBER in before["REMCAL"], before
        marked_before = {t: marked_and_numbers(office, t) for t in ("SERVICE", "CODEFIVE")}
        assert (True, "180002") in marked_before["CODEFIVE"], marked_before

        with Tmux([binary], cwd=office, timeout=20) as t:
            answer_first_run(t, "Baker and Hale", "5125550100")
            choose_first_printer(t)
            close_casefile(t)
            print_closed_by_number(t)
            t.quit_yes()

        # The casefile is a closed casefile like any other: not marked.
        closed = [r for r in dbf(office, "CLOSED", ignore_missing_memofile=True)
                  if r["FILE_NMBR"] == NUMBER]
        assert len(closed) == 1 and closed[0]["CLIENTNAME"].strip() == NAME, closed
        with open(find(office, "CLOSNMBR.NTX"), "rb") as f:
            keys = [k.decode("cp437") for k, _ in ntxwalk.walk(f.read())]
        assert NUMBER in keys, keys
        # Gone from the open casefiles, with its entries and carried entries.
        after = {t: numbers(office, t) for t in ("CURRENT", "SERVICE", "CODEFIVE", "REMCAL")}
        for table in ("CURRENT", "SERVICE", "CODEFIVE"):
            assert NUMBER not in after[table], (table, after[table])
            assert after[table] == [n for n in before[table] if n != NUMBER], table
        assert after["REMCAL"] == before["REMCAL"], after["REMCAL"]
        # Every other casefile's entries as they were, the marked ones marked.
        for table in ("SERVICE", "CODEFIVE"):
            left = marked_and_numbers(office, table)
            assert left == [e for e in marked_before[table] if e[1] != NUMBER], (table, left)
            assert any(marked for marked, _ in left), (table, left)
        lines = read_mem_texts(find(office, "NAME.ARR"))
        assert not [v for v in lines.values() if v.endswith(NUMBER.encode())], lines
        # The dated backup holds the tables as they stood before.
        backup = find(office, "BACKUP")
        folders = [d for d in os.listdir(backup) if d.endswith("-CLOSEDC")]
        assert len(folders) == 1, os.listdir(backup)
        assert NUMBER in numbers(os.path.join(backup, folders[0]), "CURRENT")
        # The closed list by number shows it.
        printed = open(find(office, "LPT1.PRN"), "rb").read().decode("cp437")
        assert NUMBER + "  " + NAME in printed, printed
    print("ok")


if __name__ == "__main__":
    main()
