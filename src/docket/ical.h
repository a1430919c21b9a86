// The docket as calendar events, for the iCalendar export of lawdesk-table
// (src/tabletool): one event per REMCAL entry, in date and time order.
#pragma once
#include <functional>
#include <string>

#include "base/date.h"
#include "data/workspace.h"

namespace docket {

struct CalendarEvent {
  // The same entry gives the same UID in every export, so that importing
  // again updates an event instead of adding it twice: a digest of the
  // entry's day, time, casefile, texts and kind, and its place among
  // entries identical to it.
  std::string uid;
  base::Date day;
  bool all_day = true;   // an untimed reminder (or a time that is no clock time)
  int start_minute = 0;  // minutes after midnight, when timed
  int minutes = 0;       // the planned length (LENGTH), when timed; 0 for none
  // UTF-8 texts.  The summary is EVENT1, "** " in front for a critical
  // deadline and "* " for a self-imposed one; the category names the kind;
  // the description holds the casefile number and client name, and EVENT2.
  std::string summary, category, description;
};

// Every entry of REMCAL in the workspace's directory dated from `from` to
// `to` (either may be empty: no bound), in date and time order, handed to
// `emit`.  The client names come from CURRENT, or CLOSED for a closed
// casefile.  Marked-deleted entries are left out: they are on their way out
// of the docket.  The tables are opened in areas 1 to 3 and closed again.
void calendar_events(data::Workspace& db, base::Date from, base::Date to,
                     const std::function<void(const CalendarEvent&)>& emit);

}  // namespace docket
