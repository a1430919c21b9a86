"""Writes that fail, with the real program at 80 x 25 in tmux.

A full disk: the office lives on a 2 MB tmpfs, SERVICE.DBF has its last
block full, and the disk is filled while the payment screen is open.  A
payment confirmed then asks "Retry? (Y/N)" with "disk full" on row 0: N
stores nothing and the Add menu comes back; a second payment asks again,
the space is freed, Y stores it.  Read back with dbfread and the NTX
walker: SERVICE holds the second payment once and the first not at all,
and every table and index of the office is whole.

A carried casefile billed with its whole history on a disk with room for
the journal and the entries but not for CODEFIVE written again: the
question names CODEFIVE.DBF and "disk full"; N leaves every table as it
was before the bill and prints nothing; the space freed, the same bill
prints and stores exactly what the same bill on a copy of the office with
room to spare does (no entry counted twice).

A start that finds that restore cut short (its journal) and cannot write
CODEFIVE again on the same disk asks the same question; N ends the
program with exit code 1 and the line that the step is finished at the
next start, which finishes it once there is room.

Docket / Clear / All on a disk with room for the docket's backup but not
for the docket written again without its past entries: the question names
REMCAL.DBF; N leaves the docket as it was, no entry marked; the space
freed, Clear All removes the past entries.

A read-only office (a read-only bind mount): lawdesk says so on one line
before the screen opens and offers to run read-only; a payment then says
why it is not stored, the menus go on, and no file of the office changes.

Both need root (mounts); without it the test says so and passes.

usage: test_write_failures.py /path/to/lawdesk   (make-big-office found
through $LAWDESK_MAKE_BIG_OFFICE, or in tests/bigoffice beside lawdesk)
"""
import contextlib
import datetime
import errno
import hashlib
import os
import shutil
import struct
import subprocess
import sys
import tempfile

import ntxwalk
from office import Office, dbf, find, make_big_office
from test_data_files import INDEXES, raw_records
from tmux import Tmux

BLOCK = 4096


def make_office(d, entries, docket=5):
    subprocess.run([make_big_office(), d, "--casefiles", "20", "--entries", str(entries),
                    "--docket", str(docket), "--settings", "--arrays"], check=True,
                   stdout=subprocess.DEVNULL)


def service_layout(d):
    with open(os.path.join(d, "SERVICE.DBF"), "rb") as f:
        head = f.read(12)
    _, hlen, reclen = struct.unpack_from("<IHH", head, 4)
    return hlen, reclen


def entries_filling_last_block(scratch):
    """How many entries leave SERVICE.DBF so that the next one takes a new block."""
    make_office(scratch, 0)
    hlen, reclen = service_layout(scratch)
    blocks = lambda size: (size + BLOCK - 1) // BLOCK  # noqa: E731
    n = 0
    while blocks(hlen + (n + 1) * reclen + 1) == blocks(hlen + n * reclen + 1):
        n += 1
    return n


@contextlib.contextmanager
def mounted(*mount_args):
    target = mount_args[-1]
    subprocess.run(["mount", *mount_args], check=True)
    try:
        yield target
    finally:
        subprocess.run(["umount", "-l", target])


def fill(path):
    """Writes until the disk has no block left."""
    with open(path, "wb", buffering=0) as f:
        size = 1 << 16
        while size:
            try:
                while True:
                    f.write(b"x" * size)
            except OSError as e:
                if e.errno != errno.ENOSPC:
                    raise
                size //= 2


def first_casefile(d):
    return sorted(r["FILE_NMBR"] for r in dbf(d, "CURRENT").records)[0]


def payment(t, number, amount):
    t.send("p")
    t.wait_for("PAYMENT ENTRIES")
    t.send("122026")
    t.send_key("Enter")
    t.send(number)
    t.send_key("Enter")
    t.send(amount)
    t.send_key("Enter")
    t.wait_for("EVERY THING OK Y OR N")
    t.send("y")
    t.send_key("Enter")


def check_whole(d):
    """Every table opens (the dBASE layout and dbfread) and every index
    lists each of its table's records once, in key order."""
    tables = {}
    for table in sorted({t for t, _, _ in INDEXES.values()} | {"DBPRINT"}):
        tables[table] = raw_records(os.path.join(d, table + ".DBF"))
        dbf(d, table, encoding="cp437")
    for name, (table, _, key) in INDEXES.items():
        path = os.path.join(d, name + ".NTX")
        if not os.path.exists(path):
            continue
        with open(path, "rb") as f:
            got = ntxwalk.walk(f.read())
        want = sorted((key(vals), i + 1) for i, (_, vals) in enumerate(tables[table]))
        assert got == want, "%s does not list %s as it is" % (name, table)


def full_disk(binary, root):
    with tempfile.TemporaryDirectory() as scratch:
        entries = entries_filling_last_block(os.path.join(scratch, "probe"))
    with mounted("-t", "tmpfs", "-o", "size=2m", "tmpfs", root):
        office = os.path.join(root, "office")
        make_office(office, entries)
        number = first_casefile(office)
        with Tmux([binary], cwd=office, timeout=20) as t:
            t.wait_for("Menu is -> Main", row=24)
            t.menu("c", "Return Billing Casefiles")
            t.menu("b", "Return Add Print Edit Clear")
            t.menu("a", "Return Service Expenses")
            filler = os.path.join(root, "FILLER")
            fill(filler)

            payment(t, number, "11.00")
            rows = t.wait_for("Retry? (Y/N)", row=0)
            assert "write error SERVICE.DBF (28) disk full" in rows[0], rows[0]
            t.send("n")
            t.wait_for("Return Service Expenses", row=0)
            # The tables closed and opened again, the disk still full: the
            # write given up is the program's own, no change made elsewhere
            # whose indexes would have to be rebuilt.
            t.escape_to("Return Add Print Edit Clear", "Return Billing Casefiles",
                        "Quit Clients Docket Utilities")
            t.menu("c", "Return Billing Casefiles")
            t.menu("b", "Return Add Print Edit Clear")
            t.send("a")
            rows = t.wait_for("Return Service Expenses", row=0)
            assert not any("Retry" in r for r in rows), rows[0]

            payment(t, number, "22.00")
            t.wait_for("Retry? (Y/N)", row=0)
            os.remove(filler)
            t.send("Y")
            t.wait_gone("Retry? (Y/N)")
            t.wait_for("ENTER DATE")
            t.send_key("Escape")
            t.wait_for("Return Service Expenses", row=0)
            t.escape_to("Return Add Print Edit Clear", "Return Billing Casefiles",
                        "Quit Clients Docket Utilities")
            t.quit_yes()

        amounts = [str(r["AMOUNT"]) for r in dbf(office, "SERVICE").records]
        assert len(amounts) == entries + 1, "%d entries, %d before" % (len(amounts), entries)
        assert amounts.count("22.0") == 1 and "11.0" not in amounts, amounts[-3:]
        check_whole(office)


def carried_office(d):
    subprocess.run([make_big_office(), d, "--casefiles", "20", "--entries", "20", "--docket", "5",
                    "--carried", "50", "--carried-entries", "300", "--settings", "--arrays"],
                   check=True, stdout=subprocess.DEVNULL)


def to_print_menu(t):
    t.wait_for("Menu is -> Main", row=24)
    t.menu("c", "Return Billing Casefiles")
    t.menu("b", "Return Add Print Edit Clear")
    t.menu("p", "Return Bills Preview Entries Summary")


def whole_history_bill(t, number):
    Office(t).bill_run("b", ["S", number, "N"])


def records(d):
    """Every record of the tables a bill changes, and what a step leaves."""
    out = {table: [tuple(sorted((k, str(v)) for k, v in r.items()))
                   for r in dbf(d, table).records]
           for table in ("CURRENT", "SERVICE", "CODEFIVE")}
    out["left"] = sorted(n for n in os.listdir(d) if n.endswith(".tmp") or n == "LAWDESK.JNL")
    return out


def bill_of(d, number):
    if "LPT1.PRN" not in [n.upper() for n in os.listdir(d)]:
        return ""
    text = open(find(d, "LPT1.PRN"), "rb").read().decode("cp437")
    at = text.find("File number - " + number)
    if at < 0:
        return ""
    due = text.find("AMOUNT DUE", at)
    return text[at:text.find("\n", due)] if due >= 0 else text[at:]


def carried_bill_full_disk(binary, root):
    with tempfile.TemporaryDirectory() as plain:
        plain = os.path.join(plain, "office")
        carried_office(plain)
        codefive = dbf(plain, "CODEFIVE").records
        number = max({r["FILE_NMBR"] for r in codefive},
                     key=lambda n: sum(r["FILE_NMBR"] == n for r in codefive))
        with mounted("-t", "tmpfs", "-o", "size=2m", "tmpfs", root):
            office = os.path.join(root, "office")
            shutil.copytree(plain, office)
            with Tmux([binary], cwd=plain, timeout=20) as t:
                to_print_menu(t)
                whole_history_bill(t, number)
                t.escape_to("Return Add Print Edit Clear", "Return Billing Casefiles",
                            "Quit Clients Docket Utilities")
                t.quit_yes()
            want_bill, want = bill_of(plain, number), records(plain)
            assert "AMOUNT DUE" in want_bill, "no bill of %s" % number

            with Tmux([binary], cwd=office, timeout=20) as t:
                to_print_menu(t)
                before = records(office)
                # Room for the journal and the entries, none for CODEFIVE's copy.
                filler = leave_room(root, 3)
                t.send("b")
                t.wait_for('Enter "S", "R" or "ESC"')
                t.send("S" + number + "N")
                rows = t.wait_for("Retry? (Y/N)", row=0)
                assert "write error CODEFIVE.DBF (28) disk full" in rows[0], rows[0]
                t.send("n")
                t.wait_for("Return Bills Preview Entries Summary", row=0)
                assert records(office) == before, "N left the tables changed"
                assert bill_of(office, number) == "", "N printed a bill"

                os.remove(filler)
                whole_history_bill(t, number)
                t.escape_to("Return Add Print Edit Clear", "Return Billing Casefiles",
                            "Quit Clients Docket Utilities")
                t.quit_yes()
            assert bill_of(office, number) == want_bill, bill_of(office, number)
            assert records(office) == want, "the bill stored other than the uninterrupted one"
            check_whole(office)


def leave_room(root, pages):
    """Fills the disk but for `pages` blocks; gives the filler's path."""
    room, filler = os.path.join(root, "ROOM"), os.path.join(root, "FILLER")
    with open(room, "wb") as f:
        f.write(b"x" * pages * BLOCK)
    fill(filler)
    os.remove(room)
    return filler


def start_finishing_full_disk(binary, root):
    with mounted("-t", "tmpfs", "-o", "size=2m", "tmpfs", root):
        office = os.path.join(root, "office")
        carried_office(office)
        codefive = dbf(office, "CODEFIVE").records
        number = codefive[0]["FILE_NMBR"]
        services = len(dbf(office, "SERVICE").records)
        with open(os.path.join(office, "LAWDESK.JNL"), "w") as f:
            f.write("STEP RESTORE\ncasefile %s\nservice %d\nbalance kept\n" % (number, services))
        filler = leave_room(root, 3)
        with Tmux([binary], cwd=office, timeout=20) as t:
            rows = t.wait_for("Retry? (Y/N)", row=0)
            assert "write error CODEFIVE.DBF (28) disk full" in rows[0], rows[0]
            t.send("n")
            assert t.wait_exit() == 1
            # The line on standard error once the terminal is back, wrapped
            # (its start in the pane's history).
            said = t._tmux("capture-pane", "-p", "-J", "-S", "-100", "-t", "t")
            said = " ".join(said.split())
            assert ("write error CODEFIVE.DBF (28) disk full - the restore of carried entries the "
                    "last run left is not finished: the next start finishes it") in said, said
        assert os.path.exists(os.path.join(office, "LAWDESK.JNL"))
        os.remove(filler)
        with Tmux([binary], cwd=office, timeout=20) as t:
            t.wait_for("The restore of casefile %s's carried entries has been finished" % number)
            t.wait_for("Menu is -> Main", row=24)
            t.quit_yes()
        assert not os.path.exists(os.path.join(office, "LAWDESK.JNL"))
        kept = [r for r in dbf(office, "CODEFIVE").records if r["FILE_NMBR"] == number]
        back = [r for r in dbf(office, "SERVICE").records if r["FILE_NMBR"] == number]
        assert not kept and len(back) >= sum(r["FILE_NMBR"] == number for r in codefive)
        check_whole(office)


def docket_clear_full_disk(binary, root):
    with mounted("-t", "tmpfs", "-o", "size=2m", "tmpfs", root):
        office = os.path.join(root, "office")
        subprocess.run([make_big_office(), office, "--casefiles", "20", "--entries", "20",
                        "--docket", "1500", "--settings", "--arrays"],
                       check=True, stdout=subprocess.DEVNULL)
        remcal = os.path.join(office, "REMCAL.DBF")
        before = raw_records(remcal)
        kept = [n for n in os.listdir(office) if n.startswith("REMCAL.") or
                n in ("FILENMBR.NTX", "CRITICAL.NTX")]
        backup_pages = sum((os.path.getsize(os.path.join(office, n)) + BLOCK - 1) // BLOCK
                           for n in kept)
        with Tmux([binary], cwd=office, timeout=20) as t:
            t.wait_for("Menu is -> Main", row=24)
            t.menu("d", "Return Add Print Display Clear")
            t.menu("c", "Return Some All")
            # Room for the backup and the journal, not for the docket's copy.
            filler = leave_room(root, backup_pages + 2)
            t.send("a")
            rows = t.wait_for("Retry? (Y/N)", row=0)
            # (the pack's copy: the backup was written)
            assert "PACK_DOCKET line 2, write error REMCAL.DBF (28) disk full" in rows[0], rows[0]
            t.send("n")
            t.wait_for("Return Some All", row=0)
            assert raw_records(remcal) == before, "N left the docket changed"
            assert not [n for n in os.listdir(office) if n.endswith(".tmp") or n == "LAWDESK.JNL"]
            os.remove(filler)
            t.send("a")
            t.wait_for("Return Some All", row=0)
            t.escape_to("Return Add Print Display Clear", "Quit Clients Docket Utilities")
            t.quit_yes()
        today = datetime.date.today().strftime("%Y%m%d").encode()
        left = [v for _, v in raw_records(remcal)]
        assert left == [v for _, v in before if v["DAY"] >= today or v["CRITICAL"] == b"2"]
        check_whole(office)


def digest(d):
    out = {}
    for name in sorted(os.listdir(d)):
        with open(os.path.join(d, name), "rb") as f:
            out[name] = hashlib.sha256(f.read()).hexdigest()
    return out


def read_only(binary, root):
    office = os.path.join(root, "office")
    make_office(office, 10)
    number = first_casefile(office)
    view = os.path.join(root, "view")
    os.mkdir(view)
    before = digest(office)
    with mounted("--bind", office, view):
        subprocess.run(["mount", "-o", "remount,bind,ro", view], check=True)
        with Tmux([binary], cwd=view, timeout=20) as t:
            rows = t.wait_for("run read-only? [y/N]")
            line = [r for r in rows if "lawdesk:" in r][0].strip()
            assert line == ("lawdesk: the office cannot be written (data directory %s: "
                            "read-only) - run read-only? [y/N]" % view), line
            t.send("y")
            t.send_key("Enter")
            t.wait_for("Menu is -> Main", row=24)
            t.menu("c", "Return Billing Casefiles")
            t.menu("b", "Return Add Print Edit Clear")
            t.menu("a", "Return Service Expenses")
            payment(t, number, "33.00")
            rows = t.wait_for("Hit any key", row=0)
            assert "SERVICE.DBF not written (read-only office)" in rows[0], rows[0]
            t.send("x")
            t.wait_for("Return Service Expenses", row=0)
            # A screen that only reads: the docket of a day.
            t.escape_to("Return Add Print Edit Clear", "Return Billing Casefiles",
                        "Quit Clients Docket Utilities")
            entry = dbf(office, "REMCAL").records[0]
            t.menu("d", "Return Add Print Display Clear")
            t.send("d")
            t.wait_for("Enter the date")
            t.send(entry["DAY"].strftime("%m%d%y"))  # a full date leaves the field
            t.wait_for(entry["EVENT1"].strip()[:20])
            t.send_key("Escape")
            t.wait_for("Enter the date")
            t.send_key("Escape")
            t.wait_for("Return Add Print Display Clear", row=0)
            t.send_key("Escape")
            t.wait_for("Quit Clients Docket Utilities", row=0)
            t.quit_yes()
    assert digest(office) == before, "a file of the read-only office changed"


def main(argv):
    if len(argv) < 2:
        print("usage: test_write_failures.py /path/to/lawdesk", file=sys.stderr)
        return 2
    if os.geteuid() != 0:
        print("write failures: skipped (mounting a tmpfs and a read-only bind needs root)")
        return 0
    binary = os.path.abspath(argv[1])
    with tempfile.TemporaryDirectory() as root:
        os.mkdir(os.path.join(root, "disk"))
        full_disk(binary, os.path.join(root, "disk"))
        os.mkdir(os.path.join(root, "carried"))
        carried_bill_full_disk(binary, os.path.join(root, "carried"))
        os.mkdir(os.path.join(root, "start"))
        start_finishing_full_disk(binary, os.path.join(root, "start"))
        os.mkdir(os.path.join(root, "docket"))
        docket_clear_full_disk(binary, os.path.join(root, "docket"))
        os.mkdir(os.path.join(root, "ro"))
        read_only(binary, os.path.join(root, "ro"))
    print("write failures: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
