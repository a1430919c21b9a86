"""lawdesk-table export, import and check on the offices the tests make,
the tables read back with Debian's dbfread.

    python3 test_tabletool.py /path/to/lawdesk

- lawdesk-table check exits 0 on a new office, on the sample office and on
  a large office made by the large-office maker;
- every table of the sample office and of the large office exported (with
  its deleted records) and imported again with --replace holds the same
  records, deleted ones and memo texts included, as dbfread reads them;
- a CSV file with one bad date on line 7 imports nothing: the import names
  line 7 and the field, and every table file of the office is unchanged
  byte for byte, with no backup taken;
- what no screen lets in is refused by the import (a second casefile
  100101, an entry of a casefile CURRENT lacks, taken only with --force after
  saying so) and reported by check, as is a tab that another program
  (python3-dbf) wrote into a docket entry.
"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from office import dbf, find, new_office  # noqa: E402

TABLES = ["CURRENT", "CLOSED", "SERVICE", "CODEFIVE", "TWO", "REMCAL", "DBPRINT", "INHELP"]


class Failure(Exception):
    pass


def check(ok, message):
    if not ok:
        raise Failure(message)


def records(office, table):
    """The records and the deleted records of a table, as dbfread reads them."""
    t = dbf(office, table, encoding="cp437", char_decode_errors="strict")
    return [dict(r) for r in t.records], [dict(r) for r in t.deleted]


def tables_of(office):
    return [t for t in TABLES if any(f.upper() == t + ".DBF" for f in os.listdir(office))]


def run(tool, *args):
    return subprocess.run([tool, *args], capture_output=True, text=True)


def check_office(tool, office, what):
    r = run(tool, "check", office)
    check(r.returncode == 0, "check of %s: exit %d\n%s%s" % (what, r.returncode, r.stdout, r.stderr))
    check("WRONG" not in r.stdout, r.stdout)


def round_trip(tool, office, what):
    with tempfile.TemporaryDirectory() as tmp:
        for table in tables_of(office):
            before = records(office, table)
            csv = os.path.join(tmp, table + ".csv")
            r = run(tool, "export", table, csv, "--deleted", "--office", office)
            check(r.returncode == 0, "export %s of %s: %s" % (table, what, r.stderr))
            r = run(tool, "import", table, csv, "--replace", "--office", office)
            check(r.returncode == 0, "import %s of %s: %s" % (table, what, r.stderr))
            after = records(office, table)
            check(after == before, "%s of %s differs after the round trip" % (table, what))
            check(len(before[0]) + len(before[1]) > 0 or table in ("CLOSED", "CODEFIVE"),
                  "%s of %s is empty: the round trip showed nothing" % (table, what))
    check_office(tool, office, what + " after the round trip")


def bad_date_changes_nothing(tool, office):
    with tempfile.TemporaryDirectory() as tmp:
        csv = os.path.join(tmp, "entries.csv")
        r = run(tool, "export", "SERVICE", "--office", office)
        lines = r.stdout.split("\n")  # text mode: the CR LF read as one line end
        check(len(lines) > 8, "too few entries in the sample office")
        # Line 7 of the file: the header and five good entries before it.
        fields = lines[6].split(",")
        fields[1] = "2026-12-32"
        lines[6] = ",".join(fields)
        with open(csv, "w", newline="") as f:
            f.write("\r\n".join(lines[:10]) + "\r\n")
        files = sorted(f for f in os.listdir(office) if f.upper().endswith((".DBF", ".DBT", ".NTX")))
        before = {f: open(os.path.join(office, f), "rb").read() for f in files}
        for table in ("SERVICE", "TWO"):
            r = run(tool, "import", table, csv, "--office", office)
            check(r.returncode == 1, "a bad file imported into %s: %s" % (table, r.stdout))
            if table == "SERVICE":
                check("line 7, column 2 (DATE)" in r.stderr and "2026-12-32" in r.stderr, r.stderr)
            else:  # not TWO's fields
                check("line 1, column 1: \"FILE_NMBR\" is not a field" in r.stderr, r.stderr)
            check("nothing imported" in r.stderr, r.stderr)
        after = {f: open(os.path.join(office, f), "rb").read() for f in files}
        check(after == before, "a file with a fault changed the office's files")
        check(not os.path.exists(os.path.join(office, "BACKUP")), "a backup was taken")
        check(os.path.basename(find(office, "TWO.DBF")) in before, "TWO.DBF was not compared")


def screens_rules(tool, office):
    with tempfile.TemporaryDirectory() as tmp:
        csv = os.path.join(tmp, "in.csv")
        with open(csv, "w") as f:
            f.write("FILE_NMBR,CLIENTNAME\n100101,SECOND COPY\n")
        r = run(tool, "import", "CURRENT", csv, "--office", office)
        check(r.returncode == 1 and "line 2, column 1 (FILE_NMBR): a second casefile 100101"
              in r.stderr, r.stderr)
        with open(csv, "w") as f:
            f.write("FILE_NMBR,DATE,KIND,AMOUNT\n999999,2026-12-01,SER,10.00\n")
        r = run(tool, "import", "SERVICE", csv, "--office", office)
        check(r.returncode == 1 and "which CURRENT does not have" in r.stderr, r.stderr)
        r = run(tool, "import", "SERVICE", csv, "--force", "--office", office)
        check(r.returncode == 0 and "1 entry names a casefile CURRENT does not have" in r.stdout,
              r.stdout + r.stderr)
    r = run(tool, "check", office)
    check(r.returncode == 1 and "\"999999\", which CURRENT does not have" in r.stdout, r.stdout)

    import dbf as pydbf  # python3-dbf: another program writing the table
    table = pydbf.Table(find(office, "REMCAL.DBF"), codepage="cp437")
    table.open(pydbf.READ_WRITE)
    with table[0] as rec:
        rec.event1 = "Call\tback"
    table.close()
    r = run(tool, "check", office)
    check("record 1 EVENT1: holds a tab" in r.stdout, r.stdout)


def main(argv):
    binary = argv[1]
    tool = os.path.join(os.path.dirname(os.path.abspath(binary)), "lawdesk-table")
    with new_office(binary) as office:
        check_office(tool, office, "a new office")
    with new_office(binary, "--sample") as office:
        check_office(tool, office, "the sample office")
        bad_date_changes_nothing(tool, office)
        round_trip(tool, office, "the sample office")
        screens_rules(tool, office)
    maker = os.environ.get("LAWDESK_MAKE_BIG_OFFICE")
    if maker:
        with tempfile.TemporaryDirectory() as tmp:
            office = os.path.join(tmp, "big")
            subprocess.run([maker, office, "--casefiles", "3000", "--entries", "30000",
                            "--docket", "3000", "--settings", "--arrays"], check=True)
            check_office(tool, office, "a large office")
            round_trip(tool, office, "a large office")
    else:
        print("LAWDESK_MAKE_BIG_OFFICE not set: the large office is not tried")
    print("ok")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except Failure as e:
        print("FAIL:", e)
        sys.exit(1)
