"""make-big-office's command line: --help prints the usage and ends with 0,
a bad command line ends with 2 and the usage on standard error, and neither
makes anything; options stand before or after DIR, and "--" lets DIR begin
with "-".

usage: test_command_line.py /path/to/make-big-office
"""
import os
import subprocess
import sys
import tempfile


def run(tool, *args, cwd):
    return subprocess.run([tool, *args], cwd=cwd, capture_output=True, text=True, timeout=60)


def main():
    tool = os.path.abspath(sys.argv[1])
    small = ["--casefiles", "20", "--entries", "50", "--docket", "10"]
    with tempfile.TemporaryDirectory() as cwd:
        for args in (["--help"], ["-h"], ["office", "--help"], ["--casefiles", "5", "--help"]):
            r = run(tool, *args, cwd=cwd)
            assert r.returncode == 0 and r.stdout.startswith("usage: make-big-office"), (args, r)
        for args in ([], ["--frobnicate", "office"], ["-x", "office"], ["office", "--casefiles"],
                     ["office", "--casefiles", "ten"], ["office", "--seed", "-1"],
                     ["office", "--docket", "99999999999"], ["a", "b"]):
            r = run(tool, *args, cwd=cwd)
            assert r.returncode == 2 and "usage: make-big-office" in r.stderr, (args, r)
        assert os.listdir(cwd) == [], os.listdir(cwd)  # nothing made by any of them

        for args, made in ((small + ["office"], "office"), (small + ["--", "-office"], "-office")):
            r = run(tool, *args, cwd=cwd)
            assert r.returncode == 0, (args, r)
            with open(os.path.join(cwd, made, "CURRENT.DBF"), "rb") as f:
                head = f.read(8)
            assert int.from_bytes(head[4:8], "little") == 20, (args, head)
        r = run(tool, "office", *small, cwd=cwd)  # an office already there
        assert r.returncode == 1 and "make-big-office:" in r.stderr, r
    print("ok")


if __name__ == "__main__":
    main()
