// What the program draws before long work is on the terminal before the
// work starts: each test watches the terminal's presents and notes what
// the work had done by the first present that shows the message.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "app/startup.h"
#include "base/files.h"
#include "base/text.h"
#include "big_office.h"
#include "menus/tree.h"
#include "support/office.h"
#include "ui/keys.h"
#include "upkeep/lookup.h"
#include "upkeep/rindex.h"

namespace {

bool shows(const ui::Screen& s, int row, std::string_view text) {
  return s.row_text(row).find(text) != std::string::npos;
}

// The first present showing `text` on `row` runs `note`, once.
void at_first_show(support::TestOffice& office, int row, std::string text,
                   std::function<void()> note) {
  // The flag is shared on the heap because the hook outlives this call and captures by value: a
  // plain bool would be a const copy inside the lambda and could not be set.
  auto done = std::make_shared<bool>(false);
  office.terminal.on_present = [=, &office](const ui::Screen& s) {
    if (*done || !shows(s, row, text)) return;
    *done = true;
    // Runs inside the present itself, so what the note reads is the state at the moment the
    // message reached the terminal.
    note();
  };
}

TEST(ShownBeforeWork, TheLoadingNoticeBeforeTheSettingsAreRead) {
  support::TestOfficeOptions o;
  o.main_screen = false;
  support::TestOffice office(o);
  // The 7 differs from the file's 100, so the value noted later tells settings not yet read (7)
  // from settings read (100).
  office.run.settings.SCRPAUSE = 7;  // SCREEN.SYS holds 100
  std::optional<double> pause_then;
  at_first_show(office, 0, "The program is now loading",
                [&] { pause_then = office.run.settings.SCRPAUSE; });
  office.type("N");  // the printer question
  office.play([&] { app::MAIN(office.run, menus::M_); });
  ASSERT_TRUE(pause_then.has_value());
  EXPECT_EQ(*pause_then, 7);
  EXPECT_EQ(office.run.settings.SCRPAUSE, 100);
}

TEST(ShownBeforeWork, StandbyBeforeTheClientTablesOpen) {
  support::TestOffice office;
  std::optional<bool> open_then;
  at_first_show(office, 11, "Standby....", [&] { open_then = office.db.area(1).used(); });
  office.type("C");  // Clients
  office.play([&] { menus::M_(office.run); });
  ASSERT_TRUE(open_then.has_value());
  EXPECT_FALSE(*open_then);
  // The same area is in use afterwards, which shows that the check above watched an area this menu
  // choice does open.
  EXPECT_TRUE(office.db.area(1).used());
}

TEST(ShownBeforeWork, EachReindexMessageBeforeItsStep) {
  support::TestOffice office;
  // These index files must be gone first: one already there would make its existence check true
  // before the step had run.
  for (const char* f : {"CURRNMBR.NTX", "CLOSNMBR.NTX", "SFILE_NMBR.NTX", "REMCAL.NTX"})
    std::filesystem::remove(office.dir / f);
  struct Step {
    const char* message;
    const char* file;  // not yet written when the message is first seen
    std::optional<bool> there;
  } steps[] = {{"Rebuilding indexes ... standby", "CURRNMBR.NTX", {}},
               {"Rebuilding Current indexes ...", "CURRNMBR.NTX", {}},
               {"Rebuilding Closed indexes ...", "CLOSNMBR.NTX", {}},
               {"Rebuilding Service indexes ...", "SFILE_NMBR.NTX", {}},
               {"Rebuilding indexes", "REMCAL.NTX", {}}};
  std::optional<bool> box_then;
  office.terminal.on_present = [&](const ui::Screen& s) {
    // 0xC9 and 0xBC are the top left and bottom right double-line corners in code page 437, so the
    // two together mean the box from row 10, column 24 to row 13, column 56 is drawn.
    if (!box_then && s.at(10, 24).ch == 0xC9 && s.at(13, 56).ch == 0xBC)
      box_then = base::file_exists(office.dir, "CURRNMBR.NTX");
    // The full 30 columns are compared, padded with blanks, because "Rebuilding indexes" is also
    // how the standby message begins and a plain search would match it too early.
    for (Step& st : steps)
      if (!st.there && s.text(11, 26, 30) == base::pad(st.message, 30))
        st.there = base::file_exists(office.dir, st.file);
  };
  office.play([&] { run::RINDEX(office.run); });
  ASSERT_TRUE(box_then.has_value());
  EXPECT_FALSE(*box_then);
  for (const Step& st : steps) {
    SCOPED_TRACE(st.message);
    ASSERT_TRUE(st.there.has_value());
    EXPECT_FALSE(*st.there);
    EXPECT_TRUE(base::file_exists(office.dir, st.file));
  }
}

TEST(ShownBeforeWork, TheArrayMessagesBeforeTheArraysAreFilled) {
  support::TestOffice office;
  office.add_current("100001", "SMITH JOHN");
  office.add_two("10", "Conference with");
  std::optional<std::string> client_then, code_then;
  office.terminal.on_present = [&](const ui::Screen& s) {
    // An empty array is noted as "none", so the inequality below holds whether the array was empty
    // or still held other lines.
    if (!client_then && shows(s, 12, "Making client lookup array"))
      client_then = office.run.A1.empty() ? "none" : office.run.A1[0];
    if (!code_then && shows(s, 12, "Making billing code arrays"))
      code_then = office.run.A2.empty() ? "none" : office.run.A2[0];
  };
  office.play([&] {
    run::MAKE_NAME(office.run);
    run::MAKE_1CODE(office.run);
  });
  ASSERT_TRUE(client_then && code_then);
  // The arrays did not hold their new lines yet when the messages showed.
  ASSERT_EQ(office.run.A1.size(), 1u);
  EXPECT_EQ(office.run.A1[0].substr(0, 10), "SMITH JOHN");
  EXPECT_NE(*client_then, office.run.A1[0]);
  EXPECT_EQ(office.run.A2[0].substr(0, 15), "Conference with");
  EXPECT_NE(*code_then, office.run.A2[0]);
}

// A clock on which every reading is a tenth of a second after the last.
class BusyClock : public base::Clock {
 public:
  base::Date today() override { return *base::Date::from_ymd(2026, 12, 22); }
  // Elapsed time depends on the number of readings alone, so the test runs the same on a slow
  // machine as on a fast one.
  int64_t now_ms() override { return ms_ += 100; }
  int seconds_of_day() override { return 9 * 3600; }

 private:
  int64_t ms_ = 0;
};

TEST(ShownBeforeWork, AReindexThatTakesAWhileShowsItsCountMoving) {
  support::TestOffice office;
  const auto big = office.dir / "big";
  bigoffice::Plan plan;
  plan.casefiles = 200;
  plan.entries = 20000;
  plan.docket = 10;
  bigoffice::make(big, plan);
  std::filesystem::copy_file(big / "SERVICE.DBF", office.dir / "SERVICE.DBF",
                             std::filesystem::copy_options::overwrite_existing);
  BusyClock clock;
  // A second Run over the office's own screen, keys and tables: the clock is the changed part, and
  // the office's terminal still sees the presents.
  run::Run run(office.screen, office.keys, office.db, office.printer, clock, office.drives);
  std::vector<std::string> counts;
  office.terminal.on_present = [&](const ui::Screen& s) {
    // Row 12 is read only while the Service message stands on row 11, which keeps the counts of
    // other indexes out of the list.
    if (s.text(11, 26, 30) == base::pad("Rebuilding Service indexes ...", 30))
      counts.push_back(base::rtrim(s.text(12, 26, 29)));
  };
  office.play([&] { run::RINDEX(run); });
  // The message alone first, then the count below it as the index grows.
  ASSERT_GE(counts.size(), 4u);
  // The count moves on by 4,096 records and ends on the full 20,000, which is not a multiple of
  // 4,096 (4 x 4,096 is 16,384), so the last value has to be shown apart from the regular steps.
  EXPECT_EQ(counts[0], "");
  EXPECT_EQ(counts[1], "SERVICE 4,096/20,000");
  EXPECT_EQ(counts[2], "SERVICE 8,192/20,000");
  EXPECT_EQ(counts.back(), "SERVICE 20,000/20,000");
}

}  // namespace
