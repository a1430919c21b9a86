"""Two desks on one office, with the real program at 80 x 25 in tmux.

Desk A runs on a new office; desk B is started in a folder of its own,
whose LAWDESK.CFG names the office's folder through another path to it (a
symbolic link), as a desk names its mount of the practice's shared folder.  While A posts a service entry, B adds
a docket entry and a casefile; A's client list (Up on the casefile number of
its next entry) shows B's casefile without A leaving the screen.  With both
desks open, lawdesk-table export and ical run beside them and end with 0,
with the state as of their read.  The close on A while B is in names B and
waits; Esc gives it up.  Every record is in its table once and every index
equals its table as walked by ntxwalk.py.  The close asked again does
nothing while B is in, and goes on (and closes the month) once B quits.

usage: test_two_desks.py /path/to/lawdesk   (lawdesk-table beside it)
"""
import os
import subprocess
import sys
import tempfile
import time

import ntxwalk
from office import INDEXES, Office, answer_first_run, choose_first_printer, new_office, raw_records
from tmux import Tmux

A_FILE, B_FILE = "100001", "200002"


def add_docket_entry(t):
    t.menu("d", "Return Add Print Display Clear")
    t.send("a")
    t.wait_for("REMINDER CALANDER INPUT SCREEN")
    t.send("031088")
    t.send(B_FILE)
    t.send("1000")
    t.send("1.5")
    t.send("file response")
    t.send_key("Enter")
    t.send("hearing")
    t.send_key("Enter")
    t.wait_for("Is everyting OK (Y/N)?")
    t.send("y")
    t.wait_for("(3) CRITICAL DEADLINE ?")
    t.send("1")
    t.wait_gone("CRITICAL DEADLINE ?")
    t.escape_to("Return Add Print Display Clear", "Quit Clients Docket Utilities")


def add_casefile(t, number, name):
    o = Office(t)
    o.menu("c", "Return Billing Casefiles")
    o.menu("c", "Return Add Print Edit Close")
    t.send("a")
    o.add_casefile(number, name, "4 Pine Lane", "Waco TX 76701", "Jane Doe", "Estate", "0")
    t.wait_for("New case File number or (ESC) to exit:")
    t.escape_to("Return Add Print Edit Close", "Return Billing Casefiles",
                "Quit Clients Docket Utilities")


def leave_entry_screen(t):
    """Esc from a field of the entry screen back to its menu (a field after
    the date goes back a field at a time)."""
    for _ in range(6):
        t.send_key("Escape")
        try:
            t.wait_for("Return Service Expenses", row=0, timeout=2)
            return
        except Exception:
            continue
    t.wait_for("Return Service Expenses", row=0)


def check_files(office):
    tables = {t: raw_records(os.path.join(office, t + ".DBF"))
              for t in ("CURRENT", "SERVICE", "REMCAL")}
    numbers = sorted(v["FILE_NMBR"].decode() for _, v in tables["CURRENT"])
    assert numbers == [A_FILE, B_FILE], numbers
    service = [v["FILE_NMBR"].decode() for _, v in tables["SERVICE"]]
    assert service == [A_FILE], service
    docket = [v["FILE_NMBR"].decode() for _, v in tables["REMCAL"]]
    assert docket == [B_FILE], docket
    for name, (table, _text, key) in INDEXES.items():
        if table not in tables:
            continue
        with open(os.path.join(office, name + ".NTX"), "rb") as f:
            got = ntxwalk.walk(f.read())
        want = sorted((key(vals), i + 1) for i, (_, vals) in enumerate(tables[table]))
        assert got == want, "%s.NTX does not match %s: %r, %r" % (name, table, got, want)


def tables_bytes(office):
    """{file: bytes} of the office's tables and indexes."""
    return {f: open(os.path.join(office, f), "rb").read() for f in sorted(os.listdir(office))
            if f.upper().endswith((".DBF", ".NTX", ".DBT"))}


def main():
    binary = os.path.abspath(sys.argv[1])
    tool = os.path.join(os.path.dirname(binary), "lawdesk-table")
    with new_office(binary) as office, tempfile.TemporaryDirectory() as elsewhere:
        link = os.path.join(elsewhere, "office")
        os.symlink(office, link)
        with Tmux([binary], cwd=office) as a:
            answer_first_run(a, "Baker and Hale", "5125550100")
            choose_first_printer(a)
            add_casefile(a, A_FILE, "Adams Ann")
            # B starts in a folder of its own whose LAWDESK.CFG names the
            # office's folder as B reaches it.
            desk_b = os.path.join(elsewhere, "desk-b")
            os.mkdir(desk_b)
            with open(os.path.join(desk_b, "LAWDESK.CFG"), "w") as f:
                f.write("office = ../office\n")
            with Tmux([binary], cwd=desk_b) as b:
                b.wait_for("Menu is -> Main", row=24)
                # A opens the service screen and types its entry while B
                # adds a docket entry and a casefile.
                a.menu("c", "Return Billing Casefiles")
                a.menu("b", "Return Add Print Edit Clear")
                a.menu("a", "Return Service Expenses")
                a.send("s")
                a.wait_for("SERVICE ENTRIES")
                a.wait_for("ENTER DATE")
                a.send("121026")
                a.send_key("Enter")
                a.send("150")
                a.send_key("Enter")
                add_docket_entry(b)
                a.send(A_FILE)
                a.send_key("Enter")
                add_casefile(b, B_FILE, "Zztop Zed")
                for text in ("CONFERENCE", "WITH CLIENT"):
                    a.send_key("Down")
                    a.send(text)
                    a.send_key("Enter")
                a.send("1.75")
                a.send_key("Enter")
                a.wait_for("EVERY THING OK Y OR N")
                a.send("y")
                a.send_key("Enter")
                a.wait_gone("EVERY THING OK Y OR N")
                # The next entry: B's casefile is in A's client list.
                a.wait_for("ENTER DATE")
                a.send("121126")
                a.send_key("Enter")
                a.send("150")
                a.send_key("Enter")
                a.send_key("Up")
                a.wait_for("ZZTOP ZED  - ESTATE     " + B_FILE)
                a.send_key("Escape")
                a.wait_gone("ZZTOP ZED  - ESTATE")
                leave_entry_screen(a)
                a.escape_to("Return Add Print Edit Clear", "Return Billing Casefiles",
                            "Quit Clients Docket Utilities")
                # The companions read beside both desks.
                r = subprocess.run([tool, "export", "CURRENT", "--office", office],
                                   capture_output=True, text=True, timeout=60)
                assert r.returncode == 0, r
                assert B_FILE in r.stdout and A_FILE in r.stdout, r.stdout
                r = subprocess.run([tool, "ical", office], capture_output=True,
                                   text=True, timeout=60)
                assert r.returncode == 0, r
                assert "BEGIN:VCALENDAR" in r.stdout, r.stdout
                check_files(office)
                # The close on A names B and waits; Esc gives it up.
                a.menu("c", "Return Billing Casefiles")
                a.menu("b", "Return Add Print Edit Clear")
                a.send("c")
                text = "\n".join(a.wait_for("needs the office alone"))
                assert "lawdesk on host " in text and ", process %d" % b.program_pid() in text, text
                a.send_key("Escape")
                a.wait_gone("needs the office alone")
                a.wait_for("Return Add Print Edit Clear", row=0)
                # Again: it does nothing while B is in, and goes on once B
                # has quit.
                before = tables_bytes(office)
                a.send("c")
                a.wait_for("needs the office alone")
                time.sleep(1.5)  # three looks at who is in
                assert tables_bytes(office) == before, "the close wrote while B was in"
                b.quit_yes()
            a.wait_gone("needs the office alone", timeout=5)
            # B kept the office's files in the office.
            assert os.listdir(desk_b) == ["LAWDESK.CFG"], os.listdir(desk_b)
            a.wait_for("TYPE -ZERO- ANY THING ELSE WILL ABORT PROGRAM")
            a.send("zero")
            a.wait_for("Return Add Print Edit Clear", row=0, timeout=30)
            assert tables_bytes(office)["CURRENT.DBF"] != before["CURRENT.DBF"], \
                "the close left the balances as they were"
            a.escape_to("Return Billing Casefiles", "Quit Clients Docket Utilities")
            a.quit_yes()
        with Tmux([binary], cwd=office) as again:
            again.wait_for("Menu is -> Main", row=24)
            again.quit_yes()
    print("two desks: ok")


if __name__ == "__main__":
    main()
