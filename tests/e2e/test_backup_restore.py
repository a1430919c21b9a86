"""The backup before the month-end close, and its restore, with the real
program at 80 x 25 in tmux and lawdesk-table.

An office with casefiles, carried ones among them, entries and carried
entries is closed (Clients, Billing, Clear, ZERO).  The close leaves one
backup folder, BACKUP/YYYYMMDD-HHMMSS-CLOSE, which copies next to nothing:
its list BACKUP.LST names the files kept by length (a hard link to a table
the close appends to, with the length, the first and the last bytes it had),
and read as the list says (here, independently of the program) the folder's
tables equal with dbfread the tables before the close, and its files are
those files byte for byte; the old CURRENT and SERVICE are the backup's own
files, not copies.  `lawdesk-table restore FOLDER` asks first (no: nothing changes),
then puts the backup back: every file the office had before the close is
as it was, byte for byte, and the files the close wrote are kept in a
backup of their own.  lawdesk then opens the restored office and closes the
month again.

usage: test_backup_restore.py /path/to/lawdesk   (lawdesk-table beside it;
make-big-office found through $LAWDESK_MAKE_BIG_OFFICE, or in
tests/bigoffice beside lawdesk)
"""
import os
import subprocess
import sys
import tempfile

from office import dbf, make_big_office
from tmux import Tmux

TABLES = ["CURRENT", "SERVICE", "CODEFIVE"]
# The engine's note of what it last wrote and the office's lock file (who
# has it open), kept beside the tables.
BOOKKEEPING = {"LAWDESK.STM", "LAWDESK.LCK"}


def files_of(d):
    """Every file of the office but the backups and the engine's note."""
    out = {}
    for name in sorted(os.listdir(d)):
        path = os.path.join(d, name)
        if os.path.isfile(path) and name not in BOOKKEEPING:
            with open(path, "rb") as f:
                out[name] = f.read()
    return out


def records(d, table):
    t = dbf(d, table, encoding="cp437")
    return [dict(r) for r in t.records], [dict(r) for r in t.deleted]


def as_kept(folder, to):
    """The backup's files as BACKUP.LST says they were, written into `to`:
    a file kept by length is its first LENGTH bytes with its first and
    last bytes put back; every other file as it is."""
    lengths = {}
    with open(os.path.join(folder, "BACKUP.LST")) as f:
        for line in f:
            words = line.split()
            if words and words[0] == "length":
                name, length, _check, head, tail = words[1:6]
                unhex = lambda h: b"" if h == "-" else bytes.fromhex(h)
                lengths[name] = (int(length), unhex(head), unhex(tail))
    os.mkdir(to)
    for name in os.listdir(folder):
        if name == "BACKUP.LST":
            continue
        with open(os.path.join(folder, name), "rb") as f:
            data = f.read()
        if name in lengths:
            length, head, tail = lengths[name]
            data = head + data[len(head):length - len(tail)] + tail
        with open(os.path.join(to, name), "wb") as f:
            f.write(data)
    return lengths


def close_month(binary, office):
    with Tmux([binary], cwd=office, timeout=30) as t:
        t.wait_for("Menu is -> Main", row=24)
        t.menu("c", "Return Billing Casefiles")
        t.menu("b", "Return Add Print Edit Clear")
        t.send("c")
        t.wait_for("TYPE -ZERO- ANY THING ELSE WILL ABORT PROGRAM")
        t.send("zero")
        t.wait_for("Return Add Print Edit Clear", row=0, timeout=30)
        t.escape_to("Return Billing Casefiles", "Quit Clients Docket Utilities")
        t.quit_yes()


def restore(tool, folder, answer):
    return subprocess.run([tool, "restore", folder], input=answer, capture_output=True,
                          text=True, timeout=60)


def main(argv):
    if len(argv) < 2:
        print("usage: test_backup_restore.py /path/to/lawdesk", file=sys.stderr)
        return 2
    binary = os.path.abspath(argv[1])
    tool = os.path.join(os.path.dirname(binary), "lawdesk-table")
    with tempfile.TemporaryDirectory() as root:
        office = os.path.join(root, "office")
        subprocess.run([make_big_office(), office, "--casefiles", "200", "--entries", "2000",
                        "--docket", "20", "--carried", "20", "--carried-entries", "100",
                        "--settings", "--arrays"], check=True, stdout=subprocess.DEVNULL)
        before = files_of(office)
        tables_before = {t: records(office, t) for t in TABLES}

        close_month(binary, office)
        assert not dbf(office, "SERVICE").records, "the close left entries in SERVICE"
        assert files_of(office) != before

        backups = sorted(os.listdir(os.path.join(office, "BACKUP")))
        assert len(backups) == 1 and backups[0].endswith("-CLOSE"), backups
        folder = os.path.join(office, "BACKUP", backups[0])
        for name in ["CURRENT.DBF", "SERVICE.DBF"]:
            assert os.stat(os.path.join(folder, name)).st_nlink == 1, name
        kept = os.path.join(root, "kept")
        lengths = as_kept(folder, kept)
        assert "CODEFIVE.DBF" in lengths and "CURRENT.DBT" in lengths, lengths
        for t in TABLES:
            assert records(kept, t) == tables_before[t], "%s of the backup differs" % t
        for name in os.listdir(kept):
            assert before[name] == open(os.path.join(kept, name), "rb").read(), name
        closed = files_of(office)

        no = restore(tool, folder, "n\n")
        assert no.returncode == 1 and "Restore? [y/N]" in no.stdout, no
        assert files_of(office) == closed, "a restore answered no changed the office"

        yes = restore(tool, folder, "y\n")
        assert yes.returncode == 0, yes.stdout + yes.stderr
        assert files_of(office) == before, "the restore did not give back the office as it was"
        kept = [b for b in os.listdir(os.path.join(office, "BACKUP")) if b.endswith("-RESTORE")]
        assert len(kept) == 1, kept
        kept_files = files_of(os.path.join(office, "BACKUP", kept[0]))
        assert all(kept_files[n] == closed[n] for n in kept_files), "the RESTORE backup differs"

        # lawdesk works on the restored office: the month closes again.
        close_month(binary, office)
        assert not dbf(office, "SERVICE").records
    print("backup and restore: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
