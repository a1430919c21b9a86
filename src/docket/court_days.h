// The office's court calendar: which days a court is open.  Saturdays,
// Sundays and holidays are not court days.  The holidays are the US federal
// court holidays by their rules (a fixed-date holiday on a Saturday is kept
// on the Friday before, on a Sunday on the Monday after) and the all-day
// events of the iCalendar files in the folder that LAWDESK.CFG names
// ("holidays = FOLDER"): a court's or a state's published holiday calendar.
#pragma once
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/date.h"
#include "office/drives.h"

namespace docket {

struct Holiday {
  base::Date day;         // the day it is kept
  std::string name;       // "Memorial Day"
  std::string source;     // "federal", or the iCalendar file's name
  bool observed = false;  // kept on another day than its own (a weekend)
};

// The federal court holidays kept in `year`, in date order.  New Year's Day
// of the next year on a Saturday is kept on December 31st of this one.
std::vector<Holiday> federal_holidays(int year);

class CourtCalendar {
 public:
  // The federal holidays alone.
  CourtCalendar() = default;

  // The all-day events of every *.ics file in `dir`; a file libical cannot
  // read, or a folder that is not there, is named in problems().
  void add_folder(const std::filesystem::path& dir);
  // The all-day events of one calendar's text; false when it is no calendar.
  bool add_calendar(std::string_view text, const std::string& source);

  // The first holiday kept on `d` (the federal one before the files'), if any.
  std::optional<Holiday> holiday(base::Date d) const;
  bool court_day(base::Date d) const;
  // What a non-court day is: "HOLIDAY: Memorial Day", "SAT", "SUN"; empty
  // for a court day (and for the empty date).
  std::string mark(base::Date d) const;
  // The same in at most `width` places: whole when it fits, else (from 14
  // places) the holiday's name after "HOL: ", cut, or "HOLIDAY".
  std::string mark(base::Date d, size_t width) const;
  // The first court day from `d` on, and the last one up to `d`.
  base::Date next_court_day(base::Date d) const;
  base::Date court_day_before(base::Date d) const;

  // Every holiday kept in `year`, federal and from the files, in date order.
  std::vector<Holiday> holidays(int year) const;
  const std::vector<std::string>& problems() const { return problems_; }

 private:
  const std::vector<Holiday>& federal(int year) const;
  mutable std::map<int, std::vector<Holiday>> federal_;
  std::multimap<base::Date, Holiday> files_;
  std::vector<std::string> problems_;
};

// The court calendar of the office whose LAWDESK.CFG `drives` read: the
// federal holidays and the files of its holidays folder (relative to the
// start directory).
CourtCalendar court_calendar(const run::Drives& drives);

// The same, kept while the holidays folder is unchanged (its modification
// time): the screens and printouts ask it for every date they show.
const CourtCalendar& office_calendar(const run::Drives& drives);

// "court days = move": dates computed onto a non-court day are moved
// (deadlines forward, reminders back); the default marks them only.
bool move_to_court_days(const run::Drives& drives);

// A computed docket date and where it is kept: with `move` a reminder or
// tickler (which must come before what it reminds of) goes to the court day
// before, a deadline counted forward to the next court day; without, it
// stays on its day and only its mark tells.
struct Placed {
  base::Date computed;  // the day the rule counts to
  base::Date day;       // the day the entry is kept on
  std::string mark;     // the computed day's mark; empty for a court day
  bool moved() const { return day != computed; }
};
Placed place_reminder(const CourtCalendar& court, bool move, base::Date computed);
Placed place_deadline(const CourtCalendar& court, bool move, base::Date computed);

// A second line that says its entry was moved: " WAS SUN 05/25" (or
// " WAS SUN", " WAS HOL") after its text, when it fits in `width`; the line
// unchanged when it does not or the entry was not moved.
std::string moved_line(std::string line, const Placed& p, size_t width);

// "Sun 02/28/27": a date with its weekday's first three letters.
std::string weekday_date(base::Date d);

}  // namespace docket
