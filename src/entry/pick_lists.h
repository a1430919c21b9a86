// The pop-up choosers that fill one input field and leave the screen as it
// was: the framed list over a lookup array (clients, billing codes,
// printers), the menu of standard hourly rates, and the case-name box of
// the docket.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "run/run.h"
#include "ui/picklist.h"

namespace entry {

// The framed list over `array` in the rectangle top, left, bottom, right,
// with the key hint box below it.  Returns `size` characters of the chosen
// line: its first ones when `side` is "L" (either case), otherwise its last
// ones; `size` blanks when the list is left with Esc or has no lines.
std::string LOOK1(run::Run& run, const std::vector<std::string>& array, int top, int left,
                  int bottom, int right, int size, std::string_view side = "");

// The client choice of every casefile-number field: the list over A1 in
// rows 2 to 21, columns 19 to 50; the chosen line's casefile number, or six
// blanks.
std::string pick_client(run::Run& run);

// The key callback of LOOK1's list: Esc leaves, Enter chooses, a letter
// moves to the next line beginning with it, any other key goes on.
ui::PickAnswer RULES(run::Run& run, ui::PickMode mode, int element, int row);

// The ten standard hourly rates of a service entry, the fourth lit first.
// Returns the rate in whole dollars, 0 on Esc.
int LOOKTK(run::Run& run);

// The case-name box of a docket entry at top, left.  Returns the typed name
// (20 characters, upper case), or 10 blanks on Esc; sets FMEVENT2 to 35
// blanks.
std::string LOOK2(run::Run& run, int top, int left, std::string& FMEVENT2);

}  // namespace entry
