// The casefile edit screen: a casefile found by name or file number (or
// picked from the client list) is edited in place, on form E1 for an open
// casefile and E2 for a closed one.
#pragma once
#include <string_view>

#include "run/run.h"

namespace casefiles {

// `table` is the alias to edit ("current" or "closed"), `search_index` the
// index file that gives the search order and `second_index` the other one.
// The search is by name when the search index keys on the client name.
// Leaves CURRENT selected, ordered CURRNMBR, CURRNAME, on its first record.
void EDITC(run::Run& run, std::string_view table, std::string_view search_index,
           std::string_view second_index);

// The forms: labels and entry fields bound to the current record of the
// selected area; reading the form edits that record.  E1 gives the read's
// result so that EDITC can tell an Up arrow on its first field.
ui::ReadResult E1(run::Run& run);
void E2(run::Run& run);

}  // namespace casefiles
