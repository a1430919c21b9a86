// The pieces both forms of the monthly docket print: the three-month
// calendar page, the month grid, and the list of self-imposed deadlines
// that are past and not yet erased.  REMCAL is open in date order (index
// REMCAL); print rows count from the top of the page.
#pragma once
#include "base/date.h"
#include "run/run.h"

namespace docket {

// The working values of the month being printed.
struct DocketMonth {
  base::Date first, last;  // the month's first and last day
  base::Date list_start;   // the lists begin here (the run's start date in its first month)
  int prow = 0;            // the print row
};

// The three-month calendar page: its heading, the months drawn by
// CAL1_DISPL from today's month, and the eject.
void VARO(run::Run& run);
// Three months from the month of `today`, critical dates in bold "<nn>".
void CAL1_DISPL(run::Run& run, base::Date today);

// The month grid of m.first's month on a fresh page, days with a critical
// deadline marked "<*nn*>", days with a self-imposed one "<nn>".  Returns
// the print row of its closing line.
int month_grid(run::Run& run, const DocketMonth& m);

// The self-imposed deadlines dated before today, newest first, under the
// headings of their age, from m.prow on; "(None)" when there is none.
void CODE2(run::Run& run, DocketMonth& m);
// One entry of that list at m.prow (the current REMCAL record).
void CODE3(run::Run& run, DocketMonth& m);

// What every month of a run begins with: with TCODE2 (the first month of a
// run) the three-month page; the month grid; m.prow two rows below the
// grid; with TCODE2 the past self-imposed deadlines, and TCODE2 cleared.
void month_opening(run::Run& run, DocketMonth& m);

}  // namespace docket
