"""What lawdesk checks before its screen opens, and the lp it starts, with
the real program at 80 x 25 in tmux.

- LAWDESK.CFG maps a drive to a directory that is not there and a port to a
  device that is not there: both are named on one line before the screen
  opens, with "start anyway? [y/N]"; N ends with exit code 2, and so does
  a start without a terminal to ask on.  Y starts.
- An office whose LPT1 goes to a print queue, with an lp of its own in the
  office directory and "." first on PATH: printing the entry list never
  starts that lp.

usage: test_start_checks.py /path/to/lawdesk   (make-big-office found
through $LAWDESK_MAKE_BIG_OFFICE, or in tests/bigoffice beside lawdesk)
"""
import os
import subprocess
import sys
import tempfile
import time

from office import make_big_office
from tmux import Tmux


def make_office(d):
    subprocess.run([make_big_office(), d, "--casefiles", "20", "--entries", "30", "--docket",
                    "5", "--settings", "--arrays"], check=True, stdout=subprocess.DEVNULL)


def exits_with(binary, root):
    """The command for tmux that runs lawdesk and keeps its exit code in
    a file (tmux does not always have a pane's exit status), and a reader
    of that code."""
    status = os.path.join(root, "STATUS")
    if os.path.exists(status):
        os.remove(status)
    argv = ["sh", "-c", '"$0"; echo $? > "$1"', binary, status]

    def code(t):
        t.wait_exit()
        with open(status) as f:
            return int(f.read())
    return argv, code


def config_named(binary, root):
    office = os.path.join(root, "named")
    make_office(office)
    with open(os.path.join(office, "LAWDESK.CFG"), "w") as f:
        f.write("drive B = %s/gone\nport LPT2 = device %s/no-printer\n" % (root, root))
    line = ("lawdesk: LAWDESK.CFG: drive B = %s/gone: not found; "
            "port LPT2 = device %s/no-printer: not found" % (root, root))

    argv, exit_code = exits_with(binary, root)
    with Tmux(argv, cwd=office) as t:
        rows = t.wait_for("start anyway? [y/N]")
        shown = "".join(r.rstrip() for r in rows if r.strip())
        assert shown == line + " - start anyway? [y/N]", shown
        t.send("n")
        t.send_key("Enter")
        assert exit_code(t) == 2

    unattended = subprocess.run([binary], cwd=office, stdin=subprocess.DEVNULL,
                                capture_output=True, text=True, timeout=20)
    assert unattended.returncode == 2, unattended.returncode
    assert unattended.stderr == line + "\n", unattended.stderr

    with Tmux([binary], cwd=office) as t:
        t.wait_for("start anyway? [y/N]")
        t.send("y")
        t.send_key("Enter")
        t.wait_for("Menu is -> Main", row=24)
        t.quit_yes()


def planted_lp(binary, root):
    office = os.path.join(root, "planted")
    make_office(office)
    with open(os.path.join(office, "LAWDESK.CFG"), "w") as f:
        f.write("port LPT1 = queue office-laser\n")
    marker = os.path.join(root, "PLANTED-LP-RAN")
    lp = os.path.join(office, "lp")
    with open(lp, "w") as f:
        f.write("#!/bin/sh\ntouch '%s'\ncat >/dev/null\n" % marker)
    os.chmod(lp, 0o755)

    env = {"PATH": ".:" + os.environ.get("PATH", "/usr/bin:/bin")}
    argv, exit_code = exits_with(binary, root)
    with Tmux(argv, cwd=office, env=env) as t:
        # Where the system has no lp, start-up says so first: the planted
        # one does not count.
        end = time.monotonic() + 15
        while not ("start anyway?" in t.rows()[0] or "Menu is -> Main" in t.rows()[24]):
            assert time.monotonic() < end, t.text()
            time.sleep(0.05)
        if "start anyway?" in t.rows()[0]:
            assert "port LPT1 = queue office-laser: the lp command is not installed" in t.rows()[0]
            t.send("y")
            t.send_key("Enter")
        t.wait_for("Menu is -> Main", row=24)
        t.menu("c", "Return Billing Casefiles")
        t.menu("b", "Return Add Print Edit Clear")
        t.menu("p", "Return Bills Preview Entries Summary")
        t.send("e")
        t.wait_for("Position printer and hit return")
        t.send_key("Enter")
        # No lp of the system's here (or one that knows no office-laser):
        # the printer is not ready, and N ends the program.
        rows = t.wait_for("Retry? (Y/N)", row=0, timeout=30)
        assert "printer not ready" in rows[0], rows[0]
        t.send("n")
        assert exit_code(t) == 1
    assert not os.path.exists(marker), "the lp in the office directory was run"


def main(argv):
    if len(argv) < 2:
        print("usage: test_start_checks.py /path/to/lawdesk", file=sys.stderr)
        return 2
    binary = os.path.abspath(argv[1])
    with tempfile.TemporaryDirectory() as root:
        config_named(binary, root)
        planted_lp(binary, root)
    print("start checks: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
