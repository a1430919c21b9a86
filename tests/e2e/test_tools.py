"""The pop-up tools of the real program at 80 x 25 in tmux.

A new office (plain and --sample) holds the shipped help texts in INHELP.
Over the main menu F1 shows the bar's help and Alt-P the phone directory,
searched by typed text.  On the service entry screen F1 after the "not
found" hint explains the casefile field; Alt-F1 there rewrites that help,
which F1 shows after a restart; Alt-A's total 7 / 3 lands in the hours
field as 2.33.  The tables are read back with dbfread.

usage: test_tools.py /path/to/lawdesk   (lawdesk-newoffice beside it)
"""
import os
import sys
from decimal import Decimal

from office import answer_first_run, dbf, find, new_office
from tmux import Tmux

NUMBER = "100102"  # BAKER HARDWARE INC in the sample office


def help_records(office):
    return {r["LOOKIT"].rstrip(): r for r in dbf(office, "INHELP")}


def check_shipped(office):
    records = help_records(office)
    assert "Startliocti 229" in records, sorted(records)
    assert records["Startliocti 229"]["HELPSCR"].startswith("The main menu."), records
    assert "PB1MFILE_NMBR   0" in records, sorted(records)
    assert not os.path.exists(os.path.join(office, "TEMP.DBF"))
    return len(records)


def start(t, first):
    if first:
        answer_first_run(t, "Baker and Hale", "5125550100")
    else:
        t.wait_for("No printer selected", row=22)
    t.send("n")
    t.wait_for("Menu is -> Main", row=24)


def to_service_entry(t):
    t.menu("c", "Return Billing Casefiles")
    t.menu("b", "Return Add Print Edit Clear")
    t.menu("a", "Return Service Expenses")
    t.send("s")
    t.wait_for("SERVICE ENTRIES")
    t.send("122226")
    t.send_key("Enter")
    t.send_key("Enter")  # the rate as proposed


def leave_entry(t):
    t.escape_to("Return Service Expenses", "Return Add Print Edit Clear",
                "Return Billing Casefiles", "Quit Clients Docket Utilities")


def main_menu_tools(t, office):
    t.send_key("F1")
    t.wait_for("The main menu.")
    t.send_key("Escape")
    t.wait_gone("The main menu.")
    with open(os.path.join(office, "phone.dir"), "w", encoding="utf-8") as f:
        f.write("Adams, Ann\t512-555-0101\nBaker & Sons\t512-555-0199\nCourt clerk\t512-555-0000\n")
    t.send_key("M-p")
    t.wait_for("Phone directory")
    t.send("baker")
    rows = t.wait_for("Find: baker")
    assert any("Baker & Sons    512-555-0199" in r for r in rows), "\n".join(rows)
    t.send_key("Escape")
    t.wait_gone("Phone directory")


def first_session(t, office):
    main_menu_tools(t, office)
    to_service_entry(t)

    # A number that is no casefile: the hint, then F1 says what to do.
    t.send("999999")
    t.send_key("Enter")
    t.wait_for("Hit F-1 for help", row=23)
    t.send_key("F1")
    t.wait_for("the number typed is not an open")
    t.send_key("Escape")
    t.wait_gone("the number typed is not an open")

    # The office's own words at the top of that help.
    t.send_key("M-F1")
    t.wait_for("Place the help box")
    t.send_key("Enter")
    t.wait_for("Ctrl-W saves")
    t.send_key("IC")  # insert
    t.send("OURS: six digits. ")
    t.send_key("C-w")
    t.wait_gone("Ctrl-W saves")

    t.send(NUMBER)
    t.send_key("Enter")
    t.wait_for("BAKER HARDWARE INC-")
    for code in ("20", "CL"):
        t.send(code)
        t.send_key("Enter")
    t.wait_for("Conference with client")

    t.send_key("F1")
    t.wait_for("The hours worked, to the hundredth")
    t.send_key("Escape")
    t.wait_gone("The hours worked, to the hundredth")
    t.send_key("M-a")
    t.wait_for("Calculator")
    t.send("7/3")
    t.send_key("Enter")
    t.wait_gone("Calculator")
    rows = t.wait_for(" 2.33", row=11)
    assert rows[11][21:26] == " 2.33", rows[11]
    t.send_key("Enter")
    t.wait_for("EVERY THING OK Y OR N")
    t.send("y")
    t.send_key("Enter")
    t.wait_gone("EVERY THING OK Y OR N")
    t.wait_for("ENTER DATE")
    leave_entry(t)
    t.quit_yes()


def second_session(t):
    to_service_entry(t)
    t.send_key("F1")
    t.wait_for("OURS: six digits. The casefile number of the entry")
    t.send_key("Escape")
    t.wait_gone("OURS: six digits.")
    t.send_key("Escape")  # back to the date
    leave_entry(t)
    t.quit_yes()


def check_tables(office, shipped):
    records = help_records(office)
    assert len(records) == shipped, (len(records), shipped)  # the same entry, rewritten
    mine = records["PB1MFILE_NMBR   0"]
    assert mine["HELPSCR"].startswith("OURS: six digits. The casefile number"), mine
    # The screen file is HLP and the record number before ".SCR"; PRGSCR
    # holds its name cut to the field's 8 characters.
    recno = 1 + [r["LOOKIT"].rstrip() for r in dbf(office, "INHELP")].index("PB1MFILE_NMBR   0")
    screen = "HLP%d.SCR" % recno
    assert mine["PRGSCR"].rstrip() == screen[:8], (screen, mine)
    box = (mine["BOTTOM"] - mine["TOP"] + 1) * (mine["RIGHT"] - mine["LEFT"] + 1)
    assert os.path.getsize(find(office, screen)) == 2 * box, screen

    service = [r for r in dbf(office, "SERVICE") if r["FILE_NMBR"] == NUMBER
               and r["DATE"].isoformat() == "2026-12-22"]
    assert len(service) == 1, service
    assert Decimal(str(service[0]["HOURS"])).quantize(Decimal("0.01")) == Decimal("2.33"), service
    assert Decimal(str(service[0]["AMOUNT"])).quantize(Decimal("0.01")) == Decimal("291.25")


def main():
    binary = os.path.abspath(sys.argv[1])
    with new_office(binary) as plain:
        check_shipped(plain)
    with new_office(binary, "--sample") as office:
        shipped = check_shipped(office)
        with Tmux([binary], cwd=office, timeout=20) as t:
            start(t, first=True)
            first_session(t, office)
        with Tmux([binary], cwd=office, timeout=20) as t:
            start(t, first=False)
            second_session(t)
        check_tables(office, shipped)
    print("ok")


if __name__ == "__main__":
    main()
