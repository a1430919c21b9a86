"""A bill run through a pdf-queue port to a real CUPS queue.

A CUPS server of the test's own (private_cups.py) has the queue office-laser, a
PDF printer whose device is a file.  LAWDESK.CFG sends LPT1 to it through
the pdf-queue destination and LPT2 to a file; the real program prints the
bills of every casefile of the sample office on LPT1, then on LPT2.  The
bill run must reach the queue as one job whose document is a PDF (the queue
takes nothing else), and the text that pdftotext reads from what the
printer's device got must be the text of the file, line for line.

Without cupsd here (or when it cannot start) the test is skipped, saying
why, with exit code 77.

usage: test_pdf_queue.py /path/to/lawdesk   (lawdesk-newoffice beside it)
"""
import os
import sys

from private_cups import PrivateCups, Unavailable
from office import find, new_office
from test_pdf import assert_same_pages, choose_lpt2, first_run_on_lpt1, print_bills
from tmux import Tmux

SKIPPED = 77


def bill_runs(binary, cups):
    with new_office(binary, "--sample") as office:
        with open(os.path.join(office, "LAWDESK.CFG"), "w") as cfg:
            cfg.write("port LPT1 = pdf-queue office-laser\nport LPT2 = file BILLS.PRN\n")
        with Tmux([binary], cwd=office, env={"CUPS_SERVER": cups.socket}, timeout=20) as t:
            first_run_on_lpt1(t)
            print_bills(t)
            choose_lpt2(t)
            print_bills(t)
            t.quit_yes()

        jobs = cups.wait_idle()
        documents = cups.documents()
        assert len(jobs) == 1 and len(documents) == 1, (jobs, documents)
        with open(documents[0], "rb") as f:
            assert f.read(5) == b"%PDF-", "the queue got no PDF document"
        assert_same_pages([cups.device], find(office, "BILLS.PRN"))


def main():
    binary = os.path.abspath(sys.argv[1])
    try:
        with PrivateCups("office-laser") as cups:
            bill_runs(binary, cups)
    except Unavailable as e:  # raised only while the server starts
        print("SKIPPED: no CUPS server can run here: %s" % e)
        return SKIPPED
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
