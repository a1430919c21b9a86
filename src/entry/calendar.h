// The one-month date picker that date fields open with Up or Down.
#pragma once
#include <string>

#include "base/date.h"
#include "run/run.h"

namespace entry {

// What the picker keeps between keys.
struct CalendarState {
  base::Date C_DATE;     // the highlighted date
  int SHOW_MONTH = 0;    // the month now drawn, as year * 12 + month
  int C_WEEK_LIN = 3;    // screen row of the highlighted date's week
  base::Date C_OLDDATE;  // the date last highlighted ...
  int C_OLD_ROW = 0;     // ... and its screen place
  int C_OLD_COL = 0;
};

// Pops the calendar up on rows 0 to 9, columns 24 to 55, on the month of
// `start` (today when empty), and lets the cursor keys move the highlighted
// day.  Returns "mm/dd/yy", or eight blanks on Esc.  The frame stays on the
// screen: the caller saves and restores what it covers.
std::string CALENDAR(run::Run& run, base::Date start);

// Draws the month of state.C_DATE on rows 1 to 8 and highlights the day.
void CAL_DISPLA(run::Run& run, CalendarState& state);

// The screen column of a weekday's day number cell (Sunday = 1 at 26).
constexpr int calendar_column(int weekday) {
  return 22 + 4 * weekday;
}

}  // namespace entry
