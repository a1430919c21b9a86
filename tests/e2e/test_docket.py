"""The docket as a new user meets it, with the real program at 80 x 25 in tmux.

A critical deadline and a trial are added, the trial's day is displayed and
the trial entry marked and removed, one past self-imposed deadline is
cleared with "Some", the other past entries with "All", and an appellate
timetable is printed with its ticklers.  After Quit, REMCAL.DBF is read with
dbfread and its three NTX files are walked page by page: they must agree
with each other and with what the screens showed.

usage: test_docket.py /path/to/lawdesk   (lawdesk-newoffice beside it)
"""
import datetime
import os
import sys

import ntxwalk
from office import Office, answer_first_run, dbf, find, new_office
from tmux import Tmux

D = datetime.date
CASEFILE = "300003"
AHEAD = datetime.date.today() + datetime.timedelta(days=30)


def first_run(t):
    """The first start, and the casefile the appeals need."""
    answer_first_run(t, "Baker and Hale", "5125550100")
    t.send("n")
    t.wait_for("Menu is -> Main", row=24)
    o = Office(t)
    o.menu("c", "Return Billing Casefiles")
    o.menu("c", "Return Add Print Edit Close")
    t.send("a")
    o.add_casefile(CASEFILE, "Doe Jane", "4 Pine Lane", "Waco TX 76701", "Jane Doe", "Estate",
                   "0")
    t.wait_for("New case File number or (ESC) to exit:")
    t.escape_to("Return Add Print Edit Close", "Return Billing Casefiles",
                "Quit Clients Docket Utilities")


def docket(t):
    t.menu("d", "Return Add Print Display Clear")


def add_entries(t):
    """A critical deadline with its second line, then a trial through the
    case-name box; each date, file number and time fills its field."""
    t.send("a")
    t.wait_for("REMINDER CALANDER INPUT SCREEN")
    t.send("031088")
    t.send("100001")
    t.send("1000")
    t.send("1.5")  # 1.5 hours fills the length
    t.send("file response")
    t.send_key("Enter")
    t.send("hearing")
    t.send_key("Enter")
    t.wait_for("Is everyting OK (Y/N)?")
    t.send("y")
    t.wait_for("(3) CRITICAL DEADLINE ?")
    t.send("3")
    t.wait_gone("CRITICAL DEADLINE ?")

    t.send("063088")
    t.send("200002")
    t.send("0130")
    t.send_key("Enter")  # no length
    t.send_key("Up")  # a trial: the case-name box
    t.wait_for("ENTER CASE NAME LIKE")
    t.send("smith vs. jones")
    t.send_key("Enter")
    t.wait_for("***TRIAL TODAY ON***")
    t.wait_for("Is everyting OK (Y/N)?")
    t.send("y")
    t.wait_gone("Is everyting OK")

    # A reminder a month ahead: clearing starts from the first day from
    # today that has an entry and walks back over the past ones.
    t.send(AHEAD.strftime("%m%d%y"))
    t.send("100001")
    t.send("r")
    t.send_key("Enter")
    t.send_key("Enter")  # no length
    t.send("DEPOSITION")
    t.send_key("Enter")
    t.send_key("Enter")
    t.wait_for("Is everyting OK (Y/N)?")
    t.send("y")
    t.wait_for("(3) CRITICAL DEADLINE ?")
    t.send("1")
    t.wait_gone("CRITICAL DEADLINE ?")
    t.escape_to("Return Add Print Display Clear")


def day_list_rows(t, day):
    """The rows of the day list of `day` (typed mmddyy), waiting for it."""
    t.send(day)
    rows = t.wait_for("Enter the Rec. No. of the entry to delete")
    return [r[1:79].rstrip() for r in rows[4:19]]


def display_and_remove(t):
    t.send("d")
    t.wait_for("calendar or ESC to exit :")
    rows = day_list_rows(t, "063088")
    assert rows[0].startswith("    5         13:30  06/30/88  **** TRIAL TODAY ****  RE: -->"), rows
    assert rows[0].endswith("200002"), rows
    assert rows[1].strip() == "SMITH VS. JONES", rows
    t.send("5")
    t.send_key("Enter")
    rows = t.wait_for("*   5         13:30")
    t.send_key("Enter")  # the list ends
    t.wait_for("Enter (D) to delete or any other")
    t.send("d")
    t.wait_for("calendar or ESC to exit :")
    # The day's other entries are gone with it only when marked: none were.
    t.send("062588")
    rows = t.wait_for("Enter the Rec. No. of the entry to delete")
    line = rows[4][1:79].rstrip()
    assert line.startswith("    5         REM    06/25/88  PREPARE MOTION IN LIMINE RE:"), line
    assert rows[5][1:79].strip() == "SMITH VS. JONES-> 06/30/88", rows[5]
    t.send_key("Enter")
    t.wait_for("calendar or ESC to exit :")
    t.send("063088")
    t.wait_for("*** No entries for that date ***")
    t.send_key("Enter")
    t.escape_to("Return Add Print Display Clear")


def clear_some_and_all(t):
    t.menu("c", "Return Some All")
    t.send("s")
    # Past self-imposed deadlines, the newest first: the trial's 06/25/88.
    t.wait_for("PREPARE MOTION IN LIMINE RE:")
    t.wait_for("Do you want to delete this record (Y/N)?")
    t.send("y")
    for text in ("PREPARE TRIAL NOTEBOOK RE:", "MUST AMEND PETITION NOW RE:",
                 "PREPARE SPECIAL ISSUES RE:", "MUST SUPPLEMENT DISCOVERY RE:",
                 "TWO MONTHS UNTIL TRIAL RE:"):
        t.wait_for(text)
        t.send("n")
    t.wait_for("Enter (D) to delete or any other")
    t.send("d")
    t.wait_for("Return Some All", row=0)
    t.send("a")  # every other past entry, without a question
    t.wait_for("Return Some All", row=0)
    t.wait_gone("standby -- deleting")
    t.escape_to("Return Add Print Display Clear")


def appeals(t):
    t.menu("p", "Return Date File# Critical Appeals")
    t.send("a")
    t.wait_for("What is the file number of our client?")
    t.send("999999")
    t.wait_for("CAN'T FIND THE CLIENT - ENTER CORRECT FILE NUMBER")
    t.wait_gone("CAN'T FIND THE CLIENT")
    t.send(CASEFILE)
    t.send("023088")  # no such day: the file number is asked again
    t.wait_for("INCORRECT DATE - HIT ANY KEY")
    t.wait_gone("INCORRECT DATE")
    t.send_key("Enter")  # the file number kept
    t.send("010488")
    t.send("y")
    t.wait_for("Position printer and hit return")
    t.send_key("Enter")
    t.wait_for("Would you like to make ticklers for these dates? (YN)")
    t.send("y")
    t.wait_for("What is the file number of our client?")
    t.send_key("Escape")
    t.wait_for("Return Date File# Critical Appeals", row=0)
    t.escape_to("Return Add Print Display Clear", "Quit Clients Docket Utilities")


def check_docket(office):
    rows = list(dbf(office, "REMCAL", encoding="cp437", raw=True))
    recs = list(dbf(office, "REMCAL", encoding="cp437"))

    def text(r, f):
        return r[f].rstrip()

    # dbfread drops trailing blanks; the time code keeps them in the file.
    got = [(r["DAY"], raw["TIME"].decode("cp437"), text(r, "FILE_NMBR"), text(r, "EVENT1"),
            text(r, "EVENT2"), r["CRITICAL"], float(r["LENGTH"] or 0))
           for r, raw in zip(recs, rows)]
    re = "SMITH VS. JONES-> 06/30/88"
    expected = [
        # The trial's preparation deadlines that "Some" left (it took 06/25/88).
        (D(1988, 6, 23), "REM  ", "200002", "PREPARE TRIAL NOTEBOOK RE:", re, "2", 0.0),
        (D(1988, 6, 19), "REM  ", "200002", "MUST AMEND PETITION NOW RE:", re, "2", 0.0),
        (D(1988, 5, 31), "REM  ", "200002", "PREPARE SPECIAL ISSUES RE:", re, "2", 0.0),
        (D(1988, 5, 21), "REM  ", "200002", "MUST SUPPLEMENT DISCOVERY RE:", re, "2", 0.0),
        (D(1988, 5, 1), "REM  ", "200002", "TWO MONTHS UNTIL TRIAL RE:", re, "2", 0.0),
        # The reminder ahead is not past.
        (AHEAD, "REM  ", "100001", "DEPOSITION", "", "1", 0.0),
        # The ticklers of the timetable.
        (D(1988, 1, 29), "REM  ", CASEFILE, "Must file New Trial", "DOE JANE", "3", 0.0),
        (D(1988, 3, 14), "REM  ", CASEFILE, "File app. limit", "DOE JANE", "3", 0.0),
        (D(1988, 3, 29), "REM  ", CASEFILE, "File app. bond", "DOE JANE", "3", 0.0),
        (D(1988, 4, 8), "REM  ", CASEFILE, "File record ct. app.", "DOE JANE", "3", 0.0),
    ]
    assert got == expected, "\n".join(map(str, got))

    # Every index lists every record once, in the order of its key, equal
    # keys in record order; the key bytes come from the raw fields.
    keys = {
        "REMCAL": ("DTOS(DAY)+TIME", lambda r: r["DAY"] + r["TIME"]),
        "FILENMBR": ("file_nmbr+DTOS(DAY)+TIME", lambda r: r["FILE_NMBR"] + r["DAY"] + r["TIME"]),
        "CRITICAL": ("critical+DTOS(DAY)+TIME", lambda r: r["CRITICAL"] + r["DAY"] + r["TIME"]),
    }
    for name, (expression, build) in keys.items():
        data = open(find(office, name + ".NTX"), "rb").read()
        assert ntxwalk.read_header(data)["expression"] == expression, name
        walked = [(k, n) for k, n in ntxwalk.walk(data)]
        want = sorted(((build(r), i + 1) for i, r in enumerate(rows)))
        assert walked == want, (name, walked, want)

    # The packed table's record numbers are those the screens showed: the
    # first of the 1988 trial's deadlines left is record 1, in date order
    # the earliest tickler comes first and the reminder ahead last.
    date_order = [n for _, n in ntxwalk.walk(open(find(office, "REMCAL.NTX"), "rb").read())]
    assert date_order == [7, 8, 9, 10, 5, 4, 3, 2, 1, 6], date_order

    # The dated backup before each removal: the display, Some and All.
    backups = sorted(os.listdir(os.path.join(office, "BACKUP")))
    assert len(backups) == 3 and all(b.endswith("DOCKET") or "-DOCKET" in b for b in backups), backups

    printed = open(find(office, "LPT1.PRN"), "rb").read().decode("cp437")
    for day in ("02/03/88", "03/19/88", "04/03/88", "04/13/88",
                "Motion for New Trial filed by any party", "Appellate timetable for DOE JANE"):
        assert day in printed, day


def main():
    binary = os.path.abspath(sys.argv[1])
    with new_office(binary) as office:
        with Tmux([binary], cwd=office, timeout=20) as t:
            first_run(t)
            docket(t)
            add_entries(t)
            display_and_remove(t)
            clear_some_and_all(t)
            appeals(t)
            t.quit_yes()
        check_docket(office)
    print("ok")


if __name__ == "__main__":
    main()
