"""lawdesk-table report against figures worked out here from the tables.

An office of make-big-office with five closed months in HISTORY and BILLS
and a month under way in SERVICE; each report is written as CSV and its
figures are worked out again from the table files read with dbfread:

- aging: every casefile's columns, its bills' charges laid out by the age
  of each bill and its credits taken off bill by bill, oldest first;
- time: hours and amounts of the services by casefile and in all;
- ledger: every casefile's last line is its last bill's amount due, and
  every kept entry stands in it once;
- unbilled: the services, expenses and payments of SERVICE by casefile,
  and apart from them the carried entries waiting in CODEFIVE: those of
  CODEFIVE that HISTORY does not hold, matched one for one by date, kind,
  description, rate, hours and amount.
"""
import csv
import io
import os
import subprocess
import sys
import tempfile
from collections import Counter, defaultdict
from datetime import date
from decimal import Decimal

from office import make_big_office

AS_OF = date(2026, 11, 15)


class Failure(Exception):
    pass


def check(ok, message):
    if not ok:
        raise Failure(message)


def table(office, name):
    try:
        import dbfread
    except ImportError:  # python3-dbfread, installed by scripts/deps.sh
        sys.path.append("/usr/lib/python3/dist-packages")
        import dbfread

    class Exact(dbfread.FieldParser):
        def parseN(self, field, data):
            text = data.strip().decode("ascii")
            return Decimal(text or "0")

    return list(dbfread.DBF(os.path.join(office, name + ".DBF"), parserclass=Exact,
                            encoding="cp437", load=True))


def report(tool, office, *args):
    out = subprocess.run([tool, "report", *args, "--csv", "-", "--office", office],
                         capture_output=True, text=True, timeout=120)
    check(out.returncode == 0, "report %s: exit %d: %s" % (args, out.returncode, out.stderr))
    rows = list(csv.reader(io.StringIO(out.stdout)))
    return rows[0], rows[1:]


def money(v):
    return "%.2f" % v


def aging_here(bills):
    """{casefile: [current, 31-60, 61-90, over 90, balance]} as of AS_OF."""
    by = defaultdict(list)
    for b in bills:
        if b["BILL_DATE"] and b["BILL_DATE"] <= AS_OF:
            by[b["FILE_NMBR"]].append(b)
    out = {}
    for n, bs in by.items():
        bs.sort(key=lambda b: b["BILL_DATE"])
        # each charge as it came, oldest first
        charges = [[bs[0]["BILL_DATE"], bs[0]["PREV_BAL"]]]
        credits = Decimal(0)
        for b in bs:
            charges.append([b["BILL_DATE"], b["CHARGES"]])
            credits += b["CREDITS"]
        due = bs[-1]["AMOUNT_DUE"]
        explained = sum(c for _, c in charges) - credits
        charges.append([bs[-1]["BILL_DATE"], due - explained])
        for c in charges:
            if c[1] < 0:
                credits -= c[1]
                c[1] = Decimal(0)
        for c in charges:  # oldest first
            take = min(c[1], credits)
            c[1] -= take
            credits -= take
        cols = [Decimal(0)] * 4
        for d, c in charges:
            days = (AS_OF - d).days
            cols[0 if days <= 30 else 1 if days <= 60 else 2 if days <= 90 else 3] += c
        cols[0] -= credits
        if due == 0 and all(c == 0 for c in cols):
            continue
        out[n.strip()] = [money(c) for c in cols] + [money(due)]
    return out


def main(argv):
    tool = os.path.join(os.path.dirname(os.path.abspath(argv[1])), "lawdesk-table")
    with tempfile.TemporaryDirectory(prefix="lawdesk-reports-") as tmp:
        office = os.path.join(tmp, "office")
        subprocess.run([make_big_office(), office, "--casefiles", "300", "--entries", "2000",
                        "--history-months", "5", "--history-entries", "3", "--docket", "10"],
                       check=True, capture_output=True, timeout=120)
        bills, history, service = (table(office, t) for t in ("BILLS", "HISTORY", "SERVICE"))
        check(len(bills) == 1500 and len(history) == 4500,
              "%d bills, %d kept entries" % (len(bills), len(history)))

        head, rows = report(tool, office, "aging", "--to", AS_OF.isoformat())
        check(head == ["FILE_NMBR", "CLIENT", "CURRENT", "31-60", "61-90", "OVER 90", "BALANCE"],
              "aging columns %r" % head)
        got = {r[0]: r[2:] for r in rows[:-1]}
        want = aging_here(bills)
        check(got == want, "aging differs, e.g. %r" %
              [(n, got.get(n), want.get(n)) for n in sorted(set(got) | set(want))
               if got.get(n) != want.get(n)][:3])
        totals = [money(sum(Decimal(v[i]) for v in want.values())) for i in range(5)]
        check(rows[-1][2:] == totals, "aging totals %r, here %r" % (rows[-1][2:], totals))
        check(any(v[3] != "0.00" for v in want.values()) and
              any(v[1] != "0.00" for v in want.values()), "aging: the columns stay empty")

        _, rows = report(tool, office, "time")
        hours, amounts = defaultdict(Decimal), defaultdict(Decimal)
        for e in history:
            if e["KIND"].strip() == "SER":
                hours[e["FILE_NMBR"].strip()] += e["HOURS"]
                amounts[e["FILE_NMBR"].strip()] += e["AMOUNT"]
        got = {r[0]: (r[5], r[6]) for r in rows if r[1] == "Total"}
        want = {n: (money(hours[n]), money(amounts[n])) for n in amounts}
        check(got == want, "time totals differ for %d casefiles" %
              len([n for n in want if got.get(n) != want[n]]))
        check(rows[-1][5:] == [money(sum(hours.values())), money(sum(amounts.values()))],
              "time: all casefiles %r" % rows[-1])

        _, rows = report(tool, office, "ledger")
        last, items = {}, defaultdict(int)
        for r in rows:
            if r[2] == "Bill":
                last[r[0]] = r[5]
            elif r[2] in ("Service", "Expense", "Payment"):
                items[r[0]] += 1
        want_last, want_items = {}, defaultdict(int)
        for b in sorted(bills, key=lambda b: b["BILL_DATE"]):
            want_last[b["FILE_NMBR"].strip()] = money(b["AMOUNT_DUE"])
        for e in history:
            want_items[e["FILE_NMBR"].strip()] += 1
        check(last == want_last, "ledger: the last amounts due differ")
        check(items == want_items, "ledger: kept entries differ")
        check(not any(r[2] == "Adjustment" for r in rows), "ledger: adjustments in a kept history")

        _, rows = report(tool, office, "unbilled")
        sums = defaultdict(Decimal)
        for e in service:
            sums[(e["FILE_NMBR"].strip(), e["KIND"].strip())] += e["AMOUNT"]
        word = {"Services": "SER", "Expenses": "EXP", "Payments": "PAY"}
        got = {(r[0], word[r[1]]): Decimal(r[6]) for r in rows if r[0] and r[1] in word}
        want = {k: v for k, v in sums.items()}
        for n, _ in list(want):
            for k in ("SER", "EXP", "PAY"):
                want.setdefault((n, k), Decimal(0))
        check(got == want, "unbilled: the sums by casefile differ")
        listed = sum(1 for r in rows if r[3] in ("SER", "EXP", "PAY") and not r[7])
        check(listed == len(service), "unbilled lists %d of %d entries" % (listed, len(service)))

        def identity(e):
            return (e["DATE"], e["KIND"].strip(), e["SECOND"].strip(), e["HOURLYRATE"],
                    e["HOURS"], e["AMOUNT"])
        codefive = table(office, "CODEFIVE")
        waiting = Counter((e["FILE_NMBR"].strip(), identity(e)) for e in codefive)
        kept = Counter((e["FILE_NMBR"].strip(), identity(e)) for e in history
                       if e["FILE_NMBR"][1:2] in ("4", "8"))
        matched = sum((waiting & kept).values())
        waiting -= kept
        sums = defaultdict(Decimal)
        for (n, e), times in waiting.items():
            sums[(n, e[1])] += e[5] * times
        word = {"Carried services": "SER", "Carried expenses": "EXP", "Carried payments": "PAY"}
        got = {(r[0], word[r[1]]): Decimal(r[6]) for r in rows if r[0] and r[1] in word}
        for n, _ in list(sums):
            for k in ("SER", "EXP", "PAY"):
                sums.setdefault((n, k), Decimal(0))
        check(got == dict(sums), "unbilled: the carried entries' sums by casefile differ")
        carried = sum(1 for r in rows if r[3] in ("SER", "EXP", "PAY") and r[7] == "carried")
        check(carried == sum(waiting.values()) > 0,
              "unbilled lists %d carried entries of %d waiting (%d of CODEFIVE's %d kept)" %
              (carried, sum(waiting.values()), matched, len(codefive)))
    print("reports: ok")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except Failure as e:
        print("FAIL:", e)
        sys.exit(1)
