"""One copy at a time, with the real program at 80 x 25 in tmux.

A first lawdesk runs on a new office; a second one started on the same
office, once in its directory and once through another path to it (a
symbolic link), says in one line who holds the office and ends with exit
code 1, and every file of the office keeps its bytes.  After the first one
quits, a start finds the office free.

usage: test_second_copy.py /path/to/lawdesk   (lawdesk-newoffice beside it)
"""
import os
import sys
import tempfile

from office import answer_first_run, choose_first_printer, new_office
from tmux import Tmux


def files_of(office):
    out = {}
    for name in sorted(os.listdir(office)):
        path = os.path.join(office, name)
        if os.path.isfile(path):
            with open(path, "rb") as f:
                out[name] = f.read()
    return out


def main():
    binary = os.path.abspath(sys.argv[1])
    with new_office(binary) as office, tempfile.TemporaryDirectory() as elsewhere:
        link = os.path.join(elsewhere, "office")
        os.symlink(office, link)
        with Tmux([binary], cwd=office) as first:
            answer_first_run(first, "Baker and Hale", "5125550100")
            choose_first_printer(first)
            before = files_of(office)
            for where in (office, link):
                # Through a shell that shows the exit code: the second copy
                # ends before tmux could be told to keep its pane.
                shell = 'sleep 0.5; "$0"; echo "exit code $?"; sleep 60'
                with Tmux(["sh", "-c", shell, binary], cwd=where) as second:
                    text = "\n".join(second.wait_for("exit code "))
                assert "exit code 1" in text, "the second copy did not end with 1:\n" + text
                line = [ln for ln in text.split("\n") if ln.startswith("lawdesk: the office")]
                assert line, "no line naming the holder:\n" + text
                assert " is in use by lawdesk on host " in line[0], line[0]
                assert ", process " in line[0] and ", since " in line[0], line[0]
                assert files_of(office) == before, "the second copy changed a file"
            first.quit_yes()
        with Tmux([binary], cwd=office) as again:
            again.wait_for("Menu is -> Main", row=24)
            again.quit_yes()
    print("second copy: ok")


if __name__ == "__main__":
    main()
