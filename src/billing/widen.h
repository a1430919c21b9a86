// The balance fields of an older office widened: CURRENT and CLOSED of an
// office made before the fields were N 12,2 hold BEGIN_BAL, PREV_BAL,
// SER_BAL, EXP_BAL, PAY_BAL and TPREV_BAL as N 8,2, which a balance of
// 100,000.00 or more does not fit.  Widening a table writes it again beside
// itself with those fields N 12,2 (every other field, every record, its
// deletion mark and memo texts as they were, in record order), then puts
// the new files in its place and rebuilds its index files: a journaled
// step (WIDEN), so that a start after a kill finishes it.
#pragma once
#include <string>
#include <vector>

#include "office/journal.h"
#include "run/run.h"

namespace billing {

inline constexpr const char* kWidenStep = "WIDEN";
// The width the balance fields are widened to, with their 2 decimals.
inline constexpr int kWideBalance = 12;

// The casefile tables of the run's data directory whose balance fields
// are narrower than N 12,2 ("CURRENT", "CLOSED"), with the fields that
// are, as "CURRENT: PREV_BAL N 8,2, ...".
struct NarrowTable {
  std::string table;
  std::vector<std::string> fields;  // "PREV_BAL N 8,2"
};
std::vector<NarrowTable> narrow_balance_tables(run::Run& run);

// Widens the balance fields of `table` to N 12,2, as one journaled step;
// every table closed before and after.  The caller takes the backup first.
void widen_balances(run::Run& run, const std::string& table);

// Finishes a widening that was interrupted (its journal read at start-up);
// gives the line that says what was done.
std::string finish_widen(run::Run& run, const run::Journal& journal);

}  // namespace billing
