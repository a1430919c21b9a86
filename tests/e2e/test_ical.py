"""lawdesk-table ical on the sample office, read back by Python's icalendar
(Debian's python3-icalendar) and checked against the docket records as
dbfread reads them.

    python3 test_ical.py /path/to/lawdesk

Every docket record that is not marked deleted is one event: an untimed
reminder ("REM  ") an all-day event on its day, a timed one at its 24-hour
time lasting LENGTH hours; the kind is the category, critical deadlines
carry "** " in the title and self-imposed ones "* "; a second export gives
every event the same UID.
"""
import datetime
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from office import dbf, new_office  # noqa: E402

try:
    import icalendar
except ImportError:  # python3-icalendar, installed by scripts/deps.sh
    sys.path.append("/usr/lib/python3/dist-packages")
    import icalendar

KINDS = {"3": ("Critical deadline", "** "), "2": ("Self-imposed deadline", "* ")}


class Failure(Exception):
    pass


def check(ok, message):
    if not ok:
        raise Failure(message)


def export(table_tool, office, *args):
    out = subprocess.run([table_tool, "ical", office, *args], check=True,
                         capture_output=True).stdout
    return icalendar.Calendar.from_ical(out)


def main(argv):
    binary = argv[1]
    table_tool = os.path.join(os.path.dirname(os.path.abspath(binary)), "lawdesk-table")
    with new_office(binary, "--sample") as office:
        records = [r for r in dbf(office, "REMCAL", raw=True, encoding="cp437")]
        deleted = list(dbf(office, "REMCAL", encoding="cp437").deleted)
        check(records, "the sample office has no docket")
        cal = export(table_tool, office)
        check(cal["VERSION"] == "2.0", "VERSION %r" % cal.get("VERSION"))
        events = [c for c in cal.walk("VEVENT")]
        check(len(events) == len(records),
              "%d events for %d records (%d deleted)" % (len(events), len(records), len(deleted)))

        def text(rec, name):
            return rec[name].decode("cp437").rstrip()

        want = []
        for rec in records:
            day = datetime.datetime.strptime(text(rec, "DAY"), "%Y%m%d").date()
            time = text(rec, "TIME")
            category, mark = KINDS.get(text(rec, "CRITICAL"), ("Reminder", ""))
            want.append((day, time, mark + text(rec, "EVENT1"), category,
                         float(text(rec, "LENGTH") or 0), text(rec, "FILE_NMBR")))
        want.sort(key=lambda w: (w[0], w[1]))

        for ev, (day, time, summary, category, length, file_nmbr) in zip(events, want):
            start = ev.decoded("DTSTART")
            check(str(ev["SUMMARY"]) == summary, "summary %r, want %r" % (ev["SUMMARY"], summary))
            cats = ev["CATEGORIES"]
            cats = [str(c) for c in (cats.cats if hasattr(cats, "cats") else [cats])]
            check(cats == [category], "%s: categories %r" % (summary, cats))
            if time.startswith("REM"):
                check(type(start) is datetime.date and start == day,
                      "%s: all-day start %r" % (summary, start))
                check(ev.decoded("DTEND") == day + datetime.timedelta(days=1),
                      "%s: all-day end %r" % (summary, ev.decoded("DTEND")))
            else:
                hour, minute = int(time[:2]), int(time[3:])
                check(start == datetime.datetime(day.year, day.month, day.day, hour, minute)
                      and start.tzinfo is None, "%s: start %r, time %s" % (summary, start, time))
                if length:
                    check(ev.decoded("DTEND") - start == datetime.timedelta(hours=length),
                          "%s: lasts %r, length %s" % (summary, ev.decoded("DTEND") - start, length))
            if file_nmbr:
                check(str(ev.get("DESCRIPTION", "")).startswith("Casefile " + file_nmbr),
                      "%s: description %r" % (summary, ev.get("DESCRIPTION")))

        uids = [str(ev["UID"]) for ev in events]
        check(len(set(uids)) == len(uids), "UIDs repeat: %r" % uids)
        again = [str(ev["UID"]) for ev in export(table_tool, office).walk("VEVENT")]
        check(again == uids, "a second export changed the UIDs")
        # A day's window and a file written whole.
        path = os.path.join(office, "WEEK.ICS")
        first = want[0][0]
        subprocess.run([table_tool, "ical", office, "--from", first.isoformat(), "--to",
                        first.isoformat(), path], check=True)
        with open(path, "rb") as f:
            week = [e for e in icalendar.Calendar.from_ical(f.read()).walk("VEVENT")]
        check(len(week) == sum(1 for w in want if w[0] == first), "%d events on %s" % (len(week), first))
        bad = subprocess.run([table_tool, "ical", office, "--from", "12/01/26"], capture_output=True)
        check(bad.returncode == 2, "a bad date exits %d" % bad.returncode)
    print("ical: ok")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except Failure as e:
        print("FAIL:", e, file=sys.stderr)
        sys.exit(1)
