// The entry screen: service (time), expense and payment entries posted
// against open casefiles, one SERVICE record per confirmed entry.
#pragma once
#include <string>
#include <vector>

#include "base/date.h"
#include "run/run.h"

namespace entry {

// Runs the entry screen until Esc.  `items` are the entry menu's item texts
// and `choice` the chosen item's number (1-based); the kind of entry is the
// first letter of that item: "S" service, "E" expense, anything else payment.
// The work areas of the Clients menu must be open (CURRENT by CURRNMBR,
// SERVICE, TWO by CODE).
void PB1(run::Run& run, const std::vector<std::string>& items, int choice);

// The forms of the three kinds, drawn from row 2 down.
void SER(run::Run& run);
void EXP(run::Run& run);
void PAY(run::Run& run);

// "Hit F-1 for help" centred on row 23 in the help colour for three seconds
// or until a key is pressed (the key stays waiting); row 23 is put back.
void PB1_HELP(run::Run& run);

// An entry date typed as "mm/dd/yy": the calendar date it names, or the
// empty date when it is refused (month not 1 to 12, day not 1 to 31, or a
// day the month does not have).  Blank places read as 0, so a blank year is
// the year 00.
base::Date entry_date(const std::string& mdy);

}  // namespace entry
