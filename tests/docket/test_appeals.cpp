// The appellate timetable: the printed schedules, the ticklers, and the
// tables as the screen leaves them.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "docket/appeals.h"
#include "docket/court_days.h"
#include "docket_steps.h"
#include "support/office.h"
#include "support/screen_steps.h"
#include "ui/keys.h"

namespace {

namespace keys = ui::keys;
using docket_test::Lines;
using docket_test::records;
using support::layout;

// Parentheses matter here: they give 79 equal signs, while braces would make a string of the two
// characters with codes 79 and 61.
const std::string kRule(79, '=');

class Appeals : public ::testing::Test {
 protected:
  // Two casefiles, the second with a name too long for the heading and the ticklers, and one
  // docket entry already in REMCAL. That entry is record 1 in the tests that use o, so a size of 1
  // afterwards means no tickler was added, and new ticklers start at record 2.
  void SetUp() override {
    o.add_current("100001", "SMITH JOHN", {{"REFERENCE", "CAR WRECK"}});
    o.add_current("200002", "JONES MARY ELIZABETH WORTHINGTON", {{"REFERENCE", "DIVORCE"}});
    o.open_docket();
    docket_test::add_entry(o, "02/01/88", "REM  ", "1", "ALREADY THERE");
  }
  // One timetable: file number, judgement date, motion answer, Enter at
  // the printer prompt, the ticklers answer.
  void timetable(std::string_view file, std::string_view date, std::string_view motion,
                 std::string_view ticklers = "Y") {
    o.type(file);
    // Six digits fill the field and move on by themselves, so an Enter sent then would answer the
    // next question instead. A shorter number needs the Enter; an empty one accepts whatever
    // number the field already offers. The six date digits and the one-letter answers need none.
    if (file.size() < 6) o.key(keys::Enter);
    o.type(date);
    o.type(motion);
    o.key(keys::Enter);
    o.type(ticklers);
  }
  // True when the timetable returned by itself, false when the keys ran out while it was still
  // waiting. After one timetable it asks for the next file number, so a script that should end
  // cleanly needs a last Esc there.
  bool run() {
    return o.play([&] { docket::M_DPA(o.run); });
  }
  // The timetable must leave the workspace as the Docket menu had it: REMCAL selected in area 1,
  // in date and time order, with its three indexes open so that later writes keep them current,
  // and areas 2 and 3 closed.
  void expect_docket_back() {
    EXPECT_EQ(o.db.selected(), 1);
    data::Area& remcal = o.db.current();
    EXPECT_EQ(remcal.alias(), "REMCAL");
    EXPECT_EQ(remcal.order(), 1);
    EXPECT_EQ(remcal.index_keys().size(), 3u);
    for (int a = 2; a <= 3; ++a) EXPECT_FALSE(o.db.area(a).used()) << a;
    // Only rows 0 to 23 are compared with the saved picture; the bottom row, 24, holds the date
    // line.
    EXPECT_EQ(o.screen.save(0, 0, 23, 79).cells, o.run.SCR_LOGO.cells);
  }

  support::TestOffice o;
};

// The steps are counted from the judgement date itself, and 1988 is a leap year: 01/04 plus 30
// days is 02/03, plus 75 is 03/19, plus 90 is 04/03 and plus 100 is 04/13. The 75-day and 90-day
// steps fall on a weekend and get a note, but keep their counted dates.
TEST_F(Appeals, WithAMotionForNewTrial) {
  timetable("100001", "010488", "Y");
  o.key(keys::Esc);
  ASSERT_TRUE(run());
  support::Pages pages = o.pages();
  ASSERT_EQ(pages.size(), 1u);
  support::expect_page(
      pages, 0,
      {{3, layout({{0, "Appellate timetable for SMITH JOHN"}, {70, "12/22/26"}})},
       {4, "  Ref: CAR WRECK                File No.: 100001"},
       {6, layout({{20, "Motion for New Trial filed by any party"}})},
       {8, layout({{22, "Judgement signed on"}, {42, "01/04/88"}})},
       {10, kRule},
       {12, "02/03/88  30 Days - File Motion For New Trial [T.R.C.P. 329b]"},
       {14, "03/19/88  75 Days - Motion for New Trial overruled by law [T.R.C.P. 329b]."},
       {15, "             Serve notice of limitation of appeal [T.R.A.P. 40(a)(4)]"},
       // A step on a day that is no court day: the next court day under it.
       {16, "             falls on Sat 03/19/88: next court day Mon 03/21/88"},
       {17, "04/03/88  90 Days - File bond [T.R.A.P. 40(a)(1)]. Request clerk to prepare"},
       {18, "             transcript & Statement of Facts [T.R.A.P. 51]"},
       {19, "             falls on Sun 04/03/88: next court day Mon 04/04/88"},
       {20, "04/13/88  100 Days- File record with court of appeals [T.R.A.P. 54(a)] and"},
       {21, "             deposit $50.00 cost [T.R.A.P 13(a)]"},
       {23, "Note: ->  Appellant's brief due within 30 days after filing"},
       {24, "             record with appeals court. [T.R.A.P. 74(k)]"},
       {26, "Note: ->  Appellee's brief due within 25 days of appellant's"},
       {27, "             brief. [T.R.A.P. 74(m)]"},
       {29, "Note: ->  Within 15 days after rendition of judgement, file motion"},
       {30, "             for rehearing. [T.R.A.P. 100(a)]"},
       {32, kRule}});
  // Each tickler stands five days before its step: 02/03 gives 01/29, 03/19 gives 03/14, 04/03
  // gives 03/29 and 04/13 gives 04/08. They are appended after the existing entry, which stays
  // first in stored order although its 02/01 is later than 01/29.
  EXPECT_EQ(records(o), (Lines{"02/01/88|REM  |100001|ALREADY THERE||1|0.0",
                               "01/29/88|REM  |100001|Must file New Trial|SMITH JOHN|3|0.0",
                               "03/14/88|REM  |100001|File app. limit|SMITH JOHN|3|0.0",
                               "03/29/88|REM  |100001|File app. bond|SMITH JOHN|3|0.0",
                               "04/08/88|REM  |100001|File record ct. app.|SMITH JOHN|3|0.0"}));
  expect_docket_back();
  // The docket in date order afterwards.
  EXPECT_EQ(docket_test::in_order(o, 1), (std::vector<uint32_t>{2, 1, 3, 4, 5}));
}

// Without a motion the steps are 15, 30 and 60 days: 01/19, 02/03 and 03/04. All three are court
// days, so no note is printed. The second casefile is typed straight after the first answer about
// ticklers, and its schedule goes on a page of its own.
TEST_F(Appeals, WithoutAMotionAndTwoCasefilesInARow) {
  timetable("100001", "010488", "N");
  timetable("200002", "010488", "N");  // the motion answer starts from its last value
  o.key(keys::Esc);
  ASSERT_TRUE(run());
  support::Pages pages = o.pages();
  ASSERT_EQ(pages.size(), 2u);
  support::expect_page(
      pages, 1,
      {{3,
        layout({{0, "Appellate timetable for JONES MARY ELIZABETH WORTHINGT"}, {70, "12/22/26"}})},
       {4, "  Ref: DIVORCE                  File No.: 200002"},
       {6, layout({{25, "No Motion for New Trial filed"}})},
       {8, layout({{22, "Judgement signed on"}, {42, "01/04/88"}})},
       {10, kRule},
       {12, "01/19/88  15 Days - File notice of Limitation of appeal [T.R.A.P. 40(a)(4)]"},
       {14, "02/03/88  30 Days - File bond. [T.R.A.P. 40(A)(1)].  Request Clerk to prepare"},
       {15, "             transcript and statement of facts. [T.R.A.P. 51]"},
       {17, "03/04/88  60 Days - File record with court of appeals. [T.R.A.P. 54(a)]."},
       {18, "             Deposit $50.00 as cost. [T.R.A.P. 13(a)"},
       {20, "Note: ->  Appellant's brief due within 30 days after filing"},
       {21, "             record with appeals court. [T.R.A.P. 74(k)]"},
       {23, "Note: ->  Appellee's brief due within 25 days of appellant's"},
       {24, "             brief. [T.R.A.P. 74(m)]"},
       {26, "Note: ->  Within 15 days after rendition of judgement, file motion"},
       {27, "             for rehearing. [T.R.A.P. 100(a)]"},
       {29, kRule}});
  Lines got = records(o);
  // The entry from SetUp plus four ticklers for each casefile, so those of the second one are at 5
  // to 8.
  ASSERT_EQ(got.size(), 9u);
  EXPECT_EQ(got[5], "01/14/88|REM  |200002|File app. limit|JONES MARY ELIZABETH|3|0.0");
  EXPECT_EQ(got[6], "01/29/88|REM  |200002|File app. bond|JONES MARY ELIZABETH|3|0.0");
  // Five days before 03/04, counted back over February 29th, is 02/28.
  EXPECT_EQ(got[7], "02/28/88|REM  |200002|File record ct. app.|JONES MARY ELIZABETH|3|0.0");
  // The brief has no dated step on the page. Its tickler is 20 days after the record's due date:
  // 03/04 plus 20 is 03/24.
  EXPECT_EQ(got[8], "03/24/88|REM  |200002|App. brief due|JONES MARY ELIZABETH|3|0.0");
  expect_docket_back();
}

// Both mistakes lead back to the file number question, and the two looks record what the form
// shows there. After the unknown number both fields are blank again; after the impossible date the
// accepted file number stays and only the date is cleared.
TEST_F(Appeals, AnUnknownFileOrAnImpossibleDateIsAskedAgain) {
  std::vector<std::string> shown;
  std::function<void()> look = [&] { shown.push_back(o.text(5, 33, 6) + "|" + o.text(8, 32, 8)); };
  o.type("999999");
  o.key(keys::Enter);  // the two seconds of the message ended early
  o.at_next_wait(look);
  o.type("100001");
  o.type("023088");  // no such day
  o.key(keys::Enter);
  o.at_next_wait(look);
  // The empty text sends just Enter, which takes the offered 100001. Only this pass reaches the
  // printer, hence one page, and its N leaves the docket with the one entry it had.
  timetable("", "010488", "Y", "N");  // the file number is offered again
  o.key(keys::Esc);
  ASSERT_TRUE(run());
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], "      |  /  /  ");
  EXPECT_EQ(shown[1], "100001|  /  /  ");
  EXPECT_EQ(o.pages().size(), 1u);
  EXPECT_EQ(records(o).size(), 1u);  // no ticklers
  expect_docket_back();
}

// A file number left empty is asked again at once, never sought.
TEST_F(Appeals, AnEmptyFileNumberIsAskedAgain) {
  std::vector<std::string> shown;
  // Takes the whole of row 11 at the wait after the empty answer, so the text is found wherever it
  // starts in the row.
  std::function<void()> look = [&] { shown.push_back(o.text(11, 0, 80)); };
  o.key(keys::Enter);
  o.at_next_wait(look);
  o.key(keys::Esc);
  ASSERT_TRUE(run());
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].find("CAN'T FIND"), std::string::npos);
  EXPECT_TRUE(o.pages().empty());
  expect_docket_back();
}

// The script stops short of the Enter, so run() ends false with the prompt still waiting. The look
// is taken at that wait and writes to box, which must therefore outlive run().
TEST_F(Appeals, ThePrinterPromptIsAMessageBox) {
  std::string box;
  std::function<void()> look = [&] { box = base::trim(o.text(11, 0, 80)); };
  o.type("100001");
  o.type("010488");
  o.type("Y");
  o.at_next_wait(look);
  EXPECT_FALSE(run());
  EXPECT_NE(box.find("│ Position printer and hit return │"), std::string::npos) << box;
}

// The first Esc cancels only the printing. The ticklers question still follows and its Y is
// obeyed, giving the entry from SetUp plus four ticklers; the second Esc, at the next file number,
// leaves.
TEST_F(Appeals, EscAtThePrinterPromptPrintsNothingButStillOffersTheTicklers) {
  o.type("100001");
  o.type("010488");
  o.type("Y");
  o.key(keys::Esc);  // at "Position printer and hit return"
  o.type("Y");
  o.key(keys::Esc);
  ASSERT_TRUE(run());
  EXPECT_TRUE(o.pages().empty());
  EXPECT_EQ(records(o).size(), 5u);
}

// Esc is tried at the file number, at the date, at the motion question and after Up has opened the
// client list. Each script gets a fresh office, so nothing an earlier one left open can hide a
// failure to restore the docket.
TEST_F(Appeals, EscAtAnyEntryLeavesWithTheDocketBack) {
  const std::vector<std::vector<int>> scripts = {
      {keys::Esc},
      {'1', '0', '0', '0', '0', '1', keys::Esc},
      {'1', '0', '0', '0', '0', '1', '0', '1', '0', '4', '8', '8', keys::Esc},
      {keys::Up, keys::Esc},  // a blank answer from the client list
  };
  for (const auto& keys_typed : scripts) {
    support::TestOffice t;
    t.add_current("100001", "SMITH JOHN");
    t.open_docket();
    for (int k : keys_typed) t.key(k);
    ASSERT_TRUE(t.play([&] { docket::M_DPA(t.run); }));
    EXPECT_EQ(t.db.selected(), 1);
    EXPECT_EQ(t.db.current().alias(), "REMCAL");
    EXPECT_EQ(t.db.current().order(), 1);
    EXPECT_FALSE(t.db.area(2).used());
    EXPECT_TRUE(t.pages().empty());
  }
}

// The keys run out at the ticklers question, which leaves the finished form on the screen to be
// compared. No answer to that question was typed, so the Y shown there is its default.
TEST_F(Appeals, TheFormAndTheTicklersQuestion) {
  o.type("100001");
  o.type("010488");
  o.type("Y");
  o.key(keys::Enter);
  EXPECT_FALSE(run());
  EXPECT_TRUE(support::screen_is(o.shot_now(), R"(
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒╔══════════════════════════════════════════════════════════════════════╗▒▒▒▒
▒▒▒▒║                 What is the file number of our client?               ║▒▒▒▒
▒▒▒▒║                  (Enter No. or ↑ to see lookup table)                ║▒▒▒▒
▒▒▒▒║                                                                      ║▒▒▒▒
▒▒▒▒║                            100001                                    ║▒▒▒▒
▒▒▒▒║                     What is the date of Judgement?                   ║▒▒▒▒
▒▒▒▒║                                                                      ║▒▒▒▒
▒▒▒▒║                           01/04/88                                   ║▒▒▒▒
▒▒▒▒║           Was or is a MOTION FOR NEW TRIAL filed or to be filed?     ║▒▒▒▒
▒▒▒▒║                             Yes or No?                               ║▒▒▒▒
▒▒▒▒║                             Y                                        ║▒▒▒▒
▒▒▒▒║  Would you like to make ticklers for these dates? (YN) Y             ║▒▒▒▒
▒▒▒▒╚══════════════════════════════════════════════════════════════════════╝▒▒▒▒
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
  // The cursor stands on that default Y, in row 12 and column 61 counted from 0, so a typed letter
  // replaces it.
  EXPECT_EQ(o.screen.cursor_row(), 12);
  EXPECT_EQ(o.screen.cursor_col(), 61);
}

}  // namespace

namespace {

// The docket's area is not fixed at 1: it has to come back in the area that held it when the
// timetable began. Area 1 must end up closed, even if it was used for other tables on the way.
TEST(AppealsArea, TheDocketOpenInAreaTwoComesBackThere) {
  support::TestOffice o;
  o.add_current("100001", "SMITH JOHN");
  o.db.select(2);
  o.open_docket();
  o.type("100001");
  o.type("010488");
  o.type("N");
  o.key(ui::keys::Enter);
  o.type("Y");
  o.key(ui::keys::Esc);
  ASSERT_TRUE(o.play([&] { docket::M_DPA(o.run); }));
  EXPECT_EQ(o.db.selected(), 2);
  EXPECT_EQ(o.db.current().alias(), "REMCAL");
  // This office has no earlier entry, so the four records are just the ticklers of one timetable.
  EXPECT_EQ(o.db.current().reccount(), 4u);
  EXPECT_FALSE(o.db.area(1).used());
}

}  // namespace

namespace {

// The steps and ticklers of a judgement signed 12/15/26 (motion filed): the
// 75-day step falls on Sunday 02/28/27, two ticklers on Saturdays.
class AppealsOnCourtDays : public Appeals {
 protected:
  // Drops the first record, the entry from SetUp, so index 0 is the first tickler. That entry must
  // exist, as the range would be invalid on an empty docket.
  Lines ticklers() {
    Lines got = records(o);
    return Lines(got.begin() + 1, got.end());
  }
};

// With the court days setting left alone, a step on a closed day keeps its counted date and gets a
// note under its text. For 12/15/26 that is day 75, Sunday 02/28/27. For 05/01/27 it is day 15,
// Sunday 05/16, and day 30, Monday 05/31, where the holiday is named as well.
TEST_F(AppealsOnCourtDays, AStepOnASundayTellsTheNextCourtDay) {
  timetable("100001", "121526", "Y");
  timetable("200002", "050127", "N");  // 05/31/27 is Memorial Day
  o.key(keys::Esc);
  ASSERT_TRUE(run());
  support::Pages pages = o.pages();
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(support::line(pages, 0, 12),
            "01/14/27  30 Days - File Motion For New Trial [T.R.C.P. 329b]");
  EXPECT_EQ(support::line(pages, 0, 13), "");
  EXPECT_EQ(support::line(pages, 0, 14).substr(0, 8), "02/28/27");
  EXPECT_EQ(support::line(pages, 0, 16),
            "             falls on Sun 02/28/27: next court day Mon 03/01/27");
  // Rows 19 and 22 are where notes for the 90-day and 100-day steps would stand. These fall on
  // Monday 03/15/27 and Thursday 03/25/27, so the rows stay blank.
  for (int row : {19, 22}) EXPECT_EQ(support::line(pages, 0, row), "") << row;
  EXPECT_EQ(support::line(pages, 1, 13),
            "             falls on Sun 05/16/27: next court day Mon 05/17/27");
  EXPECT_EQ(support::line(pages, 1, 14).substr(0, 8), "05/31/27");
  EXPECT_EQ(support::line(pages, 1, 16),
            "             falls on Mon 05/31/27 (Memorial Day): next court day Tue 06/01/27");
  // Marked only: the ticklers stay on the days the schedule counts.
  EXPECT_EQ(ticklers()[0], "01/09/27|REM  |100001|Must file New Trial|SMITH JOHN|3|0.0");
  // Saturday 03/20/27, five days before 03/25. Index 3 is still the first casefile, whose four
  // ticklers were written before those of the second.
  EXPECT_EQ(ticklers()[3], "03/20/27|REM  |100001|File record ct. app.|SMITH JOHN|3|0.0");
}

// The setting has to be made before the run. A step then moves forward to the next court day,
// while a tickler moves back to the one before, so a reminder never comes later than planned. The
// note still names the counted day, 02/28.
TEST_F(AppealsOnCourtDays, MoveGivesTheStepTheNextCourtDayAndTicklersTheDayBefore) {
  o.run.drives.set_setting("court days", "move");
  timetable("100001", "121526", "Y");
  o.key(keys::Esc);
  ASSERT_TRUE(run());
  support::Pages pages = o.pages();
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(support::line(pages, 0, 14),
            "03/01/27  75 Days - Motion for New Trial overruled by law [T.R.C.P. 329b].");
  EXPECT_EQ(support::line(pages, 0, 16),
            "             falls on Sun 02/28/27: next court day Mon 03/01/27");
  // Saturday 01/09 becomes Friday 01/08 and Saturday 03/20 becomes Friday 03/19, each with the old
  // day added after the client's name. The second tickler is counted from 02/28, not from the
  // moved 03/01, so it stays on 02/23, a Tuesday, and carries no such remark.
  EXPECT_EQ(ticklers(),
            (Lines{"01/08/27|REM  |100001|Must file New Trial|SMITH JOHN WAS SAT 01/09|3|0.0",
                   "02/23/27|REM  |100001|File app. limit|SMITH JOHN|3|0.0",
                   "03/10/27|REM  |100001|File app. bond|SMITH JOHN|3|0.0",
                   "03/19/27|REM  |100001|File record ct. app.|SMITH JOHN WAS SAT 03/20|3|0.0"}));
  const docket::CourtCalendar court;
  // Checks the same dates against the court calendar itself, so the expected list above cannot
  // hide a closed day.
  for (const std::string& t : ticklers())
    EXPECT_TRUE(court.court_day(base::Date::from_mdy(t.substr(0, 8)))) << t;
}

}  // namespace
