"""Help in an office without INHELP, with the real program at 80 x 25 in
tmux.

A large office made by make-big-office has no INHELP (as an office copied
from an older installation may not): F1 on the main menu shows the help the
program carries for it, never "No help has been written for this place yet".

usage: test_help_carried.py /path/to/lawdesk
"""
import os
import subprocess
import sys
import tempfile

from office import make_big_office
from tmux import Tmux


def main():
    binary = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as root:
        office = os.path.join(root, "office")
        subprocess.run([make_big_office(), office, "--casefiles", "2000", "--settings",
                        "--arrays"], check=True, capture_output=True)
        assert "INHELP.DBF" not in [f.upper() for f in os.listdir(office)]
        with Tmux([binary], cwd=office, timeout=30) as t:
            t.wait_for("Menu is -> Main", row=24)
            t.send_key("F1")
            rows = t.wait_for(" Help ")
            assert "No help has been written" not in "\n".join(rows), "\n".join(rows)
            t.send_key("Escape")
            t.wait_gone(" Help ")
            t.quit_yes()


if __name__ == "__main__":
    main()
