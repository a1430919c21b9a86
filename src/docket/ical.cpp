/*
 * Walks the docket table once in date order and turns each dated, undeleted entry in range into an
 * event for the caller's callback. calendar_events keeps its place in area 1 while ClientNames
 * searches areas 2 and 3, so a name lookup does not move the walk. The time text decides between a
 * timed and an all-day event, and the UID is hashed from the raw field texts before any trimming
 * or conversion to UTF-8.
 */
#include "docket/ical.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/cp437.h"
#include "base/text.h"
#include "docket/docket_common.h"

namespace docket {

namespace {

// The client name of a casefile number: CURRENT first, then CLOSED.
class ClientNames {
 public:
  explicit ClientNames(data::Workspace& db) : db_(db) {
    current_ = open(2, "CURRENT", "CURRNMBR");
    closed_ = open(3, "CLOSED", "CLOSNMBR");
  }
  std::string name(const std::string& file_nmbr) {
    if (base::trim(file_nmbr).empty()) return "";
    for (int area : {current_, closed_}) {
      if (area == 0) continue;
      data::Area& a = db_.area(area);
      // A seek hit alone is not enough: the stored number must equal the whole text asked for,
      // otherwise the search goes on to CLOSED or ends with no name.
      if (a.seek(file_nmbr) && a.str("FILE_NMBR") == file_nmbr)
        return base::rtrim(a.str("CLIENTNAME"));
    }
    return "";
  }

 private:
  // The area the table is open in with its number index, or 0 when either
  // file is missing.
  int open(int area, const char* table, const char* index) {
    if (!db_.file_exists(std::string(table) + ".DBF") ||
        !db_.file_exists(std::string(index) + ".NTX"))
      return 0;
    db_.select(area);
    db_.use(table, {index});
    return area;
  }
  data::Workspace& db_;
  int current_ = 0, closed_ = 0;
};

// Needs two digits, a colon and two digits at the front: "13:30" gives 13 * 60 + 30 = 810, while
// "REM  " fails on its first letter and makes the entry all-day.
std::optional<int> clock_minute(std::string_view code) {
  auto digit = [&](size_t i) { return i < code.size() && code[i] >= '0' && code[i] <= '9'; };
  if (!digit(0) || !digit(1) || code.size() < 5 || code[2] != ':' || !digit(3) || !digit(4))
    return std::nullopt;
  const int h = (code[0] - '0') * 10 + (code[1] - '0');
  const int m = (code[3] - '0') * 10 + (code[4] - '0');
  if (h > 23 || m > 59) return std::nullopt;
  return h * 60 + m;
}

uint64_t fnv1a(std::string_view s) {
  uint64_t h = 14695981039346656037ull;
  // The bytes are taken as unsigned; with a signed char the CP437 letters above 127 would hash
  // differently from one platform to another and change UIDs.
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

std::string utf8(std::string_view cp437) {
  return base::cp437_to_utf8(base::rtrim(cp437));
}

}  // namespace

void calendar_events(data::Workspace& db, base::Date from, base::Date to,
                     const std::function<void(const CalendarEvent&)>& emit) {
  // A destructor closes the tables, so they are closed even when emit throws.
  struct CloseAll {
    data::Workspace& db;
    ~CloseAll() { db.close_all(); }
  } close_all{db};
  db.select(1);
  db.use("REMCAL", {"REMCAL"});
  ClientNames names(db);
  data::Area& remcal = db.area(1);

  // Entries with no date sort first; every entry before `from` is passed.
  for (remcal.go_top(); !remcal.eof() && !from.empty() && remcal.date("DAY") < from;) remcal.skip();

  // Identical entries share a digest; they sort next to each other (their
  // keys are equal), so counting them within one key is enough.
  std::string key;
  std::map<uint64_t, int> seen;
  for (; !remcal.eof(); remcal.skip()) {
    const base::Date day = remcal.date("DAY");
    if (!to.empty() && day > to) break;
    if (remcal.deleted() || day.empty() || (!from.empty() && day < from)) continue;
    const std::string time = remcal.str("TIME");
    const std::string file = remcal.str("FILE_NMBR");
    const std::string event1 = remcal.str("EVENT1"), event2 = remcal.str("EVENT2");
    const std::string kind = remcal.str("CRITICAL");

    if (day.dtos() + time != key) {
      key = day.dtos() + time;
      seen.clear();
    }
    const uint64_t digest =
        fnv1a(day.dtos() + "|" + time + "|" + file + "|" + event1 + "|" + event2 + "|" + kind);
    // The first copy gets 1 and the next 2, so identical entries keep separate UIDs.
    const int nth = ++seen[digest];
    char uid[64];
    std::snprintf(uid, sizeof uid, "%016llx-%d", static_cast<unsigned long long>(digest), nth);

    CalendarEvent e;
    e.uid = std::string(uid) + "@remcal.lawdesk";
    e.day = day;
    if (auto minute = clock_minute(time)) {
      e.all_day = false;
      e.start_minute = *minute;
      // LENGTH counts hours: 1.5 is 150 cents, and 150 * 60 / 100 gives 90 minutes.
      e.minutes = static_cast<int>(remcal.num("LENGTH").cents() * 60 / 100);
    }
    std::string title = utf8(event1);
    // An entry with a blank first line takes its second as the title.
    if (title.empty()) title = utf8(event2);
    if (kind == kCritical) {
      e.summary = "** " + title;
      e.category = "Critical deadline";
    } else if (kind == kSelfImposed) {
      e.summary = "* " + title;
      e.category = "Self-imposed deadline";
    } else {
      e.summary = title;
      e.category = "Reminder";
    }
    if (!base::trim(file).empty()) {
      const std::string name = names.name(file);
      e.description = "Casefile " + utf8(file) + (name.empty() ? "" : " - " + utf8(name));
    }
    if (!base::trim(event2).empty()) {
      if (!e.description.empty()) e.description += "\n";
      e.description += utf8(event2);
    }
    emit(e);
  }
}

}  // namespace docket
