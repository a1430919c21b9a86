"""The kill tests: a month of an office killed at its write calls.

crash-month (tests/crash/crash_month.cpp) runs a scripted month on a small
office through the real screens: entries, a carried casefile billed with its
whole history, the bills of every casefile, an entry after them, the
month-end close, an entry of the next month, a casefile closed, a docket
entry, the past docket entries cleared.  The preloaded kill_shim counts the calls that change files and kills
the process at a chosen one.  After each kill:

1. the next start (crash-month recover) finishes what was under way; then
   every table opens, every index equals a rebuild of it (walked by
   ntxwalk.py against the records as read from the table file), no journal
   or print-job record is left, and the port file holds whole jobs only;
   after a kill in the month-end close, a backup of the close (when the
   start finished it) restores the office before the close byte for byte;
2. the month goes on from the step that was under way (crash-month run DIR
   STEP); at its end every casefile record equals that of the run without a
   kill, and every entry, carried entry, closed casefile and docket entry of
   that run is there exactly once, and no other record is there (a new
   record reaches the files whole at its commit: a kill before it leaves
   nothing of it).

Each write point is tried two ways: a kill, and a power cut (the shim puts
every file back to its content at its last sync before the kill; renames
and removals are kept).  After either, the port holds no bill whose balances
CURRENT does not hold, every table reads whole with dbfread too (its memos
included) and holds nothing past the records its header counts.

usage: test_crash_month.py CRASH_MONTH KILL_SHIM (--sample N | --all | --points 5,17)
                     [--step 8,9] [--mode kill|power|both]

The run without a kill prints each step's range of write points first;
--step keeps to the points of the steps named (a step's own kill tests: the
month-end close is step 8).
"""
import argparse
import collections
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
from decimal import Decimal

import ntxwalk
from office import INDEXES, dbf, raw_records

TABLES = ["CURRENT", "CLOSED", "SERVICE", "CODEFIVE", "TWO", "REMCAL", "DBPRINT", "HISTORY",
          "BILLS"]
# The step of the month's bill run: until the next step is done, every
# casefile's balance is that of its last bill.
BILLS_STEP = 6
# The month-end close, and the files of its tables that its backup gives
# back byte for byte.
CLOSE_STEP = 8
CLOSE_FILES = ["CURRENT.DBF", "CURRENT.DBT", "CURRNMBR.NTX", "CURRNAME.NTX", "SERVICE.DBF",
               "SFILE_NMBR.NTX", "CODEFIVE.DBF", "CODEFIVE.NTX", "HISTORY.DBF", "HISTNMBR.NTX",
               "HISTDATE.NTX", "BILLS.DBF", "BILLNMBR.NTX", "BILLDATE.NTX"]
LEFT_BEHIND = ["LAWDESK.JNL", "PRINTJOB.JNL", "CLOSING.MEM", "TEMP.DBF"]


class Failed(Exception):
    pass


def field_types(path):
    """{field: type letter} from the table's header."""
    with open(path, "rb") as f:
        data = f.read(32 * 130)
    out, at = {}, 32
    while data[at] != 0x0D:
        out[data[at:at + 11].split(b"\0", 1)[0].decode()] = chr(data[at + 11])
        at += 32
    return out


def records(office, table):
    """The table's records as comparable tuples: deletion mark and each
    field by its type (numbers as decimals, a blank number blank; texts
    without trailing blanks; memo references left out)."""
    path = os.path.join(office, table + ".DBF")
    types = field_types(path)
    out = []
    for deleted, vals in raw_records(path, end_mark=False):
        rec = [deleted]
        for name, raw in vals.items():
            t = types[name]
            text = raw.decode("latin-1").strip()
            if t == "M":
                continue
            if t == "N":
                rec.append((name, Decimal(text) if text else ""))
            else:
                rec.append((name, text))
        out.append(tuple(rec))
    return out


def check_consistent(office):
    """Every table opens, every index equals a rebuild of it, nothing of an
    interrupted step is left, the port file holds whole jobs."""
    raw = {t: raw_records(os.path.join(office, t + ".DBF"), end_mark=False) for t in TABLES}
    for name, (table, _text, key) in INDEXES.items():
        path = os.path.join(office, name + ".NTX")
        if not os.path.exists(path):
            raise Failed("%s.NTX is missing" % name)
        with open(path, "rb") as f:
            got = ntxwalk.walk(f.read())
        want = sorted((key(vals), i + 1) for i, (_, vals) in enumerate(raw[table]))
        if got != want:
            raise Failed("%s.NTX does not match %s: %d entries, %d records" %
                         (name, table, len(got), len(want)))
    for f in LEFT_BEHIND:
        if os.path.exists(os.path.join(office, f)):
            raise Failed("%s is left behind" % f)
    port = os.path.join(office, "LPT1.PRN")
    if os.path.exists(port):
        with open(port, "rb") as f:
            printed = f.read()
        if printed and not printed.endswith(b"\f"):
            raise Failed("LPT1.PRN ends inside a job")
        if printed.count(b"File number - ") != printed.count(b"AMOUNT DUE"):
            raise Failed("LPT1.PRN holds a statement cut short")


def check_files_whole(office):
    """No bytes past the records a table's header counts but its end mark;
    dbfread reads every record and memo."""
    for t in TABLES:
        path = os.path.join(office, t + ".DBF")
        with open(path, "rb") as f:
            head = f.read(12)
        count, hlen, reclen = struct.unpack_from("<IHH", head, 4)
        size = os.path.getsize(path)
        if size > hlen + count * reclen + 1:
            raise Failed("%s.DBF holds %d bytes past its %d records" %
                         (t, size - hlen - count * reclen - 1, count))
        table = dbf(office, t, ignore_missing_memofile=False)
        if len(table.records) + len(table.deleted) != count:
            raise Failed("dbfread reads %s.DBF otherwise than its header counts" % t)


def bills_in_port(office):
    """[(casefile, AMOUNT DUE)] of the statements in LPT1.PRN, in order."""
    port = os.path.join(office, "LPT1.PRN")
    if not os.path.exists(port):
        return []
    with open(port, "rb") as f:
        text = f.read().decode("latin-1")
    return [(m.group(1), Decimal(m.group(2).replace(",", ""))) for m in
            re.finditer(r"File number - (\S+).*?AMOUNT DUE\s*\$\s*(-?[\d.,]+)", text, re.S)]


def check_bills_stored(office):
    """Every casefile's last bill in the port is the balance CURRENT holds
    for it (before the close turns it into the balance brought forward)."""
    stored = {}
    for deleted, vals in raw_records(os.path.join(office, "CURRENT.DBF"), end_mark=False):
        number = vals["FILE_NMBR"].decode("latin-1").strip()
        stored[number] = (Decimal(vals["TPREV_BAL"].decode().strip() or "0"),
                          Decimal(vals["PREV_BAL"].decode().strip() or "0"))
    for number, due in dict(bills_in_port(office)).items():
        if number in stored and due not in stored[number]:
            raise Failed("the port holds a bill of %s for %s, CURRENT holds %s" %
                         (number, due, stored[number][0]))


def snapshot(office):
    return {t: records(office, t) for t in TABLES}


def compare(reference, got):
    """Fails on any record that differs from the run without a kill."""
    if sorted(reference["CURRENT"]) != sorted(got["CURRENT"]):
        want = {r for r in reference["CURRENT"]}
        diff = [r for r in got["CURRENT"] if r not in want]
        raise Failed("CURRENT differs from the run without a kill, e.g. %r" % (diff[:1],))
    for table in ["CLOSED", "SERVICE", "CODEFIVE", "REMCAL", "HISTORY", "BILLS"]:
        want = collections.Counter(reference[table])
        have = collections.Counter(got[table])
        for rec, n in want.items():
            if have[rec] != n:
                raise Failed("%s holds %d of a record the run without a kill holds %d times: %r"
                             % (table, have[rec], n, rec))
        extra = [rec for rec in have if rec not in want]
        if extra:
            raise Failed("%s holds %d records the run without a kill does not, e.g. %r"
                         % (table, len(extra), extra[0]))


def entry_key(rec):
    fields = dict(rec[1:])
    return tuple(fields[f] for f in ("FILE_NMBR", "DATE", "KIND", "AMOUNT"))


def check_month_kept(reference, office):
    """After the next start the closed month is in HISTORY and BILLS whole
    or not at all, and SERVICE agrees: still holding the entries the office
    had before the month's steps while HISTORY has none of them, none once
    HISTORY has them all."""
    history, bills = records(office, "HISTORY"), records(office, "BILLS")
    whole = (collections.Counter(history) == collections.Counter(reference["HISTORY"]) and
             collections.Counter(bills) == collections.Counter(reference["BILLS"]))
    if not whole and (history or bills):
        raise Failed("HISTORY and BILLS hold %d and %d records, neither none nor the month's "
                     "%d and %d" % (len(history), len(bills), len(reference["HISTORY"]),
                                    len(reference["BILLS"])))
    service = {entry_key(r) for r in records(office, "SERVICE")}
    earlier = [entry_key(r) for r in reference["HISTORY"]
               if dict(r[1:])["SECOND"].startswith("EARLIER")]
    if not earlier:
        raise Failed("the month kept in HISTORY has none of the entries posted before it")
    left = [k for k in earlier if k in service]
    if whole and left:
        raise Failed("HISTORY holds the month but SERVICE still holds %r" % (left[0],))
    if not whole and len(left) != len(earlier):
        raise Failed("SERVICE lost entries while HISTORY holds none of the month")


def file_bytes(office, names):
    out = {}
    for n in names:
        path = os.path.join(office, n)
        if os.path.exists(path):
            with open(path, "rb") as f:
                out[n] = f.read()
    return out


def check_close_restores(month, office, before):
    """A close the next start finished (or that was done) leaves a backup
    whose restore gives the office before the close, byte for byte."""
    backups = os.path.join(office, "BACKUP")
    if not os.path.isdir(backups) or not any(n.endswith("-CLOSE") for n in os.listdir(backups)):
        return False
    copy = office + "-restored"
    shutil.copytree(office, copy)
    try:
        code, _, err = run([month, "restore", copy])
        if code != 0:
            raise Failed("the restore of the close's backup: exit %d: %s" % (code, err))
        got = file_bytes(copy, CLOSE_FILES)
        differ = sorted(n for n in set(got) | set(before) if got.get(n) != before.get(n))
        if differ:
            raise Failed("the restore of the close's backup differs from the office before "
                         "the close in %s" % ", ".join(differ))
    finally:
        shutil.rmtree(copy, ignore_errors=True)
    return True


def run(cmd, env=None, progress=False, timeout=120):
    """Runs crash-month; gives the exit code and the steps it finished."""
    read_end = write_end = None
    if progress:
        read_end, write_end = os.pipe()
    full_env = dict(os.environ)
    full_env.update(env or {})
    kwargs = {}
    if progress:
        full_env["LAWDESK_PROGRESS_FD"] = str(write_end)
        kwargs["pass_fds"] = (write_end,)
    try:
        p = subprocess.run(cmd, env=full_env, capture_output=True, text=True, timeout=timeout,
                           **kwargs)
    finally:
        if progress:
            os.close(write_end)
    done = 0
    ends = {}  # step -> the write calls counted when it ended (with the shim)
    if progress:
        with os.fdopen(read_end) as f:
            for line in f:
                if line.startswith("done "):
                    words = line.split()
                    done = int(words[1])
                    if len(words) > 2:
                        ends[done] = int(words[2])
    if progress == "ends":
        return p.returncode, done, p.stderr.strip(), ends
    return p.returncode, done, p.stderr.strip()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("crash_month")
    ap.add_argument("shim")
    ap.add_argument("--sample", type=int)
    ap.add_argument("--all", action="store_true")
    ap.add_argument("--points")
    ap.add_argument("--step", help="only the points of these steps (1,8): with --sample or --all")
    ap.add_argument("--keep", action="store_true", help="keep the office of a failure")
    ap.add_argument("--mode", choices=["kill", "power", "both"], default="both")
    a = ap.parse_args()
    month, shim = os.path.abspath(a.crash_month), os.path.abspath(a.shim)
    root = tempfile.mkdtemp(prefix="lawdesk-crash-")
    failures = []
    try:
        pristine = os.path.join(root, "pristine")
        code, _, err = run([month, "setup", pristine])
        if code != 0:
            raise Failed("setup: exit %d: %s" % (code, err))
        reference = os.path.join(root, "reference")
        shutil.copytree(pristine, reference)
        count_file = os.path.join(root, "count")
        code, done, err, ends = run([month, "run", reference], progress="ends",
                                    env={"LD_PRELOAD": shim, "LAWDESK_COUNT_TO": count_file})
        if code != 0:
            raise Failed("the run without a kill: exit %d: %s" % (code, err))
        steps = done
        total = int(open(count_file).read())
        names = subprocess.run([month, "steps", reference], capture_output=True,
                               text=True).stdout.splitlines()
        # Each step's points: after the end of the one before, up to its own
        # end; the points after the last step are the end of the run (Quit).
        ranges = {}
        for step in range(1, steps + 2):
            first = ends.get(step - 1, 0) + 1
            ranges[step] = (first, ends.get(step, total))
        for step in sorted(ranges):
            first, last = ranges[step]
            print("step %d (%s): points %d to %d" %
                  (step, names[step - 1] if step <= len(names) else "the end of the run",
                   first, last))
        check_consistent(reference)
        want = snapshot(reference)
        want_bills = bills_in_port(reference)
        # The office just before the close, for the close's backup.
        before_close = os.path.join(root, "before-close")
        shutil.copytree(pristine, before_close)
        code, _, err = run([month, "run", before_close, "1", str(CLOSE_STEP - 1)])
        if code != 0:
            raise Failed("the month up to the close: exit %d: %s" % (code, err))
        before = file_bytes(before_close, CLOSE_FILES)
        restored = collections.Counter()

        chosen = list(range(1, total + 1))
        if a.step:
            chosen = [k for s in map(int, a.step.split(","))
                      for k in range(ranges[s][0], ranges[s][1] + 1)]
        if a.points:
            points = [int(p) for p in a.points.split(",")]
        elif a.all:
            points = chosen
        else:
            n = min(a.sample or 40, len(chosen))
            points = sorted({chosen[(i * (len(chosen) - 1)) // max(n - 1, 1)] for i in range(n)})

        modes = ["kill", "power"] if a.mode == "both" else [a.mode]
        survived = collections.Counter()
        by_step = collections.defaultdict(collections.Counter)
        for k in points:
            for mode in modes:
                office = os.path.join(root, "%s-%d" % (mode, k))
                shutil.copytree(pristine, office)
                env = {"LD_PRELOAD": shim, "LAWDESK_KILL_AT": str(k)}
                if mode == "power":
                    shadow = office + ".shadow"
                    os.mkdir(shadow)
                    env.update({"LAWDESK_POWER_DIR": office, "LAWDESK_POWER_SHADOW": shadow})
                done = 0
                try:
                    code, done, err = run([month, "run", office], progress=True, env=env)
                    if code != -9:
                        raise Failed("not killed (exit %d): %s" % (code, err))
                    code, _, err = run([month, "recover", office])
                    if code != 0:
                        raise Failed("the next start: exit %d: %s" % (code, err))
                    check_consistent(office)
                    check_month_kept(want, office)
                    check_files_whole(office)
                    if done < BILLS_STEP:
                        check_bills_stored(office)
                    if done == CLOSE_STEP - 1 and check_close_restores(month, office, before):
                        restored[mode] += 1
                    if done < steps:
                        code, _, err = run([month, "run", office, str(done + 1)], progress=True)
                        if code != 0:
                            raise Failed("the rest of the month: exit %d: %s" % (code, err))
                    check_consistent(office)
                    check_files_whole(office)
                    compare(want, snapshot(office))
                    if bills_in_port(office) != want_bills:
                        raise Failed("the port's bills differ from the run without a kill")
                    survived[mode] += 1
                    by_step[done + 1][mode] += 1
                    if not a.keep:
                        shutil.rmtree(office)
                        shutil.rmtree(office + ".shadow", ignore_errors=True)
                except (Failed, subprocess.TimeoutExpired, OSError, AssertionError) as e:
                    failures.append("%s at call %d (after step %d): %s" % (mode, k, done, e))
        print("write points: %d in the %d steps of the month, %d tried" %
              (total, steps, len(points)))
        for mode in modes:
            print("%s: %d of %d survived with nothing lost, doubled or half written" %
                  (mode, survived[mode], len(points)))
        for mode in modes:
            print("%s: the close's backup restored byte for byte after %d kills in the close" %
                  (mode, restored[mode]))
        for step in sorted(by_step):
            print("  step %d: %s" % (step, ", ".join("%s %d" % (m, by_step[step][m])
                                                    for m in modes)))
        for f in failures:
            print("FAILED", f)
    except Failed as e:
        failures.append(str(e))
        print("FAILED", e)
    finally:
        if not failures or not a.keep:
            shutil.rmtree(root, ignore_errors=True)
        else:
            print("offices kept in", root)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
