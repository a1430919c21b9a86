"""The floors of the house: each folder of src/ includes only the folders on
the floors below it (docs/ARCHITECTURE.md), so that no arrow points up and
no two folders include each other.

And the tests' files are named one way: a file of tests is
test_<what it tests>.cpp or .py, and no other file under tests/ begins
with test_ (nor ends with _test).

usage: test_floors.py SOURCE_DIR
"""
import os
import re
import sys

BELOW_RUN = {"run", "office", "ui", "data", "base"}
BELOW_SCREENS = BELOW_RUN | {"upkeep", "entry", "printer"}
SCREENS = {"billing", "casefiles", "docket"}
ALLOWED = {
    "base": set(),
    "data": {"base"},
    "ui": {"data", "base"},
    "office": {"data", "base"},
    "run": {"office", "ui", "data", "base"},
    "upkeep": BELOW_RUN,
    "entry": BELOW_RUN | {"upkeep"},
    "printer": BELOW_RUN | {"upkeep", "entry"},
    "billing": BELOW_SCREENS,
    "casefiles": BELOW_SCREENS,
    "docket": BELOW_SCREENS,
    "tools": BELOW_RUN,
    "session": BELOW_RUN,
    "menus": BELOW_SCREENS | SCREENS | {"tools", "session"},
    "app": BELOW_SCREENS | SCREENS | {"tools", "session"},
    "tabletool": BELOW_SCREENS | SCREENS,
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/', re.M)


def main():
    src = os.path.join(sys.argv[1], "src")
    wrong = []
    for folder in sorted(os.listdir(src)):
        path = os.path.join(src, folder)
        if not os.path.isdir(path):
            continue  # the programs' entries (main.cpp) may include any folder
        if folder not in ALLOWED:
            wrong.append("src/%s: a folder with no floor (add it to docs/ARCHITECTURE.md "
                         "and to this test)" % folder)
            continue
        for root, _, files in os.walk(path):
            for name in files:
                if not name.endswith((".h", ".cpp")):
                    continue
                file = os.path.join(root, name)
                with open(file, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for used in INCLUDE.findall(text):
                    if used != folder and used not in ALLOWED[folder]:
                        wrong.append("%s includes %s/" % (os.path.relpath(file, sys.argv[1]), used))
    misnamed = test_names(os.path.join(sys.argv[1], "tests"))
    if wrong:
        print("arrows that point up or sideways:\n  " + "\n  ".join(wrong))
    if misnamed:
        print("test files named another way:\n  " + "\n  ".join(misnamed))
    if wrong or misnamed:
        sys.exit(1)
    print("ok: every folder includes only the floors below it; the tests are named one way")


def test_names(tests):
    """Files under tests/ that break the naming rule."""
    out = []
    for root, _, files in os.walk(tests):
        for name in files:
            stem, ext = os.path.splitext(name)
            rel = os.path.relpath(os.path.join(root, name), os.path.dirname(tests))
            if stem.endswith("_test"):
                out.append("%s: a file of tests is test_<what it tests>%s" % (rel, ext))
            elif name.startswith("test_") and ext not in (".cpp", ".py"):
                out.append("%s: only a file of tests begins with test_" % rel)
            elif name.startswith("test_") and not is_tests(os.path.join(root, name), ext):
                out.append("%s: begins with test_ but holds no tests" % rel)
    return out


def is_tests(path, ext):
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    if ext == ".cpp":
        return re.search(r"^\s*(TEST|TEST_F|TEST_P|TYPED_TEST)\s*\(", text, re.M) is not None
    return True  # a Python file of tests: run by CTest (tests/CMakeLists.txt)


if __name__ == "__main__":
    main()
