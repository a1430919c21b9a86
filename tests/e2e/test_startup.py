"""The real program at 80 x 25 in tmux: a first run in a new office asks the
hard-disk question, the drives and the firm's name, leaves SCREEN.SYS and
VARO.MEM behind, shows the main screen, walks the menus and quits; the next
run asks nothing.

usage: test_startup.py /path/to/lawdesk   (lawdesk-newoffice beside it)
"""
import datetime
import os
import sys

from office import find, new_office, read_mem_values
from tmux import Tmux

ORDINAL = {1: "st", 2: "nd", 3: "rd", 21: "st", 22: "nd", 23: "rd", 31: "st"}


def long_date(d):
    suffix = "th" if 4 <= d.day <= 20 else ORDINAL.get(d.day, "th")
    return "%s %d%s, %d" % (d.strftime("%B"), d.day, suffix, d.year)


def check_main_screen(rows):
    assert rows[1] == "\u2550" * 80, rows[1]
    assert rows[23] == "\u2550" * 80, rows[23]
    assert rows[24].startswith("Menu is -> Main"), rows[24]
    date = long_date(datetime.date.today())
    assert rows[24][78 - len(date):78] == date, rows[24]
    assert "lawdesk" in rows[9] and "casefiles - billing - docket" in rows[11]
    assert "Hit F-1 for help" in rows[13]
    assert rows[0].startswith("Quit Clients Docket Utilities"), rows[0]
    assert "\u2592" in rows[3], rows[3]


def main():
    binary = os.path.abspath(sys.argv[1])
    with new_office(binary) as office:
        with Tmux([binary], cwd=office) as t:
            t.wait_for("Is this a Hard-Disk System?")
            t.send("y")
            t.wait_for("Enter Program Drive =>")
            t.send("Q")  # outside A to M: refused, the field stays
            t.send_key("Enter")
            t.send("c")  # one letter fills the field and leaves it
            t.wait_for("Enter Data Drive:")
            t.send_key("Enter")
            t.wait_for("Enter the name to appear on bills")
            t.send("Smith & Jones")
            for _ in range(3):
                t.send_key("Enter")
            t.send("2175550100")
            t.send_key("Enter")
            t.wait_for("No printer selected - do you want to select one (Y/N)", row=22)
            t.send("n")
            rows = t.wait_for("Menu is -> Main", row=24)
            check_main_screen(rows)
            screenshot = os.environ.get("LAWDESK_SCREENSHOT")
            if screenshot:
                open(screenshot, "w").write("\n".join(r.rstrip() for r in rows) + "\n")

            t.send("c")  # Clients
            t.wait_for("Return Billing Casefiles", row=0)
            t.wait_for("Menu is -> Main Clients", row=24)
            t.send("b")  # Billing
            t.wait_for("Return Add Print Edit Clear", row=0)
            t.wait_for("Main Clients Billing", row=24)
            t.escape_to("Return Billing Casefiles", "Quit Clients Docket Utilities")
            t.menu("u", "Return Files Name Lookup Printer")
            t.escape_to("Quit Clients Docket Utilities")
            t.quit_yes()

        settings = read_mem_values(find(office, "SCREEN.SYS"))
        assert settings["SCRDATA"][:1] == "C", settings
        assert settings["SCRPROG"][:1] == "C", settings
        assert settings["SCRSYS"] is True and settings["SCRHELP"] is True, settings
        assert settings["SCRPAUSE"] == 100, settings
        firm = read_mem_values(find(office, "VARO.MEM"))
        assert firm["M_NAME8"].rstrip() == "SMITH & JONES", firm
        assert firm["M_PHONE8"] == "217-555-0100", firm
        for f in ("NAME.ARR", "CODE1.ARR", "CODE2.ARR", "CURRNAME.NTX"):
            find(office, f)

        # The next run asks nothing and goes straight to the main screen.
        with Tmux([binary], cwd=office) as t:
            t.wait_for("No printer selected", row=22)
            assert "Hard-Disk" not in t.text()
            t.send("n")
            check_main_screen(t.wait_for("Menu is -> Main", row=24))
            t.send_key("Escape")  # Esc on the main menu chooses Quit
            t.wait_for("No Yes", row=0)
            t.send_key("Escape")  # Esc in the quit menu is No
            t.wait_for("Quit Clients Docket Utilities", row=0)
            t.quit_yes()
    print("ok")


if __name__ == "__main__":
    main()
