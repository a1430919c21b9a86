"""cmake --install into a folder of its own: the three programs in bin/ and a
man page for each in share/man/man1, the pages well-formed roff (groff
warns of nothing), the page of lawdesk-table naming every command and option
its --help lists, and the installed programs working away from the build
tree (an office made and checked by them).

    python3 test_install.py CMAKE BUILD_DIR
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

PROGRAMS = ["lawdesk", "lawdesk-table", "lawdesk-newoffice"]


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def run(*args, **kw):
    return subprocess.run(list(args), capture_output=True, text=True, **kw)


def main():
    cmake, build = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as prefix:
        r = run(cmake, "--install", build, "--prefix", prefix)
        if r.returncode != 0:
            fail("cmake --install: " + r.stdout + r.stderr)
        for p in PROGRAMS:
            exe = os.path.join(prefix, "bin", p)
            if not os.access(exe, os.X_OK):
                fail(exe + " is not installed as a program")
            page = os.path.join(prefix, "share", "man", "man1", p + ".1")
            if not os.path.isfile(page):
                fail(page + " is not installed")
            if shutil.which("groff"):
                g = run("groff", "-man", "-Tutf8", "-ww", "-z", page)
                if g.returncode != 0 or g.stderr:
                    fail(p + ".1: groff warns: " + g.stderr)
            name = open(page, encoding="utf-8").read().split(".SH NAME", 1)[1]
            if p.replace("-", "\\-") not in name.split("\n")[1]:
                fail(p + ".1 does not name " + p)

        # The page of lawdesk-table tells every command and option there is.
        tool = os.path.join(prefix, "bin", "lawdesk-table")
        page = open(os.path.join(prefix, "share", "man", "man1", "lawdesk-table.1"),
                    encoding="utf-8").read().replace("\\-", "-")
        usage = run(tool, "--help").stdout
        commands = re.findall(r"^  (\w+) (.*)$", usage, re.M)
        if len(commands) < 5:
            fail("lawdesk-table --help lists too few commands:\n" + usage)
        for command, args in commands:
            if not re.search(r"^\.B %s\b" % command, page, re.M):
                fail("lawdesk-table.1 does not describe the command " + command)
            for option in re.findall(r"--[a-z]+", args):
                if option not in page:
                    fail("lawdesk-table.1 does not tell %s of %s" % (option, command))

        # The installed programs alone: an office made, checked, and lawdesk's version.
        with tempfile.TemporaryDirectory() as tmp:
            office = os.path.join(tmp, "office")
            r = run(os.path.join(prefix, "bin", "lawdesk-newoffice"), "--sample", office, cwd=tmp)
            if r.returncode != 0:
                fail("installed lawdesk-newoffice: " + r.stdout + r.stderr)
            r = run(tool, "check", office, cwd=tmp)
            if r.returncode != 0:
                fail("installed lawdesk-table check: " + r.stdout + r.stderr)
            r = run(os.path.join(prefix, "bin", "lawdesk"), "--version", cwd=tmp)
            if r.returncode != 0 or "lawdesk" not in r.stdout:
                fail("installed lawdesk --version: " + r.stdout + r.stderr)
    print("ok")


main()
