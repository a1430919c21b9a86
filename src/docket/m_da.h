// The docket's Add screen: one docket entry after another, a critical
// deadline with its three advance reminders, a trial with its six
// preparation deadlines.
#pragma once
#include <string>

#include "base/date.h"
#include "base/decimal.h"
#include "run/run.h"

namespace docket {

// The working values of the Add screen.  The date text, file number and
// time text carry over from one entry to the next.
struct AddValues {
  std::string FMDATE = "  /  /  ";  // mm/dd/yy as typed
  base::Date date;                  // the date FMDATE names, once accepted
  std::string FMFILE_NMBR = std::string(6, ' ');
  std::string FMTIME = std::string(5, ' ');  // 12-hour clock, or R...
  base::Decimal FMLENGTH;
  std::string FMEVENT1 = std::string(35, ' ');
  std::string FMEVENT2 = std::string(35, ' ');
  std::string FMCRITICAL = " ";  // the kind; "4" while a trial is entered
  std::string FMOK = "Y";        // the confirmation answer
};

// Runs the Add screen until Esc (or a blank answer from a picker).  REMCAL
// is open in the selected area with its three indexes.  Ends with the logo
// screen on rows 0 to 23.
void M_DA(run::Run& run);

// The time pick menu over the screen: a choice sets `time_text` ("01:00"),
// Esc leaves it as it was.  Borrows LEVEL1 for the bar's place.
void TIMESCR(run::Run& run, std::string& time_text);

// Appends the trial set of the working values to the selected area's
// table: the trial day (kind "3") and the preparation deadlines 5, 7, 11,
// 30, 40 and 60 days before it (kind "2"), each on the court day before
// when it falls on another day and LAWDESK.CFG says "court days = move".
// Gives the Add screen's line on the days that are no court day (or "").
std::string TRIAL1(run::Run& run, const AddValues& v);

}  // namespace docket
