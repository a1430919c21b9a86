"""A desk killed with kill -9 in the middle of a post while another desk
works, with the real program at 80 x 25 in tmux.

Desk A runs with the kill shim preloaded (tests/crash/kill_shim.c), which
stops it (SIGSTOP) just before its first write to SFILE_NMBR.NTX: A is then
inside the write step of its service entry, holding the office's write
lock, with the entry's record in SERVICE.DBF and not yet in its index.
Desk B stores a docket entry meanwhile: it says "Another desk is writing -
waiting (Esc gives up)" on row 0.  A is killed there with kill -9.  B goes
on at once (its docket entry stored, its next screen drawn) and sees to
A's half step: SERVICE's index is made again from the table.  A's next
start tells of the unclean end and rebuilds the indexes beside B.  After
both quit, every record is in its table once, every index equals its table
(ntxwalk.py), and no desk's place is left marked in use.

usage: test_desks_kill.py /path/to/lawdesk   ($LAWDESK_KILL_SHIM: the shim)
"""
import os
import signal
import sys
import time

import ntxwalk
from office import INDEXES, answer_first_run, choose_first_printer, new_office, raw_records
from test_two_desks import add_casefile
from tmux import Tmux

A_FILE = "100001"
WAITING = "Another desk is writing - waiting (Esc gives up)"


def shim():
    path = os.environ.get("LAWDESK_KILL_SHIM") or os.path.join(
        os.path.dirname(os.path.abspath(sys.argv[1])), "tests", "crash", "libkill_shim.so")
    if not os.path.exists(path):
        print("no kill shim at %s: skipped" % path)
        sys.exit(77)
    return path


def post_service(t, date, number, hours, store=True):
    """A service entry typed on the entry screen (open); with `store` False
    it stops at the question before its store."""
    t.wait_for("ENTER DATE")
    t.send(date)
    t.send_key("Enter")
    t.send("150")
    t.send_key("Enter")
    t.send(number)
    t.send_key("Enter")
    for text in ("CONFERENCE", "WITH CLIENT"):
        t.send_key("Down")
        t.send(text)
        t.send_key("Enter")
    t.send(hours)
    t.send_key("Enter")
    t.wait_for("EVERY THING OK Y OR N")
    if store:
        t.send("y")
        t.send_key("Enter")


def open_service_screen(t):
    t.menu("c", "Return Billing Casefiles")
    t.menu("b", "Return Add Print Edit Clear")
    t.menu("a", "Return Service Expenses")
    t.send("s")
    t.wait_for("SERVICE ENTRIES")


def check_files(office, service_count, docket_texts):
    tables = {t: raw_records(os.path.join(office, t + ".DBF"))
              for t in ("CURRENT", "SERVICE", "REMCAL")}
    service = [v["FILE_NMBR"].decode() for _, v in tables["SERVICE"]]
    assert service == [A_FILE] * service_count, service
    docket = sorted(v["EVENT1"].decode("latin-1").strip() for _, v in tables["REMCAL"])
    assert docket == sorted(docket_texts), docket
    for name, (table, _text, key) in INDEXES.items():
        if table not in tables:
            continue
        with open(os.path.join(office, name + ".NTX"), "rb") as f:
            got = ntxwalk.walk(f.read())
        want = sorted((key(vals), i + 1) for i, (_, vals) in enumerate(tables[table]))
        assert got == want, "%s.NTX does not match %s: %r, %r" % (name, table, got, want)


def docket_entry(t, text):
    t.menu("d", "Return Add Print Display Clear")
    t.send("a")
    t.wait_for("REMINDER CALANDER INPUT SCREEN")
    t.send("031088")
    t.send(A_FILE)
    t.send("1000")
    t.send("1.5")
    t.send(text)
    t.send_key("Enter")
    t.send_key("Enter")
    t.wait_for("Is everyting OK (Y/N)?")
    t.send("y")
    t.wait_for("(3) CRITICAL DEADLINE ?")


def main():
    binary = os.path.abspath(sys.argv[1])
    preload = shim()
    with new_office(binary) as office:
        with Tmux([binary], cwd=office) as a:
            answer_first_run(a, "Baker and Hale", "5125550100")
            choose_first_printer(a)
            add_casefile(a, A_FILE, "Adams Ann")
            a.quit_yes()
        with Tmux([binary], cwd=office) as b:
            b.wait_for("Menu is -> Main", row=24)
            env = {"LD_PRELOAD": preload, "LAWDESK_STOP_WRITING": "SFILE_NMBR.NTX:1"}
            with Tmux([binary], cwd=office, env=env) as a:
                a.wait_for("Menu is -> Main", row=24)
                pid = a.program_pid()
                # B is on its docket entry's last question when A stores.
                docket_entry(b, "FIRST HEARING")
                open_service_screen(a)
                post_service(a, "121026", A_FILE, "1.75")
                end = time.monotonic() + 15
                while open("/proc/%d/stat" % pid).read().rsplit(")", 1)[1].split()[0] != "T":
                    assert time.monotonic() < end, "desk A did not stop at its index write"
                    time.sleep(0.02)
                # A holds the write step: B's store waits and says so.
                b.send("1")
                b.wait_for(WAITING, row=0)
                os.kill(pid, signal.SIGKILL)
                assert a.wait_exit() == 128 + signal.SIGKILL
                b.wait_gone(WAITING)
                b.wait_gone("CRITICAL DEADLINE ?")
                b.escape_to("Return Add Print Display Clear", "Quit Clients Docket Utilities")
                # B's next step saw to A's: SERVICE's index holds A's entry.
                b.menu("d", "Return Add Print Display Clear")
                b.send_key("Escape")
                b.wait_for("Quit Clients Docket Utilities", row=0)
                check_files(office, 1, ["FIRST HEARING"])
            # A's next start, beside B, tells of its unclean end; then A
            # posts again and B adds another docket entry.
            with Tmux([binary], cwd=office) as a:
                a.wait_for("The last run did not end cleanly: every index has been rebuilt")
                a.wait_for("Menu is -> Main", row=24)
                open_service_screen(a)
                post_service(a, "121126", A_FILE, "2.25")
                a.wait_gone("EVERY THING OK Y OR N")
                a.wait_for("ENTER DATE")
                docket_entry(b, "SECOND HEARING")
                b.send("1")
                b.wait_gone("CRITICAL DEADLINE ?")
                b.escape_to("Return Add Print Display Clear", "Quit Clients Docket Utilities")
                a.send_key("Escape")
                a.wait_for("Return Service Expenses", row=0)
                a.escape_to("Return Add Print Edit Clear", "Return Billing Casefiles",
                            "Quit Clients Docket Utilities")
                a.quit_yes()
            b.quit_yes()
        check_files(office, 2, ["FIRST HEARING", "SECOND HEARING"])
        with open(os.path.join(office, "LAWDESK.LCK"), "rb") as f:
            assert b"state in-use" not in f.read(), "a desk's place is left marked in use"
        with Tmux([binary], cwd=office) as again:
            again.wait_for("Menu is -> Main", row=24)
            assert "did not end cleanly" not in again.text()
            again.quit_yes()
    print("a desk killed in its write step: ok")


if __name__ == "__main__":
    main()
