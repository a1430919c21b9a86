"""The files lawdesk-newoffice writes, read back by independent readers.

    python3 test_data_files.py /path/to/lawdesk

lawdesk-newoffice (beside the lawdesk binary) makes an office with sample
records written through the open indexes; dbfread reads the tables and
memo files, ntxwalk.py the index files, and each index must list every
record (deleted ones included) in the order of its key, equal keys in
record order.
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ntxwalk  # noqa: E402
from office import INDEXES, dbf, new_office, newoffice_beside, raw_records  # noqa: E402

EXPECTED_COUNTS = {"CURRENT": 10, "CLOSED": 2, "SERVICE": 36, "CODEFIVE": 3, "TWO": 53,
                   "REMCAL": 10, "DBPRINT": 3, "HISTORY": 0, "BILLS": 0}


class Failure(Exception):
    pass


def check(cond, message):
    if not cond:
        raise Failure(message)


def check_table(d, table):
    path = os.path.join(d, table + ".DBF")
    t = dbf(d, table, encoding="cp437")
    raw = raw_records(path)
    live = [v for deleted, v in raw if not deleted]
    check(len(raw) == EXPECTED_COUNTS[table],
          "%s: %d records, expected %d" % (table, len(raw), EXPECTED_COUNTS[table]))
    check(len(t.records) == len(live), "%s: dbfread sees %d live records, expected %d"
          % (table, len(t.records), len(live)))
    check(len(t.deleted) == len(raw) - len(live), "%s: deleted records differ" % table)
    for rec, vals in zip(t.records, live):
        for name, value in rec.items():
            if t.field_names and name in vals and isinstance(value, str) and name != "OPA_MEMO":
                check(value.rstrip() == vals[name].decode("latin-1").rstrip(),
                      "%s.%s: dbfread %r, file %r" % (table, name, value, vals[name]))
    return t, raw


def main(argv):
    if len(argv) < 2:
        print("usage: test_data_files.py /path/to/lawdesk", file=sys.stderr)
        return 2
    check(os.path.exists(newoffice_beside(argv[1])), "no lawdesk-newoffice beside " + argv[1])
    with new_office(argv[1], "--sample") as d:
        tables = {}
        for table in EXPECTED_COUNTS:
            tables[table] = check_table(d, table)

        # values as dbfread reads them
        cur = tables["CURRENT"][0].records
        delgado = [r for r in cur if r["CLIENTNAME"] == "DELGADO, RAMON"][0]
        check(delgado["HOLD"] is True, "HOLD of DELGADO is %r" % delgado["HOLD"])
        anderson = [r for r in cur if r["CLIENTNAME"] == "ANDERSON, MARY"][0]
        check(str(anderson["PREV_BAL"]) == "850.0", "PREV_BAL %r" % anderson["PREV_BAL"])
        check(delgado["OPA_MEMO"] == "Adjuster: Susan Pike, Mutual Insurance, 800-555-0199\r\n"
              "Contingency fee: one third", "OPA_MEMO read back as %r" % delgado["OPA_MEMO"])
        # the memo file: 512-byte blocks, the next free block past every text
        with open(os.path.join(d, "CURRENT.DBT"), "rb") as f:
            memo = f.read()
        (next_free,) = struct.unpack_from("<I", memo, 0)
        check(memo[16] == 3, "CURRENT.DBT: version byte %d" % memo[16])
        check(len(memo) % 512 == 0 and next_free * 512 == len(memo),
              "CURRENT.DBT: next free block %d, file of %d bytes" % (next_free, len(memo)))
        for _, vals in tables["CURRENT"][1]:
            ref = vals["OPA_MEMO"].strip()
            if ref:
                block = int(ref)
                check(0 < block < next_free, "OPA_MEMO refers to block %d" % block)
                text = memo[block * 512:].split(b"\x1a\x1a", 1)[0]
                check(b"\x1a" not in text, "memo text at block %d not ended by 1A 1A" % block)
        printers = [r["PTR_DESC"] for r in tables["DBPRINT"][0].records]
        check(printers[2] == "Generic / text only", "printers %r" % printers)
        check(tables["DBPRINT"][0].records[0]["PARA_3"] == "027/069", "Epson bold on code")
        service = tables["SERVICE"][0].records
        check(all(r["AMOUNT"] == r["HOURS"] * r["HOURLYRATE"] for r in service
                  if r["KIND"] == "SER"),
              "SERVICE amounts are hours times rate")

        # every index against its table
        for name, (table, text, key) in INDEXES.items():
            with open(os.path.join(d, name + ".NTX"), "rb") as f:
                data = f.read()
            h = ntxwalk.read_header(data)
            check(h["signature"] == 6, "%s: signature %d" % (name, h["signature"]))
            check(h["expression"] == text, "%s: key text %r" % (name, h["expression"]))
            check(2 + 2 * (h["max_items"] + 1) + (h["max_items"] + 1) * h["item_size"] <= 1024,
                  "%s: %d items of %d bytes do not fit a page" % (name, h["max_items"],
                                                                   h["item_size"]))
            got = [(k, r) for k, r in ntxwalk.walk(data)]
            raw = tables[table][1]
            want = sorted((key(vals), i + 1) for i, (_, vals) in enumerate(raw))
            check(all(len(k) == h["key_length"] for k, _ in want),
                  "%s: key length %d" % (name, h["key_length"]))
            check(got == want, "%s: index order\n got  %r\n want %r" % (name, got[:8], want[:8]))
        # the code description index spans more than one page
        with open(os.path.join(d, "CODE1.NTX"), "rb") as f:
            check(len(f.read()) > 2 * 1024, "CODE1.NTX has a single page")
    print("data files: ok")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except Failure as e:
        print("FAIL:", e, file=sys.stderr)
        sys.exit(1)
