// The entry list and the client summary of the billing print menu.
//
// Both run with the four work areas of the casefile menus open and print
// through the positioned print device; print rows are page lines (line 1
// is the first printed line of a page).
#pragma once
#include <string>
#include <string_view>

#include "base/decimal.h"
#include "run/run.h"

namespace billing {

// The entry list: every entry of SERVICE in casefile and date order, the
// casefile number above its entries, a new page after line 56.
void BB6(run::Run& run);

// The client summary: one client per pass, chosen by the beginning of the
// name (or from the client pick list), printed as a letter listing every
// open casefile of that exact client name with its PREV_BAL and the total.
// Returns on Esc or an empty name, with CURRENT in number order.
void BB3(run::Run& run);

// One entry line of the entry list, from column 2: date, SECOND, KIND,
// rate ("999"), amount ("$$$$.$$") and hours ("**.**").  An amount too
// wide for its mask is printed whole rather than as stars.
std::string entry_list_line(const data::Area& service);

}  // namespace billing
