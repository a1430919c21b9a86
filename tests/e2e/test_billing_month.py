"""A whole billing month with the real program at 80 x 25 in tmux.

Two casefiles are added, services, expenses and payments posted, the entry
list, an office preview and the bills printed to the default port file
(LPT1.PRN, the first printer of the list chosen at start-up), the month
closed, one more entry posted and the next bill printed.  The printed pages and the tables (read with dbfread) must agree to
the cent with the hand computation below.

usage: test_billing_month.py /path/to/lawdesk   (lawdesk-newoffice beside it)
"""
import datetime
import os
import sys
from decimal import Decimal

from office import (Office, answer_first_run, bill_pages, choose_first_printer, dbf, find,
                    new_office, pages_of, read_mem_texts)
from tmux import Tmux

D = Decimal

# The month, worked out by hand.
#   107256 ACME TOOLS, opened with 100.00:
#     12/01/26 service 2.50 h at 125 = 312.50
#     12/02/26 expense 20.00
#     12/03/26 payment 50.00
#     TOTAL 100.00 + 312.50 + 20.00 = 432.50; AMOUNT DUE 432.50 - 50.00 = 382.50
#   107260 BAKER SUPPLY, opened with 0:
#     12/04/26 service 1.00 h at 200 = 200.00
#     12/05/26 payment 300.00
#     TOTAL 200.00; AMOUNT DUE 200.00 - 300.00 = -100.00 (a credit, "CR")
# The close brings 382.50 and -100.00 forward.  Next month 107256 gets one
# expense of 15.00: TOTAL 382.50 + 15.00 = 397.50 = AMOUNT DUE.
ACME, BAKER = "107256", "107260"


def money(v):
    """The eight-column money field of the bills."""
    return "%8.2f" % v


def at(line, col, text):
    return line[col:col + len(text)] == text


def expect(page, n, col, text):
    line = page[n] if n < len(page) else ""
    assert at(line, col, text), "line %d: %r has no %r at column %d" % (n, line, text, col)


def check_dollars(page, n, label_col, label, value, credit=False):
    expect(page, n, label_col, label)
    expect(page, n, 65, "$" + money(value))
    if credit:
        expect(page, n, 75, "CR")


def run_month(binary, office):
    with Tmux([binary], cwd=office, timeout=20) as t:
        # First run: hard disk, drive C for both, the firm, then the printer.
        answer_first_run(t, "Baker and Hale", "5125550100")
        choose_first_printer(t)

        o = Office(t)
        o.menu("c", "Return Billing Casefiles")
        o.menu("c", "Return Add Print Edit Close")
        t.send("a")
        o.add_casefile(ACME, "Acme Tools", "12 Elm Street", "Dallas TX 75201", "J. Doe",
                       "Claim 77", "100")
        o.add_casefile(BAKER, "Baker Supply", "9 Oak Road", "Austin TX 78701", "M. Roe",
                       "PO 5", "0")
        t.wait_for("New case File number or (ESC) to exit:")
        t.escape_to("Return Add Print Edit Close", "Return Billing Casefiles")

        o.menu("b", "Return Add Print Edit Clear")
        o.menu("a", "Return Service Expenses")
        o.entries("s", "SERVICE ENTRIES", [
            ("S", "12/01/26", ACME, ["125", "CONFERENCE", "WITH CLIENT", "2.50"]),
            ("S", "12/04/26", BAKER, ["200", "RESEARCH", "CASE LAW", "1.00"]),
        ])
        o.entries("e", "EXPENSE ENTRIES", [
            ("E", "12/02/26", ACME, ["FILING", "FEE", "20.00"]),
        ])
        o.entries("p", "PAYMENT ENTRIES", [
            ("P", "12/03/26", ACME, ["50.00"]),
            ("P", "12/05/26", BAKER, ["300.00"]),
        ])
        t.escape_to("Return Add Print Edit Clear")

        # The entry list, a preview of ACME, then the bills of the range.
        o.menu("p", "Return Bills Preview Entries Summary")
        t.send("e")
        t.wait_for("Position printer and hit return")
        t.send_key("Enter")
        t.wait_for("Return Bills Preview Entries Summary", row=0, timeout=30)
        o.bill_run("p", ["S", ACME])
        o.bill_run("b", ["R", ACME, BAKER])
        t.escape_to("Return Add Print Edit Clear")

        # The month-end close.
        t.send("c")
        t.wait_for("TYPE -ZERO- ANY THING ELSE WILL ABORT PROGRAM")
        t.send("zero")
        t.wait_for("Return Add Print Edit Clear", row=0, timeout=30)

        # Next month: one expense, one bill.
        o.menu("a", "Return Service Expenses")
        o.entries("e", "EXPENSE ENTRIES", [
            ("E", "01/05/27", ACME, ["COPIES", "MAIL", "15.00"]),
        ])
        t.escape_to("Return Add Print Edit Clear")
        o.menu("p", "Return Bills Preview Entries Summary")
        o.bill_run("b", ["S", ACME])
        t.escape_to("Return Add Print Edit Clear", "Return Billing Casefiles",
                    "Quit Clients Docket Utilities")
        t.quit_yes()


def check_statement(page, today, number, name, ref, prev, services, expenses, payments, total,
                    due, bill=True, ref_shift=0):
    expect(page, 1, 33, "BAKER AND HALE")
    expect(page, 4, 38, "* * *")
    expect(page, 5, 34, "512-555-0100")
    expect(page, 10, 4, name)
    # The bill's bold reference line stands right of column 51 by the
    # length of the bold-on code.
    expect(page, 11, 51 + (ref_shift if bill else 0), "Ref: " + ref)
    expect(page, 12, 51, "Billing date: " + today)
    check_dollars(page, 16, 0, "PREVIOUS MONTH'S BALANCE", prev)
    row = 21
    if not services:
        expect(page, row, 12, "(NO BILLABLE TIME THIS MONTH)")
        row += 1
    for date, text, rate, hours, amount in services:
        expect(page, row, 0, date + " - " + text)
        if not bill:
            expect(page, row, 53, "%3d" % rate)
            expect(page, row, 57, "%5.2f" % hours)
            expect(page, row, 65, "$" + money(amount))
        row += 1
    check_dollars(page, row + 1, 0, "TOTAL FOR THE ABOVE SERVICES",
                  sum((s[4] for s in services), D(0)))
    row += 3
    expect(page, row, 0, "DATE        OUT OF POCKET EXPENSES")
    row += 2
    if not expenses:
        expect(page, row, 12, "(NO BILLABLE EXPENSES THIS MONTH)")
        row += 1
    for date, text, amount in expenses:
        expect(page, row, 0, date + " - " + text)
        row += 1
    check_dollars(page, row + 1, 0, "TOTAL FOR THE ABOVE EXPENSES",
                  sum((e[2] for e in expenses), D(0)))
    row += 3
    check_dollars(page, row, 56 if bill else 54, "TOTAL", total)
    row += 2
    expect(page, row, 40, "PAYMENT RECEIVED")
    row += 2
    if not payments:
        expect(page, row, 40, "(NO PAYMENT RECEIVED)")
        row += 1
    for date, amount in payments:
        expect(page, row, 40, date + " - $ " + money(amount))
        row += 1
    check_dollars(page, row + 1, 40, "TOTAL PAYMENTS", sum((p[1] for p in payments), D(0)))
    check_dollars(page, row + 3, 50, "AMOUNT DUE", due, credit=due < 0)
    if bill:
        expect(page, 59, 15, "NOTE: LEGAL FEES ARE CHARGED AS A COURTESY AND ARE")
        expect(page, 60, 20, "DUE-NO LATER THAN-THE 10TH OF THE MONTH")
    else:
        assert len(page) <= 59 or not page[59].strip(), page[59]


def check_printed(office, today):
    printer = read_mem_texts(find(office, "PRINTER.SYS"))
    # The codes that reach the paper here: the reset of the print menu and bold.
    codes = [printer.get(k, b"") for k in ("PR_RESET", "PR_ONBOLD", "PR_OFFBOLD")]
    codes = [c for c in codes if c]
    shift = len(printer.get("PR_ONBOLD", b""))
    assert shift > 0, "the chosen printer has a bold code"
    pages = pages_of(find(office, "LPT1.PRN"), codes)

    entry_list = [p for p in pages if any("Billing entries as of " + today in ln for ln in p)]
    assert len(entry_list) == 1, "one entry list"
    text = "\n".join(entry_list[0])
    for needle in ("$312.50", "*2.50", "$200.00", "*1.00", "$$20.00", "$$50.00", "$300.00"):
        assert needle in text, "entry list lacks %r:\n%s" % (needle, text)

    acme = bill_pages(pages, ACME)
    baker = bill_pages(pages, BAKER)
    assert len(acme) == 3, "ACME: preview, bill, next month's bill (%d pages)" % len(acme)
    assert len(baker) == 1, "BAKER: one bill"
    acme_services = [("12/01/26", "CONFERENCE WITH CLIENT", 125, D("2.50"), D("312.50"))]
    acme_expenses = [("12/02/26", "FILING FEE", D("20.00"))]
    acme_payments = [("12/03/26", D("50.00"))]
    # The preview and the bill of ACME agree: both start from PREV_BAL 100.00.
    check_statement(acme[0], today, ACME, "ACME TOOLS", "CLAIM 77", D("100.00"),
                    acme_services, acme_expenses, acme_payments, D("432.50"), D("382.50"),
                    bill=False)
    check_statement(acme[1], today, ACME, "ACME TOOLS", "CLAIM 77", D("100.00"),
                    acme_services, acme_expenses, acme_payments, D("432.50"), D("382.50"),
                    ref_shift=shift)
    check_statement(baker[0], today, BAKER, "BAKER SUPPLY", "PO 5", D("0.00"),
                    [("12/04/26", "RESEARCH CASE LAW", 200, D("1.00"), D("200.00"))], [],
                    [("12/05/26", D("300.00"))], D("200.00"), D("-100.00"), ref_shift=shift)
    check_statement(acme[2], today, ACME, "ACME TOOLS", "CLAIM 77", D("382.50"), [],
                    [("01/05/27", "COPIES MAIL", D("15.00"))], [], D("397.50"), D("397.50"),
                    ref_shift=shift)


def check_tables(office):
    def table(name):
        return list(dbf(office, name, ignore_missing_memofile=True))

    current = {r["FILE_NMBR"]: r for r in table("CURRENT")}
    a, b = current[ACME], current[BAKER]

    def cents(v):
        return D(str(v)).quantize(D("0.01"))

    # Rolled forward at the close, then the January bill of ACME.
    assert cents(a["PREV_BAL"]) == D("382.50"), a
    assert cents(a["TPREV_BAL"]) == D("397.50"), a
    assert (cents(a["SER_BAL"]), cents(a["EXP_BAL"]), cents(a["PAY_BAL"])) == \
        (D("0.00"), D("15.00"), D("0.00")), a
    assert cents(b["PREV_BAL"]) == D("-100.00"), b
    assert cents(b["TPREV_BAL"]) == D("-100.00"), b
    assert (cents(b["SER_BAL"]), cents(b["EXP_BAL"]), cents(b["PAY_BAL"])) == \
        (D("200.00"), D("0.00"), D("300.00")), b

    service = [r for r in table("SERVICE")]
    assert len(service) == 1, service
    s = service[0]
    assert s["FILE_NMBR"] == ACME and s["KIND"] == "EXP", s
    assert s["DATE"] == datetime.date(2027, 1, 5), s
    assert cents(s["AMOUNT"]) == D("15.00") and s["SECOND"].strip() == "COPIES MAIL", s


def main():
    binary = os.path.abspath(sys.argv[1])
    today = datetime.date.today().strftime("%m/%d/%y")
    with new_office(binary) as office:
        run_month(binary, office)
        check_printed(office, today)
        check_tables(office)
    print("ok")


if __name__ == "__main__":
    main()
