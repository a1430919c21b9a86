// The appellate timetable: for a casefile and the day its judgement was
// signed, the dates the appeal steps fall due printed in one of two
// schedules, and four critical-deadline ticklers put into the docket.
#pragma once
#include <string>
#include <vector>

#include "base/date.h"
#include "run/run.h"

namespace docket {

// The working values of the appeals screen.
struct AppealValues {
  std::string MFILE_NMBR = std::string(6, ' ');
  base::Date MJUDGEMENT;  // empty until a date is accepted
  bool MMOTION = true;    // a motion for new trial was or will be filed
  bool MTICKLERS = true;
};

// One tickler of a schedule: its day after the judgement and its text.
struct Tickler {
  int days;
  const char* text;
};
const std::vector<Tickler>& ticklers(bool motion);

// The screen and its loop.  REMCAL is open in the selected area with its
// three indexes; CURRENT takes that area while the screen runs, REMCAL
// area 2, and REMCAL is back in its area, in date order, on leaving.
void M_DPA(run::Run& run);

// Draws the form with the values it shows.
void M_DPAS(run::Run& run, const AppealValues& v);

// Prints the timetable of the current CURRENT record after the printer
// prompt (Esc there prints nothing).
void M_DPAP(run::Run& run, const AppealValues& v);

// Appends the four ticklers of the schedule to REMCAL: untimed critical
// deadlines with the client's name on the second line.
void M_DPAM(run::Run& run, const AppealValues& v);

}  // namespace docket
