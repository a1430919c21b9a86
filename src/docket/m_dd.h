// The docket display: a date asked for, and that day's entries listed on
// the whole screen, where entries are marked for removal by their record
// numbers and unmarked again.
#pragma once
#include <string>
#include <string_view>

#include "base/date.h"
#include "run/run.h"

namespace docket {

// Asks for dates until Esc and lists each date that has entries.  REMCAL is
// open in the selected area with its three indexes, date order
// controlling, and is left so.
void M_DD(run::Run& run);

// The day list of `M_DDMDATE` (a date that has entries).  Marked entries are
// removed when the user confirms with D, and unmarked otherwise.
void M_DDD(run::Run& run, base::Date M_DDMDATE);

// A record number as typed: digits with blanks around them; 0 for anything
// else.
uint32_t record_number(std::string_view text);

}  // namespace docket
