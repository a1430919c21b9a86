// Clearing old docket entries: "Some" asks for each past self-imposed
// deadline, "All" removes the other past entries without asking.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/files.h"
#include "docket/clear.h"
#include "docket_steps.h"
#include "office/backup.h"
#include "office/journal.h"
#include "run/failure.h"
#include "support/disk_limits.h"
#include "support/office.h"
#include "support/screen_steps.h"
#include "ui/keys.h"

namespace {

namespace keys = ui::keys;
using docket_test::add_entry;
using docket_test::Lines;

// The first event lines of the docket, in stored order, a mark as "*".
Lines events(support::TestOffice& o) {
  Lines out;
  for (const std::string& r : docket_test::records(o)) {
    // Skips three bars to reach the first event line, then cuts at the next one:
    // *12/01/26|09:00|100001|OLD||2|0.0 gives *OLD. The mark is added again because it sits in
    // front of the date.
    const size_t a = r.find('|', r.find('|', r.find('|') + 1) + 1) + 1;
    out.push_back((r[0] == '*' ? "*" : "") + r.substr(a, r.find('|', a) - a));
  }
  return out;
}

class Clear : public ::testing::Test {
 protected:
  // Today is 12/22/26.
  void SetUp() override {
    o.open_docket();
    add_entry(o, "12/01/26", "09:00", "2", "OLD DEADLINE A");
    add_entry(o, "12/10/26", "REM  ", "2", "OLD DEADLINE B");
    add_entry(o, "12/05/26", "10:00", "3", "OLD CRITICAL");
    add_entry(o, "12/15/26", "REM  ", " ", "OLD REMINDER");
    add_entry(o, "12/22/26", "09:00", "2", "TODAY DEADLINE");
    add_entry(o, "01/05/27", "REM  ", "1", "FUTURE");
    add_entry(o, "11/20/26", "11:00", "1", "OLDER REMINDER");
  }
  bool some() {
    return o.play([&] { docket::M_DCS(o.run); });
  }
  // What takes the offer box's rows 8 to 11, for at_next_wait.
  std::function<void()> box_look() {
    return [this] {
      Lines rows;
      for (int r = 8; r <= 11; ++r) rows.push_back(base::rtrim(o.text(r, 13, 47)));
      boxes.push_back(rows);
    };
  }
  void expect_docket_order(data::Area& remcal) {
    EXPECT_EQ(remcal.alias(), "REMCAL");
    EXPECT_EQ(remcal.order(), 1);
    EXPECT_EQ(remcal.index_keys(),
              (std::vector<std::string>{"DTOS(DAY)+TIME", "file_nmbr+DTOS(DAY)+TIME",
                                        "critical+DTOS(DAY)+TIME"}));
  }

  support::TestOffice o;
  std::vector<Lines> boxes;
};

TEST_F(Clear, SomeOffersThePastSelfImposedDeadlinesNewestFirst) {
  std::function<void()> look = box_look();
  o.at_next_wait(look);
  o.type("y");  // OLD DEADLINE B
  o.at_next_wait(look);
  o.type("n");  // OLD DEADLINE A
  o.at_next_wait(look);
  o.type("d");
  ASSERT_TRUE(some());
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0], (Lines{" 12/10/26", " 100001 REM   OLD DEADLINE B", "",
                             " Do you want to delete this record (Y/N)? N"}));
  EXPECT_EQ(boxes[1][0], " 12/01/26");
  EXPECT_EQ(boxes[2],
            (Lines{" You have marked some entries for", " deletion, to confirm",
                   " Enter (D) to delete or any other", " key to continue without deleting"}));
  EXPECT_EQ(events(o), (Lines{"OLD DEADLINE A", "OLD CRITICAL", "OLD REMINDER", "TODAY DEADLINE",
                              "FUTURE", "OLDER REMINDER"}));
  expect_docket_order(o.db.current());
  EXPECT_EQ(docket_test::in_order(o, 1), (std::vector<uint32_t>{6, 1, 2, 3, 4, 5}));
  EXPECT_EQ(o.screen.save(0, 0, 23, 79).cells, o.run.SCR_LOGO.cells);
  EXPECT_EQ(run::list_backups(o.dir).size(), 1u);
}

TEST_F(Clear, SomeMarksADeadlineOnADayThatIsNoCourtDay) {
  add_entry(o, "11/26/26", "REM  ", "2", "ON THANKSGIVING");
  std::function<void()> look = box_look();
  for (int i = 0; i < 3; ++i) {
    o.at_next_wait(look);
    o.type("n");
  }
  ASSERT_TRUE(some());
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0][0], " 12/10/26");  // a Thursday
  EXPECT_EQ(boxes[2][0], " 11/26/26  HOLIDAY: Thanksgiving Day");
}

TEST_F(Clear, SomeDeclinedLeavesNoMark) {
  o.type("yy");
  o.type("x");  // any key but D
  const Lines before = events(o);
  ASSERT_TRUE(some());
  // No entry shows an asterisk, so both marks were withdrawn; with nothing removed, no backup is
  // made.
  EXPECT_EQ(events(o), before);
  EXPECT_TRUE(run::list_backups(o.dir).empty());
}

TEST_F(Clear, EscLeavesTheEntryUnmarkedAndTheNextIsOffered) {
  std::function<void()> look = box_look();
  o.key(keys::Esc);  // OLD DEADLINE B
  o.at_next_wait(look);
  o.type("y");  // OLD DEADLINE A
  o.type("d");
  ASSERT_TRUE(some());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0][0], " 12/01/26");
  EXPECT_EQ(events(o), (Lines{"OLD DEADLINE B", "OLD CRITICAL", "OLD REMINDER", "TODAY DEADLINE",
                              "FUTURE", "OLDER REMINDER"}));

  support::TestOffice t;  // Esc at the only offer: nothing marked, nothing asked
  t.open_docket();
  add_entry(t, "12/01/26", "09:00", "2", "OLD DEADLINE");
  t.key(keys::Esc);
  ASSERT_TRUE(t.play([&] { docket::M_DCS(t.run); }));
  EXPECT_EQ(events(t), (Lines{"OLD DEADLINE"}));
  EXPECT_TRUE(run::list_backups(t.dir).empty());
}

TEST(ClearSome, AYearAheadWithoutAnEntryEndsBeforeAnyPastDeadlineIsOffered) {
  support::TestOffice o;
  o.open_docket();
  add_entry(o, "06/01/26", "REM  ", "2", "PAST DEADLINE");
  add_entry(o, "06/01/28", "REM  ", "2", "FAR AHEAD");  // more than a year ahead
  std::string shown;
  std::function<void()> look = [&] { shown = o.text(11, 29, 23); };
  o.at_next_wait(look);
  o.key(keys::Enter);
  ASSERT_TRUE(o.play([&] { docket::M_DCS(o.run); }));
  EXPECT_EQ(shown, "No entries, hit any key");
  EXPECT_EQ(o.screen.save(0, 0, 23, 79).cells, o.run.SCR_LOGO.cells);
  EXPECT_EQ(events(o), (Lines{"PAST DEADLINE", "FAR AHEAD"}));
}

TEST(ClearSome, WithoutPastDeadlinesSaysSo) {
  // An empty docket, and one whose past entries are of other kinds.
  for (bool empty : {true, false}) {
    support::TestOffice o;
    o.open_docket();
    if (!empty) {
      add_entry(o, "12/01/26", "REM  ", "3", "PAST CRITICAL");
      add_entry(o, "12/23/26", "REM  ", "2", "TOMORROW");
    }
    std::string shown;
    std::function<void()> look = [&] { shown = o.text(11, 29, 23); };
    o.at_next_wait(look);
    o.key(keys::Enter);
    ASSERT_TRUE(o.play([&] { docket::M_DCS(o.run); })) << empty;
    EXPECT_EQ(shown, "No entries, hit any key") << empty;
    EXPECT_EQ(o.screen.save(0, 0, 23, 79).cells, o.run.SCR_LOGO.cells);
  }
}

TEST_F(Clear, AllRemovesEveryPastEntryButTheSelfImposedDeadlines) {
  // M_DCA asks nothing, so it is called directly, without play or a key script.
  docket::M_DCA(o.run);
  EXPECT_EQ(o.db.current().recno(), 1u);  // on the first record in date order
  EXPECT_EQ(events(o), (Lines{"OLD DEADLINE A", "OLD DEADLINE B", "TODAY DEADLINE", "FUTURE"}));
  expect_docket_order(o.db.current());
  EXPECT_EQ(docket_test::in_order(o, 1), (std::vector<uint32_t>{1, 2, 3, 4}));
  EXPECT_EQ(docket_test::in_order(o, 2), (std::vector<uint32_t>{1, 2, 3, 4}));
  // Former records 1, 2, 5 and 6 are now 1 to 4. FUTURE, record 4, has kind 1 and comes first; the
  // kind 2 entries follow by date.
  EXPECT_EQ(docket_test::in_order(o, 3), (std::vector<uint32_t>{4, 1, 2, 3}));
  EXPECT_EQ(o.screen.save().cells, support::TestOffice().screen.save().cells);  // the box is gone

  // The backup holds the docket as it stood, the removed entries marked.
  auto backups = run::list_backups(o.dir);
  ASSERT_EQ(backups.size(), 1u);
  // A separate workspace reads the backup directory and leaves the office's own open tables alone.
  data::Workspace kept(backups[0]);
  kept.use("REMCAL");
  std::vector<uint32_t> marked;
  for (uint32_t r = 1; r <= kept.current().reccount(); ++r) {
    kept.current().go_to(r);
    if (kept.current().deleted()) marked.push_back(r);
  }
  // These are the numbers from before the removal, so the copy is made after the marking and
  // before the marked records are dropped.
  EXPECT_EQ(marked, (std::vector<uint32_t>{3, 4, 7}));
}

// Clear All meeting a write that fails (a size limit, as a full disk
// refuses a write): marking the last past entry, or the backup of the
// docket.  N takes back every mark it made and leaves the docket as it
// was; Y, the limit lifted, removes what the uninterrupted Clear All does.
struct FailingClear {
  const char* name;
  bool at_backup;  // else at the mark of the last record
  char answer;
};

class ClearAllOnAFullDisk : public Clear, public ::testing::WithParamInterface<FailingClear> {};

TEST_P(ClearAllOnAFullDisk, NLeavesTheDocketAsItWasYRemovesThePastEntries) {
  const FailingClear& c = GetParam();
  const Lines before = events(o);
  const std::string head = base::read_file(o.dir / "REMCAL.DBF").substr(0, 12);
  const uintmax_t count = static_cast<unsigned char>(head[4]),
                  header = static_cast<unsigned char>(head[8]) | static_cast<unsigned char>(head[9])
                                                                     << 8,
                  record = static_cast<unsigned char>(head[10]) |
                           static_cast<unsigned char>(head[11]) << 8;
  // Record 7 ("OLDER REMINDER") is the last one Clear All marks.
  const uintmax_t limit = c.at_backup ? header + count * record : header + 6 * record;
  std::string question;
  bool given_up = false;
  {
    support::FileSizeLimit small(limit);
    o.terminal.on_present = [&](const ui::Screen&) {
      if (!question.empty() || o.row(0).find("Retry?") == std::string::npos) return;
      question = o.row(0);
      if (c.answer == 'Y') small.lift();
    };
    o.type(std::string(1, c.answer));
    try {
      docket::M_DCA(o.run);
    } catch (const run::WriteAbandoned&) {
      given_up = true;
    }
  }
  EXPECT_NE(question.find(" (27) file too large"), std::string::npos) << question;
  const std::string place = c.at_backup ? "Proc REMOVAL line 1, " : "Proc M_DCA line 2, ";
  EXPECT_EQ(question.substr(0, place.size()), place);
  EXPECT_EQ(given_up, c.answer == 'N');
  EXPECT_FALSE(base::file_exists(o.dir, run::kJournalFile));
  if (c.answer == 'N') {
    EXPECT_EQ(events(o), before);  // no mark left
  } else {
    EXPECT_EQ(events(o), (Lines{"OLD DEADLINE A", "OLD DEADLINE B", "TODAY DEADLINE", "FUTURE"}));
  }
  const size_t n = events(o).size();
  for (int order = 1; order <= 3; ++order) EXPECT_EQ(docket_test::in_order(o, order).size(), n);
}

INSTANTIATE_TEST_SUITE_P(Clear, ClearAllOnAFullDisk,
                         ::testing::Values(FailingClear{"MarkingN", false, 'N'},
                                           FailingClear{"MarkingY", false, 'Y'},
                                           FailingClear{"BackupN", true, 'N'},
                                           FailingClear{"BackupY", true, 'Y'}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ClearAll, OnlyPastSelfImposedDeadlinesRemovesNothingButRebuildsTheIndexes) {
  support::TestOffice o;
  add_entry(o, "12/01/26", "REM  ", "2", "FIRST");
  add_entry(o, "11/01/26", "REM  ", "2", "SECOND");
  // A record the index files never heard of: written with the table open
  // alone.
  o.db.use("REMCAL");
  // With no index open, the new record reaches the table file alone, and reopening the docket
  // brings back indexes that lack it.
  o.db.current().append_blank();
  o.db.current().replace("DAY", base::Date::from_mdy("10/01/26"));
  o.db.current().replace("CRITICAL", "2");
  o.db.current().replace("EVENT1", "UNINDEXED");
  o.db.close();
  o.open_docket();
  // Checks the starting point: had the indexes been complete already, the results below would
  // prove nothing about a rebuild.
  ASSERT_EQ(docket_test::in_order(o, 1).size(), 2u);

  docket::M_DCA(o.run);
  EXPECT_EQ(events(o), (Lines{"FIRST", "SECOND", "UNINDEXED"}));
  // Record 3, dated 10/01/26, now leads 11/01 and 12/01, so the indexes were rebuilt although
  // nothing was removed.
  EXPECT_EQ(docket_test::in_order(o, 1), (std::vector<uint32_t>{3, 2, 1}));
  EXPECT_EQ(docket_test::in_order(o, 2).size(), 3u);
  EXPECT_EQ(docket_test::in_order(o, 3).size(), 3u);
}

TEST(ClearAll, TheDocketComesBackInTheAreaThatHeldIt) {
  support::TestOffice o;
  // The area selected before opening decides where REMCAL goes. Its one entry is past and of kind
  // 1, so the table ends empty yet stays open in area 3.
  o.db.select(3);
  o.open_docket();
  add_entry(o, "12/01/26", "REM  ", "1", "OLD");
  docket::M_DCA(o.run);
  EXPECT_EQ(o.db.selected(), 3);
  EXPECT_EQ(o.db.area(3).alias(), "REMCAL");
  EXPECT_EQ(o.db.area(3).reccount(), 0u);
  EXPECT_FALSE(o.db.area(1).used());
}

}  // namespace
