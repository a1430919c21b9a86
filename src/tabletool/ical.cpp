// lawdesk-table ical [DIR] [--from YYYY-MM-DD] [--to YYYY-MM-DD] [FILE.ics]:
// the docket as an iCalendar file (RFC 5545), built and checked with
// libical.  Each event is checked against the standard's restrictions and
// read back by libical's parser before it is written; the file is written
// beside its place and renamed over it, so a failed export leaves the old
// file as it was.
#include "docket/ical.h"

#include <libical/ical.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "base/date.h"
#include "base/text.h"
#include "data/workspace.h"
#include "office/lock.h"
#include "tabletool/commands.h"
#include "tabletool/options.h"

namespace tabletool {

namespace {

constexpr std::string_view kUsage =
    "usage: lawdesk-table ical [DIR] [--from YYYY-MM-DD] [--to YYYY-MM-DD] [FILE.ics]\n";

void ical_help(std::ostream& os) {
  os << kUsage
     << "\nWrites the office's docket (REMCAL) as an iCalendar file that calendar\n"
        "programs import: one event per docket entry dated from --from to --to (both\n"
        "included; no bound when left out).  Timed entries start at their time and\n"
        "last their planned length; untimed reminders are all-day events.  The kind\n"
        "is the event's category, critical deadlines are marked \"** \" in the title\n"
        "(self-imposed ones \"* \"), and the description holds the casefile number,\n"
        "the client's name and the entry's second line.  Each entry keeps its UID\n"
        "from one export to the next, so importing again updates the events.\n"
        "DIR is the office directory (default: the current directory); FILE.ics\n"
        "(default, or \"-\": standard output) is replaced whole.\n";
}

// YYYY-MM-DD, a real day.
std::optional<base::Date> iso_date(const std::string& text) {
  int y = 0, m = 0, d = 0;
  char tail = 0;
  if (text.size() != 10 || std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3 ||
      text[4] != '-' || text[7] != '-')
    return std::nullopt;
  return base::Date::from_ymd(y, m, d);
}

struct IcalOptions {
  std::filesystem::path dir = ".";
  std::string file;  // empty or "-": standard output
  base::Date from, to;
};

bool ends_with_ics(const std::string& s) {
  return s.size() >= 4 && base::iequals(std::string_view(s).substr(s.size() - 4), ".ics");
}

// Reads the arguments; a message when they are not of the command's form.
std::optional<std::string> parse(const Args& args, IcalOptions& o, bool& help) {
  std::vector<std::string> positional;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      help = true;
      return std::nullopt;
    }
    if (a == "--from" || a == "--to" || a.rfind("--from=", 0) == 0 || a.rfind("--to=", 0) == 0) {
      const bool from = a.rfind("--from", 0) == 0;
      std::string value;
      if (const size_t eq = a.find('='); eq != std::string::npos) {
        value = a.substr(eq + 1);
      } else if (i + 1 < args.size()) {
        value = args[++i];
      } else {
        return a + " needs a date";
      }
      const auto date = iso_date(value);
      if (!date) return "not a date (YYYY-MM-DD): " + value;
      (from ? o.from : o.to) = *date;
      continue;
    }
    if (a.size() > 1 && a[0] == '-') return "unknown option " + a;
    positional.push_back(a);
  }
  if (positional.size() > 2) return "too many arguments";
  if (positional.size() == 2) {
    o.dir = positional[0];
    o.file = positional[1];
  } else if (positional.size() == 1) {
    if (ends_with_ics(positional[0]) || positional[0] == "-") {
      o.file = positional[0];
    } else {
      o.dir = positional[0];
    }
  }
  if (!o.from.empty() && !o.to.empty() && o.to < o.from) return "--to is before --from";
  return std::nullopt;
}

// libical's objects, freed at the end of their scope.
struct FreeComponent {
  void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using Component = std::unique_ptr<icalcomponent, FreeComponent>;
struct FreeText {
  void operator()(char* s) const { icalmemory_free_buffer(s); }
};
using Text = std::unique_ptr<char, FreeText>;

icaltimetype day_of(base::Date d) {
  icaltimetype t = icaltime_null_date();
  t.year = d.year();
  t.month = d.month();
  t.day = d.day();
  return t;
}

// A floating local time: the office's clock, whatever zone the calendar is in.
icaltimetype time_of(base::Date d, int minute) {
  icaltimetype t = icaltime_null_time();
  t.year = d.year();
  t.month = d.month();
  t.day = d.day();
  t.hour = minute / 60;
  t.minute = minute % 60;
  return t;
}

icalcomponent* vevent(const docket::CalendarEvent& e, icaltimetype stamp) {
  icalcomponent* ev = icalcomponent_new(ICAL_VEVENT_COMPONENT);
  icalcomponent_add_property(ev, icalproperty_new_uid(e.uid.c_str()));
  icalcomponent_add_property(ev, icalproperty_new_dtstamp(stamp));
  if (e.all_day) {
    icaltimetype start = day_of(e.day), end = day_of(e.day + 1);
    icalcomponent_add_property(ev, icalproperty_new_dtstart(start));
    icalcomponent_add_property(ev, icalproperty_new_dtend(end));
  } else {
    icaltimetype start = time_of(e.day, e.start_minute);
    icalcomponent_add_property(ev, icalproperty_new_dtstart(start));
    if (e.minutes > 0) {
      icaltimetype end = start;
      icaltime_adjust(&end, 0, 0, e.minutes, 0);
      icalcomponent_add_property(ev, icalproperty_new_dtend(end));
    }
  }
  icalcomponent_add_property(ev, icalproperty_new_summary(e.summary.c_str()));
  icalcomponent_add_property(ev, icalproperty_new_categories(e.category.c_str()));
  if (!e.description.empty())
    icalcomponent_add_property(ev, icalproperty_new_description(e.description.c_str()));
  return ev;
}

std::string text_of(icalproperty* p) {
  Text t(icalproperty_as_ical_string_r(p));
  return t ? std::string(t.get()) : std::string();
}

// Writes the calendar of the docket in `db` to `os`; an error text when
// libical refuses an event.
std::optional<std::string> write_calendar(const IcalOptions& o, data::Workspace& db,
                                          std::ostream& os) {
  Component cal(icalcomponent_new_vcalendar());
  icalproperty* props[] = {icalproperty_new_version("2.0"),
                           icalproperty_new_prodid("-//lawdesk//docket//EN"),
                           icalproperty_new_calscale("GREGORIAN")};
  os << "BEGIN:VCALENDAR\r\n";
  for (icalproperty* p : props) {
    icalcomponent_add_property(cal.get(), p);
    os << text_of(p);
  }
  const icaltimetype stamp =
      icaltime_from_timet_with_zone(std::time(nullptr), 0, icaltimezone_get_utc_timezone());

  std::optional<std::string> refused;
  docket::calendar_events(db, o.from, o.to, [&](const docket::CalendarEvent& e) {
    if (refused) return;
    icalcomponent* ev = vevent(e, stamp);
    icalcomponent_add_component(cal.get(), ev);
    // The standard's restrictions for its properties, and the event
    // read back as written.
    const bool allowed = icalrestriction_check(cal.get()) == 1;
    Text text(icalcomponent_as_ical_string_r(ev));
    icalcomponent_remove_component(cal.get(), ev);
    Component owned(ev);
    Component back(text ? icalparser_parse_string(text.get()) : nullptr);
    if (!allowed || !text || !back || icalcomponent_count_errors(owned.get()) != 0 ||
        icalcomponent_count_errors(back.get()) != 0) {
      refused = "libical refused the event of the docket entry " + e.day.mdy() + " " + e.summary;
      return;
    }
    os << text.get();
  });
  if (refused) return refused;
  os << "END:VCALENDAR\r\n";
  return std::nullopt;
}

}  // namespace

int ical(const Args& args, std::ostream& out, std::ostream& err) {
  IcalOptions o;
  bool help = false;
  if (auto bad = parse(args, o, help)) {
    err << "lawdesk-table ical: " << *bad << "\n" << kUsage;
    return kBadLine;
  }
  if (help) {
    ical_help(out);
    return kDone;
  }
  try {
    // One program at a time on the office: the docket is read while no copy
    // of lawdesk can change it, and the office is held before anything is
    // written (while another program has it, no calendar is begun).
    const std::filesystem::path data_dir = data_directory(o.dir);
    run::OfficeLock lock(data_dir, "lawdesk-table", false);
    data::Workspace db(data_dir);
    write_output(
        o.file,
        [&](std::ostream& os) {
          if (auto refused = write_calendar(o, db, os)) throw std::runtime_error(*refused);
        },
        out);
    return kDone;
  } catch (const std::exception& e) {
    err << "lawdesk-table ical: " << e.what() << "\n";
    return kFailed;
  }
}

}  // namespace tabletool
