"""Letters beyond ASCII typed into the real program at 80 x 25 in tmux.

A new casefile: the client's name typed as "Søn García 😀" and the street as
"Müllerstraße 5" (both fields take capitals).  Code page 437, which the
office's files hold, has ü, ß and í but not Ø, a capital Í or an emoji: the
name is kept as "SON GARCIA" and the emoji refused, the message row saying
so; the street is kept as "MÜLLERSTRAßE 5".  After Quit CURRENT is read with
dbfread (code page 437).

usage: test_letters.py /path/to/lawdesk   (lawdesk-newoffice beside it)
"""
import os
import sys

from office import answer_first_run, dbf, new_office
from tmux import Tmux

WHY = "the office's files hold code page 437, which lacks it"


def main():
    binary = os.path.abspath(sys.argv[1])
    with new_office(binary) as office:
        with Tmux([binary], cwd=office, timeout=20) as t:
            answer_first_run(t, "Baker and Hale", "5125550100")
            t.send("n")
            t.wait_for("Menu is -> Main", row=24)
            t.menu("c", "Return Billing Casefiles")
            t.menu("c", "Return Add Print Edit Close")
            t.send("a")
            t.wait_for("New case File number or (ESC) to exit:")
            t.send("123450")
            t.wait_for("client's name :")
            t.send("Søn")
            t.wait_for("U+00F8 kept as o - " + WHY, row=24)
            t.send(" García")
            t.wait_for("í kept as I - ", row=24)
            t.send("😀")
            rows = t.wait_for("U+1F600 refused - " + WHY, row=24)
            assert "SON GARCIA " in rows[5], rows[5]
            t.send_key("Enter")
            t.send("Müllerstraße 5")
            t.wait_for("MÜLLERSTRAßE 5", row=6)
            for _ in range(7):
                t.send_key("Enter")
            t.wait_for("attorney, adjuster, etc. at this time (Y/N)")
            t.send("n")
            t.wait_for("billing on hold Y or N? :")
            t.send("N1")
            t.send_key("Enter")
            t.wait_for("EVERY THING OK Y or N?")
            t.send("y")
            t.escape_to("Return Add Print Edit Close", "Return Billing Casefiles",
                        "Quit Clients Docket Utilities")
            t.quit_yes()
        records = list(dbf(office, "CURRENT", encoding="cp437", ignore_missing_memofile=True))
        assert len(records) == 1, records
        assert records[0]["CLIENTNAME"] == "SON GARCIA", records[0]
        assert records[0]["CSTREET"] == "MÜLLERSTRAßE 5", records[0]


if __name__ == "__main__":
    main()
