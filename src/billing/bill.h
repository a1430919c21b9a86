// The client bill and the office preview of one casefile.
//
// Both print the casefile's entries of SERVICE and its balances from CURRENT,
// work out the amount due and store it in TPREV_BAL (the month-end close
// turns it into next month's PREV_BAL).  The client bill also stores the
// three section totals, prints its bold lines and the foot note; the office
// preview adds rate, hours and amount to every line instead.
//
// On entry CURRENT is the current work area and run.MFILE_NMBR holds the
// casefile number; on return CURRENT is current again and output goes to
// the screen.  Print rows are the print device's rows: the letterhead
// starts on row 1, the foot note stands on rows 59 and 60.
#pragma once
#include <string>
#include <string_view>

#include "base/decimal.h"
#include "billing/bill_data.h"
#include "run/run.h"

namespace billing {

// What became of one document.  A figure too wide for the balance field of
// CURRENT that would hold it (an office whose balance fields are narrower
// than a new office's) stops the document before anything is printed or
// written: the casefile's record stays as it was, and `why` names the
// casefile, the figure and the field.
struct BillOutcome {
  bool printed = true;
  std::string why;  // "107390 not printed: 107390.01 does not fit field SER_BAL"
};

// The client bill: statement page, attached list when a section has more
// entries than the statement holds (10 services, 5 expenses, 3 payments),
// page eject.  SER_BAL, EXP_BAL, PAY_BAL and TPREV_BAL are written, the four
// together or none.  A casefile that is not in CURRENT prints "Can't find
// -> " and its number under the letterhead and writes nothing.
// A run over many casefiles reads them through `feed` (bill_data.h).
BillOutcome BILL(run::Run& run, BillFeed* feed = nullptr);

// The office preview: the same statement without bold print or foot note,
// with the hourly rate, hours and amounts.  Only TPREV_BAL is written.
BillOutcome BILL2(run::Run& run, BillFeed* feed = nullptr);

// The sums of a casefile's entries by kind: services ("SER"), expenses
// ("EXP") and payments ("PAY").
struct EntrySums {
  base::Decimal ser, exp, pay;
};

// The amount due, as the bill and the preview work it out: brought forward,
// plus services (none charged with CODE "5", left out while on hold), plus
// expenses, less payments.
base::Decimal amount_due(base::Decimal prev_bal, std::string_view code, bool hold,
                         const EntrySums& sums);

// The firm's letterhead on print rows 1 to 5 (the bills and the client
// summary share it).
void print_letterhead(run::Run& run);

// Money on bills and reports: eight characters, right-aligned, two
// decimals, a minus sign for negative values.  A value too wide for eight
// characters is printed whole rather than as stars.
std::string money(base::Decimal v);

}  // namespace billing
