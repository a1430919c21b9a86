// The docket as calendar events, for the iCalendar export of lawdesk-table
// (src/tabletool): one event per REMCAL entry, in date and time order, and
// the entries gone since an earlier export as cancelled events.
#pragma once
#include <functional>
#include <string>

#include "base/date.h"
#include "data/workspace.h"
#include "docket/court_days.h"

namespace docket {

struct CalendarOptions {
  base::Date from, to;       // either may be empty: no bound
  base::Date today;          // cancelled entries are kept about a year after their day
  int default_minutes = 60;  // a timed entry without a length ("event length")
  // The alarm of a critical deadline ("alarm = 09:00 1"): at this minute of
  // the day, this many court days before its day; none when !alarms.
  bool alarms = true;
  int alarm_minute = 9 * 60;
  int alarm_days = 1;
  const CourtCalendar* court = nullptr;  // none: the federal holidays
  bool cancelled = true;                 // the entries gone from the docket as cancelled events
};

struct CalendarEvent {
  // The entry's UID for its life (docket/uid_book.h), and the number of
  // changes it has had.
  std::string uid;
  int sequence = 0;
  bool cancelled = false;  // gone from the docket: only uid, day and time count
  base::Date day;
  bool all_day = true;   // an untimed reminder (or a time that is no clock time)
  int start_minute = 0;  // minutes after midnight, when timed
  int minutes = 0;       // the planned length (LENGTH), or the default length
  // UTF-8 texts.  The summary is EVENT1, "** " in front for a critical
  // deadline and "* " for a self-imposed one, "TRIAL: <case name>" for a
  // trial; the category names the kind; the description holds the casefile
  // number and client name, EVENT2, and the day's mark when it is no court day.
  std::string summary, category, description;
  std::string kind;  // CRITICAL as stored
  // A critical deadline's alarm: this day at this minute (office time).
  bool alarm = false;
  base::Date alarm_day;
  int alarm_minute = 0;
};

// Every entry of REMCAL in the workspace's directory dated from o.from to
// o.to, in date and time order, then the cancelled ones of those days,
// handed to `emit`.  The UID book REMCAL.UID beside the table is brought up
// to date and written back.  The client names come from CURRENT, or CLOSED
// for a closed casefile.  Marked-deleted entries count as gone.  The tables
// are opened in areas 1 to 3 and closed again.
void calendar_events(data::Workspace& db, const CalendarOptions& o,
                     const std::function<void(const CalendarEvent&)>& emit);

}  // namespace docket
