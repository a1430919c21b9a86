// lawdesk-table holidays: a year's court holidays with their source.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/office.h"
#include "tabletool/commands.h"

namespace {

// Runs the subcommand with its name put before the arguments. Both out and err are replaced by
// each run, so the checks after a call see that run alone.
int holidays(const tabletool::Args& args, std::string& out, std::string& err) {
  std::ostringstream o, e;
  tabletool::Args all{"holidays"};
  all.insert(all.end(), args.begin(), args.end());
  const int rc = tabletool::dispatch(all, o, e);
  out = o.str();
  err = e.str();
  return rc;
}

TEST(HolidaysCommand, ListsTheFederalOnesAndTheFolderOfTheOffice) {
  support::TestOffice o;
  std::filesystem::create_directories(o.dir / "COURT");
  // The unnamed stream closes at the end of the statement, so the file is complete before the
  // command reads it.
  std::ofstream(o.dir / "COURT" / "county.ics")
      << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//county//EN\r\nBEGIN:VEVENT\r\nUID:x\r\n"
         "DTSTART;VALUE=DATE:20270302\r\nSUMMARY:Texas Independence Day\r\nEND:VEVENT\r\n"
         "END:VCALENDAR\r\n";
  // Not a calendar: the run must still succeed and name this file on its error stream.
  std::ofstream(o.dir / "COURT" / "bad.ics") << "nothing";
  std::ofstream(o.dir / "LAWDESK.CFG") << "holidays = COURT\n";
  std::string out, err;
  ASSERT_EQ(holidays({o.dir.string(), "2027"}, out, err), 0);
  std::istringstream lines(out);
  std::string line;
  std::vector<std::string> all;
  while (std::getline(lines, line)) all.push_back(line);
  // Eleven federal holidays of 2027, the county's one, and New Year's Day 2028, a Saturday and so
  // observed on Friday 12/31/27, make 13.
  ASSERT_EQ(all.size(), 13u);
  EXPECT_EQ(all[3].substr(0, 36), "Tue 03/02/27  Texas Independence Day");
  EXPECT_NE(all[3].find("county.ics"), std::string::npos);
  // 06/19/27 is a Saturday, so the Friday before it is listed.
  EXPECT_EQ(all[5].substr(0, 35), "Fri 06/18/27  Juneteenth (observed)");
  EXPECT_NE(all[5].find("federal"), std::string::npos);
  EXPECT_EQ(all.back().substr(0, 39), "Fri 12/31/27  New Year's Day (observed)");
  EXPECT_NE(err.find("bad.ics"), std::string::npos);

  // A folder that is not there is told; the federal holidays are listed.
  std::ofstream(o.dir / "LAWDESK.CFG") << "holidays = NOWHERE\n";
  ASSERT_EQ(holidays({o.dir.string(), "2027"}, out, err), 0);
  EXPECT_NE(err.find("NOWHERE: no such folder"), std::string::npos) << err;
  EXPECT_NE(out.find("Fri 12/31/27  New Year's Day (observed)"), std::string::npos);

  // A surplus argument is a usage error, exit code 2; a bad settings line is a failed run, exit
  // code 1, told with its file and line.
  EXPECT_EQ(holidays({o.dir.string(), "2027", "extra"}, out, err), 2);
  std::ofstream(o.dir / "LAWDESK.CFG") << "court days = always\n";
  EXPECT_EQ(holidays({o.dir.string()}, out, err), 1);
  EXPECT_NE(err.find("LAWDESK.CFG line 1"), std::string::npos);
}

}  // namespace
