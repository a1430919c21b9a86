// Start-up and the end of a run on an office: one copy at a time, and what
// a start does after a run that did not end cleanly.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "app/startup.h"
#include "base/files.h"
#include "base/text.h"
#include "data/foreign_ntx.h"
#include "run/failure.h"
#include "run/lock.h"
#include "support/office.h"

namespace {

namespace fs = std::filesystem;

support::TestOfficeOptions bare() {
  support::TestOfficeOptions o;
  o.main_screen = false;
  return o;
}

// Every file of the office with its bytes.
std::map<std::string, std::string> files_of(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file()) out[e.path().filename().string()] = base::read_file(e.path());
  return out;
}

TEST(OfficeLock, ASecondCopySaysWhoHoldsTheOfficeAndTouchesNothing) {
  support::TestOffice office(bare());
  office.write_printer_sys();
  run::OfficeLock first(office.dir, "lawdesk", true);
  const auto before = files_of(office.dir);
  const app::Outcome out = app::run_program(office.run);
  EXPECT_EQ(out.code, 1);
  EXPECT_EQ(
      out.message.rfind(
          "lawdesk: the office in " + office.dir.string() + " is in use by lawdesk on host ", 0),
      0u)
      << out.message;
  EXPECT_EQ(files_of(office.dir), before);
}

// After a run that ended without Quit, the start rebuilds every index
// before anything reads the tables and says so; Quit is a clean end, after
// which the next start rebuilds nothing.
TEST(OfficeLock, AStartAfterAnUncleanEndRebuildsTheIndexes) {
  support::TestOffice office(bare());
  office.write_printer_sys();
  { run::OfficeLock killed(office.dir, "lawdesk", true); }  // a run that was killed
  // A casefile its indexes never heard of, as a kill in the middle of an
  // append can leave it.
  office.db.use("CURRENT");
  office.db.current().append_blank();
  office.db.current().replace("FILE_NMBR", "100001");
  office.db.current().replace("CLIENTNAME", "SMITH JOHN");
  office.db.close_all();

  ASSERT_TRUE(office.play([&] { app::start_up(office.run); }));
  EXPECT_EQ(base::rtrim(office.text(15, 2, 76)),
            "The last run did not end cleanly: every index has been rebuilt");
  office.db.use("CURRENT", {"CURRNAME"});
  EXPECT_TRUE(office.db.current().seek("SMITH"));
  office.db.close_all();
  EXPECT_EQ(office.run.A1, (std::vector<std::string>{"SMITH JOHN -            100001"}));

  // That start was not ended either, so the next one rebuilds again (a key
  // ends its message, a key the logo takes); its Quit ends the run cleanly.
  office.run.lock.reset();
  office.type("  QY");
  EXPECT_EQ(app::run_program(office.run).code, 0);
  office.run.lock.reset();
  run::OfficeLock next(office.dir, "lawdesk", true);
  EXPECT_FALSE(next.unclean_before());
}

// An index found damaged while the program runs (here CURRNAME.NTX naming
// a record past the end of CURRENT, met when the Clients menu opens it) is
// named on row 0 with the offer of the reindex: N ends the program with
// the failure, Y rebuilds every index and starts again at the main menu.
TEST(DamagedIndex, TheProgramOffersTheReindex) {
  for (const char* answer : {"N", "Y"}) {
    SCOPED_TRACE(answer);
    support::TestOffice office(bare());
    office.write_printer_sys();
    office.add_current("100001", "SMITH JOHN");
    base::write_file_atomic(
        office.dir / "CURRNMBR.NTX",
        datatest::foreign_ntx("file_nmbr", 6, 6, 1024, {{{{5, "100001"}}, {0, 0}}}));
    office.type(" c");  // a key the logo takes, then Clients
    office.type(answer);
    office.type(" qy");  // after the reindex: the logo's key, Quit, Yes
    const app::Outcome out = app::run_program(office.run);
    if (std::string(answer) == "N") {
      EXPECT_EQ(out.code, 3);
      EXPECT_NE(out.message.find("CURRNMBR.NTX"), std::string::npos) << out.message;
      continue;
    }
    EXPECT_EQ(out.code, 0);
    office.db.use("CURRENT", {"CURRNMBR"});
    data::Area& a = office.db.current();
    a.go_top();
    a.skip();
    EXPECT_TRUE(a.eof());  // one entry, for the one record
    office.db.close_all();
  }
}

}  // namespace
