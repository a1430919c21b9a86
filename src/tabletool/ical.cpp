// lawdesk-table ical [DIR] [--from YYYY-MM-DD] [--to YYYY-MM-DD] [FILE.ics | --out FOLDER]:
// the docket as an iCalendar file (RFC 5545), built and checked with
// libical.  Each event is checked against the standard's restrictions and
// read back by libical's parser before it is written; a file is written
// beside its place and renamed over it, so a failed export leaves the old
// file as it was.  Times are the office's clock in its time zone (a TZID
// with its VTIMEZONE); critical deadlines carry an alarm.
#include "docket/ical.h"

#include <libical/ical.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/date.h"
#include "base/files.h"
#include "base/text.h"
#include "data/workspace.h"
#include "docket/court_days.h"
#include "office/drives.h"
#include "office/lock.h"
#include "tabletool/commands.h"
#include "tabletool/options.h"

namespace tabletool {

namespace {

constexpr std::string_view kUsage =
    "usage: lawdesk-table ical [DIR] [--from YYYY-MM-DD] [--to YYYY-MM-DD] "
    "[FILE.ics | --out FOLDER]\n";

void ical_help(std::ostream& os) {
  os << kUsage
     << "\nWrites the office's docket (REMCAL) as an iCalendar file that calendar\n"
        "programs import: one event per docket entry dated from --from to --to (both\n"
        "included; no bound when left out).  Timed entries start at their time in the\n"
        "office's time zone and last their planned length (an hour, or LAWDESK.CFG's\n"
        "\"event length\", when none); untimed reminders are all-day events.  The kind\n"
        "is the event's category, critical deadlines are marked \"** \" in the title\n"
        "(self-imposed ones \"* \", a trial \"TRIAL: <case name>\") and carry an alarm\n"
        "(09:00 the court day before, or LAWDESK.CFG's \"alarm\"); the description\n"
        "holds the casefile number, the client's name, the entry's second line, and\n"
        "the day's mark when it is no court day.  Each entry keeps its UID for its\n"
        "life (REMCAL.UID beside the table), so importing again updates the events;\n"
        "an entry removed from the docket since an earlier export comes as a\n"
        "cancelled event, which removes it from a calendar that imports the file.\n"
        "DIR is the office directory (default: the current directory); FILE.ics\n"
        "(default, or \"-\": standard output) is replaced whole.  --out FOLDER writes\n"
        "a calendar to subscribe to per kind of entry instead: docket.ics (all),\n"
        "critical.ics, self-imposed.ics and reminders.ics, each replaced whole and\n"
        "holding the docket as it is (no cancelled events: a subscribed calendar\n"
        "drops what the file no longer holds).\n";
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
  std::string out;   // --out: the folder of the calendars per kind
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
    if (a == "--out" || a.rfind("--out=", 0) == 0) {
      if (const size_t eq = a.find('='); eq != std::string::npos) {
        o.out = a.substr(eq + 1);
      } else if (i + 1 < args.size()) {
        o.out = args[++i];
      }
      if (o.out.empty()) return "--out needs a folder";
      continue;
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
  if (!o.out.empty() && !o.file.empty()) return "a FILE.ics and --out, not both";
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

// The office's time zone: LAWDESK.CFG's "time zone", else the system's
// (TZ, /etc/timezone, the zone /etc/localtime links to), else UTC.
std::string zone_name(const run::Drives& drives) {
  if (std::string z = base::trim(drives.setting("time zone")); !z.empty()) return z;
  auto from_path = [](std::string p) {
    const std::string marker = "zoneinfo/";
    if (const size_t at = p.find(marker); at != std::string::npos) p = p.substr(at + marker.size());
    return p;
  };
  if (const char* tz = std::getenv("TZ"); tz && *tz) {
    std::string z = tz;
    if (z[0] == ':') z = z.substr(1);
    if (z.find('/') != std::string::npos || z == "UTC") return from_path(z);
  }
  if (std::ifstream f("/etc/timezone"); f) {
    std::string z;
    if (std::getline(f, z) && !base::trim(z).empty()) return base::trim(z);
  }
  char link[PATH_MAX];
  if (const ssize_t n = readlink("/etc/localtime", link, sizeof link - 1); n > 0)
    return from_path(std::string(link, static_cast<size_t>(n)));
  return "Etc/UTC";
}

// The zone of that name as libical knows it; UTC and GMT are Etc/UTC.
icaltimezone* find_zone(std::string name) {
  if (name == "UTC" || name == "GMT" || name == "Z") name = "Etc/UTC";
  return icaltimezone_get_builtin_timezone(name.c_str());
}

// The office's settings of the calendar.
struct Office {
  std::string tzid;
  icaltimezone* zone = nullptr;
  docket::CalendarOptions events;
};

Office office_settings(const run::Drives& drives) {
  Office office;
  office.tzid = zone_name(drives);
  office.zone = find_zone(office.tzid);
  if (!office.zone)
    throw std::runtime_error("unknown time zone " + office.tzid +
                             " (LAWDESK.CFG: time zone = Area/City)");
  if (const std::string length = drives.setting("event length"); !length.empty())
    office.events.default_minutes =
        static_cast<int>(std::strtod(length.c_str(), nullptr) * 60 + 0.5);
  if (std::string alarm = base::lower(drives.setting("alarm")); !alarm.empty()) {
    if (alarm == "none") {
      office.events.alarms = false;
    } else {
      std::istringstream in(alarm);
      std::string at;
      int days = 1;
      in >> at >> days;
      office.events.alarm_minute = std::stoi(at.substr(0, 2)) * 60 + std::stoi(at.substr(3, 2));
      office.events.alarm_days = days;
    }
  }
  return office;
}

icaltimetype day_of(base::Date d) {
  icaltimetype t = icaltime_null_date();
  t.year = d.year();
  t.month = d.month();
  t.day = d.day();
  return t;
}

// The office's clock on a day, in its zone.
icaltimetype time_of(base::Date d, int minute, icaltimezone* zone) {
  icaltimetype t = icaltime_null_time();
  t.year = d.year();
  t.month = d.month();
  t.day = d.day();
  t.hour = minute / 60;
  t.minute = minute % 60;
  return icaltime_set_timezone(&t, zone);
}

icalproperty* with_tzid(icalproperty* p, const Office& office) {
  icalproperty_add_parameter(p, icalparameter_new_tzid(office.tzid.c_str()));
  return p;
}

// The zone's VTIMEZONE under the plain zone name, its rules from 1970 on.
icalcomponent* vtimezone(const Office& office) {
  icalcomponent* tz = icalcomponent_new_clone(icaltimezone_get_component(office.zone));
  icaltimetype start = icaltime_null_time();
  start.year = 1970;
  start.month = 1;
  start.day = 1;
  start = icaltime_set_timezone(&start, icaltimezone_get_utc_timezone());
  icaltimezone_truncate_vtimezone(tz, start, icaltime_null_time(), 0);
  if (icalproperty* id = icalcomponent_get_first_property(tz, ICAL_TZID_PROPERTY))
    icalproperty_set_tzid(id, office.tzid.c_str());
  // libical's own location line says nothing the TZID does not.
  while (icalproperty* x = icalcomponent_get_first_property(tz, ICAL_X_PROPERTY)) {
    icalcomponent_remove_property(tz, x);
    icalproperty_free(x);
  }
  return tz;
}

icalcomponent* vevent(const docket::CalendarEvent& e, const Office& office, icaltimetype stamp) {
  icalcomponent* ev = icalcomponent_new(ICAL_VEVENT_COMPONENT);
  icalcomponent_add_property(ev, icalproperty_new_uid(e.uid.c_str()));
  icalcomponent_add_property(ev, icalproperty_new_dtstamp(stamp));
  icalcomponent_add_property(ev, icalproperty_new_sequence(e.sequence));
  if (e.all_day) {
    icalcomponent_add_property(ev, icalproperty_new_dtstart(day_of(e.day)));
    icalcomponent_add_property(ev, icalproperty_new_dtend(day_of(e.day + 1)));
  } else {
    const icaltimetype start = time_of(e.day, e.start_minute, office.zone);
    icaltimetype end = start;
    icaltime_adjust(&end, 0, 0, e.minutes, 0);
    icalcomponent_add_property(ev, with_tzid(icalproperty_new_dtstart(start), office));
    icalcomponent_add_property(ev, with_tzid(icalproperty_new_dtend(end), office));
  }
  icalcomponent_add_property(ev, icalproperty_new_summary(e.summary.c_str()));
  icalcomponent_add_property(ev, icalproperty_new_categories(e.category.c_str()));
  if (e.cancelled) {
    icalcomponent_add_property(ev, icalproperty_new_status(ICAL_STATUS_CANCELLED));
    return ev;
  }
  if (!e.description.empty())
    icalcomponent_add_property(ev, icalproperty_new_description(e.description.c_str()));
  if (e.alarm) {
    // An alarm at a moment: the office's clock on the alarm day, in UTC as
    // the standard asks of an absolute trigger.
    icalcomponent* alarm = icalcomponent_new(ICAL_VALARM_COMPONENT);
    icalcomponent_add_property(alarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
    icaltriggertype trigger;
    trigger.time = icaltime_convert_to_zone(time_of(e.alarm_day, e.alarm_minute, office.zone),
                                            icaltimezone_get_utc_timezone());
    trigger.duration = icaldurationtype_null_duration();
    icalcomponent_add_property(alarm, icalproperty_new_trigger(trigger));
    icalcomponent_add_property(alarm, icalproperty_new_description(e.summary.c_str()));
    icalcomponent_add_component(ev, alarm);
  }
  return ev;
}

std::string text_of(icalproperty* p) {
  Text t(icalproperty_as_ical_string_r(p));
  return t ? std::string(t.get()) : std::string();
}

// Writes one calendar of `events` to `os`; an error text when libical
// refuses an event.
std::optional<std::string> write_calendar(const std::vector<docket::CalendarEvent>& events,
                                          const Office& office, const std::string& name,
                                          std::ostream& os) {
  Component cal(icalcomponent_new_vcalendar());
  std::vector<icalproperty*> props = {icalproperty_new_version("2.0"),
                                      icalproperty_new_prodid("-//lawdesk//docket//EN"),
                                      icalproperty_new_calscale("GREGORIAN")};
  if (!name.empty()) {
    icalproperty* n = icalproperty_new_x(name.c_str());
    icalproperty_set_x_name(n, "X-WR-CALNAME");
    props.push_back(n);
  }
  os << "BEGIN:VCALENDAR\r\n";
  for (icalproperty* p : props) {
    icalcomponent_add_property(cal.get(), p);
    os << text_of(p);
  }
  {
    // The zone checked once by itself; the events are checked one by one
    // in a calendar of their own.
    Component zone(icalcomponent_new_vcalendar());
    icalcomponent* tz = vtimezone(office);
    icalcomponent_add_component(zone.get(), tz);
    Text text(icalcomponent_as_ical_string_r(tz));
    if (!text || icalcomponent_count_errors(tz) != 0)
      return "libical could not write the time zone " + office.tzid;
    os << text.get();
  }
  const icaltimetype stamp =
      icaltime_from_timet_with_zone(std::time(nullptr), 0, icaltimezone_get_utc_timezone());
  for (const docket::CalendarEvent& e : events) {
    icalcomponent* ev = vevent(e, office, stamp);
    icalcomponent_add_component(cal.get(), ev);
    // The standard's restrictions for its properties, and the event
    // read back as written.
    const bool allowed = icalrestriction_check(cal.get()) == 1;
    Text text(icalcomponent_as_ical_string_r(ev));
    icalcomponent_remove_component(cal.get(), ev);
    Component owned(ev);
    Component back(text ? icalparser_parse_string(text.get()) : nullptr);
    if (!allowed || !text || !back || icalcomponent_count_errors(owned.get()) != 0 ||
        icalcomponent_count_errors(back.get()) != 0)
      return "libical refused the event of the docket entry " + e.day.mdy() + " " + e.summary;
    os << text.get();
  }
  os << "END:VCALENDAR\r\n";
  return std::nullopt;
}

// The calendars of --out: one of every entry, and one per kind.
struct Feed {
  const char* file;
  const char* name;
  bool (*holds)(const docket::CalendarEvent&);
};
const Feed kFeeds[] = {
    {"docket.ics", "Docket", [](const docket::CalendarEvent&) { return true; }},
    {"critical.ics", "Docket: critical deadlines",
     [](const docket::CalendarEvent& e) { return e.kind == "3"; }},
    {"self-imposed.ics", "Docket: self-imposed deadlines",
     [](const docket::CalendarEvent& e) { return e.kind == "2"; }},
    {"reminders.ics", "Docket: reminders",
     [](const docket::CalendarEvent& e) { return e.kind != "3" && e.kind != "2"; }},
};

base::Date today() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return base::Date::from_ymd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday).value_or(base::Date());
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
    run::Drives drives(full_path(o.dir));
    drives.load_config();
    Office office = office_settings(drives);
    const docket::CourtCalendar court = docket::court_calendar(drives);
    for (const std::string& p : court.problems()) err << "lawdesk-table ical: " << p << "\n";
    office.events.from = o.from;
    office.events.to = o.to;
    office.events.today = today();
    office.events.court = &court;
    office.events.cancelled = o.out.empty();
    // Beside the desks that are in: the docket is read in one step, a
    // state no desk is half-way through writing (while another program has
    // the office alone, no calendar is begun).
    const std::filesystem::path data_dir = data_directory(o.dir);
    run::OfficeLock lock(data_dir, "lawdesk-table", false);
    data::Workspace db(data_dir);
    db.share(&lock.desks());
    db.begin_step();
    std::vector<docket::CalendarEvent> events;
    docket::calendar_events(db, office.events,
                            [&](const docket::CalendarEvent& e) { events.push_back(e); });
    auto write = [&](const std::string& file, const Feed* feed) {
      std::vector<docket::CalendarEvent> chosen;
      for (const auto& e : events)
        if (!feed || feed->holds(e)) chosen.push_back(e);
      write_output(
          file,
          [&](std::ostream& os) {
            if (auto refused = write_calendar(chosen, office, feed ? feed->name : "", os))
              throw std::runtime_error(*refused);
          },
          out);
    };
    if (o.out.empty()) {
      write(o.file, nullptr);
    } else {
      std::filesystem::create_directories(o.out);
      for (const Feed& f : kFeeds) write((std::filesystem::path(o.out) / f.file).string(), &f);
    }
    return kDone;
  } catch (const std::exception& e) {
    err << "lawdesk-table ical: " << e.what() << "\n";
    return kFailed;
  }
}

}  // namespace tabletool
