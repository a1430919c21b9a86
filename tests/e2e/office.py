"""Helpers the end-to-end tests share: a new office in a temporary
directory, the file lookup that ignores case, and readers of the files the
program leaves behind, written from the published byte layouts (or Debian's
dbfread), never from the program's own code.
"""
import contextlib
import os
import struct
import subprocess
import sys
import tempfile

MEM_TEXT, MEM_NUMBER, MEM_DATE, MEM_LOGICAL = 0xC3, 0xCE, 0xC4, 0xCC

# index file: (table, key text, key builder over the raw field bytes)
INDEXES = {
    "CURRNMBR": ("CURRENT", "file_nmbr", lambda r: r["FILE_NMBR"]),
    "CURRNAME": ("CURRENT", "clientname", lambda r: r["CLIENTNAME"]),
    "CLOSNMBR": ("CLOSED", "file_nmbr", lambda r: r["FILE_NMBR"]),
    "CLOSNAME": ("CLOSED", "SUBSTR(clientname,1,10)", lambda r: r["CLIENTNAME"][:10]),
    "SFILE_NMBR": ("SERVICE", "file_nmbr+DTOS(DATE)", lambda r: r["FILE_NMBR"] + r["DATE"]),
    "CODE": ("TWO", "code", lambda r: r["CODE"]),
    "CODE1": ("TWO", "UPPER(descript)", lambda r: r["DESCRIPT"].upper()),
    "CODEFIVE": ("CODEFIVE", "file_nmbr+DTOS(DATE)", lambda r: r["FILE_NMBR"] + r["DATE"]),
    "REMCAL": ("REMCAL", "DTOS(DAY)+TIME", lambda r: r["DAY"] + r["TIME"]),
    "CRITICAL": ("REMCAL", "critical+DTOS(DAY)+TIME",
                 lambda r: r["CRITICAL"] + r["DAY"] + r["TIME"]),
    "FILENMBR": ("REMCAL", "file_nmbr+DTOS(DAY)+TIME",
                 lambda r: r["FILE_NMBR"] + r["DAY"] + r["TIME"]),
    "HISTNMBR": ("HISTORY", "file_nmbr+DTOS(DATE)", lambda r: r["FILE_NMBR"] + r["DATE"]),
    "HISTDATE": ("HISTORY", "DTOS(DATE)", lambda r: r["DATE"]),
    "BILLNMBR": ("BILLS", "file_nmbr+DTOS(BILL_DATE)",
                 lambda r: r["FILE_NMBR"] + r["BILL_DATE"]),
    "BILLDATE": ("BILLS", "DTOS(BILL_DATE)", lambda r: r["BILL_DATE"]),
}


def make_big_office():
    """make-big-office: $LAWDESK_MAKE_BIG_OFFICE, or tests/bigoffice of the
    build whose lawdesk the test was given (its first argument)."""
    made = os.environ.get("LAWDESK_MAKE_BIG_OFFICE")
    if made:
        return made
    return os.path.join(os.path.dirname(os.path.abspath(sys.argv[1])), "tests", "bigoffice",
                        "make-big-office")


def newoffice_beside(binary):
    """The lawdesk-newoffice program beside the lawdesk binary."""
    return os.path.join(os.path.dirname(os.path.abspath(binary)), "lawdesk-newoffice")


@contextlib.contextmanager
def new_office(binary, *args):
    """A temporary directory made into an office by lawdesk-newoffice (with
    its extra arguments, e.g. "--sample"); removed afterwards."""
    with tempfile.TemporaryDirectory() as office:
        subprocess.run([newoffice_beside(binary), office, *args], check=True)
        yield office


def find(dirname, name):
    """The path of `name` in `dirname`, whatever the case of its letters."""
    for f in os.listdir(dirname):
        if f.upper() == name.upper():
            return os.path.join(dirname, f)
    raise AssertionError("%s not in %s: %s" % (name, dirname, sorted(os.listdir(dirname))))


def read_mem(path):
    """The values of a memory-variable file as {name: (type, bytes)}, from
    the published layout: a 32-byte header per value (name ended by a zero
    byte in the first 11 bytes, type at 11: 0xC3 text, 0xCE number, 0xC4
    date, 0xCC logical; data length at 16-17 low byte first), the data after
    it, and byte 0x1A at the end.  Text values keep every byte but their
    terminating zero; numbers and dates are their 8 bytes, logicals 1."""
    data = open(path, "rb").read()
    out, pos = {}, 0
    while pos < len(data) and data[pos] != 0x1A:
        head = data[pos:pos + 32]
        assert len(head) == 32, "short header at %d" % pos
        name = head[:11].split(b"\0")[0].decode("ascii")
        kind = head[11]
        length = head[16] | (head[17] << 8)
        pos += 32
        if kind == MEM_TEXT:
            value = data[pos:pos + length]
            assert len(value) == length and value.endswith(b"\0"), name
            out[name] = (kind, value[:-1])
            pos += length
        elif kind in (MEM_NUMBER, MEM_DATE):
            out[name] = (kind, data[pos:pos + 8])
            pos += 8
        elif kind == MEM_LOGICAL:
            out[name] = (kind, data[pos:pos + 1])
            pos += 1
        else:
            raise AssertionError("unknown type %#x for %s" % (kind, name))
    assert pos < len(data) and data[pos] == 0x1A, "no end byte"
    return out


def read_mem_bytes(path):
    """Every value of a memory-variable file as its bytes."""
    return {name: value for name, (_, value) in read_mem(path).items()}


def read_mem_texts(path):
    """The text values of a memory-variable file as bytes."""
    return {name: value for name, (kind, value) in read_mem(path).items() if kind == MEM_TEXT}


def read_mem_values(path):
    """The values as Python values: texts decoded (code page 437, trailing
    zeros dropped), numbers and dates as the double they hold, logicals as
    True or False."""
    out = {}
    for name, (kind, value) in read_mem(path).items():
        if kind == MEM_TEXT:
            out[name] = value.rstrip(b"\0").decode("cp437")
        elif kind == MEM_LOGICAL:
            out[name] = value[0] != 0
        else:
            out[name] = struct.unpack("<d", value)[0]
    return out


def dbf(office, table, **options):
    """The table TABLE.DBF of an office opened with dbfread, loaded."""
    try:
        import dbfread
    except ImportError:  # python3-dbfread, installed by scripts/deps.sh
        sys.path.append("/usr/lib/python3/dist-packages")
        import dbfread
    return dbfread.DBF(find(office, table + ".DBF"), load=True, **options)


def answer_drives(t, program_drive=None):
    """The first run of a new office in a Tmux: a hard disk, the program
    drive typed (one letter fills the field and leaves it) or taken with
    Enter, the data drive taken with Enter; stops at the firm's name."""
    t.wait_for("Is this a Hard-Disk System?")
    t.send("y")
    t.wait_for("Enter Program Drive =>")
    if program_drive:
        t.send(program_drive)
    else:
        t.send_key("Enter")
    t.wait_for("Enter Data Drive:")
    t.send_key("Enter")
    t.wait_for("Enter the name to appear on bills")


def answer_first_run(t, firm, phone):
    """The first run of a new office in a Tmux: a hard disk, drive C for
    both, the firm's name and phone; stops at the printer question."""
    answer_drives(t, "c")
    t.send(firm)
    for _ in range(3):
        t.send_key("Enter")
    t.send(phone)
    t.send_key("Enter")
    t.wait_for("No printer selected - do you want to select one (Y/N)", row=22)


def choose_first_printer(t):
    """After answer_first_run: yes to the printer question, the first
    printer of the list on port LPT1; stops at the main menu."""
    t.send("y")
    t.wait_for("PgUp  PgDn", row=17)
    t.send_key("Enter")  # the first printer of the list
    t.wait_for("Port", row=7)
    t.send_key("Enter")  # LPT1
    t.wait_for("Menu is -> Main", row=24)


def pages_of(path, codes):
    """The printed pages as lines, the printer's control codes taken out
    (they take no column on paper)."""
    data = open(path, "rb").read()
    for code in sorted(codes, key=len, reverse=True):
        data = data.replace(code, b"")
    text = data.decode("cp437")
    return [p.replace("\r", "").split("\n") for p in text.split("\f")]


def statement_number(page):
    """The casefile number of a statement page (line 10 holds "File number -
    " and the number from column 51), or None for any other page."""
    if len(page) > 10 and page[10][51:65] == "File number - ":
        return page[10][65:71]
    return None


def bill_pages(pages, number):
    """The statement pages of a casefile, in print order."""
    return [p for p in pages if statement_number(p) == number]


class Office:
    """The billing screens driven as a user does, in a Tmux: casefiles
    added, entries posted, bills printed."""

    def __init__(self, t):
        self.t = t

    def menu(self, letter, bar):
        self.t.menu(letter, bar)

    def add_casefile(self, number, name, street, city, contact, ref, begin):
        t = self.t
        t.wait_for("New case File number or (ESC) to exit:")
        t.send(number)  # six characters fill the field
        t.wait_for("client's name :")
        for value in (name, street, city, "", "", contact, ref, ""):
            t.send(value)
            t.send_key("Enter")
        t.wait_for("attorney, adjuster, etc. at this time (Y/N)")
        t.send("n")
        t.wait_for("billing on hold Y or N? :")
        t.send("N")  # hold: one character fills it
        t.send("1")  # billing code
        t.send(begin)
        t.send_key("Enter")
        t.wait_for("EVERY THING OK Y or N?")
        t.send("y")

    def entry(self, kind, date, number, values):
        """One entry on the open entry screen (form-confirm is on: every
        field ends with Enter).  values: the rate and the two free
        descriptions and hours (service), the two descriptions and the
        amount (expense), or the payment."""
        t = self.t
        t.wait_for("ENTER DATE")
        t.send(date.replace("/", ""))
        t.send_key("Enter")
        if kind == "S":
            t.send(values[0])  # rate
            t.send_key("Enter")
            values = values[1:]
        t.send(number)
        t.send_key("Enter")
        if kind in "SE":
            for text in values[:2]:  # free descriptions instead of codes
                t.send_key("Down")
                t.send(text)
                t.send_key("Enter")
            values = values[2:]
        t.send(values[0])
        t.send_key("Enter")
        t.wait_for("EVERY THING OK Y OR N")
        t.send("y")
        t.send_key("Enter")
        t.wait_gone("EVERY THING OK Y OR N")

    def entries(self, letter, title, rows):
        self.t.send(letter)
        self.t.wait_for(title)
        for kind, date, number, values in rows:
            self.entry(kind, date, number, values)
        self.t.wait_for("ENTER DATE")
        self.t.send_key("Escape")
        self.t.wait_for("Return Service Expenses", row=0)

    def bill_run(self, menu_letter, keys_before_prompt):
        """Bills or Preview from the print menu: the choice, the numbers,
        the printer prompt, then Esc on the next pass."""
        t = self.t
        t.send(menu_letter)
        t.wait_for('Enter "S", "R" or "ESC"')
        for k in keys_before_prompt:
            if k.startswith("<"):
                t.send_key(k[1:-1])
            else:
                t.send(k)
        t.wait_for("POSITION PRINTER AND HIT RETURN")
        t.send_key("Enter")
        t.wait_for('Enter "S", "R" or "ESC"', timeout=30)
        t.send_key("Escape")
        t.wait_for("Return Bills Preview Entries Summary", row=0)


def raw_records(path, end_mark=True):
    """(deleted flag, {field: raw bytes}) per record, in record order, read
    from the dBASE III layout directly."""
    with open(path, "rb") as f:
        data = f.read()
    version, count, hlen, reclen = data[0], *struct.unpack_from("<IHH", data, 4)
    assert version in (0x03, 0x83), "%s: version byte %#x" % (path, version)
    assert data[hlen - 1] == 0x0D, "%s: no 0x0D after the fields" % path
    # end_mark False: bytes past the records counted in the header (an append
    # a kill cut short before it counted the record) are let pass.
    assert len(data) >= hlen + count * reclen, "%s: shorter than its records" % path
    if end_mark:
        assert data[hlen + count * reclen] == 0x1A, "%s: no end mark" % path
    fields = []
    at = 32
    while data[at] != 0x0D:
        name = data[at:at + 11].split(b"\0", 1)[0].decode()
        fields.append((name, data[at + 16]))
        at += 32
    out = []
    for i in range(count):
        rec = data[hlen + i * reclen:hlen + (i + 1) * reclen]
        vals, pos = {}, 1
        for name, width in fields:
            vals[name] = rec[pos:pos + width]
            pos += width
        out.append((rec[0:1] == b"*", vals))
    return out
