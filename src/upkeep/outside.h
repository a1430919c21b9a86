// The office's files in other programs' hands.  A table another program
// changed (a spreadsheet, a script) is noticed by the table engine when it
// is opened, before any index of it is read; the run then rebuilds that
// table's index files in the reindex box, with the reindex's message for
// the table, and the lookup arrays made from it (the client array from
// CURRENT, the code arrays from TWO; the printer list of DBPRINT is made
// again at the next printer selection).  An index file found damaged while
// it is read is answered with the retry question's pattern: "Reindex?
// (Y/N)" on row 0 after the failure line; Y rebuilds the indexes and tries
// again, N ends the program.
#pragma once
#include <functional>
#include <string>

#include "data/errors.h"
#include "run/run.h"

namespace run {

// From start-up on: every table the run opens is looked at, and the
// lookup arrays follow what other desks change (arrays_after_desk_change).
void watch_outside_changes(Run& run);

// Another desk changed `table`: the lookup arrays made from it (A1 from
// CURRENT, A2 and A3 from TWO) are made again, and their files written.
void arrays_after_desk_change(Run& run, const std::string& table);

// What the run does for a table another program changed (called by the
// engine at the table's opening; the table is not open in the selected
// area).  The selected area, the default directory and the screen are as
// they were afterwards.
void rebuild_after_outside_change(Run& run, const std::string& table);

// Runs `op`; a damaged index shows the failure and "Reindex? (Y/N)": Y
// runs the reindex (every table closed, the screen as it was) and `op`
// again, N ends the program (exit code 1, as N to the retry question).
void with_reindex(Run& run, const std::function<void()>& op);

// The question alone: true when the user answered Y and the reindex ran;
// N ends the program.
bool offer_reindex(Run& run, const data::IndexDamaged& damage);

}  // namespace run
