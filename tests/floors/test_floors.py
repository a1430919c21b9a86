"""The floors of the house: each folder of src/ includes only the folders on
the floors below it (docs/ARCHITECTURE.md), so that no arrow points up and
no two folders include each other.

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
    if wrong:
        print("arrows that point up or sideways:\n  " + "\n  ".join(wrong))
        sys.exit(1)
    print("ok: every folder includes only the floors below it")


if __name__ == "__main__":
    main()
