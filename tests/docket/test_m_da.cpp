// The docket's Add screen: what it asks, and the records it appends.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "docket/docket_common.h"
#include "docket/m_da.h"
#include "docket_steps.h"
#include "support/office.h"
#include "support/screen_steps.h"
#include "ui/keys.h"

namespace {

namespace keys = ui::keys;
using docket_test::fill;
using docket_test::Lines;
using docket_test::post;
using docket_test::records;
using docket_test::type_entry;
using docket_test::type_head;
using docket_test::type_tail;
using docket_test::Typed;

// Tests queue their keys and hooks on the office first and then call run(), which plays them in
// that order against the Add screen. Nothing happens on the screen while the keys are being
// queued.
class AddScreen : public ::testing::Test {
 protected:
  // The docket has to be open before M_DA runs. Tests that build further offices of their own must
  // call open_docket() themselves.
  void SetUp() override { o.open_docket(); }

  // True when the screen returned by itself, false when the keys ran out while it was still
  // waiting for one. Tests that stop in the middle of an entry therefore expect false.
  bool run() {
    return o.play([&] { docket::M_DA(o.run); });
  }
  // Snapshots screen text at the next key wait.
  void capture_at_next_wait(int row, int col, int len) {
    // The hook runs later, inside run(), so the position and length are captured by value; the
    // text is read when the hook fires, not when it is queued.
    o.at_next_wait([=, this] { captured.push_back(o.text(row, col, len)); });
  }

  support::TestOffice o;
  std::vector<std::string> captured;
};

// With no keys queued the screen stops at its first question, which leaves the untouched form to
// compare.
TEST_F(AddScreen, DrawsItsFormAndLeavesWithTheLogo) {
  EXPECT_FALSE(run());
  EXPECT_TRUE(support::screen_is(o.shot_now(), R"(
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒REMINDER CALANDER INPUT SCREEN▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒╔══════════════════════════════════════════════════════════╗▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒║                                                          ║▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒║          DATE:   /  /             File No.:              ║▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒║                                                          ║▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒║          TIME:   :              Length or (cr)           ║▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒║                                                          ║▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒║         EVENT:                                           ║▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒║                                                          ║▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒║                                                          ║▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒╚══════════════════════════════════════════════════════════╝▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
                                                           December 22nd, 2026
)"));
  // Row 4, column 29 is the start of the date field, the first question.
  EXPECT_EQ(o.screen.cursor_row(), 4);
  EXPECT_EQ(o.screen.cursor_col(), 29);

  // The first office was stopped inside the screen, so leaving by Esc is played in a fresh one.
  support::TestOffice after;
  after.open_docket();
  after.key(keys::Esc);
  EXPECT_TRUE(after.play([&] { docket::M_DA(after.run); }));
  // Rows 0 to 23 must equal the saved logo; the bottom row with the date is outside the
  // comparison.
  EXPECT_EQ(after.screen.save(0, 0, 23, 79).cells, after.run.SCR_LOGO.cells);
  EXPECT_TRUE(records(after).empty());
}

// The same eight rows are taken at two questions, giving sixteen lines: 0 to 7 show the
// confirmation and 8 to 15 the kind. The second box covers the place of the first.
TEST_F(AddScreen, TheQuestionsAreAskedInTheirBoxes) {
  std::function<void()> look = [&] {
    for (int row = 13; row <= 20; ++row) captured.push_back(o.text(row, 21, 42));
  };
  type_entry(o, Typed{});
  // Queued before the "y", so the Y already visible in the box is the offered answer and not the
  // typed one.
  o.at_next_wait(look);  // at the confirmation
  o.type("y");
  o.at_next_wait(look);  // at the kind
  // No kind is typed, so the script ends at that question and the screen does not return.
  EXPECT_FALSE(run());
  ASSERT_EQ(captured.size(), 16u);
  EXPECT_EQ(captured[0], "▒╔════════════════════════════╗▒▒▒▒▒▒▒▒▒▒▒");
  EXPECT_EQ(captured[1], "▒║ Is everyting OK (Y/N)? Y   ║▒▒▒▒▒▒▒▒▒▒▒");
  EXPECT_EQ(captured[2], "▒╚════════════════════════════╝▒▒▒▒▒▒▒▒▒▒▒");
  EXPECT_EQ(captured[8 + 0], "╔════════════════════════════════════════╗");
  EXPECT_EQ(captured[8 + 2], "║  IS THIS (1) JUST A REMINDER ?         ║");
  EXPECT_EQ(captured[8 + 3], "║          (2) SELF IMPOSED DEADLINE ?   ║");
  EXPECT_EQ(captured[8 + 4], "║          (3) CRITICAL DEADLINE ?       ║");
  EXPECT_EQ(captured[8 + 5], "║     --->                               ║");
  EXPECT_EQ(captured[8 + 7], "╚════════════════════════════════════════╝");
}

// Hours 1 to 6 are taken as afternoon and get twelve added, so 0645 becomes 18:45, while 7 to 12
// stay as typed. Anything starting with R, in either case, is stored as an untimed reminder.
TEST_F(AddScreen, TimesAreStoredOnTheDaysClock) {
  struct Case {
    const char* typed;
    const char* stored;
  } cases[] = {{"0100", "13:00"}, {"0645", "18:45"}, {"1230", "12:30"}, {"0700", "07:00"},
               {"1159", "11:59"}, {"r", "REM  "},    {"Rx", "REM  "}};
  for (const Case& c : cases) {
    Typed t;
    t.time = c.typed;
    post(o, t);
  }
  // After an entry is stored the screen asks for the next one; Esc at its date is the way out.
  o.key(keys::Esc);
  ASSERT_TRUE(run());
  Lines got = records(o);
  ASSERT_EQ(got.size(), std::size(cases));
  // A record line starts with an eight-character date and a bar, so the time is the five
  // characters from position 9.
  for (size_t i = 0; i < got.size(); ++i)
    EXPECT_EQ(got[i].substr(9, 5), cases[i].stored) << cases[i].typed;
}

// The refused texts cover an hour above 12, an hour of zero, a minute of 60 and a blank. Each gets
// its own office, so that the single stored record can come from no other case.
TEST(AddScreenTime, ATimeOutsideTheWorkingDayIsAskedAgain) {
  for (const char* refused : {"1300", "0030", "0960", ""}) {
    SCOPED_TRACE(refused);
    support::TestOffice t;
    t.open_docket();
    std::string shown;
    std::function<void()> look = [&] { shown = t.text(6, 29, 5); };
    Typed entry;
    entry.time = refused;
    type_head(t, entry);
    // Queued between the refused time and the new one, so it sees the field as the screen presents
    // it again: emptied, without the refused digits.
    t.at_next_wait(look);
    fill(t, "0930", 4);  // asked again
    type_tail(t, entry);
    // The y answers the confirmation and the 1 the kind question.
    t.type("y1");
    t.key(keys::Esc);
    ASSERT_TRUE(t.play([&] { docket::M_DA(t.run); }));
    EXPECT_EQ(shown, "  :  ");
    Lines got = records(t);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].substr(9, 5), "09:30");
  }
}

// Seven half-hour steps down from 09:30 AM reach 01:00 PM, which must be stored as 13:00 just as
// if 0100 had been typed.
TEST_F(AddScreen, TheTimeMenuSetsTheTimeText) {
  fill(o, "031088", 6);
  fill(o, "100001", 6);
  o.key(keys::Up);  // the menu, its bar on 09:30 AM
  bool lit = false;
  std::function<void()> look = [&] {
    // One row of the menu shows 09:30 AM beside 02:30 PM, five hours later, so a column holds ten
    // half-hour times.
    captured.push_back(o.text(9, 22, 23));
    // Column 23 is the first cell inside the menu's border; its colour tells whether the bar is on
    // this row.
    lit = o.screen.at(9, 23).attr == o.screen.colors().enhanced;
  };
  o.at_next_wait(look);
  support::press(o, keys::Down, 7);  // to 01:00 PM
  o.key(keys::Enter);
  fill(o, "", 2);
  fill(o, "LUNCH", 35);
  fill(o, "", 35);
  o.type("y1");
  o.key(keys::Esc);
  ASSERT_TRUE(run());
  ASSERT_EQ(captured.size(), 1u);
  EXPECT_EQ(captured[0], "║ 09:30 AM   02:30 PM ║");
  EXPECT_TRUE(lit);  // the bar starts on the sixth time
  EXPECT_EQ(records(o), (Lines{"03/10/88|13:00|100001|LUNCH||1|0.0"}));
}

// Esc closes the menu with the time still blank, and that abandons the entry and the screen
// together. The date and file number already typed leave no record behind.
TEST_F(AddScreen, EscInTheTimeMenuWithoutATimeLeaves) {
  fill(o, "031088", 6);
  fill(o, "100001", 6);
  o.key(keys::Up);
  o.key(keys::Esc);
  ASSERT_TRUE(run());
  EXPECT_EQ(o.screen.save(0, 0, 23, 79).cells, o.run.SCR_LOGO.cells);
  EXPECT_TRUE(records(o).empty());
}

// The reminders fall 2, 5 and 7 days before the deadline: from 03/10 they are 03/08, 03/05 and
// 03/03. They have a blank kind and no length, and their second line carries the deadline's date
// because their own date no longer shows it.
TEST_F(AddScreen, ACriticalDeadlineBringsThreeReminders) {
  Typed t;
  t.time = "1000";
  t.length = "1.5";
  t.event1 = "FILE RESPONSE";
  t.event2 = "HEARING";
  t.kind = "3";
  post(o, t);
  o.key(keys::Esc);
  ASSERT_TRUE(run());
  EXPECT_EQ(records(o), (Lines{"03/10/88|10:00|100001|FILE RESPONSE|HEARING|3|1.5",
                               "03/08/88|REM  |100001|FILE RESPONSE|HEARING->03/10/88| |0.0",
                               "03/05/88|REM  |100001|FILE RESPONSE|HEARING->03/10/88| |0.0",
                               "03/03/88|REM  |100001|FILE RESPONSE|HEARING->03/10/88| |0.0"}));
  // In date order the reminders come first, the deadline last.
  EXPECT_EQ(docket_test::in_order(o, 1), (std::vector<uint32_t>{4, 3, 2, 1}));
}

// Thirty X's and "->03/10/88" would need 40 characters. The field keeps 33, so the line ends after
// "->0" and the following kind column stays in its place.
TEST_F(AddScreen, AReminderLineIsCutToTheField) {
  Typed t;
  t.event2 = std::string(30, 'X');
  t.kind = "3";
  post(o, t);
  o.key(keys::Esc);
  ASSERT_TRUE(run());
  Lines got = records(o);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_NE(got[1].find("|" + std::string(30, 'X') + "->0| |"), std::string::npos) << got[1];
}

TEST_F(AddScreen, ATrialBringsItsPreparationDeadlines) {
  fill(o, "063088", 6);
  fill(o, "200002", 6);
  fill(o, "0130", 4);
  fill(o, "3.0", 3);
  o.key(keys::Up);  // the case-name box instead of the event lines
  o.type("smith vs. jones");
  o.key(keys::Enter);
  // Queued before the "y", so the first event line is read while the confirmation is still
  // waiting.
  capture_at_next_wait(8, 29, 20);
  o.type("y");  // no kind question for a trial
  o.key(keys::Esc);
  ASSERT_TRUE(run());
  ASSERT_EQ(captured.size(), 1u);
  EXPECT_EQ(captured[0], "***TRIAL TODAY ON***");
  const std::string re = "SMITH VS. JONES-> 06/30/88";
  EXPECT_EQ(records(o),
            (Lines{"06/30/88|13:30|200002|**** TRIAL TODAY ****  RE: -->|SMITH VS. JONES|3|0.0",
                   "06/25/88|REM  |200002|PREPARE MOTION IN LIMINE RE:|" + re + "|2|0.0",
                   "06/23/88|REM  |200002|PREPARE TRIAL NOTEBOOK RE:|" + re + "|2|0.0",
                   "06/19/88|REM  |200002|MUST AMEND PETITION NOW RE:|" + re + "|2|0.0",
                   "05/31/88|REM  |200002|PREPARE SPECIAL ISSUES RE:|" + re + "|2|0.0",
                   "05/21/88|REM  |200002|MUST SUPPLEMENT DISCOVERY RE:|" + re + "|2|0.0",
                   "05/01/88|REM  |200002|TWO MONTHS UNTIL TRIAL RE:|" + re + "|2|0.0"}));
}

// A trial without a case name cannot be stored, so leaving that box empty ends the screen, even
// though the date, file number and time are complete.
TEST_F(AddScreen, ABlankCaseNameLeaves) {
  fill(o, "063088", 6);
  fill(o, "200002", 6);
  fill(o, "0130", 4);
  fill(o, "", 2);
  fill(o, "", 35);
  o.key(keys::Down);  // Down on the second line starts the trial path too
  o.key(keys::Esc);   // Esc in the case-name box
  ASSERT_TRUE(run());
  EXPECT_TRUE(records(o).empty());
  EXPECT_EQ(o.screen.save(0, 0, 23, 79).cells, o.run.SCR_LOGO.cells);
}

// Esc has two meanings here, depending on whether the question has already been answered wrongly
// once. The two halves use separate offices so that their records do not mix.
TEST_F(AddScreen, EscAtTheKindQuestion) {
  // At the first question the entry is not saved and the screen is left.
  type_entry(o, Typed{});
  o.type("y");
  o.key(keys::Esc);
  ASSERT_TRUE(run());
  EXPECT_TRUE(records(o).empty());

  // At a repeated question the entry is saved with a blank kind.
  support::TestOffice t;
  t.open_docket();
  fill(t, "031088", 6);
  fill(t, "100001", 6);
  fill(t, "0900", 4);
  fill(t, "", 2);
  fill(t, "CALL CLERK", 35);
  fill(t, "", 35);
  t.type("y");
  t.type("5");  // not a kind: asked again
  t.key(keys::Esc);
  // The first Esc ended only the kind question and stored the entry, so a second one is needed to
  // leave the screen.
  t.key(keys::Esc);  // at the next entry's date
  ASSERT_TRUE(t.play([&] { docket::M_DA(t.run); }));
  EXPECT_EQ(records(t), (Lines{"03/10/88|09:00|100001|CALL CLERK|| |0.0"}));
}

// Date, file number and time carry over to the next entry; length and event lines do not. The
// first entry has length 2.0 and a second line precisely so that a leftover would show in the
// second record.
TEST_F(AddScreen, TheNextEntryOffersTheDateFileAndTime) {
  Typed t;
  t.length = "2.0";
  t.event2 = "SECOND LINE";
  post(o, t);
  const Typed kept{"", "", ""};  // Enter keeps each
  type_head(o, kept);
  // Declared outside the hook because it is filled during run() and compared afterwards. At the
  // length question the three carried values are visible and the length is back to 0.0.
  support::Shot at_length;
  o.at_next_wait([&] { at_length = o.shot_now(); });  // at the length
  Typed second = kept;
  second.event1 = "SECOND ENTRY";
  type_tail(o, second);
  o.type("y2");
  o.key(keys::Esc);
  ASSERT_TRUE(run());
  EXPECT_TRUE(support::screen_is(at_length, R"(
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒REMINDER CALANDER INPUT SCREEN▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒╔══════════════════════════════════════════════════════════╗▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒║                                                          ║▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒║          DATE: 03/10/88           File No.: 100001       ║▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒║                                                          ║▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒║          TIME: 09:00            Length or (cr) 0.0       ║▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒║                                                          ║▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒║         EVENT:                                           ║▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒║                                                          ║▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒║                                                          ║▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒╚══════════════════════════════════════════════════════════╝▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
                                                           December 22nd, 2026
)"));
  EXPECT_EQ(records(o), (Lines{"03/10/88|09:00|100001|CALL CLERK|SECOND LINE|1|2.0",
                               "03/10/88|09:00|100001|SECOND ENTRY||2|0.0"}));
}

// The refused dates are month 13, month 0, February 30 and February 29 of 1989, which is no leap
// year.
TEST_F(AddScreen, ADateThatIsNoDayStartsTheEntryAgain) {
  // Out of range, or in range but not a day of the month: the entry starts
  // again with the text shown, and nothing is saved for it.
  for (const char* refused : {"130188", "003188", "023088", "022989"}) {
    SCOPED_TRACE(refused);
    support::TestOffice t;
    t.open_docket();
    captured.clear();
    std::function<void()> look = [&] { captured.push_back(t.text(4, 29, 8)); };
    t.type(refused);
    t.at_next_wait(look);
    t.key(keys::Esc);
    ASSERT_TRUE(t.play([&] { docket::M_DA(t.run); }));
    ASSERT_EQ(captured.size(), 1u);
    // The typed digits must still be visible: 130188 with slashes put in at positions 2 and 5
    // reads 13/01/88.
    EXPECT_EQ(captured[0], std::string(refused).insert(2, "/").insert(5, "/"));
    EXPECT_EQ(t.screen.cursor_row(), 4);
    EXPECT_TRUE(records(t).empty());
  }
  // Two-digit years in the century window: 29 February of 2028, and of 1988.
  for (auto [leap, year] : {std::pair{"022928", 2028}, std::pair{"022988", 1988}}) {
    support::TestOffice t;
    t.open_docket();
    Typed entry;
    entry.date = leap;
    post(t, entry);
    t.key(keys::Esc);
    ASSERT_TRUE(t.play([&] { docket::M_DA(t.run); }));
    ASSERT_EQ(records(t).size(), 1u);
    t.db["REMCAL"].go_top();
    // The record lines show two year digits, so the full year is read from the table's DAY field.
    // 1928 was a leap year too, so acceptance of 02/29/28 alone would not prove the century.
    EXPECT_EQ(t.db["REMCAL"].date("DAY").year(), year);
  }
}

// The trial state set by the case name has to be cleared on N. If it stayed, the second entry
// would skip its kind question and bring the six preparation deadlines with it.
TEST_F(AddScreen, NAtTheConfirmationAsksTheEntryAgain) {
  // Even a declined trial: the entry asked again is no trial unless its
  // case name is asked for again.
  fill(o, "063088", 6);
  fill(o, "200002", 6);
  fill(o, "0130", 4);
  fill(o, "", 2);
  o.key(keys::Up);
  o.type("SMITH VS. JONES");
  o.key(keys::Enter);
  o.type("n");
  Typed again{"", "", ""};  // the date, file number and time offered again
  again.event1 = "STATUS CONFERENCE";
  again.kind = "2";
  post(o, again);
  o.key(keys::Esc);
  ASSERT_TRUE(run());
  // One record with the new event text shows that neither the declined trial nor its deadlines
  // were written.
  EXPECT_EQ(records(o), (Lines{"06/30/88|13:30|200002|STATUS CONFERENCE||2|0.0"}));
}

// Up at the date opens the calendar and Up at the file number opens the client list; the choices
// then go into the fields as if typed.
TEST_F(AddScreen, ThePickersFillTheDateAndTheFile) {
  // The list lines end in the file number, so picking the second line must yield 200002.
  o.run.A1 = {"SMITH JOHN                100001", "JONES MARY                200002"};
  o.key(keys::Up);     // the calendar on today, 12/22/26
  o.key(keys::Right);  // 12/23/26
  o.key(keys::Enter);
  o.key(keys::Up);  // the client list
  o.key(keys::Down);
  o.key(keys::Enter);
  fill(o, "r", 4);
  fill(o, "", 2);
  fill(o, "PICKED", 35);
  fill(o, "", 35);
  o.type("y1");
  // A blank answer from the calendar leaves the screen.
  o.key(keys::Down);
  // Down opens the calendar as well, and Esc inside it returns no date.
  o.key(keys::Esc);
  ASSERT_TRUE(run());
  EXPECT_EQ(records(o), (Lines{"12/23/26|REM  |200002|PICKED||1|0.0"}));
  EXPECT_EQ(o.screen.save(0, 0, 23, 79).cells, o.run.SCR_LOGO.cells);
}

// The entries are posted out of time order, so the expected order has to come from the index.
// "REM" sorts behind the digits of a clock time, which places record 1 after 16:30 but still
// before the next day's 07:00.
TEST_F(AddScreen, UntimedRemindersSortAfterTheDaysTimedEntries) {
  for (const char* time : {"r", "0430", "0800", "1200"}) {
    Typed t;
    t.time = time;
    post(o, t);
  }
  Typed other;
  other.date = "031188";
  other.time = "0700";
  post(o, other);
  o.key(keys::Esc);
  ASSERT_TRUE(run());
  // 08:00, 12:00, 16:30, REM on the 10th, then the 11th.
  EXPECT_EQ(docket_test::in_order(o, 1), (std::vector<uint32_t>{3, 4, 2, 1, 5}));
}

// Blanks inside the text are tolerated, so " 9:05" and "9 :5 " both become 09:05, while a blank
// time, a minus sign or an hour outside 1 to 12 is refused.
TEST(TimeCode, TheNumberValuesOfTheTypedText) {
  struct Case {
    const char* text;
    bool ok;
    const char* code;
  } cases[] = {{"01:00", true, "13:00"}, {"06:59", true, "18:59"}, {"07:00", true, "07:00"},
               {"12:30", true, "12:30"}, {" 9:05", true, "09:05"}, {"9 :5 ", true, "09:05"},
               {"13:00", false, ""},     {"00:30", false, ""},     {"12:60", false, ""},
               {"  :  ", false, ""},     {"-1:00", false, ""},     {"rem  ", true, "REM  "}};
  for (const Case& c : cases) {
    EXPECT_EQ(docket::time_text_ok(c.text), c.ok) << c.text;
    // time_code is asked only about text that time_text_ok accepts; the refused rows have no code
    // to compare.
    if (c.ok) {
      EXPECT_EQ(docket::time_code(c.text), c.code) << c.text;
    }
  }
}

}  // namespace

namespace {

// A critical deadline on Tuesday 05/27/25, the day after Memorial Day: its
// 2-day reminder falls on Sunday 05/25/25.
class AddOnCourtDays : public AddScreen {
 protected:
  // Plays the deadline and then the start of a second entry, because the notice about reminders is
  // read while the next date is being asked. It leaves four captures: notice and date mark after
  // storing, then the same pair after Memorial Day is typed.
  void post_deadline() {
    Typed t;
    t.date = "052725";
    t.event1 = "FILE RESPONSE";
    t.event2 = "HEARING";
    t.kind = "3";
    post(o, t);
    // The line under the event lines, and the place after the date.
    std::function<void()> look = [this] {
      captured.push_back(o.text(10, 14, 56));
      captured.push_back(o.text(4, 38, 9));
    };
    o.at_next_wait(look);  // at the next entry's date
    fill(o, "052625", 6);  // Memorial Day typed: marked after the date
    o.at_next_wait(look);
    // Leaves at the file number, so the Memorial Day entry is not stored and the records hold the
    // deadline's group alone.
    o.key(keys::Esc);
    ASSERT_TRUE(run());
  }
};

// Without the setting the dates stay as counted: the Sunday reminder is stored on 05/25/25 and the
// notice merely names it.
TEST_F(AddOnCourtDays, AReminderOnASundayIsMarked) {
  post_deadline();
  EXPECT_EQ(records(o), (Lines{"05/27/25|09:00|100001|FILE RESPONSE|HEARING|3|0.0",
                               "05/25/25|REM  |100001|FILE RESPONSE|HEARING->05/27/25| |0.0",
                               "05/22/25|REM  |100001|FILE RESPONSE|HEARING->05/27/25| |0.0",
                               "05/20/25|REM  |100001|FILE RESPONSE|HEARING->05/27/25| |0.0"}));
  ASSERT_EQ(captured.size(), 4u);
  EXPECT_EQ(base::rtrim(captured[0]), "Not court days: 05/25/25 SUN");
  EXPECT_EQ(base::rtrim(captured[1]), "");  // Tuesday 05/27/25 carried over
  // The place after the date is nine columns wide, too narrow for the holiday's name.
  EXPECT_EQ(base::rtrim(captured[3]), "HOLIDAY");
}

TEST_F(AddOnCourtDays, MoveStoresItOnTheFridayBefore) {
  // Set before the screen runs, since the dates are chosen when the group is stored.
  o.run.drives.set_setting("court days", "move");
  post_deadline();
  // Sunday 05/25 goes back to Friday 05/23, and the line gains "WAS SUN 05/25" so the counted date
  // is not lost. That makes 31 characters, within the field's 33. Reminders already on court days
  // keep their text.
  EXPECT_EQ(records(o),
            (Lines{"05/27/25|09:00|100001|FILE RESPONSE|HEARING|3|0.0",
                   "05/23/25|REM  |100001|FILE RESPONSE|HEARING->05/27/25 WAS SUN 05/25| |0.0",
                   "05/22/25|REM  |100001|FILE RESPONSE|HEARING->05/27/25| |0.0",
                   "05/20/25|REM  |100001|FILE RESPONSE|HEARING->05/27/25| |0.0"}));
  ASSERT_EQ(captured.size(), 4u);
  EXPECT_EQ(base::rtrim(captured[0]), "Moved to court days: 05/25/25 SUN->05/23/25");
}

// Moving goes backwards, so a preparation deadline comes earlier and not later than counted;
// 05/01/88 even moves into April. The trial on Thursday 06/30/88 keeps its date.
TEST_F(AddOnCourtDays, TheTrialSetMovesItsPreparationDeadlinesToCourtDays) {
  o.run.drives.set_setting("court days", "move");
  fill(o, "063088", 6);
  fill(o, "200002", 6);
  fill(o, "0130", 4);
  fill(o, "", 2);
  o.key(keys::Up);
  o.type("smith vs. jones");
  o.key(keys::Enter);
  o.type("y");
  capture_at_next_wait(10, 14, 56);
  o.key(keys::Esc);
  ASSERT_TRUE(run());
  Lines got = records(o);
  ASSERT_EQ(got.size(), 7u);
  // 06/25/88 a Saturday, 06/19/88 a Sunday, 05/21/88 a Saturday, 05/01/88
  // a Sunday: each on the Friday before.
  const char* days[] = {"06/30/88", "06/24/88", "06/23/88", "06/17/88",
                        "05/31/88", "05/20/88", "04/29/88"};
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].substr(0, 8), days[i]) << got[i];
  ASSERT_EQ(captured.size(), 1u);
  // The notice has 56 columns. The first move and the second date fill 53 of them, and the dots
  // take the last three in place of the remaining moves.
  EXPECT_EQ(base::rtrim(captured[0]), "Moved to court days: 06/25/88 SAT->06/24/88, 06/19/88...");
}

// With no casefiles there is nothing to pick from, so the screen shows a message and keeps waiting
// at the file number, which can still be typed by hand.
TEST_F(AddScreen, UpOnTheFileNumberWithoutCasefilesSaysSoAndStays) {
  o.run.A1.clear();
  fill(o, "031088", 6);
  o.key(keys::Up);
  // Queued after the Up and before the number, so it reads the message while the file number is
  // still being asked.
  capture_at_next_wait(5, 48, 16);
  fill(o, "100001", 6);
  fill(o, "r", 4);
  fill(o, "", 2);
  fill(o, "NO LIST", 35);
  fill(o, "", 35);
  o.type("y1");
  o.key(keys::Esc);
  ASSERT_TRUE(run());
  ASSERT_EQ(captured.size(), 1u);
  EXPECT_EQ(captured[0], "No casefiles yet");
  EXPECT_EQ(records(o), (Lines{"03/10/88|REM  |100001|NO LIST||1|0.0"}));
}

}  // namespace
