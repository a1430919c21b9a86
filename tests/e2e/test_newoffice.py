"""lawdesk-newoffice as a command-line tool: its options, the starter
billing codes every new office gets, and the sample practice of --sample,
read back with dbfread.

usage: test_newoffice.py /path/to/lawdesk   (lawdesk-newoffice beside it)
"""
import csv
import datetime
import os
import subprocess
import sys
import tempfile

from office import dbf, newoffice_beside

CODES_CSV = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples",
                         "billing-codes.csv")


def run(tool, *args, cwd):
    return subprocess.run([tool, *args], cwd=cwd, capture_output=True, text=True)


def starter_codes():
    with open(CODES_CSV, newline="") as f:
        rows = list(csv.reader(f))
    return [(code.strip(), text.strip()) for code, text in rows[1:] if code.strip()]


def check_options(tool):
    with tempfile.TemporaryDirectory() as cwd:
        for args, code, out in [(["--help"], 0, "usage: lawdesk-newoffice"),
                                (["-h"], 0, "usage: lawdesk-newoffice"),
                                (["--version"], 0, "lawdesk-newoffice 0.1.0"),
                                (["--help", "office"], 0, "usage: lawdesk-newoffice")]:
            r = run(tool, *args, cwd=cwd)
            assert r.returncode == code and r.stdout.startswith(out), (args, r)
        for args in (["--frobnicate", "office"], ["-x", "office"], [], ["a", "b"]):
            r = run(tool, *args, cwd=cwd)
            assert r.returncode == 2 and "usage: lawdesk-newoffice" in r.stderr, (args, r)
        assert os.listdir(cwd) == [], os.listdir(cwd)  # nothing made by any of them
        # "--" ends the options: a directory may begin with "-".
        r = run(tool, "--", "-office", cwd=cwd)
        assert r.returncode == 0 and os.path.exists(os.path.join(cwd, "-office", "TWO.DBF")), r
        r = run(tool, "-office", cwd=cwd)
        assert r.returncode == 2, r
        # An office already there is never written over, nor marked in use
        # (the next start of lawdesk would take it for an unclean end).
        r = run(tool, "--", "-office", cwd=cwd)
        assert r.returncode == 1 and "already holds" in r.stderr, r
        with open(os.path.join(cwd, "-office", "LAWDESK.LCK")) as f:
            lock = f.read()
        assert "state ended" in lock, lock


def check_plain(tool):
    with tempfile.TemporaryDirectory() as d:
        assert run(tool, d, cwd=d).returncode == 0
        two = [(r["CODE"], r["DESCRIPT"]) for r in dbf(d, "TWO").records]
        assert two == starter_codes(), two
        firsts = [c for c, _ in two if c[0].isdigit()]
        assert len(firsts) >= 10 and len(two) - len(firsts) >= 10, two
        assert dbf(d, "CURRENT").records == [] and dbf(d, "SERVICE").records == []


def check_sample(tool):
    today = datetime.date.today()
    with tempfile.TemporaryDirectory() as d:
        assert run(tool, "--sample", d, cwd=d).returncode == 0
        current = dbf(d, "CURRENT").records
        numbers = [r["FILE_NMBR"] for r in current]
        assert len(numbers) == len(set(numbers)) >= 8, numbers
        assert any(r["HOLD"] for r in current), "no casefile on hold"
        carried = [n for n in numbers if n[1] in "48"]
        assert carried, numbers
        assert {r["FILE_NMBR"] for r in dbf(d, "CODEFIVE").records} <= set(carried)
        codes = {c: t for c, t in starter_codes()}
        phrases = {a + " " + b for ca, a in codes.items() if ca[0].isdigit()
                   for cb, b in codes.items() if not cb[0].isdigit()}
        service = dbf(d, "SERVICE").records
        assert len(service) >= 20, len(service)
        for r in service:
            assert r["FILE_NMBR"] in numbers, r
            assert (r["DATE"].year, r["DATE"].month) == (today.year, today.month), r
            assert r["SECOND"] == "Payment" if r["KIND"] == "PAY" else r["SECOND"] in phrases, r
        assert {r["KIND"] for r in service} == {"SER", "EXP", "PAY"}
        days = [r["DAY"] for r in dbf(d, "REMCAL").records]
        assert min(days) < today < max(days) and today in days, days


def main():
    tool = newoffice_beside(sys.argv[1])
    check_options(tool)
    check_plain(tool)
    check_sample(tool)
    print("newoffice: ok")


if __name__ == "__main__":
    main()
