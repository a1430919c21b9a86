"""Failure lines of the real program in tmux: a failure in the casefile
edit, in a bill and in the loading of the printer choice names its
procedure and a line of its own on row 0, never line 0.

usage: test_failure_places.py /path/to/lawdesk   (lawdesk-newoffice beside it)
"""
import os
import re
import sys

from office import answer_first_run, choose_first_printer, find, new_office
from tmux import Tmux

LINE = re.compile(r"Proc ([A-Z_0-9]+) line ([0-9]+), (.*?) *$")


def failure_line(t, proc):
    """Row 0 once it names `proc`: its line number and what it says."""
    rows = t.wait_for("Proc %s line " % proc, row=0)
    m = LINE.match(rows[0][:65])
    assert m and m.group(1) == proc, rows[0]
    assert int(m.group(2)) > 0, rows[0]
    return int(m.group(2)), m.group(3)


def main():
    binary = os.path.abspath(sys.argv[1])
    with new_office(binary, "--sample") as office:
        with Tmux([binary], cwd=office) as t:
            answer_first_run(t, "Smith and Jones", "2175550100")
            choose_first_printer(t)
            t.quit_yes()

        # The casefile edit opens CURRENT with its indexes again: one has gone.
        with Tmux([binary], cwd=office) as t:
            t.wait_for("Menu is -> Main", row=24)
            t.menu("c", "Return Billing Casefiles")
            t.menu("c", "Return Add Print Edit Close")
            t.menu("e", "Return Name File# Closed")
            os.remove(find(office, "CURRNAME.NTX"))
            t.send("n")
            line, said = failure_line(t, "EDITC")
            assert said == "open error CURRNAME.NTX (2)", said
            assert t.rows()[0][65:77] == "Retry? (Y/N)", t.rows()[0]
            t.send("n")
            assert t.wait_exit() == 1

        # A bill cannot reach the printer's file.
        with Tmux([binary], cwd=office) as t:
            t.wait_for("Menu is -> Main", row=24, timeout=30)
            t.menu("c", "Return Billing Casefiles")
            t.menu("b", "Return Add Print Edit Clear")
            t.menu("p", "Return Bills Preview Entries Summary")
            port = find(office, "LPT1.PRN")
            os.remove(port)
            os.mkdir(port)
            t.send("b")
            t.wait_for('Enter "S", "R" or "ESC"')
            t.send("S")
            t.send("100102")
            t.wait_for("POSITION PRINTER AND HIT RETURN")
            t.send_key("Enter")
            line, said = failure_line(t, "BILL")
            assert said == "printer not ready", said
            t.send("n")
            assert t.wait_exit() == 1
            os.rmdir(port)

        # The printer choice is cut short.
        printer = find(office, "PRINTER.SYS")
        with open(printer, "r+b") as f:
            f.truncate(20)
        with Tmux([binary], cwd=office) as t:
            line, said = failure_line(t, "LOAD_PRINTER")
            assert said.startswith("PRINTER.SYS"), said
            assert t.wait_exit() == 3
    print("failure places: ok")


if __name__ == "__main__":
    main()
