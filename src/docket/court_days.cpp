/*
 * Answers, for a date, whether a court sits on it, what keeps it closed and where a docket entry
 * computed onto it is kept. Federal holidays are worked out from rules for the year asked about
 * and kept per year; all-day events from iCalendar files are stored day by day beside them. Both
 * sources meet in the single-day lookup, on which the court-day test, the marks and the moves in
 * either direction rest. Callers get a calendar from the settings, kept between calls, and pass it
 * to the placing functions, whose result supplies the note about a moved entry.
 */
#include "docket/court_days.h"

#include <libical/ical.h>

#include <algorithm>
#include <memory>
#include <set>
#include <system_error>

#include "base/files.h"
#include "base/text.h"

namespace docket {

namespace fs = std::filesystem;

namespace {

constexpr int kMonday = 2, kThursday = 5, kSaturday = 7, kSunday = 1;

// The date must exist: the optional from from_ymd is dereferenced unchecked, so pass only days
// known to be in their month.
base::Date ymd(int y, int m, int d) {
  return *base::Date::from_ymd(y, m, d);
}

// The n-th given weekday (1 Sunday ... 7 Saturday) of a month.
base::Date nth_weekday(int year, int month, int weekday, int n) {
  // Thanksgiving 2025: November 1 is a Saturday (7), so (5 - 7 + 7) % 7 gives 5 days to the first
  // Thursday, and 21 more give November 27.
  const base::Date first = ymd(year, month, 1);
  return first + ((weekday - first.weekday() + 7) % 7 + 7 * (n - 1));
}

base::Date last_weekday(int year, int month, int weekday) {
  // Memorial Day 2025: May 31 is a Saturday (7), (7 - 2 + 7) % 7 is 5, and five days back is May
  // 26.
  const base::Date last = ymd(year, month, base::days_in_month(year, month));
  return last - ((last.weekday() - weekday + 7) % 7);
}

// The holidays whose own day is in `year`, each on the day it is kept.
std::vector<Holiday> rules_of(int year) {
  // A day kept here may fall outside the year passed in: January 1, 2028 is a Saturday, so the
  // rules of 2028 put New Year's Day on December 31, 2027. The caller sorts by the kept day's
  // year.
  std::vector<Holiday> out;
  auto fixed = [&](int month, int day, const char* name) {
    Holiday h{ymd(year, month, day), name, "federal", false};
    // On a Saturday the Friday before, on a Sunday the Monday after.
    if (h.day.weekday() == kSaturday) h = {h.day - 1, name, "federal", true};
    // A holiday just moved from Saturday is now on a Friday, so this second test cannot move it
    // again.
    if (h.day.weekday() == kSunday) h = {h.day + 1, name, "federal", true};
    out.push_back(h);
  };
  auto floating = [&](base::Date d, const char* name) {
    out.push_back({d, name, "federal", false});
  };
  // The switch to Monday observance took effect in 1971; earlier years use the fixed dates, with
  // their weekend shift.
  const bool monday_rules = year >= 1971;
  fixed(1, 1, "New Year's Day");
  if (year >= 1986) floating(nth_weekday(year, 1, kMonday, 3), "Martin Luther King Jr. Day");
  if (monday_rules) {
    floating(nth_weekday(year, 2, kMonday, 3), "Washington's Birthday");
    floating(last_weekday(year, 5, kMonday), "Memorial Day");
  } else {
    fixed(2, 22, "Washington's Birthday");
    fixed(5, 30, "Memorial Day");
  }
  if (year >= 2021) fixed(6, 19, "Juneteenth");
  fixed(7, 4, "Independence Day");
  floating(nth_weekday(year, 9, kMonday, 1), "Labor Day");
  if (monday_rules) {
    floating(nth_weekday(year, 10, kMonday, 2), "Columbus Day");
  } else {
    fixed(10, 12, "Columbus Day");
  }
  // From 1971 to 1977 Veterans Day was the fourth Monday of October.
  if (year >= 1971 && year <= 1977) {
    floating(nth_weekday(year, 10, kMonday, 4), "Veterans Day");
  } else {
    fixed(11, 11, "Veterans Day");
  }
  floating(nth_weekday(year, 11, kThursday, 4), "Thanksgiving Day");
  fixed(12, 25, "Christmas Day");
  return out;
}

// An impossible date becomes the empty date, which the adding step below skips.
base::Date date_of(icaltimetype t) {
  if (auto d = base::Date::from_ymd(t.year, t.month, t.day)) return *d;
  return base::Date();
}

// The last year a recurring holiday of a file is followed to.
constexpr int kLastYear = 2099;

struct FreeComponent {
  void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};

}  // namespace

std::vector<Holiday> federal_holidays(int year) {
  std::vector<Holiday> out;
  // The following year is needed for a New Year's Day kept on December 31; the test on the kept
  // day's year drops the rest of the neighbours' holidays.
  for (int y : {year - 1, year, year + 1})
    for (const Holiday& h : rules_of(y))
      if (h.day.year() == year) out.push_back(h);
  std::stable_sort(out.begin(), out.end(),
                   [](const Holiday& a, const Holiday& b) { return a.day < b.day; });
  return out;
}

// Fills the mutable cache on first use of a year. Map nodes stay put, so a reference handed out
// earlier survives the adding of other years.
const std::vector<Holiday>& CourtCalendar::federal(int year) const {
  auto it = federal_.find(year);
  if (it == federal_.end()) it = federal_.emplace(year, federal_holidays(year)).first;
  return it->second;
}

bool CourtCalendar::add_calendar(std::string_view text, const std::string& source) {
  std::unique_ptr<icalcomponent, FreeComponent> root(
      icalparser_parse_string(std::string(text).c_str()));
  if (!root) return false;
  bool any_calendar = false;
  // Reaching a calendar is enough to count as success, even when it has no all-day events.
  auto events = [&](icalcomponent* cal) {
    any_calendar = true;
    for (icalcomponent* ev = icalcomponent_get_first_component(cal, ICAL_VEVENT_COMPONENT); ev;
         ev = icalcomponent_get_next_component(cal, ICAL_VEVENT_COMPONENT)) {
      const icaltimetype start = icalcomponent_get_dtstart(ev);
      if (icaltime_is_null_time(start) || !start.is_date) continue;  // not an all-day event
      const char* summary = icalcomponent_get_summary(ev);
      const std::string name = summary && *summary ? summary : "Holiday";
      const icaltimetype end = icalcomponent_get_dtend(ev);
      // An all-day event covers its days up to (not including) DTEND.
      int days = 1;
      // December 24 with a DTEND of December 27 covers three days. A DTEND on or before the start
      // still leaves one day.
      if (!icaltime_is_null_time(end) && end.is_date)
        days = std::max(1, date_of(end) - date_of(start));
      // Caps the days one occurrence can add, so that a far-off DTEND cannot fill the map.
      days = std::min(days, 366);
      std::set<base::Date> except;
      for (icalproperty* p = icalcomponent_get_first_property(ev, ICAL_EXDATE_PROPERTY); p;
           p = icalcomponent_get_next_property(ev, ICAL_EXDATE_PROPERTY))
        except.insert(date_of(icalproperty_get_exdate(p)));
      // An EXDATE is matched against the first day of an occurrence and drops the whole run of
      // days. Each remaining day gets its own entry, so lookups need no knowledge of spans.
      auto add = [&](base::Date first) {
        if (first.empty() || except.count(first)) return;
        for (int i = 0; i < days; ++i) files_.emplace(first + i, Holiday{first + i, name, source});
      };
      icalproperty* rrule = icalcomponent_get_first_property(ev, ICAL_RRULE_PROPERTY);
      if (!rrule) {
        add(date_of(start));
        continue;
      }
      // When libical makes no iterator for the rule, the event still counts once, on its start
      // date.
      icalrecur_iterator* it = icalrecur_iterator_new(icalproperty_get_rrule(rrule), start);
      if (!it) {
        add(date_of(start));
        continue;
      }
      int count = 0;
      // A rule may have no end, so the year limit and the count of 2000 are what stop the loop.
      for (icaltimetype t = icalrecur_iterator_next(it);
           !icaltime_is_null_time(t) && t.year <= kLastYear && count < 2000;
           t = icalrecur_iterator_next(it), ++count)
        add(date_of(t));
      icalrecur_iterator_free(it);
    }
  };
  // libical hands back the calendar itself for a text with one, or a wrapping component when the
  // text holds several.
  if (icalcomponent_isa(root.get()) == ICAL_VCALENDAR_COMPONENT) {
    events(root.get());
  } else {
    for (icalcomponent* c = icalcomponent_get_first_component(root.get(), ICAL_VCALENDAR_COMPONENT);
         c; c = icalcomponent_get_next_component(root.get(), ICAL_VCALENDAR_COMPONENT))
      events(c);
  }
  return any_calendar;
}

void CourtCalendar::add_folder(const fs::path& dir) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    problems_.push_back(dir.string() + ": no such folder (holidays = in LAWDESK.CFG)");
    return;
  }
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    const std::string name = e.path().filename().string();
    if (e.is_regular_file(ec) && name.size() > 4 &&
        base::iequals(std::string_view(name).substr(name.size() - 4), ".ics"))
      files.push_back(e.path());
  }
  // Directory order is unspecified; sorting by path makes the order of same-day holidays from
  // different files repeatable.
  std::sort(files.begin(), files.end());
  for (const fs::path& f : files) {
    std::string text;
    try {
      text = base::read_file(f);
    } catch (const std::exception&) {
      // A bad file is noted and passed over, so the other calendars in the folder still load.
      problems_.push_back(f.filename().string() + ": cannot be read");
      continue;
    }
    if (!add_calendar(text, f.filename().string()))
      problems_.push_back(f.filename().string() + ": not an iCalendar file");
  }
}

std::optional<Holiday> CourtCalendar::holiday(base::Date d) const {
  if (d.empty()) return std::nullopt;
  // Federal holidays are tried first, so a file's entry for the same day does not replace the
  // federal name.
  for (const Holiday& h : federal(d.year()))
    if (h.day == d) return h;
  if (auto it = files_.find(d); it != files_.end()) return it->second;
  return std::nullopt;
}

bool CourtCalendar::court_day(base::Date d) const {
  return !d.empty() && d.weekday() != kSaturday && d.weekday() != kSunday && !holiday(d);
}

std::string CourtCalendar::mark(base::Date d) const {
  if (d.empty()) return "";
  // The holiday test precedes the weekend tests: a file's holiday on a Sunday is marked with its
  // name, not SUN.
  if (auto h = holiday(d)) return "HOLIDAY: " + h->name;
  if (d.weekday() == kSaturday) return "SAT";
  if (d.weekday() == kSunday) return "SUN";
  return "";
}

std::string CourtCalendar::mark(base::Date d, size_t width) const {
  std::string m = mark(d);
  if (m.size() <= width) return m;
  // A holiday's name after "HOL: " where there is room for some of it.
  if (auto h = holiday(d); h && width >= 14) return ("HOL: " + h->name).substr(0, width);
  // With width 14, Washington's Birthday becomes "HOL: Washingto"; with width 10 it falls to
  // "HOLIDAY". A width below that cuts the word itself.
  return m.substr(0, std::min(width, std::string_view("HOLIDAY").size()));
}

base::Date CourtCalendar::next_court_day(base::Date d) const {
  // The empty date is no court day, so without this return the loop would never meet its end.
  // Friday July 3, 2026, kept for Independence Day, goes to Monday July 6.
  if (d.empty()) return d;
  while (!court_day(d)) d = d + 1;
  return d;
}

base::Date CourtCalendar::court_day_before(base::Date d) const {
  // Same guard as in the forward search. A court day is returned as it is, so a caller wanting a
  // strictly earlier day passes the day before.
  if (d.empty()) return d;
  while (!court_day(d)) d = d - 1;
  return d;
}

std::vector<Holiday> CourtCalendar::holidays(int year) const {
  // A copy, because the file holidays are appended and the cached federal list must stay as it is.
  std::vector<Holiday> out = federal(year);
  for (auto it = files_.lower_bound(ymd(year, 1, 1));
       it != files_.end() && it->first.year() == year; ++it)
    out.push_back(it->second);
  // The stable sort leaves a federal holiday ahead of a file's holiday on the same day.
  std::stable_sort(out.begin(), out.end(),
                   [](const Holiday& a, const Holiday& b) { return a.day < b.day; });
  return out;
}

CourtCalendar court_calendar(const run::Drives& drives) {
  CourtCalendar c;
  const std::string folder = drives.setting("holidays");
  if (!folder.empty()) {
    fs::path dir(folder);
    if (dir.is_relative()) dir = drives.start_dir() / dir;
    c.add_folder(dir);
  }
  return c;
}

const CourtCalendar& office_calendar(const run::Drives& drives) {
  struct Kept {
    fs::path dir;
    fs::file_time_type stamp;
    CourtCalendar calendar;
  };
  static std::optional<Kept> kept;
  fs::path dir(drives.setting("holidays"));
  if (!dir.empty() && dir.is_relative()) dir = drives.start_dir() / dir;
  std::error_code ec;
  const fs::file_time_type stamp =
      dir.empty() ? fs::file_time_type() : fs::last_write_time(dir, ec);
  // Reloads when the folder setting or its time stamp differs. The returned reference is to this
  // one kept object, so a later call that reloads changes what earlier holders see.
  if (!kept || kept->dir != dir || kept->stamp != stamp)
    kept = Kept{dir, stamp, court_calendar(drives)};
  return kept->calendar;
}

bool move_to_court_days(const run::Drives& drives) {
  return base::lower(drives.setting("court days")) == "move";
}

Placed place_reminder(const CourtCalendar& court, bool move, base::Date computed) {
  // The mark belongs to the computed day, not the kept one. With moving on, Sunday 05/25/2025 puts
  // a reminder on Friday 05/23 and a deadline on Tuesday 05/27, after Memorial Day, both marked
  // SUN.
  return {computed, move ? court.court_day_before(computed) : computed, court.mark(computed)};
}

Placed place_deadline(const CourtCalendar& court, bool move, base::Date computed) {
  return {computed, move ? court.next_court_day(computed) : computed, court.mark(computed)};
}

std::string moved_line(std::string line, const Placed& p, size_t width) {
  if (!p.moved()) return line;
  line = base::rtrim(line);
  const std::string what = p.mark.rfind("HOLIDAY", 0) == 0 ? "HOL" : p.mark;
  // The longer note is tried first. At width 35, " WAS SUN 05/25" needs a text of at most 21
  // characters and " WAS SUN" one of at most 27.
  for (const std::string& note :
       {" WAS " + what + " " + p.computed.mdy().substr(0, 5), " WAS " + what})
    if (line.size() + note.size() <= width) return line + note;
  return line;
}

std::string weekday_date(base::Date d) {
  // Returns early so that no weekday name is looked up for an empty date.
  if (d.empty()) return d.mdy();
  return base::weekday_name(d.weekday()).substr(0, 3) + " " + d.mdy();
}

}  // namespace docket
