// The removal of marked docket entries: a dated backup of REMCAL, the table
// packed, its three index files built again, and the table opened again as
// the Docket menu opens it.  Each stage can be run again by itself after an
// interruption and leaves the same files.
#pragma once
#include <string>
#include <string_view>

#include "office/journal.h"
#include "run/run.h"

namespace docket {

// The whole removal behind the message box `message`, in the work area that
// holds REMCAL (or the selected one): the box, the backup and the three
// stages, then the box taken away.
void remove_marked(run::Run& run, std::string_view message);

// The backup and the three stages alone, for a caller that shows its own
// box.  Every table is closed first; REMCAL is open afterwards in `area`
// with its indexes in the Docket menu's order, on its first record.
void removal_steps(run::Run& run, int area);

// The pack and the index rebuild are a journaled step (office/journal.h) of
// this name; finish_removal finishes one that was interrupted, from the
// first stage not done, and gives the line that says so.
inline constexpr const char* kRemovalStep = "DOCKET";
std::string finish_removal(run::Run& run, const run::Journal& journal);

// Stage 1: REMCAL opened alone, without index files, and packed: every
// marked record is removed and the others close up.  All tables closed
// before and after.
void pack_docket(run::Run& run);

// Stage 2: the index files REMCAL, CRITICAL and FILENMBR built anew from the
// packed table, each written whole over the old file.
void rebuild_docket_indexes(run::Run& run);

// Stage 3: REMCAL opened in `area` with REMCAL, FILENMBR, CRITICAL (orders
// 1 to 3: date, casefile, kind), on its first record, and selected.
void reopen_docket(run::Run& run, int area);

// The work area that holds REMCAL, or the selected one when none does.
int docket_area(run::Run& run);

// The question after entries were marked, its four lines at rows 8 to 11
// from column `col`: true when the key pressed was D (either case).
bool confirm_removal(run::Run& run, int col);

// Whether any record of the table in `remcal` is marked; every mark taken
// off again.
bool any_marked(data::Area& remcal);
void unmark_all(data::Area& remcal);

}  // namespace docket
