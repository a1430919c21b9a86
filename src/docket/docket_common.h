// What every docket screen and printout shares: the kinds of entry, the
// time codes, and the docket table opened as the Docket menu opens it.
#pragma once
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "base/date.h"
#include "base/decimal.h"
#include "data/workspace.h"
#include "run/run.h"
#include "ui/form.h"

namespace docket {

// CRITICAL: the kind of a docket entry.  "1" and blank are both a reminder.
inline constexpr std::string_view kReminder = "1";
inline constexpr std::string_view kSelfImposed = "2";
inline constexpr std::string_view kCritical = "3";

// TIME of an untimed reminder; it sorts after every clock time of its day.
inline constexpr std::string_view kUntimed = "REM  ";

// The docket's index files in the order the Docket menu opens them: 1 date
// and time, 2 casefile, 3 kind.
const std::vector<std::string>& remcal_indexes();

// USE REMCAL with its three indexes in the selected work area (the retry
// question when a file will not open), on its first record.
void open_remcal(run::Run& run);

// The number value of a text as xBase reads it: leading blanks skipped, an
// optional sign, then the digits up to the first other character; 0 when
// there are none.
int text_value(std::string_view s);

// A time typed on the 12-hour clock of a working day ("01:30", "R", ...):
// hours 1 to 12 and minutes 0 to 59, or a text beginning with R (either
// case) for an untimed reminder.
bool time_text_ok(std::string_view time_text);

// The stored TIME code of an accepted time text: hours 1 to 6 are the
// afternoon (01:30 is 13:30), 7 to 12 stay, each as two digits, a colon and
// two digits; an R text is "REM  ".
std::string time_code(std::string_view time_text);

// One docket entry, as the screens that make entries build it.
struct Entry {
  base::Date day;
  std::string time = std::string(kUntimed);
  std::string file_nmbr;
  std::string event1, event2;
  std::string kind = " ";
  base::Decimal length;
};

// Appends the entries to the docket table in `remcal`, in their order, as
// one group: all of them are stored or none (a write that fails asks the
// retry question; N leaves the screen with none of them).  Every open index
// of the area is kept current, and texts are cut to their fields' widths.
void store_entries(run::Run& run, data::Area& remcal, const std::vector<Entry>& group,
                   std::source_location at = std::source_location::current());

// Reads the fields (built with ui::field, as every screen builds them) as
// one form and gives the key that ended the read.
// With `up_down` READEXIT is on for the read: Up on the first field and
// Down on the last end it.
int read_form(run::Run& run, std::vector<ui::Field> fields, bool up_down = false);

}  // namespace docket
