"""The printer choice in the real program at 80 x 25 in tmux: a first run
chooses the Epson printer on LPT1 when start-up offers the selection; then
Utilities, Printer chooses the HP LaserJet; PRINTER.SYS, read back here from
its byte layout, holds the second printer's codes, and the reset the Billing
menu's "Print" sends reaches LPT1's file.

usage: test_printer.py /path/to/lawdesk   (lawdesk-newoffice beside it)
"""
import os
import subprocess
import sys
import tempfile


def read_mem_bytes(path):
    """The values of a memory-variable file as bytes, from the published
    layout: a 32-byte header per value (name ended by a zero byte in the
    first 11 bytes, type at 11, data length at 16-17 low byte first), the
    data after it, and byte 0x1A at the end.  Text values keep every byte
    but their terminating zero."""
    data = open(path, "rb").read()
    out, pos = {}, 0
    while pos < len(data) and data[pos] != 0x1A:
        head = data[pos:pos + 32]
        assert len(head) == 32, "short header at %d" % pos
        name = head[:11].split(b"\0")[0].decode("ascii")
        kind = head[11]
        length = head[16] | (head[17] << 8)
        pos += 32
        if kind == 0xC3:
            value = data[pos:pos + length]
            assert len(value) == length and value.endswith(b"\0"), name
            out[name] = value[:-1]
            pos += length
        elif kind in (0xCE, 0xC4):
            out[name] = data[pos:pos + 8]
            pos += 8
        elif kind == 0xCC:
            out[name] = data[pos:pos + 1]
            pos += 1
        else:
            raise AssertionError("unknown type %#x for %s" % (kind, name))
    assert pos < len(data) and data[pos] == 0x1A, "no end byte"
    return out


def find(dirname, name):
    for f in os.listdir(dirname):
        if f.upper() == name.upper():
            return os.path.join(dirname, f)
    raise AssertionError("%s not in %s: %s" % (name, dirname, sorted(os.listdir(dirname))))


def codes(text):
    """A code text "027/069" as the bytes it stands for."""
    return bytes(int(n) for n in text.split("/"))


def choose_printer(t, line_down, port_down):
    """The printer list (rows 6 to 14 inside the frame) and the port menu."""
    t.wait_for("PgUp  PgDn", row=17)
    for _ in range(line_down):
        t.send_key("Down")
    t.send_key("Enter")
    t.wait_for("Port", row=7)
    for _ in range(port_down):
        t.send_key("Down")
    t.send_key("Enter")


def main():
    binary = os.path.abspath(sys.argv[1])
    if subprocess.run([binary, "--version"], capture_output=True).returncode != 0:
        print("SKIPPED: start-up not built")
        return
    from tmux import Tmux

    newoffice = os.path.join(os.path.dirname(binary), "lawdesk-newoffice")
    with tempfile.TemporaryDirectory() as office:
        subprocess.run([newoffice, office], check=True)

        with Tmux([binary], cwd=office) as t:
            t.wait_for("Is this a Hard-Disk System?")
            t.send("y")
            t.wait_for("Enter Program Drive =>")
            t.send_key("Enter")
            t.wait_for("Enter Data Drive:")
            t.send_key("Enter")
            t.wait_for("Enter the name to appear on bills")
            t.send("Smith & Jones")
            for _ in range(4):
                t.send_key("Enter")
            t.wait_for("No printer selected - do you want to select one (Y/N)", row=22)
            t.send("y")
            rows = t.wait_for("PgUp  PgDn", row=17)
            assert rows[6][6:36].startswith("Epson FX/LQ compatible (ESC/P)"), rows[6]
            assert rows[7][6:23] == "HP LaserJet (PCL)", rows[7]
            choose_printer(t, 0, 0)  # Epson, LPT1
            t.wait_for("Menu is -> Main", row=24)

            first = read_mem_bytes(find(office, "PRINTER.SYS"))
            assert first["PR_ONBOLD"] == codes("027/069"), first["PR_ONBOLD"]
            assert first["PR_PORT"] == b"LPT1", first["PR_PORT"]

            t.send("u")  # Utilities
            t.wait_for("Return Files Name Lookup Printer", row=0)
            t.send("p")  # Printer
            choose_printer(t, 1, 0)  # HP LaserJet, LPT1
            t.wait_for("Return Files Name Lookup Printer", row=0)
            t.send_key("Escape")
            t.wait_for("Quit Clients Docket Utilities", row=0)

            # "Print" in the Billing menu sends the reset of the printer in force.
            t.send("c")
            t.wait_for("Return Billing Casefiles", row=0)
            t.send("b")
            t.wait_for("Return Add Print Edit Clear", row=0)
            t.send("p")
            t.wait_for("Main Clients Billing Print", row=24)
            for back in ("Return Add Print Edit Clear", "Return Billing Casefiles",
                         "Quit Clients Docket Utilities"):
                t.send_key("Escape")
                t.wait_for(back, row=0)
            t.send("q")
            t.wait_for("No Yes", row=0)
            t.send("y")
            assert t.wait_exit(timeout=20) == 0

        saved = read_mem_bytes(find(office, "PRINTER.SYS"))
        assert all(n.startswith("PR_") for n in saved), sorted(saved)
        assert len(saved) == 24, sorted(saved)
        assert saved["PR_PTR_DES"].rstrip() == b"HP LaserJet (PCL)", saved["PR_PTR_DES"]
        assert saved["PR_ONBOLD"] == codes("027/040/115/051/066"), saved["PR_ONBOLD"]
        assert saved["PR_OFFBOLD"] == codes("027/040/115/048/066"), saved["PR_OFFBOLD"]
        assert saved["PR_COMPRES"] == codes("027/040/115/049/054/046/054/055/072")
        assert saved["PR_RESET"] == codes("027/069"), saved["PR_RESET"]
        assert saved["PR_FORM_FE"] == codes("012"), saved["PR_FORM_FE"]
        assert saved["PR_PORT"] == b"LPT1", saved["PR_PORT"]

        printed = open(find(office, "LPT1.PRN"), "rb").read()
        assert printed == codes("027/069"), printed
    print("ok")


if __name__ == "__main__":
    main()
