"""A trial set on a full disk, with the real program at 80 x 25 in tmux.

The office lives on a 2 MB tmpfs and REMCAL.DBF has room in its last block
for two more records, while each index file has room for two more pages.
The disk is filled while the docket's Add screen is open, and a trial is
entered: its seven records meet the full disk at the third, the retry
question names REMCAL.DBF and "disk full"; N leaves the screen for the
Docket menu with none of the seven stored.  The same trial again, the
space freed while the question is asked, and Y stores all seven once.
Read back with dbfread and the NTX walker: REMCAL holds the set once, and
every table and index of the office is whole.

Needs root (a mount); without it the test says so and passes.

usage: test_docket_full_disk.py /path/to/lawdesk
"""
import os
import struct
import sys
import tempfile

from office import dbf
from test_write_failures import BLOCK, check_whole, fill, make_office, mounted
from tmux import Tmux

REMCAL_INDEXES = ("REMCAL.NTX", "FILENMBR.NTX", "CRITICAL.NTX")
CASE = "SMITH VS. JONES"


def docket_with_room_for_two(scratch):
    """A docket size that leaves REMCAL.DBF room for two more records but
    not three, and each index file room for two more pages."""
    probe = os.path.join(scratch, "probe")
    make_office(probe, 0, 0)
    with open(os.path.join(probe, "REMCAL.DBF"), "rb") as f:
        hlen, reclen = struct.unpack_from("<HH", f.read(12), 8)
    for docket in range(40, 4000):
        size = hlen + docket * reclen + 1
        if not 2 * reclen <= -size % BLOCK < 3 * reclen:
            continue
        d = os.path.join(scratch, str(docket))
        make_office(d, 0, docket)
        assert os.path.getsize(os.path.join(d, "REMCAL.DBF")) == size
        if all(-os.path.getsize(os.path.join(d, ix)) % BLOCK >= 2048 for ix in REMCAL_INDEXES):
            return docket
    raise AssertionError("no docket size leaves the room the test needs")


def trial(t, number):
    t.send("a")
    t.wait_for("REMINDER CALANDER INPUT SCREEN")
    t.send("063088")
    t.send(number)
    t.send("0130")
    t.send("3.0")
    t.send_key("Up")
    t.wait_for("ENTER CASE NAME LIKE")
    t.send(CASE)
    t.send_key("Enter")
    t.wait_for("Is everyting OK (Y/N)?")
    t.send("y")


def trial_records(office):
    return [r for r in dbf(office, "REMCAL").records
            if CASE in r["EVENT1"] + r["EVENT2"]]


def full_disk(binary, root):
    with tempfile.TemporaryDirectory() as scratch:
        docket = docket_with_room_for_two(scratch)
    with mounted("-t", "tmpfs", "-o", "size=2m", "tmpfs", root):
        office = os.path.join(root, "office")
        make_office(office, 0, docket)
        number = sorted(r["FILE_NMBR"] for r in dbf(office, "CURRENT").records)[0]
        with Tmux([binary], cwd=office, timeout=20) as t:
            t.wait_for("Menu is -> Main", row=24)
            t.menu("d", "Return Add Print Display Clear")
            filler = os.path.join(root, "FILLER")
            fill(filler)

            trial(t, number)
            rows = t.wait_for("Retry? (Y/N)", row=0)
            assert rows[0].startswith("Proc TRIAL1 line "), rows[0]
            assert "write error REMCAL.DBF (28) disk full" in rows[0], rows[0]
            t.send("n")
            t.wait_for("Return Add Print Display Clear", row=0)

            trial(t, number)
            t.wait_for("Retry? (Y/N)", row=0)
            os.remove(filler)
            t.send("Y")
            t.wait_gone("Retry? (Y/N)")
            t.wait_for("REMINDER CALANDER INPUT SCREEN")
            t.send_key("Escape")
            t.wait_for("Return Add Print Display Clear", row=0)
            t.escape_to("Quit Clients Docket Utilities")
            t.quit_yes()

        records = dbf(office, "REMCAL").records
        assert len(records) == docket + 7, "%d records, %d before" % (len(records), docket)
        days = sorted(r["DAY"].strftime("%m/%d/%y") for r in trial_records(office))
        assert days == ["05/01/88", "05/21/88", "05/31/88", "06/19/88", "06/23/88", "06/25/88",
                        "06/30/88"], days
        check_whole(office)


def main(argv):
    if len(argv) < 2:
        print("usage: test_docket_full_disk.py /path/to/lawdesk", file=sys.stderr)
        return 2
    if os.geteuid() != 0:
        print("docket full disk: skipped (mounting a tmpfs needs root)")
        return 0
    with tempfile.TemporaryDirectory() as root:
        full_disk(os.path.abspath(argv[1]), root)
    print("docket full disk: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
