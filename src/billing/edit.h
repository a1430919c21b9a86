// Entry correction: a full-screen grid over every entry of SERVICE.
#pragma once
#include "run/run.h"

namespace billing {

// The grid over SERVICE in casefile and date order, one column per field.
// Enter edits the highlighted value in place (an entry whose casefile
// number or date changes moves to its new place); Del marks the entry for
// deletion or takes the mark away; Down below the last entry starts a new
// one, appended when its first value is written; Esc leaves.  Marked
// entries are removed on leaving (SERVICE is packed).  CURRENT is the
// current work area on return.
void EDIT(run::Run& run);

}  // namespace billing
