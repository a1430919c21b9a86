// A step that needs the office alone, with another desk in.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/error.h"
#include "data/desks.h"
#include "office/lock.h"
#include "run/desks.h"
#include "support/office.h"

namespace {

// Whether the terminal was shown `text` on some row at some present.
bool shown(support::TestOffice& office, const std::string& text) {
  for (const std::vector<std::string>& screen : office.terminal.kept())
    for (const std::string& row : screen)
      if (row.find(text) != std::string::npos) return true;
  return false;
}

TEST(OfficeAlone, NamesTheOtherDesksAndWaitsUntilGivenUp) {
  support::TestOffice office;
  office.run.lock = std::make_unique<run::OfficeLock>(office.dir, "lawdesk", true);
  run::OfficeLock other(office.dir, "lawdesk", true);
  office.terminal.keep_presents(true);
  office.type("\x1b");
  {
    run::OfficeAlone alone(office.run, "The month-end close");
    EXPECT_FALSE(alone);
  }
  EXPECT_TRUE(shown(office, "The month-end close needs the office alone; in it now:"));
  EXPECT_TRUE(shown(office, "lawdesk on host "));
  EXPECT_TRUE(shown(office, "Esc gives up"));
  EXPECT_FALSE(office.run.lock->alone());
  EXPECT_EQ(other.others().size(), 1u);  // still beside it
}

TEST(OfficeAlone, KeepsEveryOtherOutWhileItLives) {
  support::TestOffice office;
  office.run.lock = std::make_unique<run::OfficeLock>(office.dir, "lawdesk", true);
  {
    run::OfficeAlone alone(office.run, "The reindex");
    ASSERT_TRUE(alone);
    {
      run::OfficeAlone inner(office.run, "The pack of the entries");
      EXPECT_TRUE(inner);  // had already
    }
    EXPECT_TRUE(office.run.lock->alone());
    EXPECT_THROW(run::OfficeLock(office.dir, "lawdesk-table", false), run::OfficeInUse);
  }
  EXPECT_FALSE(office.run.lock->alone());
  run::OfficeLock after(office.dir, "lawdesk-table", false);
  EXPECT_EQ(after.others().size(), 1u);
}

// A wait for another desk's write step: the keys typed before it was told
// stay the screens' own (an Esc among them too); an Esc typed once it is
// told gives it up.
TEST(DeskWait, KeysTypedAheadStayAndAnEscAfterTheMessageGivesUp) {
  support::TestOffice office;
  office.run.lock = std::make_unique<run::OfficeLock>(office.dir, "lawdesk", true);
  run::share_office(office.run);
  data::OfficeDesks other(office.dir / "LAWDESK.LCK", false);
  ASSERT_TRUE(other.join());
  const std::string told = "Another desk is writing - waiting (Esc gives up)";

  other.begin(data::OfficeDesks::Hold::Write);
  office.type("x\x1b");
  bool seen = false;
  office.terminal.on_present = [&](const ui::Screen& s) {
    if (s.row_text(0).find(told) != std::string::npos) seen = true;
  };
  std::thread later([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    other.end({});
  });
  office.db.begin_step(true);
  later.join();
  EXPECT_TRUE(seen);
  office.db.end_step();
  EXPECT_EQ(office.keys.inkey(0), 'x');
  EXPECT_EQ(office.keys.inkey(0), 27);

  other.begin(data::OfficeDesks::Hold::Write);
  office.terminal.on_present = [&](const ui::Screen& s) {
    if (s.row_text(0).find(told) != std::string::npos && office.terminal.pending() == 0)
      office.type("\x1b");
  };
  EXPECT_THROW(office.db.begin_step(true), base::FileError);
  EXPECT_EQ(office.screen.row_text(0).find(told), std::string::npos);  // put back as it was
  other.end({});
}

}  // namespace
