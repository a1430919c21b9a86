"""The terminal, with the real program in tmux at 80 x 25.

- TERM=vt100 and vt102, whose cursor strings carry padding ("$<5>"), are
  taken: the first-run questions are drawn.
- After an unclean end the start rebuilds the indexes and the lookup arrays:
  at the printer question nothing of the rebuild's box or of "Making billing
  code arrays" is left on the screen.
- Keys typed while the program loads (a large office without its lookup
  arrays) are kept for the first screen that reads keys: "cc" typed at once
  opens Clients and then Casefiles.

usage: test_terminal.py /path/to/lawdesk   (lawdesk-newoffice beside it)
"""
import os
import signal
import subprocess
import sys
import tempfile
import time

from office import answer_first_run, make_big_office, new_office
from tmux import Tmux


def padded_terminals(binary):
    for term in ("vt100", "vt102"):
        with new_office(binary) as office:
            with Tmux([binary], cwd=office, env={"TERM": term}) as t:
                rows = t.wait_for("Is this a Hard-Disk System?")
                assert "cannot place the cursor" not in "\n".join(rows), (term, rows)


def unclean_end(binary):
    with new_office(binary, "--sample") as office:
        with Tmux([binary], cwd=office) as t:
            answer_first_run(t, "Baker and Hale", "5125550100")
            t.send("n")
            t.wait_for("Menu is -> Main", row=24)
            os.kill(t.program_pid(), signal.SIGKILL)
            t.wait_exit()
        with Tmux([binary], cwd=office, timeout=30) as t:
            rows = t.wait_for("No printer selected - do you want to select one (Y/N)", row=22)
            for r in range(8, 22):
                assert rows[r].strip() == "", (r, "\n".join(rows))
            t.send("n")
            t.wait_for("Menu is -> Main", row=24)
            t.quit_yes()


def type_ahead(binary):
    with tempfile.TemporaryDirectory() as root:
        office = os.path.join(root, "office")
        subprocess.run([make_big_office(), office, "--casefiles", "60000", "--entries",
                        "200000", "--settings"], check=True, capture_output=True)
        with Tmux([binary], cwd=office, timeout=60) as t:
            t.send("cc")  # while the lookup arrays are being made
            t.wait_for("Return Add Print Edit Close", row=0, timeout=60)
            t.wait_for("Menu is -> Main Clients Casefiles", row=24)
            t.escape_to("Return Billing Casefiles", "Quit Clients Docket Utilities")
            t.quit_yes()


def main():
    binary = os.path.abspath(sys.argv[1])
    padded_terminals(binary)
    unclean_end(binary)
    type_ahead(binary)


if __name__ == "__main__":
    main()
