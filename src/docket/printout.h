// Positioned printing for the docket printouts: texts at print rows and
// columns, the selected printer's bold and wide switches sent where the
// next text begins, and the entry line the short lists share.
#pragma once
#include <string>
#include <string_view>

#include "base/date.h"
#include "data/workspace.h"
#include "docket/court_days.h"
#include "docket/docket_common.h"
#include "run/run.h"

namespace docket {

// The kind of the current entry of the docket table.
inline bool is_critical(const data::Area& remcal) {
  return remcal.str("CRITICAL") == kCritical;
}
inline bool is_self_imposed(const data::Area& remcal) {
  return remcal.str("CRITICAL") == kSelfImposed;
}

// A stored time code of an untimed reminder ("REM  ").
bool is_untimed(std::string_view time_code);

// A time code on the 12-hour clock of the lists: a stored hour above 12
// becomes the hour minus 12 without leading zero ("13:30" gives "1:30");
// any other code as stored ("09:30", "REM  ").
std::string clock_time(std::string_view time_code);
// The same in the five places of the monthly lists, a blank in front of
// a converted hour ("13:30" gives " 1:30").
std::string list_time(std::string_view time_code);

// "Tuesday, March 15": weekday, month and day number, as the day headings
// of the printouts write a date.
std::string day_heading(base::Date d);

base::Date first_of_month(base::Date d);
base::Date last_of_month(base::Date d);

// In date order (index REMCAL): goes to the first entry dated from `from`
// to `to`, seeking each day in turn.  False, at end of file, when there is
// none.
bool seek_first_dated(data::Area& remcal, base::Date from, base::Date to);

class Printout {
 public:
  explicit Printout(run::Run& run) : run_(run) {}

  // A text at a print row and column (a row above the current one is on
  // the next page).
  void say(int row, int col, std::string_view text);
  // The same with control codes sent first, once the head is at row, col.
  void say(int row, int col, std::string_view text, const std::string& codes);
  // A text where the head stands.
  void out(std::string_view text);
  // A run of dashes from `from` up to and including column `to`.
  void dashes(int row, int from, int to);
  void codes(const std::string& bytes);
  void bold_off() { codes(run_.pr.PR_OFFBOLD); }
  const std::string& bold() const { return run_.pr.PR_ONBOLD; }
  const std::string& wide() const { return run_.pr.PR_ONWIDE; }
  const std::string& narrow() const { return run_.pr.PR_OFFWIDE; }
  void eject();
  int col() const;

 private:
  run::Run& run_;
};

// The page test of the short lists: from row 50 on, the page is ejected
// and printing goes on at row 4.
void short_list_page_test(Printout& p, int& prow);

// One entry of a short list at print row `prow`, from column `col`: the
// date, the 12-hour time ten columns on, FILE_NMBR and EVENT1 six columns
// further, and EVENT2 on the next row (when not blank) seven columns after
// that; then the next row and the page test.  A date that is no court day
// has its mark ("SUN", "HOLIDAY: ...") after EVENT1, in the free columns up
// to 79.
void short_list_entry(Printout& p, const data::Area& remcal, int& prow, int col,
                      const CourtCalendar& court);

// The notes part of a day heading, `width` places: the day's mark when it
// is no court day ("SUN", "HOL: Memorial Day"), then dashes.
std::string notes_dashes(const CourtCalendar& court, base::Date day, size_t width);

}  // namespace docket
