/*
 * Turns the docket table into calendar events, handed one by one to a callback. The whole table is
 * read into memory first, then the UID book matches its live entries to lasting identifiers and is
 * saved, and only after that are events built for the requested range. Client names come from two
 * further tables through their number indexes. Entries the book reports as cancelled can follow as
 * a last group.
 */
#include "docket/ical.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/cp437.h"
#include "base/text.h"
#include "docket/docket_common.h"
#include "docket/uid_book.h"

namespace docket {

namespace {

// The first line of a trial entry (the trial set of the Add screen); its
// second line is the case name.
constexpr std::string_view kTrialLine = "**** TRIAL TODAY ****  RE: -->";

// The client name of a casefile number: CURRENT first, then CLOSED.
class ClientNames {
 public:
  // Opening these tables changes the selected area, so the export addresses the docket by area
  // number afterwards.
  explicit ClientNames(data::Workspace& db) : db_(db) {
    current_ = open(2, "CURRENT", "CURRNMBR");
    closed_ = open(3, "CLOSED", "CLOSNMBR");
  }
  std::string name(const std::string& file_nmbr) {
    if (base::trim(file_nmbr).empty()) return "";
    for (int area : {current_, closed_}) {
      if (area == 0) continue;
      data::Area& a = db_.area(area);
      // The field is compared after the seek, so a key that matches only in part does not lend
      // another client's name.
      if (a.seek(file_nmbr) && a.str("FILE_NMBR") == file_nmbr)
        return base::rtrim(a.str("CLIENTNAME"));
    }
    return "";
  }

 private:
  // The area the table is open in with its number index, or 0 when either
  // file is missing.
  int open(int area, const char* table, const char* index) {
    // Both files are checked before opening, so an office without one of the tables still gets its
    // export, without those names.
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

// "13:30" gives 810. A code not shaped like a clock time, such as "REM  ", gives nothing, and the
// entry becomes an all-day event.
std::optional<int> clock_minute(std::string_view code) {
  auto digit = [&](size_t i) { return i < code.size() && code[i] >= '0' && code[i] <= '9'; };
  if (!digit(0) || !digit(1) || code.size() < 5 || code[2] != ':' || !digit(3) || !digit(4))
    return std::nullopt;
  const int h = (code[0] - '0') * 10 + (code[1] - '0');
  const int m = (code[3] - '0') * 10 + (code[4] - '0');
  if (h > 23 || m > 59) return std::nullopt;
  return h * 60 + m;
}

std::string utf8(std::string_view cp437) {
  return base::cp437_to_utf8(base::rtrim(cp437));
}

bool in_range(const CalendarOptions& o, base::Date day) {
  // Both ends are included, and an empty bound leaves its side open.
  return !day.empty() && (o.from.empty() || day >= o.from) && (o.to.empty() || day <= o.to);
}

// One record of the docket as the export reads it.
struct Record {
  EntryPrint print;
  std::string event1, event2;
  base::Decimal length;
  bool deleted = false;
};

}  // namespace

void calendar_events(data::Workspace& db, const CalendarOptions& o,
                     const std::function<void(const CalendarEvent&)>& emit) {
  // Closes the tables on every way out, including an exception thrown by the callback.
  struct CloseAll {
    data::Workspace& db;
    ~CloseAll() { db.close_all(); }
  } close_all{db};
  // Stands in when the options bring no calendar; it must outlive the reference taken on the next
  // line.
  const CourtCalendar federal;
  const CourtCalendar& court = o.court ? *o.court : federal;
  db.select(1);
  db.use("REMCAL", {"REMCAL"});
  ClientNames names(db);
  data::Area& remcal = db.area(1);

  // Every record in date and time order; the UIDs are found for all of
  // them, whatever range is exported, so that the book stays whole.
  std::vector<Record> records;
  for (remcal.go_top(); !remcal.eof(); remcal.skip()) {
    Record r;
    r.deleted = remcal.deleted();
    r.print.recno = remcal.recno();
    r.print.day = remcal.date("DAY");
    r.print.time = remcal.str("TIME");
    r.print.file = remcal.str("FILE_NMBR");
    r.print.kind = remcal.str("CRITICAL");
    r.event1 = remcal.str("EVENT1");
    r.event2 = remcal.str("EVENT2");
    // The book is given digests of the two text lines; the full texts stay in the record for
    // building the event.
    r.print.event1 = text_digest(r.event1);
    r.print.event2 = text_digest(r.event2);
    r.length = remcal.num("LENGTH");
    records.push_back(std::move(r));
  }
  std::vector<EntryPrint> live;
  // Runs parallel to the live list and leads back to the full record: if record 0 is deleted and
  // record 1 is kept, live entry 0 has index 1 here. The UIDs returned by the book are read by the
  // same position.
  std::vector<size_t> live_of;
  for (size_t i = 0; i < records.size(); ++i) {
    // Marked-deleted entries are on their way out of the docket; an entry
    // without a day is in no calendar.
    if (records[i].deleted || records[i].print.day.empty()) continue;
    live.push_back(records[i].print);
    live_of.push_back(i);
  }
  UidBook book = UidBook::load(db.directory());
  const std::vector<const UidEntry*> uids = book.assign(live, o.today);
  // Saved before the first event goes out, so a callback that fails midway does not lose the
  // identifiers just assigned. The book must stay alive through both loops, which read entries by
  // pointer.
  book.save(db.directory());

  for (size_t k = 0; k < live.size(); ++k) {
    const Record& r = records[live_of[k]];
    const base::Date day = r.print.day;
    if (!in_range(o, day)) continue;
    const std::string& kind = r.print.kind;
    CalendarEvent e;
    e.uid = uids[k]->uid;
    e.sequence = uids[k]->sequence;
    e.day = day;
    e.kind = kind;
    if (auto minute = clock_minute(r.print.time)) {
      e.all_day = false;
      e.start_minute = *minute;
      // The length is in hours with two decimals: 1.50 is 150 cents, and 150 * 60 / 100 gives 90
      // minutes. A blank or negative length takes the default below.
      e.minutes = static_cast<int>(r.length.cents() * 60 / 100);
      if (e.minutes <= 0) e.minutes = o.default_minutes;
    }
    std::string title = utf8(r.event1);
    if (title.empty()) title = utf8(r.event2);
    // For a trial the second line goes into the summary, and is therefore left out of the
    // description further down.
    const bool trial = base::rtrim(r.event1) == kTrialLine;
    if (kind == kCritical) {
      e.summary = trial ? "TRIAL: " + utf8(r.event2) : "** " + title;
      e.category = "Critical deadline";
    } else if (kind == kSelfImposed) {
      e.summary = "* " + title;
      e.category = "Self-imposed deadline";
    } else {
      // Takes the blank kind as well as "1", and any other code that is neither deadline kind.
      e.summary = title;
      e.category = "Reminder";
    }
    const std::string& file = r.print.file;
    if (!base::trim(file).empty()) {
      const std::string name = names.name(file);
      e.description = "Casefile " + utf8(file) + (name.empty() ? "" : " - " + utf8(name));
    }
    if (!base::trim(r.event2).empty() && !trial) {
      if (!e.description.empty()) e.description += "\n";
      e.description += utf8(r.event2);
    }
    if (const std::string mark = court.mark(day); !mark.empty()) {
      if (!e.description.empty()) e.description += "\n";
      e.description += "Not a court day: " + mark;
    }
    if (kind == kCritical && o.alarms) {
      // The court days before the deadline's day.
      base::Date at = day;
      // Stepping back a day before each search keeps the deadline's own day out of the count. With
      // two alarm days and no holidays, a Tuesday deadline goes to Monday, then to Friday. With
      // none, the alarm stays on the deadline's day.
      for (int n = 0; n < o.alarm_days; ++n) at = court.court_day_before(at - 1);
      e.alarm = true;
      e.alarm_day = at;
      e.alarm_minute = o.alarm_minute;
    }
    emit(e);
  }
  if (!o.cancelled) return;
  for (const UidEntry* c : book.cancelled()) {
    // The range is tested against the day the book last held for the entry.
    if (!in_range(o, c->print.day)) continue;
    CalendarEvent e;
    e.uid = c->uid;
    e.sequence = c->sequence;
    e.cancelled = true;
    e.day = c->print.day;
    e.kind = c->print.kind;
    if (auto minute = clock_minute(c->print.time)) {
      e.all_day = false;
      e.start_minute = *minute;
      // The book's print of an entry carries no length, so a removed timed entry gets the default
      // duration.
      e.minutes = o.default_minutes;
    }
    // The print holds digests of the event lines, not their text, so the summary is a general one.
    e.summary = "Removed from the docket";
    e.category = "Removed";
    emit(e);
  }
}

}  // namespace docket
