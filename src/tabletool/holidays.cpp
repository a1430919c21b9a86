// lawdesk-table holidays [DIR] [YEAR]: the court holidays the docket keeps
// in a year, one a line: the day it is kept, its weekday, its name and
// where it comes from (the federal rules, or a file of the office's
// holidays folder).  Days kept off a weekend say "observed".
#include <ctime>
#include <iomanip>
#include <string>

#include "docket/court_days.h"
#include "office/drives.h"
#include "tabletool/commands.h"

namespace tabletool {

namespace {

constexpr std::string_view kUsage = "usage: lawdesk-table holidays [DIR] [YEAR]\n";

bool is_year(const std::string& s) {
  return s.size() == 4 && s.find_first_not_of("0123456789") == std::string::npos &&
         std::stoi(s) >= 1900;
}

int this_year() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return tm.tm_year + 1900;
}

}  // namespace

int holidays(const Args& args, std::ostream& out, std::ostream& err) {
  std::filesystem::path dir = ".";
  int year = 0;
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h") {
      out << kUsage
          << "\nLists the court holidays of YEAR (default: this year) as the docket keeps\n"
             "them: the federal court holidays, a fixed-date one on a Saturday kept on the\n"
             "Friday before and on a Sunday on the Monday after, and the all-day events of\n"
             "the iCalendar files in the folder LAWDESK.CFG names (\"holidays = FOLDER\").\n"
             "Saturdays and Sundays are never court days either.\n";
      return kDone;
    }
    if (is_year(a) && year == 0) {
      year = std::stoi(a);
    } else if (!a.empty() && a[0] != '-' && dir == ".") {
      dir = a;
    } else {
      err << "lawdesk-table holidays: unexpected argument " << a << "\n" << kUsage;
      return kBadLine;
    }
  }
  if (year == 0) year = this_year();
  try {
    run::Drives drives(full_path(dir));
    drives.load_config();
    const docket::CourtCalendar calendar = docket::court_calendar(drives);
    for (const std::string& p : calendar.problems()) err << "lawdesk-table holidays: " << p << "\n";
    for (const docket::Holiday& h : calendar.holidays(year)) {
      std::string name = h.name + (h.observed ? " (observed)" : "");
      out << docket::weekday_date(h.day) << "  " << std::left << std::setw(36) << name << " "
          << h.source << "\n";
    }
    return kDone;
  } catch (const std::exception& e) {
    err << "lawdesk-table holidays: " << e.what() << "\n";
    return kFailed;
  }
}

}  // namespace tabletool
