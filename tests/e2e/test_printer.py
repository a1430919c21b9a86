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

from office import answer_drives, find, new_office, read_mem_bytes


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

    with new_office(binary) as office:
        with Tmux([binary], cwd=office) as t:
            answer_drives(t)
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
            t.escape_to("Quit Clients Docket Utilities")

            # "Print" in the Billing menu sends the reset of the printer in force.
            t.send("c")
            t.wait_for("Return Billing Casefiles", row=0)
            t.send("b")
            t.wait_for("Return Add Print Edit Clear", row=0)
            t.send("p")
            t.wait_for("Main Clients Billing Print", row=24)
            t.escape_to("Return Add Print Edit Clear", "Return Billing Casefiles",
                        "Quit Clients Docket Utilities")
            t.quit_yes()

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
