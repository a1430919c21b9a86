"""A billing month on a large office with the real program at 80 x 25 in tmux.

An office of 10,000 casefiles and 200,000 entries is made by make-big-office
(written directly, in seconds).  One casefile is added on the Add screen and
gets an expense, the bills of all casefiles are printed to LPT1.PRN, one more
expense is posted after the bills, and the month is closed.  Read back with
dbfread: every casefile that is not carried brings forward its balance with
every entry of the month, billed or not (a carried one: the amount due of its
last bill), the port file holds one statement per casefile that is not
carried, SERVICE is empty and CODEFIVE has gained the carried entries.

usage: test_large_month.py /path/to/lawdesk   (make-big-office found through
$LAWDESK_MAKE_BIG_OFFICE, or in tests/bigoffice of the build beside lawdesk)
"""
import os
import subprocess
import sys
import tempfile
import time
from decimal import Decimal

from office import Office, dbf, find, make_big_office, pages_of, statement_number
from tmux import Tmux

CASEFILES, ENTRIES = 10000, 200000
NEW = "999001"         # added on the Add screen (second character 9: not carried)
NEW_EXPENSE = "25.00"  # posted before the bills
LATE_EXPENSE = "10.00"  # posted after the bills, to the first casefile in number order


def cents(v):
    return Decimal(str(v or 0)).quantize(Decimal("0.01"))


def carried(number):
    return len(number) > 1 and number[1] in "48"


def brought_forward(office):
    """What a close now would bring forward for each casefile, worked out
    here from the tables: a casefile that is not carried its balance with
    every entry of SERVICE (services left out on hold or with code "5"), a
    carried one the amount due of its last bill; and the number of carried
    entries."""
    zero = {"SER": Decimal(0), "EXP": Decimal(0), "PAY": Decimal(0)}
    sums, carried_entries = {}, 0
    for e in dbf(office, "SERVICE"):
        s = sums.setdefault(e["FILE_NMBR"], dict(zero))
        if e["KIND"] in s:
            s[e["KIND"]] += cents(e["AMOUNT"])
        carried_entries += carried(e["FILE_NMBR"])
    out = {}
    for r in dbf(office, "CURRENT", ignore_missing_memofile=True):
        n = r["FILE_NMBR"]
        if carried(n):
            out[n] = cents(r["TPREV_BAL"])
            continue
        s = sums.get(n, zero)
        services = Decimal(0) if r["HOLD"] or r["CODE"] == "5" else s["SER"]
        out[n] = cents(r["PREV_BAL"]) + services + s["EXP"] - s["PAY"]
    return out, carried_entries


def month(binary, office, late_number):
    times = {}
    with Tmux([binary], cwd=office, timeout=60) as t:
        start = time.monotonic()
        t.wait_for("Menu is -> Main", row=24)
        times["start-up"] = time.monotonic() - start
        o = Office(t)
        o.menu("c", "Return Billing Casefiles")
        o.menu("c", "Return Add Print Edit Close")
        t.send("a")
        o.add_casefile(NEW, "Zz New Client", "1 New Street", "Austin TX 78701", "N. Ew",
                       "New 1", "100")
        t.wait_for("New case File number or (ESC) to exit:")
        t.escape_to("Return Add Print Edit Close", "Return Billing Casefiles")

        o.menu("b", "Return Add Print Edit Clear")
        o.menu("a", "Return Service Expenses")
        o.entries("e", "EXPENSE ENTRIES", [("E", "12/10/26", NEW, ["FILING", "FEE", NEW_EXPENSE])])
        t.escape_to("Return Add Print Edit Clear")

        # Print all: R, then Enter on an empty beginning number.
        o.menu("p", "Return Bills Preview Entries Summary")
        t.send("b")
        t.wait_for('Enter "S", "R" or "ESC"')
        t.send("R")
        t.wait_for("[(CR) to print all cases]")
        start = time.monotonic()
        t.send_key("Enter")
        t.wait_for('Enter "S", "R" or "ESC"', timeout=600)
        times["print all"] = time.monotonic() - start
        t.send_key("Escape")
        t.wait_for("Return Bills Preview Entries Summary", row=0)
        t.escape_to("Return Add Print Edit Clear")

        o.menu("a", "Return Service Expenses")
        o.entries("e", "EXPENSE ENTRIES",
                  [("E", "12/21/26", late_number, ["COPIES", "MAIL", LATE_EXPENSE])])
        t.escape_to("Return Add Print Edit Clear")

        t.send("c")
        t.wait_for("TYPE -ZERO- ANY THING ELSE WILL ABORT PROGRAM")
        start = time.monotonic()
        t.send("zero")
        t.wait_for("Return Add Print Edit Clear", row=0, timeout=600)
        times["close"] = time.monotonic() - start
        t.escape_to("Return Billing Casefiles", "Quit Clients Docket Utilities")
        t.quit_yes()
    return times


def main():
    binary = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as office:
        subprocess.run([make_big_office(), office, "--casefiles", str(CASEFILES), "--entries",
                        str(ENTRIES), "--docket", "2000", "--settings", "--arrays"], check=True)
        numbers = sorted(r["FILE_NMBR"] for r in dbf(office, "CURRENT",
                                                     ignore_missing_memofile=True))
        late = next(n for n in numbers if not carried(n))
        # The bills bring nothing forward by themselves: what a close would
        # bring forward now, with the entries posted during the month.
        expected, carried_entries = brought_forward(office)
        codefive_before = len(dbf(office, "CODEFIVE"))

        times = month(binary, office, late)

        expected[late] += Decimal(LATE_EXPENSE)
        expected[NEW] = Decimal("100.00") + Decimal(NEW_EXPENSE)

        after = {r["FILE_NMBR"]: r for r in dbf(office, "CURRENT", ignore_missing_memofile=True)}
        assert len(after) == CASEFILES + 1, len(after)
        wrong = [(n, cents(after[n]["PREV_BAL"]), v) for n, v in expected.items()
                 if cents(after[n]["PREV_BAL"]) != v or cents(after[n]["TPREV_BAL"]) != v]
        assert not wrong, "%d casefiles brought forward the wrong balance, e.g. %s" % (
            len(wrong), wrong[:5])

        printed = [statement_number(p) for p in pages_of(find(office, "LPT1.PRN"), [])]
        printed = sorted(n for n in printed if n)
        billed = sorted(n for n in expected if not carried(n))
        assert printed == billed, "%d statements for %d casefiles not carried" % (
            len(printed), len(billed))

        assert len(dbf(office, "SERVICE")) == 0
        assert len(dbf(office, "CODEFIVE")) == codefive_before + carried_entries

        print("ok: %d casefiles, %d entries; %s" % (
            CASEFILES, ENTRIES, ", ".join("%s %.1f s" % kv for kv in times.items())))


if __name__ == "__main__":
    main()
