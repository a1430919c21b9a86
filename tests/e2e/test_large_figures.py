"""Balances too wide for an older office's fields, with the real program at
80 x 25 in tmux.

An office made by make-big-office gets CURRENT as an older office has it
(the balance fields N 8,2, rewritten here byte by byte), and ten casefiles
a balance brought forward of 99,999.99, so that a month with more owed does
not fit.
The month-end close then names every casefile whose balance does not fit,
three to a page (each page read from the screen), and closes nothing: no
backup, SERVICE as it was.  lawdesk-table widen makes the fields N 12,2
with every value as it was (read back with dbfread), and the close then
brings every balance forward.

usage: test_large_figures.py /path/to/lawdesk   (make-big-office found through
$LAWDESK_MAKE_BIG_OFFICE, or in tests/bigoffice of the build beside lawdesk)
"""
import os
import re
import struct
import subprocess
import sys
import tempfile
from decimal import Decimal

from office import dbf, find, make_big_office
from tmux import Tmux

BALANCES = ("BEGIN_BAL", "PREV_BAL", "SER_BAL", "EXP_BAL", "PAY_BAL", "TPREV_BAL")
LARGE = "99999.99"


def cents(v):
    return Decimal(str(v or 0)).quantize(Decimal("0.01"))


def carried(number):
    return len(number) > 1 and number[1] in "48"


def narrow(path, large):
    """CURRENT.DBF with its balance fields N 8,2: each value kept when it
    fits 8 characters (else 0.00), PREV_BAL of the casefiles in `large`
    set to 99999.99."""
    b = bytearray(open(path, "rb").read())
    count, header, length = struct.unpack_from("<IHH", b, 4)
    fields, at = [], 32
    while b[at] != 0x0D:
        name = bytes(b[at:at + 11]).split(b"\0")[0].decode()
        fields.append((name, at, b[at + 16]))
        at += 32
    new_desc, new_len = bytearray(b[32:header]), 1
    for i, (name, _, width) in enumerate(fields):
        if name in BALANCES:
            new_desc[i * 32 + 16] = 8
        new_len += 8 if name in BALANCES else width
    out = bytearray(b[:32]) + new_desc
    struct.pack_into("<H", out, 10, new_len)
    for r in range(count):
        rec = b[header + r * length:header + (r + 1) * length]
        new, off = bytearray(rec[:1]), 1
        number = bytes(rec[1:7]).decode("cp437")
        for name, _, width in fields:
            value = bytes(rec[off:off + width])
            if name == "FILE_NMBR":
                number = value.decode("cp437")
            if name in BALANCES:
                text = value.decode().strip()
                if name == "PREV_BAL" and number in large:
                    text = LARGE
                if len(text) > 8:
                    text = "0.00"
                value = text.rjust(8).encode()
            new += value
            off += width
        out += new
    out += b"\x1a"
    open(path, "wb").write(out)


def brought_forward(office):
    """What the close brings forward for each casefile (as test_large_month
    works it out)."""
    sums = {}
    for e in dbf(office, "SERVICE"):
        s = sums.setdefault(e["FILE_NMBR"], {"SER": Decimal(0), "EXP": Decimal(0), "PAY": Decimal(0)})
        if e["KIND"] in s:
            s[e["KIND"]] += cents(e["AMOUNT"])
    out = {}
    for r in dbf(office, "CURRENT", ignore_missing_memofile=True):
        n = r["FILE_NMBR"]
        if carried(n):
            out[n] = cents(r["TPREV_BAL"])
            continue
        s = sums.get(n, {"SER": Decimal(0), "EXP": Decimal(0), "PAY": Decimal(0)})
        services = Decimal(0) if r["HOLD"] or r["CODE"] == "5" else s["SER"]
        out[n] = cents(r["PREV_BAL"]) + services + s["EXP"] - s["PAY"]
    return out


def close(binary, office, unfit):
    """The close in tmux: with `unfit`, every page of casefiles read from the
    screen and the numbers named given back; without, the month closed."""
    named = []
    with Tmux([binary], cwd=office, timeout=60) as t:
        t.wait_for("Menu is -> Main", row=24)
        t.menu("c", "Return Billing Casefiles")
        t.menu("b", "Return Add Print Edit Clear")
        t.send("c")
        t.wait_for("TYPE -ZERO- ANY THING ELSE WILL ABORT PROGRAM")
        t.send("zero")
        if unfit:
            t.wait_for("balances do not fit their fields:", row=16)
            while True:
                t.wait_for("hit any key", row=20)
                rows = t.rows()
                page = [r[10:74].rstrip() for r in rows[17:20] if r[10:74].strip()]
                for line in page:
                    m = re.match(r"(\d{6}): (-?\d+\.\d\d) does not fit field PREV_BAL$", line)
                    assert m, "not a casefile line: %r\n%s" % (line, "\n".join(rows))
                    named.append((m.group(1), Decimal(m.group(2))))
                last = "Not closed: lawdesk-table widen makes room" in rows[20]
                assert rows[16][10:].startswith("%d casefiles' balances" % len(unfit)), rows[16]
                t.send_key("Enter")
                if last:
                    break
                t.wait_gone(page[0])
        t.wait_for("Return Add Print Edit Clear", row=0, timeout=60)
        t.escape_to("Return Billing Casefiles", "Quit Clients Docket Utilities")
        t.quit_yes()
    return named


def main():
    binary = os.path.abspath(sys.argv[1])
    tool = os.path.join(os.path.dirname(binary), "lawdesk-table")
    with tempfile.TemporaryDirectory() as office:
        subprocess.run([make_big_office(), office, "--casefiles", "300", "--entries", "3000",
                        "--docket", "20", "--settings", "--arrays"], check=True,
                       capture_output=True)
        before = brought_forward(office)
        large = [n for n, v in sorted(before.items()) if not carried(n) and v > 0][:10]
        narrow(find(office, "CURRENT.DBF"), large)
        r = subprocess.run([tool, "reindex", office], capture_output=True, text=True)
        assert r.returncode == 0, r.stderr
        due = brought_forward(office)
        unfit = sorted((n, v) for n, v in due.items() if len("%.2f" % v) > 8)
        assert len(unfit) >= 4, unfit  # two pages at least
        entries = len(dbf(office, "SERVICE"))

        named = close(binary, office, unfit)
        assert sorted(named) == unfit, "named %s, not %s" % (named, unfit)
        assert len(dbf(office, "SERVICE")) == entries, "the close changed SERVICE"
        assert not any(f.upper() == "BACKUP" for f in os.listdir(office)), "a backup was taken"

        values = [dict(r) for r in dbf(office, "CURRENT", ignore_missing_memofile=True)]
        r = subprocess.run([tool, "widen", office], capture_output=True, text=True)
        assert r.returncode == 0, r.stdout + r.stderr
        table = dbf(office, "CURRENT", ignore_missing_memofile=True)
        widths = {f.name: (f.length, f.decimal_count) for f in table.fields}
        assert all(widths[b] == (12, 2) for b in BALANCES), widths
        assert [dict(r) for r in table] == values, "widen changed a value"
        r = subprocess.run([tool, "check", office], capture_output=True, text=True)
        assert r.returncode == 0, r.stdout

        close(binary, office, [])
        assert len(dbf(office, "SERVICE")) == 0, "the month was not closed"
        after = {r["FILE_NMBR"]: cents(r["PREV_BAL"])
                 for r in dbf(office, "CURRENT", ignore_missing_memofile=True)}
        for n, v in unfit:
            assert after[n] == v, "%s brought forward %s, not %s" % (n, after[n], v)
    print("ok")


if __name__ == "__main__":
    main()
