"""The real program killed in the middle of the month-end close of a large
office (10,000 casefiles, 200,000 entries, made by make-big-office), at 80 x
25 in tmux, and started again.

The close is killed (SIGKILL) at a few moments after it began.  The next
start finishes it, saying so on the screen, or finds it never began; read
back with dbfread, either every casefile brought forward its balance with
its entries, SERVICE is empty and CODEFIVE holds the carried entries once,
or nothing changed at all.

usage: test_large_kill.py /path/to/lawdesk   (make-big-office as for
test_large_month.py)
"""
import os
import signal
import subprocess
import sys
import tempfile
import time

from office import dbf, make_big_office
from test_large_month import brought_forward, cents
from tmux import Tmux

CASEFILES, ENTRIES = 10000, 200000
KILL_AFTER = [0.06, 0.1, 0.14]  # seconds after the close began


def balances(office):
    return {r["FILE_NMBR"]: (cents(r["PREV_BAL"]), cents(r["TPREV_BAL"]))
            for r in dbf(office, "CURRENT", ignore_missing_memofile=True)}


def main():
    binary = os.path.abspath(sys.argv[1])
    seen = []
    for delay in KILL_AFTER:
        with tempfile.TemporaryDirectory() as office:
            subprocess.run([make_big_office(), office, "--casefiles", str(CASEFILES), "--entries",
                            str(ENTRIES), "--docket", "500", "--settings", "--arrays"],
                           check=True)
            before = balances(office)
            service_before = len(dbf(office, "SERVICE"))
            codefive_before = len(dbf(office, "CODEFIVE"))
            want, carried_entries = brought_forward(office)

            with Tmux([binary], cwd=office, timeout=60) as t:
                t.wait_for("Menu is -> Main", row=24)
                t.menu("c", "Return Billing Casefiles")
                t.menu("b", "Return Add Print Edit Clear")
                t.send("c")
                t.wait_for("TYPE -ZERO- ANY THING ELSE WILL ABORT PROGRAM")
                pid = t.program_pid()
                t.send("zero")
                t.wait_for("MONTH END CLOSE, PLEASE STANDBY")
                time.sleep(delay)
                os.kill(pid, signal.SIGKILL)
                t.wait_exit()

            told = ""
            with Tmux([binary], cwd=office, timeout=120) as t:
                # The start says what it did for the interrupted run.
                end = time.monotonic() + 120
                while "Menu is -> Main" not in t.rows()[24] and time.monotonic() < end:
                    text = t.text()
                    for line in ("The month-end close that was interrupted has been finished",
                                 "The last run did not end cleanly"):
                        if line in text and line not in told:
                            told += line + "; "
                    time.sleep(0.05)
                t.wait_for("Menu is -> Main", row=24)
                t.quit_yes()
            assert "The last run did not end cleanly" in told, told

            service_after = len(dbf(office, "SERVICE"))
            after = balances(office)
            if service_after == 0:
                wrong = [n for n, v in want.items() if after[n] != (v, v)]
                assert not wrong, "%d balances wrong after the close was finished, e.g. %s" % (
                    len(wrong), wrong[:3])
                assert len(dbf(office, "CODEFIVE")) == codefive_before + carried_entries
                seen.append("finished by the start" if "close that was" in told else
                            "done before the kill")
            else:
                assert service_after == service_before, "SERVICE half emptied"
                assert after == before, "balances changed by a close that did not happen"
                assert len(dbf(office, "CODEFIVE")) == codefive_before
                seen.append("not begun")
    print("large-office kills during the close: %s" % ", ".join(
        "%.2f s: %s" % (d, s) for d, s in zip(KILL_AFTER, seen)))


if __name__ == "__main__":
    main()
