"""Four desks on one office at once: two real lawdesk copies in tmux, each
driven by a thread of its own, and two desk-post processes (the program's
screens over a scripted keyboard, tests/crash/desk_post.cpp) beside them.

Desk A adds casefiles and posts a service entry to each; desk B adds
casefiles and docket entries; the desk-post processes post payments and
docket entries without a pause the whole time.  Afterwards every table
reads whole with dbfread, every index equals its table (ntxwalk.py), every
casefile, entry and docket entry of every desk is there exactly once, and
the client array NAME.ARR holds a line for every casefile, as does desk
A's client list at its end.

usage: test_desks_stress.py /path/to/lawdesk   ($LAWDESK_DESK_POST: desk-post)
"""
import collections
import os
import subprocess
import sys
import tempfile
import threading
from decimal import Decimal

import ntxwalk
from office import (INDEXES, Office, answer_first_run, choose_first_printer, dbf, new_office,
                    raw_records, read_mem_texts)
from test_desks_kill import docket_entry, open_service_screen, post_service
from test_two_desks import add_casefile, leave_entry_screen
from tmux import Tmux

ROUNDS = 4
A_FILES = ["3%05d" % i for i in range(1, ROUNDS + 1)]
B_FILES = ["4%05d" % i for i in range(1, ROUNDS + 1)]


def desk_post():
    path = os.environ.get("LAWDESK_DESK_POST") or os.path.join(
        os.path.dirname(os.path.abspath(sys.argv[1])), "tests", "crash", "desk-post")
    if not os.path.exists(path):
        print("no desk-post at %s: skipped" % path)
        sys.exit(77)
    return path


def desk_a(t, errors):
    try:
        for i, number in enumerate(A_FILES):
            add_casefile(t, number, "Alder Desk A%d" % i)
            open_service_screen(t)
            post_service(t, "121026", number, "1.%d" % (i + 1))
            t.wait_gone("EVERY THING OK Y OR N")
            leave_entry_screen(t)
            t.escape_to("Return Add Print Edit Clear", "Return Billing Casefiles",
                        "Quit Clients Docket Utilities")
    except Exception as e:  # the main thread reports it
        errors.append("desk A: %r\n%s" % (e, t.text()))


def desk_b(t, errors):
    try:
        for i, number in enumerate(B_FILES):
            add_casefile(t, number, "Birch Desk B%d" % i)
            docket_entry(t, "DESK B HEARING %d" % i)
            t.send("1")
            t.wait_gone("CRITICAL DEADLINE ?")
            t.escape_to("Return Add Print Display Clear", "Quit Clients Docket Utilities")
    except Exception as e:
        errors.append("desk B: %r\n%s" % (e, t.text()))


def main():
    binary = os.path.abspath(sys.argv[1])
    post = desk_post()
    with new_office(binary) as office, tempfile.TemporaryDirectory() as scratch:
        with Tmux([binary], cwd=office) as a:
            answer_first_run(a, "Baker and Hale", "5125550100")
            choose_first_printer(a)
            add_casefile(a, "100001", "Adams Ann")
            a.quit_yes()
        stop = os.path.join(scratch, "stop")
        posters = []
        with Tmux([binary], cwd=office, timeout=30) as a, \
                Tmux([binary], cwd=office, timeout=30) as b:
            a.wait_for("Menu is -> Main", row=24)
            b.wait_for("Menu is -> Main", row=24)
            for desk in (3, 4):
                read_end, write_end = os.pipe()
                env = dict(os.environ, LAWDESK_STOP_FILE=stop,
                           LAWDESK_PROGRESS_FD=str(write_end))
                p = subprocess.Popen([post, office, str(desk), "100000"], env=env,
                                     pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                                     stderr=subprocess.PIPE, text=True)
                os.close(write_end)
                progress = []
                reader = threading.Thread(target=lambda f=os.fdopen(read_end), got=progress:
                                          got.extend(f.read().split()), daemon=True)
                reader.start()
                posters.append((desk, p, reader, progress))
            errors = []
            threads = [threading.Thread(target=desk_a, args=(a, errors)),
                       threading.Thread(target=desk_b, args=(b, errors))]
            for th in threads:
                th.start()
            for th in threads:
                th.join()
            open(stop, "w").close()
            done = {}
            for desk, p, reader, progress in posters:
                code = p.wait(timeout=60)
                reader.join(timeout=10)
                done[desk] = int(progress[-1]) if progress else 0
                assert code == 0, "desk-post %d: exit %d: %s" % (desk, code, p.stderr.read())
            assert not errors, "\n".join(errors)
            # A's client list holds every casefile, B's and the others' too.
            open_service_screen(a)
            a.wait_for("ENTER DATE")
            a.send("121226")
            a.send_key("Enter")
            a.send("150")
            a.send_key("Enter")
            a.send_key("Up")
            text = a.wait_for("ADAMS ANN")
            a.send_key("Escape")
            leave_entry_screen(a)
            a.escape_to("Return Add Print Edit Clear", "Return Billing Casefiles",
                        "Quit Clients Docket Utilities")
            a.quit_yes()
            b.quit_yes()
        shown = "\n".join(text)
        for number in ["100001"] + A_FILES + B_FILES:
            assert "ESTATE     " + number in shown, (number, shown)
        check(office, done)
        print("four desks: A %d casefiles and entries, B %d casefiles and docket entries, "
              "desk-post %s items: every one once, every index whole" %
              (ROUNDS, ROUNDS, "/".join(str(done[d]) for d in sorted(done))))


def check(office, done):
    for table in ("CURRENT", "SERVICE", "REMCAL", "TWO", "CLOSED", "CODEFIVE"):
        dbf(office, table, ignore_missing_memofile=False)  # reads whole
    tables = {t: raw_records(os.path.join(office, t + ".DBF"))
              for t in ("CURRENT", "SERVICE", "REMCAL")}
    numbers = collections.Counter(v["FILE_NMBR"].decode() for _, v in tables["CURRENT"])
    want = collections.Counter(["100001"] + A_FILES + B_FILES)
    assert numbers == want, numbers
    entries = collections.Counter()
    for _, v in tables["SERVICE"]:
        kind = v["KIND"].decode()
        entries[(kind, v["FILE_NMBR"].decode() if kind == "SER" else
                 Decimal(v["AMOUNT"].decode().strip()))] += 1
    want = collections.Counter(("SER", n) for n in A_FILES)
    for desk, n in done.items():
        want.update(("PAY", Decimal("%d.%02d" % (desk * 1000 + i // 100, i % 100)))
                    for i in range(1, n + 1) if i % 5 != 0)
    assert entries == want, (entries - want, want - entries)
    events = collections.Counter(v["EVENT1"].decode("latin-1").strip()
                                 for _, v in tables["REMCAL"])
    want = collections.Counter("DESK B HEARING %d" % i for i in range(ROUNDS))
    for desk, n in done.items():
        want.update("DESK %d ITEM %d" % (desk, i) for i in range(5, n + 1, 5))
    assert events == want, (events - want, want - events)
    for name, (table, _text, key) in INDEXES.items():
        if table not in tables:
            continue
        with open(os.path.join(office, name + ".NTX"), "rb") as f:
            got = ntxwalk.walk(f.read())
        want = sorted((key(vals), i + 1) for i, (_, vals) in enumerate(tables[table]))
        assert got == want, "%s.NTX does not match %s" % (name, table)
    lines = [v.decode("latin-1") for k, v in read_mem_texts(os.path.join(office, "NAME.ARR"))
             .items() if k != "AAAA"]
    for number in ["100001"] + A_FILES + B_FILES:
        assert sum(number in line for line in lines) == 1, (number, lines)


if __name__ == "__main__":
    main()
