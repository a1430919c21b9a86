// The secretary's month list, read back from the printed pages: the box
// with its kind marks and bold critical deadlines, the day headings and bar
// rows, the half-hour marks, and the page breaks with their continued lines.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "docket/m_dpd.h"
#include "docket/ptickler.h"
#include "docket_fixture.h"
#include "ui/keys.h"

namespace {

using support::layout;
using support::Paper;

const std::string kClosing = "|" + std::string(78, '-') + "|";
const std::string kBar = layout({{0, "|"}, {45, "|"}, {54, "|"}, {79, "|"}});
const std::string kTicks = "  |  |  |  |  |  |  |  |  |";
const std::string kUnderline = "  _  _  _  _  _  _  _  _  _";

// A row of the box: the entry's text left of column 45, the file number
// at 47.
std::string box_row(std::initializer_list<support::At> left, const std::string& file = "") {
  std::string s = layout(left);
  s = layout({{0, s}, {45, "|"}, {47, file}, {54, "|"}, {79, "|"}});
  return s;
}

// A half-hour mark row: the time at column 3 and the ticks.
std::string mark_row(const std::string& time) {
  return box_row({{0, "|"}, {3, time}, {10, kTicks}});
}
const std::string kMarksUnderlined = layout({{12, "_  _  _  _  _  _  _  _  _"}});

class SecretaryList : public docket_test::DocketTest {
 protected:
  // March 1988 as the second month of a run, its list from `from`: the
  // grid closes on row 14, the title stands on row 18 and the first day
  // heading on row 24.
  Paper print_march(int from = 1) {
    docket::DocketMonth m;
    m.first = *base::Date::from_ymd(1988, 3, 1);
    m.list_start = *base::Date::from_ymd(1988, 3, from);
    m.last = *base::Date::from_ymd(1988, 3, 31);
    o.run.TCODE2 = false;
    docket::PTICKLER(o.run, m);
    return paper();
  }
  // n timed entries of 03/02/88 without a length, E1 to En.
  void plain_entries(int n) {
    for (int i = 1; i <= n; ++i) entry("03/02/88", "08:00", "100001", "E" + std::to_string(i), "1");
  }
};

void expect_lines(const Paper& paper, size_t page, const std::map<size_t, std::string>& lines) {
  for (const auto& [row, text] : lines)
    EXPECT_EQ(paper.text(page, row), text) << "page " << page << " row " << row << "\n"
                                           << paper.dump(page);
}

TEST_F(SecretaryList, MarksKindsBarsAndHalfHours) {
  entry("03/02/88", "09:45", "100001", "SHORT CALL", "3", "WITH JUDGE", "0.5");
  entry("03/02/88", "13:30", "200002", "LONG MEETING", "2", "", "1.5");
  entry("03/03/88", "09:35", "300003", "MEMO", "1", "", "0.5");
  entry("03/03/88", "REM  ", "100001", "UNTIMED", " ", "", "1.0");
  const Paper paper = print_march();
  ASSERT_EQ(paper.size(), 1u);  // the list follows the grid on its page
  expect_lines(paper, 0,
               {{18, layout({{22, "REMINDER CALENDAR FOR BAKER AND HALE"}, {65, "page 1"}})},
                {19, kClosing},
                {20, layout({{0, "|"},
                             {2, "(**) = critical deadline"},
                             {28, "(*) = self imposed deadline"},
                             {57, "( ) = reminder only"},
                             {79, "|"}})},
                {21, kClosing},
                {22, ""},
                {23, ""},
                {24, layout({{0, "|--"},
                             {4, "REMINDERS FOR Wednesday, March 2"},
                             {37, "--------"},
                             {45, "| FILE # | NOTES------------------|"}})},
                {25, kBar},
                // A critical deadline: "**", and everything but the rules in bold.
                {26, box_row({{0, "|**"}, {3, "09:45"}, {9, "SHORT CALL"}}, "100001")},
                {27, box_row({{0, "|"}, {9, "WITH JUDGE"}})},
                {28, mark_row("10:15")},  // 09:45 and half an hour
                // The same date: no bars between.  A self-imposed deadline: "*".
                {29, box_row({{0, "|"}, {2, "*"}, {4, "1:30"}, {9, "LONG MEETING"}}, "200002")},
                {30, mark_row(" 2:00")},
                {31, mark_row(" 2:30")},
                {32, mark_row(" 3:00")},
                // A new date: three bars, its heading, one bar.
                {33, kBar},
                {34, kBar},
                {35, kBar},
                {36, layout({{0, "|--"},
                             {4, "REMINDERS FOR Thursday, March 3"},
                             {36, std::string(43, '-')},
                             {79, "|"}})},
                {37, kBar},
                {38, box_row({{0, "|"}, {3, "09:35"}, {9, "MEMO"}}, "300003")},
                {39, mark_row("10:05")},
                // An untimed reminder's marks show no time.
                {40, box_row({{0, "|"}, {5, "REM"}, {9, "UNTIMED"}}, "100001")},
                {41, mark_row("")},
                {42, mark_row("")},
                {43, kBar},
                {44, kBar},
                {45, kBar},
                {46, kClosing}});
  EXPECT_EQ(paper.rows(0), 47u);
  for (size_t r : {28u, 32u, 39u, 42u}) EXPECT_EQ(paper.over(0, r), kMarksUnderlined) << r;
  for (size_t r : {30u, 31u, 41u}) EXPECT_EQ(paper.over(0, r), "") << r;
  EXPECT_EQ(paper.bold(0, 18), "");
  EXPECT_EQ(paper.bold(0, 20), layout({{2, "(**) = critical deadline"}}));
  EXPECT_EQ(paper.bold(0, 24), layout({{18, "Wednesday, March 2"}, {45, "| FILE # | NOTES"}}));
  EXPECT_EQ(paper.bold(0, 26), layout({{1, "**09:45 SHORT CALL"}, {47, "100001"}}));
  EXPECT_EQ(paper.bold(0, 27), layout({{9, "WITH JUDGE"}}));
  EXPECT_EQ(paper.bold(0, 28), "");
  EXPECT_EQ(paper.bold(0, 29), "");
  EXPECT_EQ(paper.bold(0, 36), layout({{18, "Thursday, March 3"}}));
}

TEST_F(SecretaryList, AMonthWithoutEntriesSaysNoReminders) {
  entry("03/10/88", "09:00", "100001", "BEFORE THE START", "3");
  entry("04/01/88", "09:00", "100001", "NEXT MONTH", "3");
  const Paper paper = print_march(15);
  ASSERT_EQ(paper.size(), 1u);
  EXPECT_EQ(paper.text(0, 24), layout({{0, "|--"},
                                       {4, "NO REMINDERS  Tuesday, March 15"},
                                       {36, "---------"},
                                       {45, "| FILE # | NOTES------------------|"}}));
  EXPECT_EQ(paper.bold(0, 24), layout({{18, "Tuesday, March 15"}, {45, "| FILE # | NOTES"}}));
  EXPECT_EQ(paper.text(0, 25), kBar);
  EXPECT_EQ(paper.rows(0), 26u);
}

// A day that is no court day has its mark in the notes dashes of its
// heading, the first and the later ones alike.
TEST_F(SecretaryList, DayHeadingsOfDaysThatAreNoCourtDaysAreMarked) {
  entry("03/05/88", "09:00", "100001", "ON A SATURDAY", "1");
  entry("03/06/88", "09:00", "100001", "ON A SUNDAY", "1");
  entry("03/07/88", "09:00", "100001", "ON A MONDAY", "1");
  const Paper paper = print_march();
  std::vector<std::string> headings;
  for (size_t r = 0; r < paper.rows(0); ++r)
    if (paper.text(0, r).find("REMINDERS FOR") != std::string::npos)
      headings.push_back(paper.text(0, r).substr(45));
  ASSERT_EQ(headings.size(), 3u);
  EXPECT_EQ(headings[0], "| FILE # | NOTES-SAT -------------|");
  EXPECT_EQ(headings[1], "-----------------SUN -------------|");
  EXPECT_EQ(headings[2], "----------------------------------|");
}

TEST_F(SecretaryList, AListReachingRow54GoesOnOnTheNextPage) {
  plain_entries(29);  // rows 26 to 53, and one more
  const Paper paper = print_march();
  ASSERT_EQ(paper.size(), 2u);
  EXPECT_EQ(paper.text(0, 53), box_row({{0, "|"}, {3, "08:00"}, {9, "E28"}}, "100001"));
  EXPECT_EQ(paper.text(0, 54), kClosing);
  EXPECT_EQ(paper.text(0, 56), layout({{9, "<=== Continued on next page ===>"}}));
  EXPECT_EQ(paper.rows(0), 57u);
  expect_lines(paper, 1,
               {{0, ""},
                {5, layout({{9, "<=== Memos continued for March 2"}, {65, "page 2"}})},
                {6, ""},
                {7, box_row({{0, "|"}, {3, "08:00"}, {9, "E29"}}, "100001")},
                {8, kBar},
                {9, kBar},
                {10, kBar},
                {11, kClosing}});
  EXPECT_EQ(paper.rows(1), 12u);
}

TEST_F(SecretaryList, HalfHourMarksPastRow55GoOnOnTheNextPage) {
  plain_entries(27);  // rows 26 to 52
  entry("03/02/88", "09:00", "100001", "TWO HOURS", "1", "", "2.0");
  entry("03/02/88", "11:00", "100001", "AFTER", "1");
  const Paper paper = print_march();
  ASSERT_EQ(paper.size(), 2u);
  expect_lines(paper, 0,
               {{53, box_row({{0, "|"}, {3, "09:00"}, {9, "TWO HOURS"}}, "100001")},
                {54, mark_row("09:30")},
                {55, mark_row("10:00")},
                {56, kBar},
                {57, kBar},
                {58, kBar},
                {59, ""},
                {60, layout({{9, "<=== Continued on next page ===>"}})}});
  EXPECT_EQ(paper.rows(0), 61u);
  EXPECT_EQ(paper.over(0, 55), "");
  expect_lines(paper, 1,
               {{5, layout({{9, "<=== Memos continued for March 2"}, {65, "page 2"}})},
                {6, ""},
                {7, mark_row("10:30")},
                {8, mark_row("11:00")},
                {9, box_row({{0, "|"}, {3, "11:00"}, {9, "AFTER"}}, "100001")},
                {10, kBar},
                {11, kBar},
                {12, kBar},
                {13, kClosing}});
  EXPECT_EQ(paper.over(1, 8), kMarksUnderlined);
  EXPECT_EQ(paper.rows(1), 14u);
}

TEST_F(SecretaryList, AClosingLineBelowRow53IsFollowedByAContinuedPage) {
  plain_entries(25);  // rows 26 to 50
  entry("04/01/88", "09:00", "100001", "NEXT MONTH", "1");
  const Paper paper = print_march();
  ASSERT_EQ(paper.size(), 2u);
  expect_lines(paper, 0,
               {{50, box_row({{0, "|"}, {3, "08:00"}, {9, "E25"}}, "100001")},
                {51, kBar},
                {52, kBar},
                {53, kBar},
                {54, kClosing},
                {55, kClosing},
                {57, layout({{9, "<=== Continued on next page ===>"}})}});
  EXPECT_EQ(paper.rows(0), 58u);
  // The continued page names the last day listed, and the list ends there.
  EXPECT_EQ(paper.text(1, 5), layout({{9, "<=== Memos continued for March 2"}, {65, "page 2"}}));
  EXPECT_EQ(paper.rows(1), 6u);
}

TEST_F(SecretaryList, ASecretaryRunPrintsNoGeneralLists) {
  entry("03/16/88", "09:00", "100001", "HEARING", "3");
  o.type("031588");
  o.type("2");
  o.type("S");
  o.key(ui::keys::Enter);
  o.key(ui::keys::Esc);
  o.run.TCODE2 = true;
  EXPECT_TRUE(o.play([&] { docket::M_DPD(o.run); }));
  const Paper paper = this->paper();
  ASSERT_EQ(paper.size(), 3u);  // the three-month page, March, April
  EXPECT_EQ(paper.text(0, 4), layout({{25, "CALENDAR FOR NEXT THREE MONTHS"}}));
  // March: the past self-imposed deadlines (none) after the grid, then the list.
  EXPECT_EQ(paper.text(1, 18), layout({{5, "(None)"}}));
  EXPECT_EQ(paper.text(1, 22),
            layout({{22, "REMINDER CALENDAR FOR BAKER AND HALE"}, {65, "page 1"}}));
  EXPECT_EQ(paper.text(1, 28).substr(0, 37), "|-- REMINDERS FOR Wednesday, March 16");
  // April opens with its grid, without the extras.
  EXPECT_EQ(paper.text(2, 0), layout({{13, "Calendar for April, 1988"}}));
  EXPECT_EQ(paper.text(2, 20),
            layout({{22, "REMINDER CALENDAR FOR BAKER AND HALE"}, {65, "page 1"}}));
  EXPECT_EQ(paper.text(2, 26).substr(0, 33), "|-- NO REMINDERS  Friday, April 1");
}

}  // namespace
