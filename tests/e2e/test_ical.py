"""lawdesk-table ical on the sample office, read back by Python's icalendar
(Debian's python3-icalendar) and checked against the docket records as
dbfread reads them.

    python3 test_ical.py /path/to/lawdesk

Every docket record that is not marked deleted is one event: an untimed
reminder ("REM  ") an all-day event on its day, a timed one at its 24-hour
time in the office's zone lasting LENGTH hours (an hour without one); the
kind is the category, critical deadlines carry "** " in the title and
self-imposed ones "* " and an alarm; a second export gives every event the
same UID.

Then an entry's time is changed on the Display screen in tmux, and again
from outside with python3-dbf: each export keeps the entry's UID with the
new time, and a calendar that keeps events by UID (a store of the exports
merged by UID and SEQUENCE, as a phone's calendar does) holds each entry
once.  calcurse (which keeps no UIDs: each import adds, so it is given each
export into a fresh calendar) reads every export whole, at its times.
"""
import datetime
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from office import answer_first_run, dbf, find, new_office  # noqa: E402
from tmux import Tmux  # noqa: E402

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
                check(start.replace(tzinfo=None)
                      == datetime.datetime(day.year, day.month, day.day, hour, minute)
                      and start.tzinfo is not None and "TZID" in ev["DTSTART"].params,
                      "%s: start %r, time %s" % (summary, start, time))
                check(ev.decoded("DTEND") - start == datetime.timedelta(hours=length or 1),
                      "%s: lasts %r, length %s" % (summary, ev.decoded("DTEND") - start, length))
            alarms = [a for a in ev.walk("VALARM")]
            check(len(alarms) == (1 if category == "Critical deadline" else 0),
                  "%s: %d alarms" % (summary, len(alarms)))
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
        time_changes(binary, table_tool, office)
    print("ical: ok")
    return 0


def timed_record(office):
    """The record number, day and time of the first timed docket entry."""
    for n, rec in enumerate(dbf(office, "REMCAL", raw=True, encoding="cp437"), start=1):
        time = rec["TIME"].decode("cp437")
        if not time.startswith("REM"):
            day = datetime.datetime.strptime(rec["DAY"].decode(), "%Y%m%d").date()
            return n, day, time
    raise Failure("no timed entry")


def event_on(cal, day):
    """The events of `day` by UID."""
    return {str(e["UID"]): e for e in cal.walk("VEVENT")
            if e.decoded("DTSTART").timetuple()[:3] == day.timetuple()[:3]}


def change_on_screen(binary, office, recno, day):
    """Docket / Display, the day, "t", the record and 2:00 (stored 14:00)."""
    with Tmux([binary], cwd=office, timeout=20) as t:
        answer_first_run(t, "Baker and Hale", "5125550100")
        t.send("n")
        t.wait_for("Menu is -> Main", row=24)
        t.menu("d", "Return Add Print Display Clear")
        t.send("d")
        t.wait_for("calendar or ESC to exit :")
        t.send(day.strftime("%m%d%y"))
        t.wait_for("or 't' to change the time of an entry.")
        t.send("t")
        t.send_key("Enter")
        t.wait_for("Enter Rec. No. to change its time.")
        t.send(str(recno))
        t.send_key("Enter")
        t.wait_for("New time:")
        t.send("0200")
        t.send_key("Enter")
        t.wait_for("14:00  " + day.strftime("%m/%d/%y"))
        t.send_key("Enter")
        t.wait_for("calendar or ESC to exit :")
        t.send_key("Escape")
        t.wait_for("Return Add Print Display Clear", row=0)
        t.escape_to("Quit Clients Docket Utilities")
        t.quit_yes()


def change_outside(office, recno):
    """python3-dbf sets the entry's time to 15:30, as another program would."""
    import dbf as pydbf
    table = pydbf.Table(find(office, "REMCAL.DBF"))
    table.open(pydbf.READ_WRITE)
    with table[recno - 1] as rec:
        rec.time = "15:30"
    table.close()


def merged(calendars):
    """What a calendar that keeps events by UID holds after importing each
    calendar in turn: the highest SEQUENCE wins, a cancelled event goes."""
    store = {}
    for cal in calendars:
        for ev in cal.walk("VEVENT"):
            uid, seq = str(ev["UID"]), int(ev.get("SEQUENCE", 0))
            if uid in store and store[uid][0] > seq:
                continue
            store[uid] = (seq, ev)
    return {u: ev for u, (s, ev) in store.items() if str(ev.get("STATUS", "")) != "CANCELLED"}


def calcurse_items(path):
    """calcurse's appointments and all-day events (both in its "apts" file)
    after importing `path` into a calendar of its own."""
    if not shutil.which("calcurse"):
        raise Failure("calcurse is not installed (scripts/deps.sh test)")
    with tempfile.TemporaryDirectory() as home:
        subprocess.run(["calcurse", "-D", home, "-i", path], check=True, capture_output=True,
                       env=dict(os.environ, TZ="UTC"))
        lines = []
        for name in ("apts",):
            p = os.path.join(home, name)
            if os.path.exists(p):
                with open(p, encoding="utf-8") as f:
                    lines += [line.rstrip("\n") for line in f if line.strip()]
        return lines


def time_changes(binary, table_tool, office):
    recno, day, time = timed_record(office)
    paths = [os.path.join(office, "EXPORT%d.ICS" % n) for n in (1, 2, 3)]
    subprocess.run([table_tool, "ical", office, paths[0]], check=True)
    change_on_screen(binary, office, recno, day)
    subprocess.run([table_tool, "ical", office, paths[1]], check=True)
    change_outside(office, recno)
    subprocess.run([table_tool, "ical", office, paths[2]], check=True)

    cals = []
    for p in paths:
        with open(p, "rb") as f:
            cals.append(icalendar.Calendar.from_ical(f.read()))
    before = event_on(cals[0], day)
    hhmm = [(int(time[:2]), int(time[3:])), (14, 0), (15, 30)]
    moved = None
    for uid, ev in before.items():
        if ev.decoded("DTSTART").timetuple()[3:5] == hhmm[0]:
            moved = uid
    check(moved, "no event at %s on %s" % (time, day))
    for n in (1, 2):
        ev = event_on(cals[n], day).get(moved)
        check(ev is not None, "export %d: the entry lost its UID %s" % (n + 1, moved))
        check(ev.decoded("DTSTART").timetuple()[3:5] == hhmm[n],
              "export %d: starts %r" % (n + 1, ev.decoded("DTSTART")))
        check(int(ev["SEQUENCE"]) == n, "export %d: SEQUENCE %s" % (n + 1, ev["SEQUENCE"]))
        check(len(cals[n].walk("VEVENT")) == len(cals[0].walk("VEVENT")),
              "export %d has %d events" % (n + 1, len(cals[n].walk("VEVENT"))))
    store = merged(cals)
    check(len(store) == len(cals[0].walk("VEVENT")), "%d events after three imports" % len(store))
    check(store[moved].decoded("DTSTART").timetuple()[3:5] == (15, 30), "the store kept an old time")

    # calcurse: each export whole, at its times.
    for n, p in enumerate(paths):
        items = calcurse_items(p)
        events = cals[n].walk("VEVENT")
        check(len(items) == len(events), "calcurse read %d of %d events" % (len(items), len(events)))
        want = "%s @ %02d:%02d" % (day.strftime("%m/%d/%Y"), *hhmm[n])
        check(any(i.startswith(want) for i in items), "calcurse: nothing at %s in %r" % (want, items))


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except Failure as e:
        print("FAIL:", e, file=sys.stderr)
        sys.exit(1)
