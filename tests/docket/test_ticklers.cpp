// The tickler lists of the docket print menu, by casefile number and of
// critical deadlines, run from the menu and read back from the paper.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "docket_fixture.h"
#include "ui/keys.h"

namespace {

namespace k = ui::keys;
using support::layout;
using support::Paper;

// A fixture for the two lists. Its reminders cover two entries under 100001, one critical deadline
// under 200002 and one entry with a blank file number. A test queues its keystrokes first,
// main_menu() then plays them, and only after that are the paper and the screen read back.
class Ticklers : public docket_test::DocketTest {
 protected:
  void SetUp() override {
    entry("03/21/88", "13:30", "100001", "DEPOSITION", "1", "AT COURTHOUSE");
    entry("03/25/88", "REM  ", "100001", "CALL", "2");
    entry("04/02/88", "09:30", "200002", "HEARING", "3");
    entry("03/22/88", "REM  ", "      ", "NO FILE", "1");
    o.run.A1 = {"SMITH JOHN                100001"};
  }
  // Docket, Print, File#.
  void by_file() { o.type("dpf"); }
  // Counts ejects in the raw output, because a form feed that ends the output adds no page to
  // Paper: one printed page and one eject still give a size of 1.
  int form_feeds() const {
    return static_cast<int>(std::count(o.printed().begin(), o.printed().end(), '\f'));
  }
};

TEST_F(Ticklers, TwoNumbersShareAPageAndLeavingEjectsOnce) {
  by_file();
  o.type("100001");
  o.key(k::Enter);  // the printer is ready
  // Six digits fill the field, so no Enter ends the number; the Enter that follows answers the
  // printer question, which comes again for each number.
  o.type("200002");
  o.key(k::Enter);
  o.key(k::Esc);  // leaves File#
  main_menu();
  const Paper paper = this->paper();
  ASSERT_EQ(paper.size(), 1u);
  const std::map<size_t, std::string> lines = {
      {4, layout({{26, "Ticklers for file number ->100001"}})},
      {6, layout({{3, "03/21/88"}, {13, "1:30"}, {19, "100001 DEPOSITION"}})},
      {7, layout({{26, "AT COURTHOUSE"}})},
      {8, layout({{3, "03/25/88"}, {13, "REM"}, {19, "100001 CALL"}})},
      {12, layout({{26, "Ticklers for file number ->200002"}})},
      {14, layout({{3, "04/02/88"}, {13, "09:30"}, {19, "200002 HEARING"}, {62, "SAT"}})}};
  // Rows missing from the map must be blank, so this also checks the gap between the lists: the
  // first ends on row 8 and the second title stands on row 12.
  for (size_t r = 0; r < 15; ++r) {
    auto it = lines.find(r);
    EXPECT_EQ(paper.text(0, r), it == lines.end() ? "" : it->second) << r;
  }
  EXPECT_EQ(paper.rows(0), 15u);
  EXPECT_EQ(paper.bold(0, 4), paper.text(0, 4));
  EXPECT_EQ(paper.bold(0, 6), "");
  EXPECT_EQ(form_feeds(), 1);
  EXPECT_EQ(o.printed().back(), '\f');
  EXPECT_EQ(o.port->jobs(), 1);  // one job for the visit: a print queue keeps the page shared
  EXPECT_EQ(o.db["REMCAL"].order(), 1);
  EXPECT_FALSE(o.printer.routed());
}

TEST_F(Ticklers, EscInTheClientListSearchesFor111111) {
  by_file();
  o.key(k::Up);
  o.key(k::Esc);  // leaves the client list
  main_menu();
  EXPECT_EQ(o.text(10, 14, 6), "111111");
  EXPECT_EQ(o.text(11, 14, 34), "No ticklers with that file number ");
  EXPECT_EQ(o.text(12, 14, 36), "Hit any key to continue, ESC to exit");
  EXPECT_TRUE(o.printed().empty());
}

// The blank number matches the entry stored with six spaces. 200002 does have an entry, so only
// the Esc keeps it off the paper, and the row count of 7 shows that nothing followed the first
// list.
TEST_F(Ticklers, TheBlankNumberPrintsAndEscAtThePrinterPrintsNothing) {
  by_file();
  o.key(k::Enter);  // the number left blank
  o.key(k::Enter);  // the printer is ready
  o.type("200002");
  o.key(k::Esc);  // not ready after all: leaves
  main_menu();
  const Paper paper = this->paper();
  ASSERT_EQ(paper.size(), 1u);
  EXPECT_EQ(paper.text(0, 4), layout({{26, "Ticklers for file number ->"}}));
  EXPECT_EQ(paper.text(0, 6), layout({{3, "03/22/88"}, {13, "REM"}, {26, "NO FILE"}}));
  EXPECT_EQ(paper.rows(0), 7u);
  EXPECT_EQ(form_feeds(), 1);
}

// Today is 03/20/88 here and counts as forward. The entries come out by date, not in the order
// they were added: 04/01 stands before the 04/02 hearing from SetUp. Kinds 1 and 2 stay out even
// when their date is later.
TEST_F(Ticklers, CriticalDeadlinesFromTodayOn) {
  entry("03/19/88", "09:00", "100001", "YESTERDAY", "3");
  entry("03/20/88", "13:30", "100001", "TODAY HEARING", "3");
  entry("04/01/88", "REM  ", "100001", "LATER", "3", "SECOND LINE");
  o.type("dpc");
  o.key(k::Enter);  // the printer is ready
  main_menu();
  const Paper paper = this->paper();
  ASSERT_EQ(paper.size(), 1u);
  EXPECT_EQ(paper.text(0, 4), layout({{18, "Critical Ticklers from today's date forward"}}));
  EXPECT_EQ(paper.bold(0, 4), paper.text(0, 4));
  EXPECT_EQ(paper.text(0, 6),
            layout({{3, "03/20/88"}, {13, "1:30"}, {19, "100001 TODAY HEARING"}, {62, "SUN"}}));
  EXPECT_EQ(paper.text(0, 7), layout({{3, "04/01/88"}, {13, "REM"}, {19, "100001 LATER"}}));
  EXPECT_EQ(paper.text(0, 8), layout({{26, "SECOND LINE"}}));
  EXPECT_EQ(paper.text(0, 9),
            layout({{3, "04/02/88"}, {13, "09:30"}, {19, "200002 HEARING"}, {62, "SAT"}}));
  EXPECT_EQ(paper.rows(0), 10u);
  EXPECT_EQ(form_feeds(), 1);
  EXPECT_EQ(o.db["REMCAL"].order(), 1);
}

TEST_F(Ticklers, NoCriticalDeadlineFromTodayOnPrintsNothing) {
  // Without this the 04/02/88 hearing from SetUp would be found and the message would not appear.
  o.db["REMCAL"].zap();
  entry("03/19/88", "09:00", "100001", "YESTERDAY", "3");
  o.type("dpc");
  main_menu();
  EXPECT_EQ(o.text(8, 17, 36), "No critical deadlines found that are");
  EXPECT_EQ(o.text(9, 17, 23), "dated later than today ");
  EXPECT_EQ(o.text(10, 17, 23), "Hit any key to continue");
  EXPECT_TRUE(o.printed().empty());
}

}  // namespace
