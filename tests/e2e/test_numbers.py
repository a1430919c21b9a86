"""A number too large for its field, with the real program at 80 x 25 in
tmux.

A new casefile's opening balance typed as -123456789012.345 (the field
holds -9999.99 to 99999.99; it was once stored as -1234.56): the message row
says what the field holds and the balance is not taken; the digits typed on
are refused too, and Enter does not leave the field.  Corrected to -5000 it
is stored whole (read with dbfread after Quit).

usage: test_numbers.py /path/to/lawdesk   (lawdesk-newoffice beside it)
"""
import os
import sys
from decimal import Decimal

from office import answer_first_run, dbf, new_office
from tmux import Tmux

MESSAGE = "Too large: this field holds -9999.99 to 99999.99 - correct it, or Esc"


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
            t.send("DOE JANE")
            for _ in range(8):
                t.send_key("Enter")
            t.wait_for("attorney, adjuster, etc. at this time (Y/N)")
            t.send("n")
            t.wait_for("billing on hold Y or N? :")
            t.send("N1")
            t.send("-123456789012.345")
            t.send_key("Enter")
            rows = t.wait_for(MESSAGE, row=24)
            assert "EVERY THING OK" not in "".join(rows), rows
            assert "-1234" in rows[19], rows[19]
            t.send_key("Home")
            t.wait_for("Menu is -> Main", row=24)  # the next key puts the row back
            t.send("-5000")
            t.send_key("Enter")
            t.wait_for("EVERY THING OK Y or N?")
            t.send("y")
            t.escape_to("Return Add Print Edit Close", "Return Billing Casefiles",
                        "Quit Clients Docket Utilities")
            t.quit_yes()
        records = list(dbf(office, "CURRENT", ignore_missing_memofile=True))
        assert len(records) == 1, records
        assert Decimal(str(records[0]["BEGIN_BAL"])) == Decimal("-5000"), records[0]
        assert Decimal(str(records[0]["PREV_BAL"])) == Decimal("-5000"), records[0]


if __name__ == "__main__":
    main()
