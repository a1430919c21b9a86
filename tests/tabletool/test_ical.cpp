// lawdesk-table ical: the docket written as an iCalendar file and read back
// with libical's parser.
#include <gtest/gtest.h>
#include <libical/ical.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../docket/docket_fixture.h"
#include "base/files.h"
#include "data/memfile.h"
#include "data/schema.h"
#include "support/office.h"
#include "tabletool/commands.h"

namespace {

// One VEVENT as libical reads it.
struct Event {
  // Times are in iCalendar's own form: "20261201T093000" for a timed event, "20261202" for a whole
  // day, and a closing Z for UTC.
  std::string uid, start, end, summary, categories, description;
  bool all_day = false;
  std::string tzid;  // of DTSTART
  int sequence = 0;
  bool cancelled = false;
  std::string trigger;  // the alarm's moment, "" for none
};

// The value of the first property of that kind, "" when there is none. Start and end go through
// icaltime, which gives the bare time without its zone; parse() reads the zone separately. libical
// lends these strings from its own buffers, so they are returned as copies.
std::string prop(icalcomponent* ev, icalproperty_kind kind) {
  icalproperty* p = icalcomponent_get_first_property(ev, kind);
  if (!p) return "";
  if (kind == ICAL_DTSTART_PROPERTY) return icaltime_as_ical_string(icalproperty_get_dtstart(p));
  if (kind == ICAL_DTEND_PROPERTY) return icaltime_as_ical_string(icalproperty_get_dtend(p));
  return icalproperty_get_value_as_string(p) ? icalvalue_as_ical_string(icalproperty_get_value(p))
                                             : "";
}

// Reads a calendar into Events in the order of the file. The checks are EXPECT and not ASSERT
// because ASSERT can only be used in a function returning void; a text that does not parse
// therefore fails the test and gives an empty list.
std::vector<Event> parse(const std::string& text) {
  std::vector<Event> out;
  icalcomponent* cal = icalparser_parse_string(text.c_str());
  EXPECT_NE(cal, nullptr);
  if (!cal) return out;
  EXPECT_EQ(icalcomponent_isa(cal), ICAL_VCALENDAR_COMPONENT);
  EXPECT_EQ(icalcomponent_count_errors(cal), 0);
  for (icalcomponent* ev = icalcomponent_get_first_component(cal, ICAL_VEVENT_COMPONENT); ev;
       ev = icalcomponent_get_next_component(cal, ICAL_VEVENT_COMPONENT)) {
    Event e;
    e.uid = icalcomponent_get_uid(ev);
    e.start = prop(ev, ICAL_DTSTART_PROPERTY);
    e.end = prop(ev, ICAL_DTEND_PROPERTY);
    e.all_day = icalcomponent_get_dtstart(ev).is_date == 1;
    // libical gives null for a missing summary, which a std::string cannot be assigned from.
    e.summary = icalcomponent_get_summary(ev) ? icalcomponent_get_summary(ev) : "";
    icalproperty* c = icalcomponent_get_first_property(ev, ICAL_CATEGORIES_PROPERTY);
    e.categories = c ? icalproperty_get_categories(c) : "";
    e.description = icalcomponent_get_description(ev) ? icalcomponent_get_description(ev) : "";
    icalproperty* start = icalcomponent_get_first_property(ev, ICAL_DTSTART_PROPERTY);
    icalparameter* tz =
        start ? icalproperty_get_first_parameter(start, ICAL_TZID_PARAMETER) : nullptr;
    e.tzid = tz ? icalparameter_get_tzid(tz) : "";
    e.sequence = icalcomponent_get_sequence(ev);
    e.cancelled = icalcomponent_get_status(ev) == ICAL_STATUS_CANCELLED;
    if (icalcomponent* alarm = icalcomponent_get_first_component(ev, ICAL_VALARM_COMPONENT)) {
      icalproperty* t = icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY);
      // Only the absolute time is read; a trigger relative to the start carries a duration
      // instead. The "?" keeps an alarm without a trigger apart from no alarm at all, which leaves
      // "".
      e.trigger = t ? icaltime_as_ical_string(icalproperty_get_trigger(t).time) : "?";
    }
    out.push_back(e);
  }
  // Frees the whole component tree. The Events hold copies of their texts and stay valid.
  icalcomponent_free(cal);
  return out;
}

class IcalExport : public docket_test::DocketTest {
 protected:
  IcalExport() : DocketTest(docket_test::on(2026, 12, 22)) {}
  // Fills the docket with seven records, of which the fifth is deleted, so an export has six
  // events. Later tests go to records by these numbers: 1 is the hearing, 2 the appeal, 6 LATE and
  // 7 the last one. Adding an entry in between would shift them.
  void SetUp() override {
    o.add_current("100001", "SMITH JOHN");
    // The appeal's casefile is in CLOSED and not among the current ones, so its client name has to
    // be looked up there.
    o.add("CLOSED", {{"FILE_NMBR", "090001"}, {"CLIENTNAME", "OLD CLIENT"}});
    entry("12/01/26", "09:30", "100001", "HEARING", "3", "JUDGE ROE, ROOM 2", "1.5");
    entry("12/02/26", "REM  ", "090001", "FILE APPEAL", "2");
    entry("12/03/26", "13:30", "      ", "LUNCH", "1");
    entry("12/03/26", "13:30", "      ", "LUNCH", "1");  // the same entry twice
    entry("12/05/26", "REM  ", "100001", "GONE", "1");
    // Marks the entry just added. It keeps its record number until the table is packed.
    o.db["REMCAL"].delete_record();
    entry("12/31/26", "23:30", "100001", "LATE", " ", "", "1.0");
    // The byte 9A is Ü in CP437 and must come out as UTF-8. Casefile 777777 is in neither table,
    // so its description has the number without a name.
    entry("01/15/27", "REM  ", "777777", "M\x9aLLER", "1");
    // The command opens the tables by their directory, so the fixture closes its own first.
    o.db.close_all();
  }
  // Runs the subcommand; its standard output, and the exit code.
  int run(const tabletool::Args& args, std::string* out = nullptr, std::string* err = nullptr) {
    // Named with an underscore because o is the fixture's office, needed below for its directory.
    std::ostringstream o_, e_;
    tabletool::Args all{"ical"};
    all.insert(all.end(), args.begin(), args.end());
    const int rc = tabletool::dispatch(all, o_, e_);
    if (out) *out = o_.str();
    if (err) *err = e_.str();
    return rc;
  }
  // Exports through a file named on the command line, in the office's directory; other tests read
  // standard output instead.
  std::vector<Event> export_all() {
    const auto file = o.dir / "docket.ics";
    EXPECT_EQ(run({o.dir.string(), file.string()}), 0);
    return parse(base::read_file(file));
  }
};

TEST_F(IcalExport, OneEventPerEntryTimedOrAllDay) {
  const std::vector<Event> events = export_all();
  ASSERT_EQ(events.size(), 6u);  // the deleted entry left out
  // In the order of the days. The end is exclusive, as iCalendar has it: a whole day on 12/02 ends
  // on 12/03. The hearing at 09:30 with length 1.5 ends at 11:00, and LATE at 23:30 with length
  // 1.0 ends on the next day and year. Kind 3 puts two stars before the title, kind 2 one, and the
  // others none.
  struct Expected {
    const char *start, *end, *summary, *categories, *description;
    bool all_day;
  } expected[] = {
      {"20261201T093000", "20261201T110000", "** HEARING", "Critical deadline",
       "Casefile 100001 - SMITH JOHN\nJUDGE ROE, ROOM 2", false},
      {"20261202", "20261203", "* FILE APPEAL", "Self-imposed deadline",
       "Casefile 090001 - OLD CLIENT", true},
      // A timed entry without a length lasts an hour.
      {"20261203T133000", "20261203T143000", "LUNCH", "Reminder", "", false},
      {"20261203T133000", "20261203T143000", "LUNCH", "Reminder", "", false},
      {"20261231T233000", "20270101T003000", "LATE", "Reminder", "Casefile 100001 - SMITH JOHN",
       false},
      {"20270115", "20270116", "MÜLLER", "Reminder", "Casefile 777777", true},
  };
  // The size check above must stay an ASSERT: it keeps i within the six expected rows.
  for (size_t i = 0; i < events.size(); ++i) {
    const Expected& x = expected[i];
    EXPECT_EQ(events[i].start, x.start) << i;
    EXPECT_EQ(events[i].end, x.end) << i;
    EXPECT_EQ(events[i].all_day, x.all_day) << i;
    EXPECT_EQ(events[i].summary, x.summary) << i;
    EXPECT_EQ(events[i].categories, x.categories) << i;
    EXPECT_EQ(events[i].description, x.description) << i;
  }
  EXPECT_NE(events[2].uid, events[3].uid);  // identical entries stay two events
  for (const Event& e : events) EXPECT_NE(e.uid.find("@"), std::string::npos) << e.uid;
}

TEST_F(IcalExport, UidsStayWhenTheDocketIsPackedAndAddedTo) {
  const std::vector<Event> before = export_all();
  {
    // The workspace lives in a block of its own so that it is gone before the command opens the
    // same table.
    data::Workspace db(o.dir);
    db.use("REMCAL", {"REMCAL", "FILENMBR", "CRITICAL"});
    db.current().pack();  // the deleted entry goes: record numbers move
    db.current().append_blank();
    // Earlier than the other entries, so this record, though appended last, is exported first and
    // the old events move up by one.
    db.current().replace("DAY", base::Date::from_mdy("11/30/26"));
    db.current().replace("TIME", "REM  ");
    db.current().replace("EVENT1", "EARLIER");
  }
  const std::vector<Event> after = export_all();
  ASSERT_EQ(after.size(), before.size() + 1);
  EXPECT_EQ(after[0].summary, "EARLIER");
  for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(after[i + 1].uid, before[i].uid) << i;
}

TEST_F(IcalExport, FromAndToBoundTheDaysAndStandardOutputTakesTheFile) {
  std::string out;
  // Tries both ways of writing an option, with a blank and with an equals sign. Both bounds count:
  // the appeal of 12/02, two lunches and LATE of 12/31 make four. LATE is in by its starting day
  // although it ends in January.
  ASSERT_EQ(run({o.dir.string(), "--from", "2026-12-02", "--to=2026-12-31"}, &out), 0);
  const std::vector<Event> events = parse(out);
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events.front().summary, "* FILE APPEAL");
  EXPECT_EQ(events.back().summary, "LATE");
  EXPECT_EQ(out.substr(0, 17), "BEGIN:VCALENDAR\r\n");
}

TEST_F(IcalExport, ABadCommandLineExitsWith2) {
  // In order: a date not in year-month-day form, an option without its value, a day that does not
  // exist, too many arguments, an unknown option, and a range that ends before it begins.
  const tabletool::Args bad[] = {
      {"--from", "12/01/26"}, {"--from"},  {"--to", "2026-02-30"},
      {"a", "b", "c"},        {"--bogus"}, {"--from", "2026-12-05", "--to", "2026-12-01"},
  };
  for (const auto& args : bad) {
    std::string err;
    EXPECT_EQ(run(args, nullptr, &err), 2) << args[0];
    EXPECT_NE(err.find("usage: lawdesk-table ical"), std::string::npos) << args[0];
  }
  // The same codes hold one level up: no subcommand or an unknown one is a usage error, while
  // asking for help succeeds and writes to standard output.
  std::ostringstream out, err;
  EXPECT_EQ(tabletool::dispatch({}, out, err), 2);
  EXPECT_EQ(tabletool::dispatch({"nosuch"}, out, err), 2);
  EXPECT_EQ(tabletool::dispatch({"--help"}, out, err), 0);
  EXPECT_NE(out.str().find("ical [DIR]"), std::string::npos);
  std::string help;
  EXPECT_EQ(run({"--help"}, &help), 0);
  EXPECT_NE(help.find("all-day"), std::string::npos);
}

TEST_F(IcalExport, TheTablesAreFoundThroughTheOfficeSettings) {
  // The office keeps its tables in DATA, as SCREEN.SYS says.
  std::filesystem::create_directories(o.dir / "DATA");
  for (const char* f : {"REMCAL.DBF", "REMCAL.NTX", "CURRENT.DBF", "CURRENT.DBT", "CURRNMBR.NTX"})
    std::filesystem::rename(o.dir / f, o.dir / "DATA" / f);
  // A DOS path from the settings has to be found as the DATA folder inside the office's directory.
  // The tables were moved there, so an export that looked beside SCREEN.SYS would find no docket.
  o.run.settings.SCRDATA = "C:\\DATA";
  data::save_mem(o.dir / "SCREEN.SYS", o.run.settings.write());
  std::string out;
  std::string err;
  ASSERT_EQ(run({o.dir.string()}, &out, &err), 0) << err;
  EXPECT_EQ(parse(out).size(), 6u);
  // A directory that is not there is a failed run, 1, and not a usage error, 2.
  EXPECT_EQ(run({(o.dir / "nowhere").string()}, &out), 1);
}

TEST_F(IcalExport, TimesCarryTheOfficesZoneAndCriticalDeadlinesAnAlarm) {
  std::ofstream(o.dir / "LAWDESK.CFG") << "time zone = America/Chicago\n";
  std::string text;
  ASSERT_EQ(run({o.dir.string()}, &text), 0);
  EXPECT_NE(text.find("BEGIN:VTIMEZONE\r\nTZID:America/Chicago\r\n"), std::string::npos);
  const std::vector<Event> events = parse(text);
  ASSERT_EQ(events.size(), 6u);
  EXPECT_EQ(events[0].tzid, "America/Chicago");
  EXPECT_EQ(events[1].tzid, "");  // all day
  // The hearing of Tuesday 12/01/26: 09:00 Chicago (15:00 UTC) on Monday.
  EXPECT_EQ(events[0].trigger, "20261130T150000Z");
  // Only the hearing is of kind 3, so no other event has an alarm.
  for (size_t i = 1; i < events.size(); ++i) EXPECT_EQ(events[i].trigger, "") << i;

  // The alarm a setting: two court days before at 08:30; a deadline on a
  // Monday after a holiday weekend is told on the Thursday before.
  entry("01/19/27", "REM  ", "100001", "AFTER MLK DAY", "3");
  o.db.close_all();
  std::ofstream(o.dir / "LAWDESK.CFG")
      << "time zone = America/Chicago\nalarm = 08:30 2\nevent length = 0.5\n";
  // The comma runs the export first and hands parse() the text it has just filled in; the exit
  // code is dropped.
  std::vector<Event> again = parse((run({o.dir.string()}, &text), text));
  ASSERT_EQ(again.size(), 7u);
  // Two court days before Tuesday 12/01/26 are Monday 11/30 and Friday 11/27; 08:30 in Chicago's
  // winter time is 14:30 UTC.
  EXPECT_EQ(again[0].trigger, "20261127T143000Z");  // Friday after Thanksgiving is a court day
  // From Tuesday 01/19/27 the holiday and the weekend are passed over: Friday 01/15 is one court
  // day before, Thursday 01/14 two.
  EXPECT_EQ(again[6].trigger, "20270114T143000Z");  // Thursday: Monday 01/18/27 is MLK Day
  EXPECT_EQ(again[2].end, "20261203T140000");       // half an hour
  std::ofstream(o.dir / "LAWDESK.CFG") << "alarm = none\ntime zone = Europe/Nowhere\n";
  std::string err;
  // An unknown zone stops the export with an error instead of falling back to times without one.
  EXPECT_EQ(run({o.dir.string()}, &text, &err), 1);
  EXPECT_NE(err.find("unknown time zone Europe/Nowhere"), std::string::npos);
  std::ofstream(o.dir / "LAWDESK.CFG") << "alarm = none\ntime zone = UTC\n";
  again = parse((run({o.dir.string()}, &text), text));
  for (const Event& e : again) EXPECT_EQ(e.trigger, "") << e.summary;
  EXPECT_EQ(again[0].tzid, "UTC");
}

// The first export has to come before the changes: the later one is compared with what it recorded
// about the entries.
TEST_F(IcalExport, AnEntryKeepsItsUidThroughChangesAndARemovedOneIsCancelled) {
  const std::vector<Event> before = export_all();
  {
    data::Workspace db(o.dir);
    db.use("REMCAL", {"REMCAL", "FILENMBR", "CRITICAL"});
    data::Area& a = db.current();
    // The records are changed directly in the table, as another program would do it, so the
    // command can learn of the changes only by comparing.
    a.go_to(1);
    a.replace("TIME", "11:00");  // the hearing an hour later
    a.go_to(2);
    a.replace("DAY", base::Date::from_mdy("12/09/26"));  // the appeal a week later
    a.go_to(7);
    a.replace("EVENT1", "MUELLER");  // a text mended
    a.go_to(6);
    a.delete_record();  // LATE removed
    // Packing comes last because it renumbers the records that go_to() counts on.
    a.pack();
  }
  const std::vector<Event> after = export_all();
  // Five entries are left, and the removed one is still told, as cancelled.
  ASSERT_EQ(after.size(), 6u);
  // Finds an event by its title, the first one if several share it. A miss fails the test and
  // gives a blank Event, so the checks that follow can still run.
  auto find = [&](const std::vector<Event>& v, const std::string& summary) {
    for (const Event& e : v)
      if (e.summary == summary) return e;
    ADD_FAILURE() << summary;
    return Event{};
  };
  const Event hearing = find(after, "** HEARING");
  EXPECT_EQ(hearing.uid, find(before, "** HEARING").uid);
  EXPECT_EQ(hearing.start, "20261201T110000");
  // The sequence number rises from 0 to 1 with the changed time, which tells a calendar program
  // that this version replaces the earlier one; the untouched LUNCH stays at 0.
  EXPECT_EQ(hearing.sequence, 1);
  const Event appeal = find(after, "* FILE APPEAL");
  EXPECT_EQ(appeal.uid, find(before, "* FILE APPEAL").uid);
  EXPECT_EQ(appeal.start, "20261209");
  EXPECT_EQ(find(after, "MUELLER").uid, find(before, "MÜLLER").uid);
  EXPECT_EQ(find(after, "LUNCH").sequence, 0);
  // The removed entry comes as cancelled under its UID, on its day.
  const Event gone = after.back();
  // It stands last although MUELLER's day, 01/15/27, is later than its own, so cancelled events
  // follow the live ones.
  EXPECT_TRUE(gone.cancelled);
  EXPECT_EQ(gone.uid, find(before, "LATE").uid);
  EXPECT_EQ(gone.start, "20261231T233000");
  EXPECT_EQ(gone.sequence, 1);
  // Again in the next export of its days, and in none that leaves it out.
  EXPECT_EQ(export_all().back().uid, gone.uid);
  std::string out;
  // LATE was on 12/31, one day past this bound, so its cancellation is left out too.
  ASSERT_EQ(run({o.dir.string(), "--to", "2026-12-30"}, &out), 0);
  for (const Event& e : parse(out)) EXPECT_FALSE(e.cancelled) << e.summary;
  // The UIDs live beside the table, which stays as it was for its readers.
  EXPECT_TRUE(std::filesystem::exists(o.dir / "REMCAL.UID"));
}

TEST_F(IcalExport, ATrialIsTitledWithItsCaseAndOutWritesACalendarPerKind) {
  // This wording of the event is replaced by "TRIAL: " and the entry's note, which then no longer
  // appears in the description.
  entry("02/01/27", "09:00", "100001", "**** TRIAL TODAY ****  RE: -->", "3", "SMITH VS. JONES");
  o.db.close_all();
  const std::vector<Event> all = export_all();
  ASSERT_EQ(all.size(), 7u);
  EXPECT_EQ(all.back().summary, "TRIAL: SMITH VS. JONES");
  EXPECT_EQ(all.back().description, "Casefile 100001 - SMITH JOHN");
  // Removed since: not in the calendars to subscribe to.
  {
    data::Workspace db(o.dir);
    db.use("REMCAL", {"REMCAL"});
    db.current().go_to(1);
    // Deleted without packing: the mark alone must keep the hearing out of the calendars.
    db.current().delete_record();
  }
  const std::filesystem::path web = o.dir / "web";
  ASSERT_EQ(run({o.dir.string(), "--out", web.string()}), 0);
  struct Want {
    const char* file;
    size_t events;
  } wants[] = {
      {"docket.ics", 6}, {"critical.ics", 1}, {"self-imposed.ics", 1}, {"reminders.ics", 4}};
  // Six entries are live after the hearing is gone: the trial is the one critical, the appeal the
  // one self-imposed, and two lunches, LATE and MÜLLER are the four reminders. The three kinds add
  // up to the whole docket.
  for (const Want& w : wants) {
    const std::string text = base::read_file(web / w.file);
    const std::vector<Event> got = parse(text);
    EXPECT_EQ(got.size(), w.events) << w.file;
    for (const Event& e : got) EXPECT_FALSE(e.cancelled) << w.file;
    EXPECT_NE(text.find("X-WR-CALNAME:Docket"), std::string::npos) << w.file;
  }
  // One output file and a folder of calendars exclude each other, so naming both is a usage error.
  EXPECT_EQ(run({o.dir.string(), "x.ics", "--out", web.string()}), 2);
}

}  // namespace
