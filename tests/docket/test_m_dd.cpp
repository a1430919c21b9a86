// The docket display: the date prompt, the day list with its marks, and
// the removal of the marked entries.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "docket/m_dd.h"
#include "docket_steps.h"
#include "office/backup.h"
#include "support/office.h"
#include "support/screen_steps.h"
#include "ui/keys.h"

namespace {

namespace keys = ui::keys;
using docket_test::add_entry;
using docket_test::Lines;
using docket_test::records;

// Fixture for the tests of the date prompt and the day list. A test first queues its keys and
// looks, then run() plays them against the docket, and last the test compares what the looks put
// into lists and what stands in the table. Queueing draws nothing, so the order of the queueing
// lines is the order of the session.
class Display : public ::testing::Test {
 protected:
  // Records 1 to 5: two entries on 03/10/88 out of time order, one of them
  // with a second line, one on another day, an untimed one on 03/10/88, one
  // more on 03/09/88.
  void SetUp() override {
    o.open_docket();
    add_entry(o, "03/10/88", "14:00", "3", "FILE RESPONSE", "100001");
    // Written out field by field so that EVENT2 can be filled. That second line takes a list row
    // of its own, which pushes record 1 down to screen row 6.
    o.add("REMCAL", {{"DAY", "03/10/88"},
                     {"TIME", "09:30"},
                     {"CRITICAL", "1"},
                     {"EVENT1", "CALL CLERK"},
                     {"EVENT2", "ABOUT SETTING"},
                     {"FILE_NMBR", "200002"}});
    add_entry(o, "03/11/88", "10:00", "2", "OTHER DAY");
    // The time is padded to the five characters of "14:00". The list runs by DTOS(DAY)+TIME, where
    // the letter R sorts after the digits, so the untimed entry ends its day.
    add_entry(o, "03/10/88", "REM  ", " ", "UNTIMED");
    add_entry(o, "03/09/88", "08:00", "2", "DAY BEFORE");
  }
  // True when M_DD returned, false when the keys ran out while it still waited for one. Tests that
  // stop inside the list expect false; those that leave with Esc at the date expect true.
  bool run() {
    return o.play([&] { docket::M_DD(o.run); });
  }
  // What takes the list's rows 3 to 19 (inside the frame), for at_next_wait.
  std::function<void()> list_look() {
    // The lambda keeps this, so it must not outlive the fixture. Screen row r becomes element r -
    // 3: the blank row 3 is element 0 and record 1, on row 6, is element 3. Blank rows after the
    // last entry are dropped, those before it stay.
    return [this] {
      Lines rows;
      for (int r = 3; r <= 19; ++r) rows.push_back(base::rtrim(o.text(r, 1, 78)));
      while (!rows.empty() && rows.back().empty()) rows.pop_back();
      lists.push_back(rows);
    };
  }

  support::TestOffice o;
  // One element for each look taken, in the order the looks were queued.
  std::vector<Lines> lists;
};

// A day without entries and a date that doesn't exist must give the same message, and any key must
// lead back to the date prompt, where Esc leaves.
TEST_F(Display, AskesForADateAndSaysWhenItHasNoEntries) {
  std::function<void()> look = [this] {
    // The second row is not trimmed, so the expected prompt ends in the two blanks that fill its
    // 27 columns.
    lists.push_back({base::rtrim(o.text(8, 22, 32)), o.text(9, 22, 27)});
  };
  o.at_next_wait(look);
  o.type("031288");
  o.at_next_wait(look);
  o.key(keys::Enter);  // any key
  // February 30th counts as an empty date. No record of the fixture lacks a date, so the search
  // finds nothing and the message comes again.
  o.type("023088");    // no such day
  o.at_next_wait(look);
  o.key(keys::Enter);
  o.key(keys::Esc);
  ASSERT_TRUE(run());
  ASSERT_EQ(lists.size(), 3u);
  EXPECT_EQ(lists[0], (Lines{"Enter the date, ↑ to see", "calendar or ESC to exit :  "}));
  EXPECT_EQ(lists[1], (Lines{"*** No entries for that date ***", "    Hit any key to continue"}));
  EXPECT_EQ(lists[2], lists[1]);
  // Rows 0 to 23 must equal the logo screen again; row 24 lies outside the comparison.
  EXPECT_EQ(o.screen.save(0, 0, 23, 79).cells, o.run.SCR_LOGO.cells);
}

TEST_F(Display, ListsTheDaysEntriesInTimeOrder) {
  std::function<void()> look = list_look();
  o.at_next_wait(look);
  // M_DDD is called with the day itself, past the date prompt. No key is queued, so it stops at
  // its first question and play gives false.
  EXPECT_FALSE(o.play([&] { docket::M_DDD(o.run, base::Date::from_mdy("03/10/88")); }));
  EXPECT_TRUE(support::screen_is(o.shot_now(), R"(
╔══════════════════════════════════════════════════════════════════════════════╗
║Del  Rec. #    Time   Day       Event                              File#      ║
║──────────────────────────────────────────────────────────────────────────────║
║                                                                              ║
║    2         09:30  03/10/88  CALL CLERK                         200002      ║
║                               ABOUT SETTING                                  ║
║    1         14:00  03/10/88  FILE RESPONSE                      100001      ║
║    4         REM    03/10/88  UNTIMED                            100001      ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║  Enter the Rec. No. of the entry to delete, (cr) to continue                 ║
║  or enter 'c' to correct a deletion (undelete).                              ║
║  or 't' to change the time of an entry.                                      ║
╚══════════════════════════════════════════════════════════════════════════════╝
                                                           December 22nd, 2026
)"));
  ASSERT_EQ(lists.size(), 1u);
  // The order is 09:30, 14:00, REM although the record numbers run 2, 1, 4. Records 3 and 5 belong
  // to other days and stay out.
  EXPECT_EQ(lists[0],
            (Lines{"", "    2         09:30  03/10/88  CALL CLERK                         200002",
                   "                               ABOUT SETTING",
                   "    1         14:00  03/10/88  FILE RESPONSE                      100001",
                   "    4         REM    03/10/88  UNTIMED                            100001"}));
  // The entry waits on the row of the 'c' hint. That text ends in column 48, and one blank
  // separates it from the cursor.
  EXPECT_EQ(o.screen.cursor_row(), 21);
  EXPECT_EQ(o.screen.cursor_col(), 50);
}

// The note stands in the top frame line, so the check reads the first 40 columns of row 0. An
// ordinary weekday must leave that line unbroken.
TEST_F(Display, ADayThatIsNoCourtDaySaysSoInTheFrame) {
  add_entry(o, "05/30/88", "REM  ", " ", "MEMORIAL DAY ENTRY");
  std::vector<std::string> tops;
  std::function<void()> look = [&] { tops.push_back(o.text(0, 0, 40)); };
  o.at_next_wait(look);
  EXPECT_FALSE(o.play([&] { docket::M_DDD(o.run, base::Date::from_mdy("05/30/88")); }));
  o.at_next_wait(look);
  EXPECT_FALSE(o.play([&] { docket::M_DDD(o.run, base::Date::from_mdy("03/10/88")); }));
  ASSERT_EQ(tops.size(), 2u);
  EXPECT_EQ(tops[0], "╔══ Mon 05/30/88: HOLIDAY: Memorial Day ");
  EXPECT_EQ(tops[1], "╔═══════════════════════════════════════");  // a Thursday
}

// A changed time must show in the list drawn next and stand in the record. Hours are typed without
// a.m. or p.m., so an early one such as 1:00 becomes an afternoon time.
TEST_F(Display, TChangesTheTimeOfAnEntry) {
  std::function<void()> look = list_look();
  std::string hint;
  // F9 serves as a probe: the bound function reads row 22 when the queued key comes up, without
  // giving the list an answer.
  o.keys.bind(keys::F9, [&](const ui::WaitPlace&) { hint = o.text(22, 1, 40); });
  o.type("031088");
  o.key(keys::F9);
  o.key(keys::Enter);  // ends the list: the date again
  o.type("031088");
  support::answer(o, {"t", "1", "0100"});  // 1:00 is 13:00
  o.at_next_wait(look);
  // 07:61 has no such minute and is refused, so the next answer goes to the same question; "r"
  // then stores REM.
  support::answer(o, {"t", "2", "0761", "r"});  // a wrong time is asked again
  o.at_next_wait(look);
  EXPECT_FALSE(run());
  ASSERT_EQ(lists.size(), 2u);
  EXPECT_EQ(lists[0][3],
            "    1         13:00  03/10/88  FILE RESPONSE                      100001");
  // Fifteen characters cover the date, the time and their two separators: 8 + 1 + 5 + 1.
  EXPECT_EQ(docket_test::records(o)[0].substr(0, 15), "03/10/88|13:00|");
  EXPECT_EQ(docket_test::records(o)[1].substr(0, 15), "03/10/88|REM  |");
  EXPECT_EQ(hint, "  or 't' to change the time of an entry.");
}

// Marking alone removes nothing. The list is left waiting at the end, before any question about
// removal, so the marks can be read from the table as they stand.
TEST_F(Display, AMarkShowsWhenTheListIsDrawnAgainAndUndeleteTakesItOff) {
  std::function<void()> look = list_look();
  o.type("031088");
  support::answer(o, {"1"});  // marked
  o.at_next_wait(look);
  support::answer(o, {"3"});  // a record of another day may be marked too
  support::answer(o, {"c", "1"});
  o.at_next_wait(look);
  EXPECT_FALSE(run());
  ASSERT_EQ(lists.size(), 2u);
  // The asterisk stands in the Del column, ahead of the record number. Element 3 is row 6, the row
  // of record 1.
  EXPECT_EQ(lists[0][3].substr(0, 6), "*   1 ");
  EXPECT_EQ(lists[1][3].substr(0, 6), "    1 ");
  EXPECT_NE(records(o)[0][0], '*');  // record 1 unmarked
  EXPECT_EQ(records(o)[2][0], '*');  // record 3 marked
}

TEST_F(Display, DecliningTheRemovalLeavesNoMark) {
  o.type("031088");
  // Two marks, then a blank answer that ends the list. Since marks are pending, the question about
  // the removal follows before the date prompt returns.
  support::answer(o, {"1", "4", ""});
  std::string question;
  std::function<void()> look = [this, &question] {
    for (int r = 8; r <= 11; ++r) question += base::rtrim(o.text(r, 17, 32)) + "|";
  };
  o.at_next_wait(look);
  // Any key but D declines, and the marks made in this session are taken off again.
  o.type("x");
  o.key(keys::Esc);
  // Taken while the keys are still only queued, so this is the table before any mark.
  const Lines before = records(o);
  ASSERT_TRUE(run());
  EXPECT_EQ(question,
            "You have marked some entries for|deletion, to confirm|"
            "Enter (D) to delete or any other|key to continue without deleting|");
  EXPECT_EQ(records(o), before);  // nothing removed, and no "*" anywhere
  for (const std::string& r : records(o)) EXPECT_NE(r[0], '*') << r;
}

// Removing record 2 packs the table: records 3, 4 and 5 become 2, 3 and 4. The same day listed
// again must show the new numbers, so the untimed entry moves from 4 to 3.
TEST_F(Display, DRemovesTheMarkedEntriesAndTheListShowsThePackedNumbers) {
  std::function<void()> look = list_look();
  o.type("031088");
  support::answer(o, {"2", ""});
  o.type("d");
  o.type("031088");  // the same day again
  o.at_next_wait(look);
  // Ends the second list. No mark is left, so no question comes between and the Esc goes to the
  // date prompt.
  o.key(keys::Enter);
  o.key(keys::Esc);
  ASSERT_TRUE(run());
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists[0],
            (Lines{"", "    1         14:00  03/10/88  FILE RESPONSE                      100001",
                   "    3         REM    03/10/88  UNTIMED                            100001"}));
  EXPECT_EQ(
      records(o),
      (Lines{"03/10/88|14:00|100001|FILE RESPONSE||3|0.0", "03/11/88|10:00|100001|OTHER DAY||2|0.0",
             "03/10/88|REM  |100001|UNTIMED|| |0.0", "03/09/88|08:00|100001|DAY BEFORE||2|0.0"}));
  // The three orders know the packed table.
  EXPECT_EQ(docket_test::in_order(o, 1), (std::vector<uint32_t>{4, 1, 3, 2}));
  // Order 3 sorts by the CRITICAL character first: the blank of record 3, the two "2" entries by
  // date (4, then 2), and last the "3" of record 1. Order 1 above goes by date and time alone.
  EXPECT_EQ(docket_test::in_order(o, 3), (std::vector<uint32_t>{3, 4, 2, 1}));
  // After the pack the table must still be current, with its three indexes open and the date order
  // in charge, because the next list depends on that order.
  data::Area& remcal = o.db.current();
  EXPECT_EQ(remcal.alias(), "REMCAL");
  EXPECT_EQ(remcal.index_keys(),
            (std::vector<std::string>{"DTOS(DAY)+TIME", "file_nmbr+DTOS(DAY)+TIME",
                                      "critical+DTOS(DAY)+TIME"}));
  EXPECT_EQ(remcal.order(), 1);

  // The table as it was before the removal is kept in a dated backup.
  auto backups = run::list_backups(o.dir);
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_NE(backups[0].filename().string().find("-DOCKET"), std::string::npos);
  // The backup directory is opened as a workspace of its own, apart from the live tables.
  data::Workspace kept(backups[0]);
  kept.use("REMCAL");
  // Five records with record 2 marked show when the copy was made: after the marking and before
  // the pack.
  EXPECT_EQ(kept.current().reccount(), 5u);
  kept.current().go_to(2);
  EXPECT_TRUE(kept.current().deleted());
}

// With five records, 0 and 6 lie just outside the range on either side, and "1x" must not pass as
// record 1.
TEST_F(Display, OnlyARecordNumberOfTheTableMarks) {
  // Each answer that marks nothing ends the list.
  for (const char* typed : {"0", "6", "999", "1x"}) {
    o.type("031088");
    support::answer(o, {typed});
  }
  o.type("031088");
  // A failed undelete leaves the list open, so a blank answer is needed to end it.
  support::answer(o, {"c", "9", ""});  // no record 9 to undelete
  o.key(keys::Esc);
  const Lines before = records(o);
  ASSERT_TRUE(run());
  EXPECT_EQ(records(o), before);
}

TEST_F(Display, AFullPageAsksBeforeTheNextAndAMarkStartsAgainFromTheTop) {
  // 20 entries on one day: 15 fill the page (rows 4 to 18), 5 follow.
  support::TestOffice big;
  // A separate office, so that the 20 entries are records 1 to 20 without the fixture's five
  // before them.
  big.open_docket();
  for (int i = 0; i < 20; ++i) {
    char time[8];
    // Two entries share each hour: entry 1 is at 07:00, entries 15 and 16 at 14:00, entry 20 at
    // 16:00. The leading zero is needed because times sort as text, where "7:00" would come after
    // "16:00".
    std::snprintf(time, sizeof time, "%02d:00", 7 + i / 2);
    add_entry(big, "04/01/88", time, "1", "ENTRY " + std::to_string(i + 1));
  }
  std::vector<Lines> pages;
  std::function<void()> look = [&] {
    // First entry row, last entry row and the question. Forty-four columns stop short of the file
    // number.
    pages.push_back({base::rtrim(big.text(4, 1, 44)), base::rtrim(big.text(18, 1, 44)),
                     base::rtrim(big.text(20, 1, 78))});
  };
  big.type("040188");
  big.at_next_wait(look);  // the first page
  big.key(keys::Enter);    // the next
  big.at_next_wait(look);  // the second page
  support::answer(big, {"20"});
  big.at_next_wait(look);  // from the top again
  big.key(keys::Enter);    // the next page, the entry blank again
  big.key(keys::Enter);    // the list ends
  big.key(keys::Esc);      // any key but D: the mark is taken off
  big.key(keys::Esc);
  ASSERT_TRUE(big.play([&] { docket::M_DD(big.run); }));
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[0][0], "    1         07:00  04/01/88  ENTRY 1");
  EXPECT_EQ(pages[0][1], "    15        14:00  04/01/88  ENTRY 15");
  // The wording tells a full page with more to come from the last page, whose question has its own
  // text.
  EXPECT_EQ(pages[0][2], "  Enter the Rec. No. of the entry to delete or (CR) TO CONTINUE");
  EXPECT_EQ(pages[1][0], "    16        14:00  04/01/88  ENTRY 16");
  EXPECT_EQ(pages[1][2], "  Enter the Rec. No. of the entry to delete, (cr) to continue");
  EXPECT_EQ(pages[2][0], pages[0][0]);
  for (const std::string& r : records(big)) EXPECT_NE(r[0], '*') << r;
}

TEST(DisplayEsc, EscAtAFullPageGoesOnAndAtTheLastEndsTheList) {
  support::TestOffice o;
  o.open_docket();
  for (int i = 0; i < 20; ++i) add_entry(o, "04/01/88", "REM  ", "1", "ENTRY");
  std::vector<std::string> tops;
  std::function<void()> look = [&] { tops.push_back(base::rtrim(o.text(4, 1, 8))); };
  o.type("040188");
  // Record 20 can be marked from the first page although its row is not on the screen yet.
  support::answer(o, {"20"});  // marked; the list starts again at the top
  // The 5 is typed but not entered. Esc must drop it, or record 5 would be marked and the removal
  // below would leave 18 records.
  o.type("5");
  o.key(keys::Esc);  // at the full first page, with a number half typed: the next page
  o.at_next_wait(look);
  o.key(keys::Esc);  // at the last page: the list ends
  o.type("d");
  o.key(keys::Esc);
  ASSERT_TRUE(o.play([&] { docket::M_DD(o.run); }));
  // The second page begins with the 16th entry, since 15 fill the first.
  EXPECT_EQ(tops, (std::vector<std::string>{"    16"}));
  EXPECT_EQ(o.db.current().reccount(), 19u);  // record 20 removed, record 5 kept
}

TEST_F(Display, ABlankOrImpossibleDateFindsTheEntriesWithoutADate) {
  // DAY is left out, so the record has an empty date, the one a blank prompt looks for.
  o.add("REMCAL", {{"TIME", "REM  "}, {"CRITICAL", "1"}, {"EVENT1", "NO DATE"}});  // record 6
  std::function<void()> look = list_look();
  o.key(keys::Enter);  // a blank date
  o.at_next_wait(look);
  support::answer(o, {"6", ""});
  o.type("d");
  // Record 6 has just been removed, so the same empty date now brings the message where it brought
  // a list before.
  o.type("023088");  // no such day: the empty date again, now without entries
  std::string said;
  o.keys.bind(keys::F9, [&](const ui::WaitPlace&) { said = base::rtrim(o.text(8, 22, 32)); });
  o.key(keys::F9);
  o.key(keys::Enter);
  o.key(keys::Esc);
  ASSERT_TRUE(run());
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists[0], (Lines{"", "    6         REM      /  /    NO DATE"}));
  EXPECT_EQ(said, "*** No entries for that date ***");
  EXPECT_EQ(o.db.current().reccount(), 5u);
}

TEST(DisplayBig, EveryRecordNumberOfALargeDocketCanBeMarked) {
  // Record 1000 and above: the entry is as wide as the highest number, so
  // "1000" is not taken as record 100.
  support::TestOffice o;
  o.open_docket();
  // The last entry alone has the date 05/02/88, so record 1000 can be told from the rest by its
  // day.
  for (int i = 0; i < 1000; ++i) add_entry(o, i == 999 ? "05/02/88" : "05/01/88", "REM  ", "1");
  o.type("050288");
  support::answer(o, {"1000", ""});
  o.type("D");
  o.key(keys::Esc);
  ASSERT_TRUE(o.play([&] { docket::M_DD(o.run); }));
  data::Area& remcal = o.db.current();
  EXPECT_EQ(remcal.reccount(), 999u);
  // The count alone would be 999 as well if record 100 had gone. That the key of 05/02/88 is no
  // longer found proves it was record 1000.
  EXPECT_FALSE(remcal.seek("19880502"));
}

// Zero stands for "no record", which works because record numbers begin at 1. Blanks before or
// after the digits are allowed, as a part-filled entry has them; a blank between digits or a sign
// spoils the number.
TEST(RecordNumber, DigitsWithBlanksAround) {
  EXPECT_EQ(docket::record_number("12 "), 12u);
  EXPECT_EQ(docket::record_number(" 7"), 7u);
  EXPECT_EQ(docket::record_number("1 2"), 0u);
  EXPECT_EQ(docket::record_number("   "), 0u);
  EXPECT_EQ(docket::record_number("-1"), 0u);
}

}  // namespace
