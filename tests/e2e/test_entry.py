"""A casefile and its three entries with the real program at 80 x 25 in tmux.

One casefile is added, the lookup arrays are rebuilt from Utilities, and one
service (casefile picked from the client list), one expense and one payment
are posted against it.  After Quit the tables are read with dbfread and the
SFILE_NMBR index is walked page by page: the four records must hold exactly
what was typed, every amount to the cent.

usage: test_entry.py /path/to/lawdesk   (lawdesk-newoffice beside it)
"""
import datetime
import os
import sys
from decimal import Decimal

import ntxwalk
from office import answer_first_run, dbf, find, new_office
from tmux import Tmux

D = Decimal
NUMBER = "123450"


def ntx_keys(path):
    """The keys of an NTX index file in index order, with their record
    numbers."""
    with open(path, "rb") as f:
        return [(k.decode("cp437"), r) for k, r in ntxwalk.walk(f.read())]


def first_run(t):
    answer_first_run(t, "Baker and Hale", "5125550100")
    t.send("n")
    t.wait_for("Menu is -> Main", row=24)


def add_casefile(t):
    t.menu("c", "Return Billing Casefiles")
    t.menu("c", "Return Add Print Edit Close")
    t.send("a")
    t.wait_for("New case File number or (ESC) to exit:")
    t.send(NUMBER)  # six characters fill the field
    t.wait_for("client's name :")
    for value in ("Doe Jane", "4 Pine Lane", "Waco TX 76701", "254-555-0142", "", "Jane Doe",
                  "Estate", "P-2026-7"):
        t.send(value)
        if value != "254-555-0142":  # twelve characters fill the phone field
            t.send_key("Enter")
    t.wait_for("attorney, adjuster, etc. at this time (Y/N)")
    t.send("n")
    t.wait_for("billing on hold Y or N? :")
    t.send("N")  # one character fills the field
    t.send("1")
    t.send("75")
    t.send_key("Enter")
    t.wait_for("EVERY THING OK Y or N?")
    t.send("y")  # stored; the next prompt is drawn over the screen as it stands
    t.escape_to("Return Add Print Edit Close", "Return Billing Casefiles",
                "Quit Clients Docket Utilities")


def rebuild_lookup(t):
    t.menu("u", "Return Files Name Lookup Printer")
    t.send("l")
    t.wait_for("Return Files Name Lookup Printer", row=0, timeout=30)
    t.wait_gone("Making", timeout=30)
    t.escape_to("Quit Clients Docket Utilities")


def entry(t, date, rate=None, pick=False, descriptions=(), value=""):
    """One entry on the open entry screen (form-confirm is on: every field
    ends with Enter)."""
    t.wait_for("ENTER DATE")
    t.send(date.replace("/", ""))
    t.send_key("Enter")
    if rate is not None:
        t.send(rate)
        t.send_key("Enter")
    if pick:
        t.send_key("Up")  # the client list over the lookup array
        t.wait_for("DOE JANE   - ESTATE     " + NUMBER)
        t.send_key("Enter")
    else:
        t.send(NUMBER)
        t.send_key("Enter")
    t.wait_for("DOE JANE-ESTATE")
    for text in descriptions:  # free descriptions instead of codes
        t.send_key("Down")
        t.send(text)
        t.send_key("Enter")
    t.send(value)
    t.send_key("Enter")
    t.wait_for("EVERY THING OK Y OR N")
    t.send("y")
    t.send_key("Enter")
    t.wait_gone("EVERY THING OK Y OR N")
    t.wait_for("ENTER DATE")
    t.escape_to("Return Service Expenses")


def post_entries(t):
    t.menu("c", "Return Billing Casefiles")
    t.menu("b", "Return Add Print Edit Clear")
    t.menu("a", "Return Service Expenses")
    t.send("s")
    t.wait_for("SERVICE ENTRIES")
    entry(t, "12/10/26", rate="150", pick=True, descriptions=("CONFERENCE", "WITH CLIENT"),
          value="1.75")
    t.send("e")
    t.wait_for("EXPENSE ENTRIES")
    entry(t, "12/11/26", descriptions=("COURT", "COSTS"), value="35.2")
    t.send("p")
    t.wait_for("PAYMENT ENTRIES")
    entry(t, "12/12/26", value="100")
    t.escape_to("Return Add Print Edit Clear", "Return Billing Casefiles",
                "Quit Clients Docket Utilities")


def check_tables(office):
    def table(name):
        return list(dbf(office, name))

    def cents(v):
        return D(str(v)).quantize(D("0.01"))

    # The first start put its "Test" casefile into the empty table.
    current = [r for r in table("CURRENT") if r["CLIENTNAME"] != "Test"]
    assert len(current) == 1, current
    c = current[0]
    assert c["FILE_NMBR"] == NUMBER, c
    assert c["CLIENTNAME"].rstrip() == "DOE JANE", c
    assert c["CSTREET"].rstrip() == "4 PINE LANE", c
    assert c["CCITY_ST"].rstrip() == "WACO TX 76701", c
    assert c["CPHONE"] == "254-555-0142", c
    assert c["CONTACT"].rstrip() == "JANE DOE", c
    assert c["REFERENCE"].rstrip() == "ESTATE", c
    assert c["CAUSE_NMBR"].rstrip() == "P-2026-7", c
    assert c["OPA_MEMO"] == " " * 248, repr(c["OPA_MEMO"])
    assert c["HOLD"] is False and c["CODE"] == "1", c
    for f in ("BEGIN_BAL", "PREV_BAL", "TPREV_BAL"):
        assert cents(c[f]) == D("75.00"), (f, c)
    for f in ("SER_BAL", "EXP_BAL", "PAY_BAL"):
        assert cents(c[f] or 0) == D("0.00"), (f, c)

    service = table("SERVICE")
    assert len(service) == 3, service
    ser, exp, pay = service

    def fields(r):
        return (r["FILE_NMBR"], r["DATE"], r["KIND"], r["SECOND"].rstrip(),
                cents(r["HOURLYRATE"] or 0), cents(r["HOURS"] or 0), cents(r["AMOUNT"]))

    assert fields(ser) == (NUMBER, datetime.date(2026, 12, 10), "SER",
                           "CONFERENCE WITH CLIENT", D("150.00"), D("1.75"), D("262.50")), ser
    assert fields(exp) == (NUMBER, datetime.date(2026, 12, 11), "EXP", "COURT COSTS",
                           D("0.00"), D("0.00"), D("35.20")), exp
    assert fields(pay) == (NUMBER, datetime.date(2026, 12, 12), "PAY", "Payment",
                           D("0.00"), D("0.00"), D("100.00")), pay

    keys = ntx_keys(find(office, "SFILE_NMBR.NTX"))
    assert keys == [(NUMBER + "20261210", 1), (NUMBER + "20261211", 2),
                    (NUMBER + "20261212", 3)], keys


def main():
    binary = os.path.abspath(sys.argv[1])
    with new_office(binary) as office:
        with Tmux([binary], cwd=office, timeout=20) as t:
            first_run(t)
            add_casefile(t)
            rebuild_lookup(t)
            post_entries(t)
            t.quit_yes()
        check_tables(office)
    print("ok")


if __name__ == "__main__":
    main()
