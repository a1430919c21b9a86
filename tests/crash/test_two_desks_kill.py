"""The kill tests with two desks: one desk killed at its write calls while
another keeps posting on the same office.

Desk 2 (desk-post, tests/crash/desk_post.cpp) posts payments and docket
entries through the real screens for the whole run.  Desk 1 does the same
under the preloaded kill_shim, which kills it at a chosen write call (a
write to a table, an index, a memo file or LAWDESK.LCK, a sync, a rename).
After each kill:

1. desk 2 goes on: it finishes more items after the kill (it sees to the
   killed desk's step under way, where there was one, at its next step);
2. desk 1 starts again beside desk 2 (the next start of a desk finishes or
   undoes what it left) and posts the rest of its items;
3. desk 2 is stopped; then every table reads whole (dbfread too), every
   index equals a rebuild of it (walked by ntxwalk.py), nothing of an
   interrupted step is left, every item of both desks is in the files
   exactly once, the office's own records are as they were, and no desk's
   place is left marked in use.

usage: test_two_desks_kill.py CRASH_MONTH DESK_POST KILL_SHIM (--sample N | --all | --points 5,17)
"""
import argparse
import collections
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
from decimal import Decimal

from test_crash_month import Failed, check_consistent, check_files_whole, records

ITEMS = 12  # the items of the killed desk


class Desk:
    """A desk-post process whose "done N" lines are read as they come."""

    def __init__(self, post, office, desk, count, start=1, env=None, stop=None):
        read_end, write_end = os.pipe()
        full = dict(os.environ)
        full.update(env or {})
        full["LAWDESK_PROGRESS_FD"] = str(write_end)
        if stop:
            full["LAWDESK_STOP_FILE"] = stop
        self.done = start - 1
        self.times = []
        self.p = subprocess.Popen([post, office, str(desk), str(count), str(start)], env=full,
                                  pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                                  stderr=subprocess.PIPE, text=True)
        os.close(write_end)
        self.reader = threading.Thread(target=self._read, args=(read_end,), daemon=True)
        self.reader.start()

    def _read(self, fd):
        with os.fdopen(fd) as f:
            for line in f:
                if line.startswith("done "):
                    self.done = int(line.split()[1])
                    self.times.append(time.monotonic())

    def wait_done(self, n, timeout=60):
        end = time.monotonic() + timeout
        while self.done < n:
            if self.p.poll() is not None or time.monotonic() > end:
                raise Failed("desk stopped at item %d before item %d (exit %s): %s" %
                             (self.done, n, self.p.poll(), self.err()))
            time.sleep(0.01)

    def wait(self, timeout=120):
        code = self.p.wait(timeout=timeout)
        self.reader.join(timeout=10)
        return code

    def err(self):
        if self.p.poll() is None:
            return ""
        return (self.p.stderr.read() or "").strip()


def amounts(office):
    """{amount: times} of the payments in SERVICE."""
    out = collections.Counter()
    for rec in records(office, "SERVICE"):
        f = dict(rec[1:])
        if not rec[0] and f["KIND"] == "PAY":
            out[f["AMOUNT"]] += 1
    return out


def events(office):
    out = collections.Counter()
    for rec in records(office, "REMCAL"):
        if not rec[0]:
            out[dict(rec[1:])["EVENT1"]] += 1
    return out


def item_amount(desk, i):
    """The payment of item i of a desk (desk-post's own scheme)."""
    return Decimal("%d.%02d" % (desk * 1000 + i // 100, i % 100))


def check_items(office, pristine, done):
    """Every item of each desk (1..done[d]) once, the office's own records
    as they were, nothing else."""
    want_pay, want_events = amounts(pristine), events(pristine)
    for desk, n in done.items():
        for i in range(1, n + 1):
            if i % 5 == 0:
                want_events["DESK %d ITEM %d" % (desk, i)] += 1
            else:
                want_pay[item_amount(desk, i)] += 1
    got_pay, got_events = amounts(office), events(office)
    for what, want, got in (("payment", want_pay, got_pay), ("docket entry", want_events,
                                                             got_events)):
        for key in set(want) | set(got):
            if want[key] != got[key]:
                raise Failed("the %s %s is there %d times, not %d" % (what, key, got[key],
                                                                      want[key]))


def check_no_mark(office):
    with open(os.path.join(office, "LAWDESK.LCK"), "rb") as f:
        text = f.read(64 * 256)
    if b"state in-use" in text:
        raise Failed("a desk's place is left marked in use")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("crash_month")
    ap.add_argument("desk_post")
    ap.add_argument("shim")
    ap.add_argument("--sample", type=int)
    ap.add_argument("--all", action="store_true")
    ap.add_argument("--points")
    ap.add_argument("--keep", action="store_true")
    a = ap.parse_args()
    month, post, shim = (os.path.abspath(p) for p in (a.crash_month, a.desk_post, a.shim))
    root = tempfile.mkdtemp(prefix="lawdesk-desks-kill-")
    failures = []
    try:
        pristine = os.path.join(root, "pristine")
        p = subprocess.run([month, "setup", pristine], capture_output=True, text=True)
        if p.returncode != 0:
            raise Failed("setup: exit %d: %s" % (p.returncode, p.stderr))

        def two_desks(office, env, first=1):
            stop = office + ".stop"
            other = Desk(post, office, 2, 100000, stop=stop)
            other.wait_done(1)
            return other, Desk(post, office, 1, ITEMS, start=first, env=env), stop

        # The write calls of desk 1 with desk 2 posting beside it.
        office = os.path.join(root, "count")
        shutil.copytree(pristine, office)
        count_file = os.path.join(root, "count.calls")
        other, desk, stop = two_desks(office, {"LD_PRELOAD": shim,
                                               "LAWDESK_COUNT_TO": count_file})
        if desk.wait() != 0:
            raise Failed("desk 1 without a kill: %s" % desk.err())
        open(stop, "w").close()
        if other.wait() != 0:
            raise Failed("desk 2 beside desk 1: %s" % other.err())
        check_consistent(office)
        check_items(office, pristine, {1: ITEMS, 2: other.done})
        total = int(open(count_file).read())

        if a.points:
            points = [int(x) for x in a.points.split(",")]
        elif a.all:
            points = list(range(1, total + 1))
        else:
            n = min(a.sample or 40, total)
            points = sorted({1 + (i * (total - 1)) // max(n - 1, 1) for i in range(n)})

        survived, unreached, went_on, posted = 0, 0, [], collections.Counter()
        for k in points:
            office = os.path.join(root, "kill-%d" % k)
            shutil.copytree(pristine, office)
            other = desk = None
            try:
                other, desk, stop = two_desks(office, {"LD_PRELOAD": shim,
                                                       "LAWDESK_KILL_AT": str(k)})
                code = desk.wait()
                if code == 0:
                    unreached += 1  # the calls came out fewer this time: nothing killed
                    continue
                if code != -9:
                    raise Failed("desk 1 not killed (exit %d): %s" % (code, desk.err()))
                # The surviving desk goes on past the killed desk's step.
                at_kill = other.done
                other.wait_done(at_kill + 3)
                went_on.append(other.done - at_kill)
                again = Desk(post, office, 1, ITEMS, start=desk.done + 1)
                if again.wait() != 0:
                    raise Failed("desk 1 started again: %s" % again.err())
                open(stop, "w").close()
                if other.wait() != 0:
                    raise Failed("desk 2: %s" % other.err())
                check_consistent(office)
                check_files_whole(office)
                check_items(office, pristine, {1: ITEMS, 2: other.done})
                check_no_mark(office)
                survived += 1
                posted[1] += ITEMS
                posted[2] += other.done
                if not a.keep:
                    shutil.rmtree(office)
            except (Failed, subprocess.TimeoutExpired, OSError, AssertionError) as e:
                failures.append("kill at call %d (desk 1 after item %d): %s" %
                                (k, desk.done if desk else 0, e))
            finally:
                for d in (other, desk):
                    if d and d.p.poll() is None:
                        d.p.kill()
                        d.p.wait()
        print("desk 1: %d write calls with desk 2 posting beside it, %d tried, %d not reached "
              "in their run" % (total, len(points), unreached))
        print("two desks: %d kills of desk 1 survived with nothing lost or doubled; "
              "items posted: desk 1 %d, desk 2 %d; desk 2 went on %d items after a kill "
              "(fewest %d)" % (survived, posted[1], posted[2], sum(went_on),
                               min(went_on) if went_on else 0))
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
