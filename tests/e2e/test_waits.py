"""The real program in tmux: a click ends the timed waits as a key does
(the sign-off screen, the logo's second, the entry screen's help hint:
shown with the program's clock stopped, so that only the click can end
them), the help hint leaves by itself, and a terminal the program cannot
draw on is refused with one line and exit code 2.

usage: test_waits.py /path/to/lawdesk   (lawdesk-newoffice beside it)
"""
import os
import shutil
import sys
import time

from office import (answer_drives, answer_first_run, choose_first_printer, find,
                    new_office, read_mem_values)
from tmux import Tmux, TmuxError


def stopped_clock(binary):
    """The program's command line with its clocks stopped at this second
    (libfaketime: a date without "@" stands still, and the monotonic clock
    stands with it).  No timed wait of the program can then end by itself:
    what ends one is the user's key or click."""
    if shutil.which("faketime") is None:
        raise AssertionError("faketime is not installed (scripts/deps.sh test installs it)")
    return ["faketime", "-f", time.strftime("%Y-%m-%d %H:%M:%S"), binary]


def to_entry_hint(t):
    """From the Clients menu to the service entry screen, and a casefile
    number that is not there: the help hint shows on row 23."""
    t.menu("b", "Return Add Print Edit Clear")
    t.menu("a", "Return Service Expenses")
    t.send("s")
    t.wait_for("SERVICE ENTRIES")
    t.send("120126")
    t.send_key("Enter")  # the date
    t.send_key("Enter")  # the rate
    t.send("999999")
    t.send_key("Enter")
    t.wait_for("Hit F-1 for help", row=23)


def sign_off(t):
    """Quit and Yes from the main menu; stops on the sign-off screen."""
    t.send("q")
    t.wait_for("No Yes", row=0)
    t.send("y")
    t.wait_for("Thank you for using lawdesk.")


def leave_entry(t):
    t.send_key("Escape", "Escape", "Escape")
    t.wait_for("Return Add Print Edit Clear", row=0)
    t.escape_to("Return Billing Casefiles", "Quit Clients Docket Utilities")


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
        # The help hint goes by itself.
        with Tmux([binary], cwd=office) as t:
            answer_first_run(t, "Smith and Jones", "2175550100")
            choose_first_printer(t)
            t.menu("c", "Return Billing Casefiles")
            to_entry_hint(t)
            t.wait_gone("Hit F-1 for help")
            leave_entry(t)
            sign_off(t)
            t.send(" ")  # a key ends the sign-off screen's wait
            assert t.wait_exit() == 0
        # With the clock stopped the waits end only at a key or a click.
        with Tmux(stopped_clock(binary), cwd=office) as t:
            # That the clock stands: the logo's wait still takes the first
            # key, a "d" sent well after its second (with the clock going,
            # the "d" would open Docket and the "c" clear there).
            t.wait_for("Hit F-1 for help", row=13)
            time.sleep(1.5)
            t.send("d")
            t.send("c")
            try:
                t.wait_for("Return Billing Casefiles", row=0)
            except TmuxError as e:
                raise AssertionError("the logo's wait ended by itself: the program's clock "
                                     "did not stop\n%s" % e)
            # A click takes the help hint away ...
            to_entry_hint(t)
            t.click(5, 5)
            t.wait_gone("Hit F-1 for help")
            leave_entry(t)
            # ... and ends the sign-off screen's wait, and the program.
            sign_off(t)
            t.click(3, 3)
            assert t.wait_exit() == 0


def check_logo_click(binary):
    # The logo waits a second for a key as the main screen is built, and a
    # key then is taken and dropped.  On a start that asks nothing, nothing
    # before the logo reads the keyboard, so a click and a "c" sent once the
    # program reads keys both come to the logo's wait: the click ends it and
    # is taken, and the "c" opens Clients.  Had the click not ended the wait,
    # the "c" would have ended it and been dropped; had the click been left
    # for the menus, it would have opened Docket.
    with new_office(binary, "--sample") as office:
        with Tmux([binary], cwd=office) as t:
            answer_first_run(t, "Smith and Jones", "2175550100")
            choose_first_printer(t)
            t.quit_yes()
        with Tmux([binary], cwd=office) as t:
            t.wait_raw()
            t.click(0, 14)  # "Docket" on the main bar
            t.send("c")
            rows = t.wait_for("Menu is -> Main Clients", row=24)
            assert rows[0].startswith("Return Billing Casefiles"), rows[0]
            t.escape_to("Quit Clients Docket Utilities")
            t.quit_yes()


def check_plain_locale(binary):
    # In the POSIX locale the frames and the shade still come out as box
    # characters, and a letter typed outside ASCII reaches the field and the
    # firm file as itself, in capitals where the field takes them.
    with new_office(binary) as office:
        with Tmux([binary], cwd=office,
                  env={"LC_ALL": "POSIX", "LANG": "POSIX", "LC_CTYPE": "POSIX"}) as t:
            answer_drives(t, "c")
            t.send("Müller & Söhne")
            rows = t.wait_for("MÜLLER & SÖHNE", row=5)
            assert rows[2][3:73] == "╔" + "═" * 68 + "╗", rows[2]
            assert rows[5][3:73] == "║" + "   MÜLLER & SÖHNE".ljust(68) + "║", rows[5]
            for _ in range(3):
                t.send_key("Enter")
            t.send("2175550100")
            t.send_key("Enter")
            t.wait_for("No printer selected", row=22)
            t.send("n")
            rows = t.wait_for("Menu is -> Main", row=24)
            assert rows[1] == "═" * 80 and rows[23] == "═" * 80, rows
            assert rows[2] == "▒" * 80, rows[2]
            assert "╔" + "═" * 31 + "╗" in rows[8], rows[8]
            t.quit_yes()
        firm = read_mem_values(find(office, "VARO.MEM"))
        assert firm["M_NAME8"].rstrip() == "MÜLLER & SÖHNE", firm


def main():
    binary = os.path.abspath(sys.argv[1])
    check_refused(binary)
    check_clicks(binary)
    check_logo_click(binary)
    check_plain_locale(binary)
    print("waits: ok")


if __name__ == "__main__":
    main()
