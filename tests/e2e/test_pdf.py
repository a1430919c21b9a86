"""Bills as PDF files with the real program at 80 x 25 in tmux.

LAWDESK.CFG sends LPT1 to the PDF port and LPT2 to a file.  The bills of
the sample office are printed on LPT1 (the Epson printer chosen at the first
run), then the printer is chosen again on LPT2 and the same bills printed to
the file.  Each bill job must have become a PDF file named by date, time and
report in the program directory's PDF folder, and the text that poppler's
pdftotext reads from the PDF files must be the text of the file, line for
line.

The attorney's docket of December 2026 is printed to the PDF port as well
and must be one file of three pages, every page's ink inside the sheet's
margins (pdftoppm draws it) and nothing cut: the three-month calendar's
title, printed wide from column 25 to column 85, whole, and the month
grid's first line, "Calendar for December, 2026", whole at the top.  With LAWDESK_PDF_PICTURES=DIR the
first page of the first bill and the month page of the docket are also
written to DIR/bill.png and DIR/docket.png (pdftoppm), the pictures the
README shows.

usage: test_pdf.py /path/to/lawdesk   (lawdesk-newoffice beside it)
"""
import os
import re
import subprocess
import sys

from office import answer_drives, find, new_office
from tmux import Tmux

EPSON_CODES = [bytes([27, 69]), bytes([27, 70]), bytes([27, 64])]  # bold on, off, reset


def lines_of(text):
    """The lines of a text with blanks collapsed, blank lines dropped."""
    return [" ".join(line.split()) for line in text.splitlines() if line.strip()]


def assert_same_pages(pdfs, printed):
    """The pages pdftotext reads from the PDF files, one after the other,
    are the pages of the file port's file `printed`, line for line (blanks
    collapsed, blank lines and pages dropped)."""
    data = open(printed, "rb").read()
    for code in EPSON_CODES:
        data = data.replace(code, b"")
    on_file = [lines_of(p) for p in data.decode("cp437").split("\f")]
    in_pdf = []
    for pdf in pdfs:
        text = subprocess.run(["pdftotext", "-layout", pdf, "-"],
                              capture_output=True, text=True, check=True).stdout
        in_pdf += [lines_of(p) for p in text.split("\f")]
    on_file = [p for p in on_file if p]
    in_pdf = [p for p in in_pdf if p]
    assert len(in_pdf) == len(on_file), (len(in_pdf), len(on_file))
    for n, (pdf_page, file_page) in enumerate(zip(in_pdf, on_file)):
        assert pdf_page == file_page, "page %d:\n%s\n----\n%s" % (
            n + 1, "\n".join(pdf_page), "\n".join(file_page))
    assert any("AMOUNT DUE" in line for line in in_pdf[0]), in_pdf[0]


# The sheet's margins, in points: a quarter inch at the top and the bottom,
# 0.3 inch at the sides.
LEFT, TOP, RIGHT, BOTTOM = 21.6, 18, 612 - 21.6, 792 - 18


def ink_box(pdf, page):
    """(left, top, right, bottom) in points of the dots that are not white
    on a page, drawn by pdftoppm at 144 dots an inch in grey."""
    pgm = subprocess.run(["pdftoppm", "-gray", "-r", "144", "-f", str(page), "-l", str(page),
                          "-singlefile", pdf], capture_output=True, check=True).stdout
    magic, width, height, _, pixels = pgm.split(maxsplit=4)
    assert magic == b"P5", magic
    width, height = int(width), int(height)
    rows = [y for y in range(height) if pixels[y * width:(y + 1) * width].count(255) != width]
    cols = [x for x in range(width) if any(pixels[y * width + x] != 255 for y in rows)]
    return cols[0] / 2, rows[0] / 2, (cols[-1] + 1) / 2, (rows[-1] + 1) / 2


def assert_docket_fits(pdf):
    """Each page of the docket inside the margins (half a dot of a drawn
    edge let pass), and its first lines whole."""
    for page in (1, 2, 3):
        left, top, right, bottom = ink_box(pdf, page)
        assert (left >= LEFT - 0.5 and top >= TOP - 0.5 and right <= RIGHT + 0.5
                and bottom <= BOTTOM + 0.5), (page, left, top, right, bottom)
    text = subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True, text=True,
                          check=True).stdout
    pages = [lines_of(p) for p in text.split("\f")]
    assert pages[0][0] == "CALENDAR FOR NEXT THREE MONTHS", pages[0][:2]
    assert pages[1][0] == "Calendar for December, 2026", pages[1][:2]
    # The title ends at the right margin: its page was squeezed to fit.
    assert ink_box(pdf, 1)[2] > RIGHT - 7, ink_box(pdf, 1)


def give_address(office, number, **fields):
    """Fills in a casefile's address fields with Debian's python3-dbf (the
    sample office has none), so the bills show a whole address block."""
    try:
        import dbf
    except ImportError:  # python3-dbf, installed by scripts/deps.sh
        sys.path.append("/usr/lib/python3/dist-packages")
        import dbf
    table = dbf.Table(find(office, "CURRENT.DBF"))
    table.open(dbf.READ_WRITE)
    for record in table:
        if record.file_nmbr == number:
            with record:
                for name, value in fields.items():
                    setattr(record, name, value)
            break
    table.close()


def print_bills(t):
    """Clients, Billing, Print, Bills: a range of all casefiles."""
    t.menu("c", "Return Billing Casefiles")
    t.menu("b", "Return Add Print Edit Clear")
    t.menu("p", "Return Bills Preview Entries Summary")
    t.send("b")
    t.wait_for('Enter "S", "R" or "ESC"')
    t.send("R")
    t.wait_for("Enter beginning file number")
    t.send_key("Enter")  # every casefile
    t.wait_for('Enter "S", "R" or "ESC"', timeout=60)
    t.send_key("Escape")
    t.wait_for("Return Bills Preview Entries Summary", row=0)
    t.escape_to("Return Add Print Edit Clear", "Return Billing Casefiles",
                "Quit Clients Docket Utilities")


def print_docket(t):
    """Docket, Print, Date: the attorney's docket of December 2026."""
    t.menu("d", "Return Add Print Display Clear")
    t.menu("p", "Return Date File# Critical Appeals")
    t.send("d")
    t.wait_for("Enter date as mm/dd/yy")
    t.send("122226")
    t.wait_for("Enter total number of months to print")
    t.send("1")
    t.wait_for("Print calendar for (A)ttorney or (S)ecretary")
    t.send("A")
    t.wait_for("Position printer and hit any key")
    t.send_key("Enter")
    t.wait_for("Enter date as mm/dd/yy", timeout=30)
    t.send_key("Escape")
    t.wait_for("Return Date File# Critical Appeals", row=0)
    t.escape_to("Return Add Print Display Clear", "Quit Clients Docket Utilities")


def choose_printer(t, port_down):
    t.wait_for("PgUp  PgDn", row=17)
    t.send_key("Enter")  # the Epson, first in the list
    t.wait_for("Port", row=7)
    for _ in range(port_down):
        t.send_key("Down")
    t.send_key("Enter")


def first_run_on_lpt1(t):
    """The first run's questions, the Epson printer chosen on LPT1."""
    answer_drives(t, "c")
    for value in ("BAKER & HALE, P.C.", "100 MAIN STREET", "AUSTIN, TX 78701", "5125550100"):
        t.send(value)
        t.send_key("Enter")
    t.wait_for("No printer selected - do you want to select one (Y/N)", row=22)
    t.send("y")
    choose_printer(t, 0)
    t.wait_for("Menu is -> Main", row=24)


def choose_lpt2(t):
    """Utilities, Printer: the Epson again, on LPT2."""
    t.menu("u", "Return Files Name Lookup Printer")
    t.send("p")
    choose_printer(t, 1)
    t.wait_for("Return Files Name Lookup Printer", row=0)
    t.escape_to("Quit Clients Docket Utilities")


def pdf_order(name):
    """NAME.PDF, NAME-2.PDF ... in the order they were made."""
    m = re.fullmatch(r"(\d{8}-\d{6}-[A-Z0-9_]+?)(?:-(\d+))?\.PDF", name)
    assert m, "PDF file name %r is not DATE-TIME-REPORT.PDF" % name
    return (m.group(1), int(m.group(2) or 1))


def main():
    binary = os.path.abspath(sys.argv[1])
    if subprocess.run(["pdftotext", "-v"], capture_output=True).returncode != 0:
        raise AssertionError("pdftotext is missing (poppler-utils, scripts/deps.sh)")

    with new_office(binary, "--sample") as office:
        give_address(office, "100001", cstreet="1400 CONGRESS AVENUE",
                     ccity_st="AUSTIN, TX 78701", contact="JOHN SMITH",
                     reference="SMITH V. JONES", prev_bal=250)
        with open(os.path.join(office, "LAWDESK.CFG"), "w") as cfg:
            cfg.write("port LPT1 = pdf\nport LPT2 = file BILLS.PRN\n")
        with Tmux([binary], cwd=office, timeout=20) as t:
            first_run_on_lpt1(t)  # LPT1: PDF
            print_bills(t)
            print_docket(t)
            choose_lpt2(t)  # the file
            print_bills(t)
            t.quit_yes()

        folder = find(office, "PDF")
        made = sorted(os.listdir(folder), key=pdf_order)
        names = [n for n in made if pdf_order(n)[0].endswith("-BILL")]
        dockets = [n for n in made if pdf_order(n)[0].endswith("-M_DPD")]
        assert names and len(dockets) == 1 and len(names) + 1 == len(made), made
        info = subprocess.run(["pdfinfo", os.path.join(folder, dockets[0])], capture_output=True,
                              text=True, check=True).stdout
        assert re.search(r"^Pages:\s+3$", info, re.M), info  # three months, grid, the lists
        assert_docket_fits(os.path.join(folder, dockets[0]))

        assert_same_pages([os.path.join(folder, name) for name in names],
                          find(office, "BILLS.PRN"))

        pictures = os.environ.get("LAWDESK_PDF_PICTURES")
        if pictures:
            subprocess.run(["pdftoppm", "-png", "-r", "72", "-f", "1", "-l", "1", "-singlefile",
                            os.path.join(folder, names[0]), os.path.join(pictures, "bill")],
                           check=True)
            subprocess.run(["pdftoppm", "-png", "-r", "72", "-f", "2", "-l", "2", "-singlefile",
                            os.path.join(folder, dockets[0]), os.path.join(pictures, "docket")],
                           check=True)
    print("ok")


if __name__ == "__main__":
    main()
