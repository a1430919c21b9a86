"""The menus of the real program with the mouse, in tmux at 80 x 25: a click
on a bar item opens it, a click on "Main" in the menu path climbs back
closing every level on the way, and a click on "[Exit]" ends the program
after the sign-off screen.

usage: test_menus.py /path/to/lawdesk   (lawdesk-newoffice beside it)
"""
import os
import sys

from office import answer_drives, new_office
from tmux import Tmux


def prepare(binary, office):
    """Takes a new office through its first run: drives C and C, the
    firm's placeholders, no printer."""
    with Tmux([binary], cwd=office) as t:
        answer_drives(t)
        t.send_key("Escape")
        t.wait_for("No printer selected", row=22)
        t.send("n")
        t.wait_for("Menu is -> Main", row=24)
        t.send("qy")
        assert t.wait_exit(timeout=20) == 0


def main():
    binary = os.path.abspath(sys.argv[1])
    with new_office(binary) as office:
        prepare(binary, office)
        with Tmux([binary], cwd=office) as t:
            t.wait_for("No printer selected", row=22)
            t.send("n")
            rows = t.wait_for("Quick [Exit]", row=0)
            assert rows[0].startswith("Quit Clients Docket Utilities"), rows[0]

            t.click(0, 6)  # "Clients"
            t.wait_for("Return Billing Casefiles", row=0)
            t.send("c")  # Casefiles
            t.wait_for("Return Add Print Edit Close", row=0)
            t.send("p")  # Print
            t.wait_for("Menu is -> Main Clients Casefiles Print", row=24)
            t.click(24, 12)  # "Main" on the path: three levels up
            rows = t.wait_for("Quit Clients Docket Utilities", row=0)
            assert rows[24].startswith("Menu is -> Main" + " " * 20), rows[24]

            t.click(0, 60)  # past column 50 and not "[Exit]": nothing
            t.send("u")
            t.wait_for("Return Files Name Lookup Printer", row=0)
            t.send("l")  # Lookup rebuilds the arrays and comes back to the bar
            t.wait_for("Menu is -> Main Utilities" + " " * 20, row=24)
            rows = t.wait_for("Return Files Name Lookup Printer", row=0)
            assert "Making" not in t.text(), t.text()

            t.click(0, 75)  # "[Exit]"
            t.wait_for("Thank you for using lawdesk")
            assert t.wait_exit(timeout=20) == 0
    print("ok")


if __name__ == "__main__":
    main()
