// The court calendar: the federal court holidays by their rules over
// several years, weekends, and the holidays of an office's iCalendar files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "docket/court_days.h"
#include "office/drives.h"

namespace {

using base::Date;

// The tables here carry two-digit years from 25 to 29 and count on from_mdy placing them in the
// 2000s; in another century the weekdays and marks they expect would not match.
Date d(const char* mdy) {
  return Date::from_mdy(mdy);
}

// Flattens a holiday to one line such as "06/18/21 Juneteenth (observed)", so a single comparison
// of a whole year catches a wrong order, a missing or extra day and a lost observed flag.
std::vector<std::string> listed(int year) {
  std::vector<std::string> out;
  for (const docket::Holiday& h : docket::federal_holidays(year))
    out.push_back(h.day.mdy() + " " + h.name + (h.observed ? " (observed)" : ""));
  return out;
}

// A fixed-date holiday on a Saturday is kept on the Friday before, one on a Sunday on the Monday
// after. In 2021 June 19 is a Saturday and gives 06/18, while July 4 is a Sunday and gives 07/05.
TEST(FederalHolidays, WholeYearsWithTheirObservedFridaysAndMondays) {
  struct Year {
    int year;
    std::vector<std::string> holidays;
  } years[] = {
      {2021,
       {"01/01/21 New Year's Day", "01/18/21 Martin Luther King Jr. Day",
        "02/15/21 Washington's Birthday", "05/31/21 Memorial Day", "06/18/21 Juneteenth (observed)",
        "07/05/21 Independence Day (observed)", "09/06/21 Labor Day", "10/11/21 Columbus Day",
        "11/11/21 Veterans Day", "11/25/21 Thanksgiving Day", "12/24/21 Christmas Day (observed)",
        // New Year's Day 2022 is a Saturday: the Friday before, in 2021.
        "12/31/21 New Year's Day (observed)"}},
      {2022,
       {"01/17/22 Martin Luther King Jr. Day", "02/21/22 Washington's Birthday",
        "05/30/22 Memorial Day", "06/20/22 Juneteenth (observed)", "07/04/22 Independence Day",
        "09/05/22 Labor Day", "10/10/22 Columbus Day", "11/11/22 Veterans Day",
        "11/24/22 Thanksgiving Day", "12/26/22 Christmas Day (observed)"}},
      {2023,
       {"01/02/23 New Year's Day (observed)", "01/16/23 Martin Luther King Jr. Day",
        "02/20/23 Washington's Birthday", "05/29/23 Memorial Day", "06/19/23 Juneteenth",
        "07/04/23 Independence Day", "09/04/23 Labor Day", "10/09/23 Columbus Day",
        "11/10/23 Veterans Day (observed)", "11/23/23 Thanksgiving Day", "12/25/23 Christmas Day"}},
      {2027,
       {"01/01/27 New Year's Day", "01/18/27 Martin Luther King Jr. Day",
        "02/15/27 Washington's Birthday", "05/31/27 Memorial Day", "06/18/27 Juneteenth (observed)",
        "07/05/27 Independence Day (observed)", "09/06/27 Labor Day", "10/11/27 Columbus Day",
        "11/11/27 Veterans Day", "11/25/27 Thanksgiving Day", "12/24/27 Christmas Day (observed)",
        "12/31/27 New Year's Day (observed)"}},
  };
  // An observed day belongs to the year it falls in, not the year it celebrates. That is why 2021
  // lists twelve days, with New Year's Day at both ends, and 2022 only ten.
  for (const Year& y : years) EXPECT_EQ(listed(y.year), y.holidays) << y.year;
  // Before Juneteenth was a holiday, and before the Monday holidays.
  EXPECT_EQ(listed(2020).size(), 10u);
  EXPECT_EQ(listed(1988).front(), "01/01/88 New Year's Day");
}

// A calendar built with no folder already knows the federal holidays, which is what these rows
// rest on.
TEST(CourtCalendar, MarksWeekendsAndHolidaysAndFindsTheCourtDays) {
  const docket::CourtCalendar c;
  struct Case {
    const char* day;
    const char* mark;
    const char* next;    // the first court day from it on
    const char* before;  // the last court day up to it
  } cases[] = {
      {"02/28/27", "SUN", "03/01/27", "02/26/27"},
      {"02/27/27", "SAT", "03/01/27", "02/26/27"},
      {"05/26/25", "HOLIDAY: Memorial Day", "05/27/25", "05/23/25"},
      {"05/25/25", "SUN", "05/27/25", "05/23/25"},
      {"05/27/25", "", "05/27/25", "05/27/25"},
      {"12/24/27", "HOLIDAY: Christmas Day", "12/27/27", "12/23/27"},
      {"12/31/27", "HOLIDAY: New Year's Day", "01/03/28", "12/30/27"},
      {"01/01/28", "SAT", "01/03/28", "12/30/27"},
  };
  // On a court day both searches return the day itself, as for 05/27/25. From Sunday 05/25/25 the
  // forward search passes Memorial Day to Tuesday, and the backward one passes Saturday to Friday
  // 05/23. The 12/31/27 row makes the forward search cross a year's end.
  for (const Case& k : cases) {
    EXPECT_EQ(c.mark(d(k.day)), k.mark) << k.day;
    // An empty mark and a court day must mean the same thing, so the expected value is derived
    // from the mark column.
    EXPECT_EQ(c.court_day(d(k.day)), std::string(k.mark).empty()) << k.day;
    EXPECT_EQ(c.next_court_day(d(k.day)).mdy(), k.next) << k.day;
    EXPECT_EQ(c.court_day_before(d(k.day)).mdy(), k.before) << k.day;
  }
  // The second argument is the room for the mark. "HOL: Washington's" fills the 17 columns
  // exactly; with 11 the name is dropped and the bare word stays.
  EXPECT_EQ(c.mark(d("02/15/27"), 17), "HOL: Washington's");
  EXPECT_EQ(c.mark(d("02/15/27"), 11), "HOLIDAY");
  EXPECT_EQ(c.mark(d("02/28/27"), 12), "SUN");
  // A default-built Date has no mark, so a caller may ask before a date is entered.
  EXPECT_EQ(c.mark(Date()), "");
  EXPECT_EQ(docket::weekday_date(d("03/01/27")), "Mon 03/01/27");
}

class HolidayFiles : public ::testing::Test {
 protected:
  // The folder is made first because ofstream creates no directories. The temporary stream closes
  // at the end of the statement, so the file is complete before a calendar reads it.
  void write(const std::string& name, const std::string& body) {
    std::filesystem::create_directories(dir);
    std::ofstream(dir / name) << body;
  }
  // A folder of its own for each test, removed afterwards.
  struct Temp {
    // mkdtemp writes the unique name over the X's in place, so it needs the string's own writable
    // buffer, and t holds the final path afterwards.
    Temp() {
      std::string t = (std::filesystem::temp_directory_path() / "lawdesk-holidays-XXXXXX").string();
      p = mkdtemp(t.data()) ? t : std::string();
    }
    // The error_code overload keeps a failed removal from throwing out of a destructor, which
    // would end the test program.
    ~Temp() {
      std::error_code ec;
      std::filesystem::remove_all(p, ec);
    }
    const std::filesystem::path& path() const { return p; }
    std::filesystem::path p;
  } tmp;
  // Must stay below tmp: members are initialised in declaration order, and this one reads tmp's
  // path. The folder itself appears with the first write().
  std::filesystem::path dir = tmp.path() / "HOLIDAYS";
};

TEST_F(HolidayFiles, AllDayEventsOfTheFolderAreHolidaysTimedOnesAreNot) {
  write("state.ics",
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//court//EN\r\n"
        "BEGIN:VEVENT\r\nUID:a\r\nDTSTART;VALUE=DATE:20270302\r\nSUMMARY:Texas Independence "
        "Day\r\nEND:VEVENT\r\n"
        // Two days, DTEND not included.
        "BEGIN:VEVENT\r\nUID:b\r\nDTSTART;VALUE=DATE:20271126\r\nDTEND;VALUE=DATE:20271128\r\n"
        "SUMMARY:Day after Thanksgiving\r\nEND:VEVENT\r\n"
        // Every year on April 21st, but not in 2029.
        "BEGIN:VEVENT\r\nUID:c\r\nDTSTART;VALUE=DATE:20250421\r\nRRULE:FREQ=YEARLY\r\n"
        "EXDATE;VALUE=DATE:20290421\r\nSUMMARY:San Jacinto Day\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:d\r\nDTSTART:20270303T090000\r\nDTEND:20270303T100000\r\n"
        "SUMMARY:Meeting\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
  // An unreadable calendar must not stop the folder from loading; it is reported in problems()
  // while the days of state.ics still count.
  write("broken.ics", "this is not a calendar");
  write("notes.txt", "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n");
  docket::CourtCalendar c;
  c.add_folder(dir);
  EXPECT_EQ(c.mark(d("03/02/27")), "HOLIDAY: Texas Independence Day");
  EXPECT_EQ(c.holiday(d("03/02/27"))->source, "state.ics");
  EXPECT_EQ(c.mark(d("03/03/27")), "");
  EXPECT_EQ(c.mark(d("11/26/27")), "HOLIDAY: Day after Thanksgiving");
  // The event's DTEND of November 28 is exclusive, so it covers the 26th and 27th and leaves this
  // Sunday its plain weekend mark.
  EXPECT_EQ(c.mark(d("11/28/27")), "SUN");
  EXPECT_EQ(c.next_court_day(d("11/25/27")).mdy(), "11/29/27");
  EXPECT_EQ(c.mark(d("04/21/27")), "HOLIDAY: San Jacinto Day");
  // April 21, 2029 is a Saturday, so its own mark could not show whether the EXDATE worked. The
  // Monday after and the Friday before are checked as court days, and holiday() is asked directly
  // for the 21st.
  EXPECT_EQ(c.mark(d("04/23/29")), "");
  EXPECT_TRUE(c.court_day(d("04/20/29")) && !c.holiday(d("04/21/29")));
  ASSERT_EQ(c.problems().size(), 1u);
  EXPECT_NE(c.problems()[0].find("broken.ics"), std::string::npos);
  // A year's list holds both kinds, in date order.
  const std::vector<docket::Holiday> y = c.holidays(2027);
  // Twelve federal days plus March 2, April 21 and November 26 make fifteen; the bound leaves open
  // whether Saturday, November 27 is listed too.
  ASSERT_GE(y.size(), 15u);
  EXPECT_EQ(y[2].name, "Washington's Birthday");
  EXPECT_EQ(y[3].name, "Texas Independence Day");
}

// The odd spacing and capitals of "Court  Days = MOVE" are deliberate: key and value must be
// recognised regardless of both. The folder name is relative to the root given to Drives.
TEST_F(HolidayFiles, TheFolderAndTheRuleComeFromLawdeskCfg) {
  write("court.ics",
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//court//EN\r\nBEGIN:VEVENT\r\nUID:a\r\n"
        "DTSTART;VALUE=DATE:20270302\r\nSUMMARY:Court closed\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
  std::ofstream(tmp.path() / "LAWDESK.CFG") << "holidays = HOLIDAYS\nCourt  Days = MOVE\n";
  run::Drives drives(tmp.path());
  drives.load_config();
  EXPECT_TRUE(docket::move_to_court_days(drives));
  EXPECT_EQ(docket::court_calendar(drives).mark(d("03/02/27")), "HOLIDAY: Court closed");

  // A bad value must stop the loading with an exception instead of falling back to a default. The
  // file is overwritten and read by a new Drives for each value, so no earlier setting lingers.
  for (const char* bad : {"court days = sometimes\n", "alarm = 9 am\n", "event length = 0\n"}) {
    std::ofstream(tmp.path() / "LAWDESK.CFG") << bad;
    run::Drives other(tmp.path());
    EXPECT_THROW(other.load_config(), std::runtime_error) << bad;
  }
  std::ofstream(tmp.path() / "LAWDESK.CFG") << "alarm = 08:30 2\nevent length = 1.5\n";
  run::Drives fine(tmp.path());
  fine.load_config();
  EXPECT_EQ(fine.setting("alarm"), "08:30 2");
  // Without a "court days" line, moving is off.
  EXPECT_FALSE(docket::move_to_court_days(fine));
}

}  // namespace
