// lawdesk-table ical: the docket written as an iCalendar file and read back
// with libical's parser.
#include <gtest/gtest.h>
#include <libical/ical.h>

#include <filesystem>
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
  std::string uid, start, end, summary, categories, description;
  bool all_day = false;
};

// Start and end are formatted from the parsed time, so a day comes out as 20261202 and a moment as
// 20261201T093000; other kinds give their value's text. A missing property gives "", which is how
// the tests see an event without an end.
std::string prop(icalcomponent* ev, icalproperty_kind kind) {
  icalproperty* p = icalcomponent_get_first_property(ev, kind);
  if (!p) return "";
  if (kind == ICAL_DTSTART_PROPERTY) return icaltime_as_ical_string(icalproperty_get_dtstart(p));
  if (kind == ICAL_DTEND_PROPERTY) return icaltime_as_ical_string(icalproperty_get_dtend(p));
  return icalproperty_get_value_as_string(p) ? icalvalue_as_ical_string(icalproperty_get_value(p))
                                             : "";
}

std::vector<Event> parse(const std::string& text) {
  std::vector<Event> out;
  icalcomponent* cal = icalparser_parse_string(text.c_str());
  EXPECT_NE(cal, nullptr);
  // EXPECT_NE records the failure but does not stop, so a null is turned back here and the caller
  // gets an empty list.
  if (!cal) return out;
  EXPECT_EQ(icalcomponent_isa(cal), ICAL_VCALENDAR_COMPONENT);
  // libical keeps a line it cannot read as an error property instead of giving up on the whole
  // text, so a non-null result alone does not prove the file well formed.
  EXPECT_EQ(icalcomponent_count_errors(cal), 0);
  for (icalcomponent* ev = icalcomponent_get_first_component(cal, ICAL_VEVENT_COMPONENT); ev;
       ev = icalcomponent_get_next_component(cal, ICAL_VEVENT_COMPONENT)) {
    Event e;
    e.uid = icalcomponent_get_uid(ev);
    e.start = prop(ev, ICAL_DTSTART_PROPERTY);
    e.end = prop(ev, ICAL_DTEND_PROPERTY);
    e.all_day = icalcomponent_get_dtstart(ev).is_date == 1;
    // libical returns null for a missing property, and a std::string cannot be made from null.
    e.summary = icalcomponent_get_summary(ev) ? icalcomponent_get_summary(ev) : "";
    icalproperty* c = icalcomponent_get_first_property(ev, ICAL_CATEGORIES_PROPERTY);
    e.categories = c ? icalproperty_get_categories(c) : "";
    e.description = icalcomponent_get_description(ev) ? icalcomponent_get_description(ev) : "";
    out.push_back(e);
  }
  icalcomponent_free(cal);
  return out;
}

class IcalExport : public docket_test::DocketTest {
 protected:
  IcalExport() : DocketTest(docket_test::on(2026, 12, 22)) {}
  // Seven entries, one of them deleted. Among them are a casefile in CURRENT, one only in CLOSED,
  // one in neither, a duplicate, an hour that runs past midnight and a CP437 letter.
  void SetUp() override {
    o.add_current("100001", "SMITH JOHN");
    o.add("CLOSED", {{"FILE_NMBR", "090001"}, {"CLIENTNAME", "OLD CLIENT"}});
    entry("12/01/26", "09:30", "100001", "HEARING", "3", "JUDGE ROE, ROOM 2", "1.5");
    entry("12/02/26", "REM  ", "090001", "FILE APPEAL", "2");
    entry("12/03/26", "13:30", "      ", "LUNCH", "1");
    entry("12/03/26", "13:30", "      ", "LUNCH", "1");  // the same entry twice
    entry("12/05/26", "REM  ", "100001", "GONE", "1");
    // Deletes GONE, the entry just added, which is where REMCAL stands; its record stays in the
    // table until a pack.
    o.db["REMCAL"].delete_record();
    entry("12/31/26", "23:30", "100001", "LATE", " ", "", "1.0");
    // 777777 is in no client table, so the description can show only the number; \x9a is Ü in
    // CP437 and must come out as UTF-8.
    entry("01/15/27", "REM  ", "777777", "M\x9aLLER", "1");
    o.db.close_all();
  }
  // Runs the subcommand; its standard output, and the exit code.
  int run(const tabletool::Args& args, std::string* out = nullptr, std::string* err = nullptr) {
    std::ostringstream o_, e_;
    tabletool::Args all{"ical"};
    all.insert(all.end(), args.begin(), args.end());
    const int rc = tabletool::dispatch(all, o_, e_);
    if (out) *out = o_.str();
    if (err) *err = e_.str();
    return rc;
  }
  std::vector<Event> export_all() {
    const auto file = o.dir / "docket.ics";
    EXPECT_EQ(run({o.dir.string(), file.string()}), 0);
    return parse(base::read_file(file));
  }
};

TEST_F(IcalExport, OneEventPerEntryTimedOrAllDay) {
  const std::vector<Event> events = export_all();
  ASSERT_EQ(events.size(), 6u);  // the deleted entry left out
  // With a length the end is worked out: 09:30 plus 1.5 hours is 11:00, and 23:30 plus 1.0 is
  // 00:30 on January 1st. Without one a timed entry has no end. An all-day entry ends on the
  // following day because iCalendar's end date is exclusive.
  struct Expected {
    const char *start, *end, *summary, *categories, *description;
    bool all_day;
  } expected[] = {
      {"20261201T093000", "20261201T110000", "** HEARING", "Critical deadline",
       "Casefile 100001 - SMITH JOHN\nJUDGE ROE, ROOM 2", false},
      {"20261202", "20261203", "* FILE APPEAL", "Self-imposed deadline",
       "Casefile 090001 - OLD CLIENT", true},
      {"20261203T133000", "", "LUNCH", "Reminder", "", false},
      {"20261203T133000", "", "LUNCH", "Reminder", "", false},
      {"20261231T233000", "20270101T003000", "LATE", "Reminder", "Casefile 100001 - SMITH JOHN",
       false},
      {"20270115", "20270116", "MÜLLER", "Reminder", "Casefile 777777", true},
  };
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

// Packing drops GONE and renumbers the entries behind it, so a uid taken from the record number
// would change for LATE and MÜLLER.
TEST_F(IcalExport, UidsStayWhenTheDocketIsPackedAndAddedTo) {
  const std::vector<Event> before = export_all();
  {
    data::Workspace db(o.dir);
    db.use("REMCAL", {"REMCAL", "FILENMBR", "CRITICAL"});
    db.current().pack();  // the deleted entry goes: record numbers move
    db.current().append_blank();
    db.current().replace("DAY", base::Date::from_mdy("11/30/26"));
    db.current().replace("TIME", "REM  ");
    db.current().replace("EVENT1", "EARLIER");
  }
  const std::vector<Event> after = export_all();
  ASSERT_EQ(after.size(), before.size() + 1);
  // Appended last but dated earliest, it leads the export, which goes by day; the old events
  // therefore sit one place further on.
  EXPECT_EQ(after[0].summary, "EARLIER");
  for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(after[i + 1].uid, before[i].uid) << i;
}

// Both bounds count as inside: FILE APPEAL on the 2nd and LATE on the 31st stay, with the two
// LUNCH entries between them, while HEARING and the January entry fall out. One option takes its
// value after a space, the other after =.
TEST_F(IcalExport, FromAndToBoundTheDaysAndStandardOutputTakesTheFile) {
  std::string out;
  ASSERT_EQ(run({o.dir.string(), "--from", "2026-12-02", "--to=2026-12-31"}, &out), 0);
  const std::vector<Event> events = parse(out);
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events.front().summary, "* FILE APPEAL");
  EXPECT_EQ(events.back().summary, "LATE");
  EXPECT_EQ(out.substr(0, 17), "BEGIN:VCALENDAR\r\n");
}

TEST_F(IcalExport, ABadCommandLineExitsWith2) {
  // In turn: a date not written year first, an option without its value, a day that does not
  // exist, too many names, an unknown option, and a range that ends before it starts.
  const tabletool::Args bad[] = {
      {"--from", "12/01/26"}, {"--from"},  {"--to", "2026-02-30"},
      {"a", "b", "c"},        {"--bogus"}, {"--from", "2026-12-05", "--to", "2026-12-01"},
  };
  for (const auto& args : bad) {
    std::string err;
    EXPECT_EQ(run(args, nullptr, &err), 2) << args[0];
    EXPECT_NE(err.find("usage: lawdesk-table ical"), std::string::npos) << args[0];
  }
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
  // Only these files move; CLOSED stays behind, and the export must still give all six events.
  for (const char* f : {"REMCAL.DBF", "REMCAL.NTX", "CURRENT.DBF", "CURRENT.DBT", "CURRNMBR.NTX"})
    std::filesystem::rename(o.dir / f, o.dir / "DATA" / f);
  o.run.settings.SCRDATA = "C:\\DATA";
  data::save_mem(o.dir / "SCREEN.SYS", o.run.settings.write());
  std::string out;
  std::string err;
  ASSERT_EQ(run({o.dir.string()}, &out, &err), 0) << err;
  EXPECT_EQ(parse(out).size(), 6u);
  // A directory that does not exist is a failure, 1, and not a bad command line, 2.
  EXPECT_EQ(run({(o.dir / "nowhere").string()}, &out), 1);
}

}  // namespace
