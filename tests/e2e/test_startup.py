"""The real program at 80 x 25 in tmux: a first run in a new office asks the
hard-disk question, the drives and the firm's name, leaves SCREEN.SYS and
VARO.MEM behind, shows the main screen, walks the menus and quits; the next
run asks nothing.

usage: test_startup.py /path/to/lawdesk   (lawdesk-newoffice beside it)
"""
import datetime
import os
import struct
import subprocess
import sys
import tempfile

from tmux import Tmux

ORDINAL = {1: "st", 2: "nd", 3: "rd", 21: "st", 22: "nd", 23: "rd", 31: "st"}


def read_mem(path):
    """Reads a memory-variable file from its published layout: 32-byte
    headers (name, zero-ended, in 11 bytes; type at 11: 0xC3 text, 0xCE
    number, 0xC4 date, 0xCC logical; length at 16), then the value; 0x1A
    ends the file."""
    data = open(path, "rb").read()
    out, pos = {}, 0
    while pos < len(data) and data[pos] != 0x1A:
        head = data[pos:pos + 32]
        assert len(head) == 32, "short header at %d" % pos
        name = head[:11].split(b"\0")[0].decode("ascii")
        kind = head[11]
        pos += 32
        if kind == 0xC3:
            n = head[16] | (head[17] << 8)
            out[name] = data[pos:pos + n].rstrip(b"\0").decode("cp437")
            pos += n
        elif kind in (0xCE, 0xC4):
            out[name] = struct.unpack("<d", data[pos:pos + 8])[0]
            pos += 8
        elif kind == 0xCC:
            out[name] = data[pos] != 0
            pos += 1
        else:
            raise AssertionError("unknown type %#x for %s" % (kind, name))
    assert pos < len(data) and data[pos] == 0x1A, "no end byte"
    return out


def find(dirname, name):
    for f in os.listdir(dirname):
        if f.upper() == name.upper():
            return os.path.join(dirname, f)
    raise AssertionError("%s not in %s: %s" % (name, dirname, os.listdir(dirname)))


def long_date(d):
    suffix = "th" if 4 <= d.day <= 20 else ORDINAL.get(d.day, "th")
    return "%s %d%s, %d" % (d.strftime("%B"), d.day, suffix, d.year)


def check_main_screen(rows):
    assert rows[1] == "\u2550" * 80, rows[1]
    assert rows[23] == "\u2550" * 80, rows[23]
    assert rows[24].startswith("Menu is -> Main"), rows[24]
    date = long_date(datetime.date.today())
    assert rows[24][78 - len(date):78] == date, rows[24]
    assert "lawdesk" in rows[9] and "casefiles - billing - docket" in rows[11]
    assert "Hit F-1 for help" in rows[13]
    assert rows[0].startswith("Quit Clients Docket Utilities"), rows[0]
    assert "\u2592" in rows[3], rows[3]


def main():
    binary = os.path.abspath(sys.argv[1])
    newoffice = os.path.join(os.path.dirname(binary), "lawdesk-newoffice")
    with tempfile.TemporaryDirectory() as office:
        subprocess.run([newoffice, office], check=True)

        with Tmux([binary], cwd=office) as t:
            t.wait_for("Is this a Hard-Disk System?")
            t.send("y")
            t.wait_for("Enter Program Drive =>")
            t.send("Q")  # outside A to M: refused, the field stays
            t.send_key("Enter")
            t.send("c")  # one letter fills the field and leaves it
            t.wait_for("Enter Data Drive:")
            t.send_key("Enter")
            t.wait_for("Enter the name to appear on bills")
            t.send("Smith & Jones")
            for _ in range(3):
                t.send_key("Enter")
            t.send("2175550100")
            t.send_key("Enter")
            t.wait_for("No printer selected - do you want to select one (Y/N)", row=22)
            t.send("n")
            rows = t.wait_for("Menu is -> Main", row=24)
            check_main_screen(rows)
            screenshot = os.environ.get("LAWDESK_SCREENSHOT")
            if screenshot:
                open(screenshot, "w").write("\n".join(r.rstrip() for r in rows) + "\n")

            t.send("c")  # Clients
            t.wait_for("Return Billing Casefiles", row=0)
            t.wait_for("Menu is -> Main Clients", row=24)
            t.send("b")  # Billing
            t.wait_for("Return Add Print Edit Clear", row=0)
            t.wait_for("Main Clients Billing", row=24)
            t.send_key("Escape")
            t.wait_for("Return Billing Casefiles", row=0)
            t.send_key("Escape")
            t.wait_for("Quit Clients Docket Utilities", row=0)
            t.send("u")
            t.wait_for("Return Files Name Lookup Printer", row=0)
            t.send_key("Escape")
            t.wait_for("Quit Clients Docket Utilities", row=0)
            t.send("q")
            t.wait_for("No Yes", row=0)
            t.send("y")
            assert t.wait_exit(timeout=20) == 0

        settings = read_mem(find(office, "SCREEN.SYS"))
        assert settings["SCRDATA"][:1] == "C", settings
        assert settings["SCRPROG"][:1] == "C", settings
        assert settings["SCRSYS"] is True and settings["SCRHELP"] is True, settings
        assert settings["SCRPAUSE"] == 100, settings
        firm = read_mem(find(office, "VARO.MEM"))
        assert firm["M_NAME8"].rstrip() == "SMITH & JONES", firm
        assert firm["M_PHONE8"] == "217-555-0100", firm
        for f in ("NAME.ARR", "CODE1.ARR", "CODE2.ARR", "CURRNAME.NTX"):
            find(office, f)

        # The next run asks nothing and goes straight to the main screen.
        with Tmux([binary], cwd=office) as t:
            t.wait_for("No printer selected", row=22)
            assert "Hard-Disk" not in t.text()
            t.send("n")
            check_main_screen(t.wait_for("Menu is -> Main", row=24))
            t.send_key("Escape")  # Esc on the main menu chooses Quit
            t.wait_for("No Yes", row=0)
            t.send_key("Escape")  # Esc in the quit menu is No
            t.wait_for("Quit Clients Docket Utilities", row=0)
            t.send("q")
            t.wait_for("No Yes", row=0)
            t.send("y")
            assert t.wait_exit(timeout=20) == 0
    print("ok")


if __name__ == "__main__":
    main()
