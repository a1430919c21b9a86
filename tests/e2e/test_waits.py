"""The real program in tmux: a click ends the timed waits as a key does
(the sign-off screen, the logo's second, the entry screen's help hint),
the help hint leaves by itself, and a terminal the program cannot draw on
is refused with one line and exit code 2.

usage: test_waits.py /path/to/lawdesk   (lawdesk-newoffice beside it)
"""
import os
import sys
import time

from office import answer_first_run, new_office
from tmux import Tmux


def to_main_menu(t):
    answer_first_run(t, "Smith and Jones", "2175550100")
    t.send("n")
    t.wait_for("Menu is -> Main", row=24)


def check_refused(binary):
    with new_office(binary) as office:
        with Tmux(["/bin/sh", "-c", '"$0"; echo "exit $?"; sleep 10', binary], cwd=office,
                  env={"TERM": "dumb"}) as t:
            rows = t.wait_for("exit ")
            rows = [r.rstrip() for r in rows if r.strip()]
            assert rows == ["lawdesk: TERM=dumb cannot place the cursor; set TERM to the "
                            "terminal's type", "exit 2"], rows
        assert not os.path.exists(os.path.join(office, "SCREEN.SYS"))


def check_clicks(binary):
    with new_office(binary, "--sample") as office:
        with Tmux([binary], cwd=office) as t:
            to_main_menu(t)
            # The help hint of the entry screen: a casefile number that is
            # not there; the hint goes by itself ...
            t.send("c")
            t.wait_for("Return Billing Casefiles", row=0)
            t.send("b")
            t.wait_for("Return Add Print Edit Clear", row=0)
            t.send("a")
            t.wait_for("Return Service Expenses", row=0)
            t.send("s")
            t.wait_for("SERVICE ENTRIES")
            t.send("120126")
            t.send_key("Enter")  # the date
            t.send_key("Enter")  # the rate
            t.send("999999")
            t.send_key("Enter")
            t.wait_for("Hit F-1 for help", row=23)
            t.wait_gone("Hit F-1 for help", timeout=6)
            # ... and at once at a click.
            t.send("999999")
            t.send_key("Enter")
            t.wait_for("Hit F-1 for help", row=23)
            t.click(5, 5)
            t.wait_gone("Hit F-1 for help", timeout=1.5)
            t.send_key("Escape")
            t.send_key("Escape")
            t.send_key("Escape")
            t.wait_for("Return Add Print Edit Clear", row=0)
            for bar in ("Return Billing Casefiles", "Quit Clients Docket Utilities"):
                t.send_key("Escape")
                t.wait_for(bar, row=0)
            # The sign-off screen's five seconds end at a click.
            t.send("q")
            t.wait_for("No Yes", row=0)
            t.send("y")
            t.wait_for("Thank you for using lawdesk.")
            t.click(3, 3)
            assert t.wait_exit(timeout=2.5) == 0


def check_logo_click(binary):
    # The logo waits a second for a key as the main screen is built; a click
    # then is taken and the menu bar comes up without it.
    with new_office(binary, "--sample") as office:
        with Tmux([binary], cwd=office) as t:
            answer_first_run(t, "Smith and Jones", "2175550100")
            t.send("n")
            t.click(24, 20)  # on no item: if it reached the menus it would do nothing either
            rows = t.wait_for("Menu is -> Main", row=24, timeout=3)
            assert rows[0].startswith("Quit Clients Docket Utilities"), rows[0]
            t.quit_yes()


def main():
    binary = os.path.abspath(sys.argv[1])
    check_refused(binary)
    check_clicks(binary)
    check_logo_click(binary)
    print("waits: ok")


if __name__ == "__main__":
    main()
