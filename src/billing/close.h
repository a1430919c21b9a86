// The month-end close and the carried entries.
//
// A carried casefile is one whose number has "4" or "8" as its second
// character.  At the close its entries of the month are set aside in table
// CODEFIVE; the bill run brings them back into SERVICE, one casefile at a
// time, so that the bill lists the casefile's whole history.
#pragma once
#include <string_view>

#include "office/journal.h"
#include "run/run.h"

namespace billing {

// Brings the put-aside entries of casefile run.MFILE_NMBR back from CODEFIVE
// into SERVICE and removes them from CODEFIVE (those records only: the
// other casefiles' entries stay as they are, deleted-marked ones with their
// marks, which bills count as they count every entry).
// CURRENT is the current work area on return.
void ADDCODEF(run::Run& run);

// A carried casefile billed with its whole history ("Print current entries
// only?" answered N): ADDCODEF for run.MFILE_NMBR, then the casefile's
// PREV_BAL set to its BEGIN_BAL, the balance the history starts from.
// CURRENT is the current work area on return.
void restore_whole_history(run::Run& run);

// The month-end close: asks for "ZERO", then brings every casefile's
// balance forward into PREV_BAL and TPREV_BAL (a casefile that is not
// carried: its balance with this month's entries, as a preview would show
// it now, billed or not; a carried one: its TPREV_BAL), sets the carried
// entries aside in CODEFIVE, empties SERVICE and reopens the four work
// areas of the casefile menus with CURRENT current.  Before anything
// changes, the month is kept in HISTORY and BILLS (billing/history.h).  A
// dated backup of the five tables comes first.  Anything but "ZERO" (any case) changes
// nothing, and so does a balance too wide for its field (the close says
// which casefile and stops before it starts).
void ZB1(run::Run& run);

// Appends to table CODEFIVE every entry of SERVICE that belongs to a carried
// casefile.  Called by the close with no table open; opens CODEFIVE in a
// free work area and closes it again.
void CODEFIVE(run::Run& run);

// True for a casefile number whose second character is "4" or "8".
bool is_carried(std::string_view file_nmbr);

// The close and the restore of carried entries are journaled steps
// (office/journal.h, steps "CLOSE" and "RESTORE").  These finish one that was
// interrupted, from the first stage not done, with every table closed
// before and after; each gives the line that says what was done.
std::string finish_close(run::Run& run, const run::Journal& journal);
std::string finish_restore(run::Run& run, const run::Journal& journal);

}  // namespace billing
