// The calendar date picker on the test office's screen.
#include <gtest/gtest.h>

#include "base/text.h"
#include "entry/calendar.h"
#include "support/office.h"
#include "ui/keys.h"

namespace {

using ui::keys::Down;
using ui::keys::End;
using ui::keys::Enter;
using ui::keys::Esc;
using ui::keys::Left;
using ui::keys::PgDn;
using ui::keys::Right;

base::Date ymd(int y, int m, int d) {
  return *base::Date::from_ymd(y, m, d);
}

class Calendar : public ::testing::Test {
 protected:
  support::TestOffice office;

  std::string pick(base::Date start, std::initializer_list<int> keys) {
    for (int k : keys) office.key(k);
    std::string result = "(no result)";
    EXPECT_TRUE(office.play([&] { result = entry::CALENDAR(office.run, start); }));
    return result;
  }
  ui::Attr reverse() const { return ui::parse_colors(office.run.colors.REVI).normal; }
  ui::Attr plain() const { return ui::parse_colors(office.run.colors.COLORNORM).normal; }
  // The attribute of the day number of a cell (the cell is " dd ").
  ui::Attr day_attr(int row, int weekday) const {
    return office.screen.at(row, entry::calendar_column(weekday) + 1).attr;
  }
  std::string cell(int row, int weekday) const {
    return office.text(row, entry::calendar_column(weekday), 4);
  }
};

TEST_F(Calendar, DrawsTheFrameMonthAndWeekdays) {
  EXPECT_EQ(pick(ymd(2026, 12, 22), {Enter}), "12/22/26");
  EXPECT_EQ(office.text(0, 24, 1), "╔");
  EXPECT_EQ(office.text(9, 55, 1), "╝");
  EXPECT_EQ(office.text(1, 25, 30), "         DECEMBER 2026        ");  // 27 + (27 - 13) / 2
  EXPECT_EQ(office.text(2, 27, 27), "SUN MON TUE WED THU FRI SAT");
  EXPECT_EQ(cell(3, 3), "  1 ");         // Tuesday the 1st
  EXPECT_EQ(cell(7, 5), " 31 ");         // Thursday the 31st on the fifth week row
  EXPECT_EQ(day_attr(6, 3), reverse());  // the 22nd, a Tuesday
  EXPECT_EQ(day_attr(3, 3), plain());
  EXPECT_TRUE(office.screen.cursor_shown());
}

TEST_F(Calendar, RightFromTheLastOfJanuaryShowsFebruaryWithTheFirstLit) {
  EXPECT_EQ(pick(ymd(2026, 1, 31), {Right, Enter}), "02/01/26");
  EXPECT_EQ(base::trim(office.text(1, 25, 30)), "FEBRUARY 2026");
  EXPECT_EQ(cell(3, 1), "  1 ");  // 1 February 2026 is a Sunday
  EXPECT_EQ(day_attr(3, 1), reverse());
  EXPECT_EQ(cell(7, 1), "    ");  // 28 days from a Sunday: four rows only
}

TEST_F(Calendar, LeftFromASundayLightsTheSaturdayOnTheRowAbove) {
  // Sunday 13 December 2026 is on the third week row (row 5).
  EXPECT_EQ(pick(ymd(2026, 12, 13), {Left, Enter}), "12/12/26");
  EXPECT_EQ(day_attr(4, 7), reverse());
  EXPECT_EQ(day_attr(5, 1), plain());
  EXPECT_EQ(cell(5, 1), " 13 ");
}

TEST_F(Calendar, MovesWithinTheMonthFollowTheWeekRows) {
  // Saturday 5 December, Right: Sunday the 6th, one row down; Down, Down:
  // the 20th; Left back across the Sunday: Saturday the 19th, a row up.
  EXPECT_EQ(pick(ymd(2026, 12, 5), {Right, Down, Down, Left, Enter}), "12/19/26");
  EXPECT_EQ(day_attr(5, 7), reverse());
  for (auto [row, weekday] : {std::pair{3, 7}, {4, 1}, {5, 1}, {6, 1}})
    EXPECT_EQ(day_attr(row, weekday), plain()) << row << "/" << weekday;
}

TEST_F(Calendar, AThirtyOneDayMonthFromASaturdayFillsSixRows) {
  EXPECT_EQ(pick(ymd(2026, 8, 1), {Enter}), "08/01/26");
  EXPECT_EQ(cell(3, 7), "  1 ");
  EXPECT_EQ(cell(3, 6), "    ");
  EXPECT_EQ(cell(4, 1), "  2 ");
  EXPECT_EQ(cell(8, 1), " 30 ");
  EXPECT_EQ(cell(8, 2), " 31 ");
}

TEST_F(Calendar, KeysMoveByRealCalendarDays) {
  struct Case {
    base::Date start;
    std::vector<int> keys;
    std::string result;
  };
  const Case cases[] = {
      {ymd(2026, 12, 22), {Esc}, "        "},
      {ymd(2026, 12, 22), {'x', Enter}, "12/22/26"},
      {ymd(2026, 12, 29), {Down, Enter}, "01/05/27"},
      {ymd(2026, 12, 22), {PgDn, Enter}, "01/21/27"},
      {ymd(2024, 3, 15), {ui::keys::PgUp, Enter}, "02/14/24"},
      {ymd(2024, 1, 10), {End, Enter}, "01/09/25"},  // 365 days across 29 February
      {ymd(2025, 1, 9), {ui::keys::Home, Enter}, "01/10/24"},
      {ymd(2026, 3, 1), {Left, Enter}, "02/28/26"},
      {ymd(2024, 3, 1), {Left, Enter}, "02/29/24"},
      {ymd(2026, 12, 22), {ui::keys::Up, Enter}, "12/15/26"},
  };
  for (const Case& c : cases) {
    for (int k : c.keys) office.key(k);
    std::string got;
    ASSERT_TRUE(office.play([&] { got = entry::CALENDAR(office.run, c.start); }));
    EXPECT_EQ(got, c.result) << c.start.mdy();
  }
}

TEST_F(Calendar, ARedrawClearsTheOldMonth) {
  // May 2026 has the 31st alone on row 8; June 2026 ends on row 7.
  EXPECT_EQ(pick(ymd(2026, 5, 31), {Right, Enter}), "06/01/26");
  EXPECT_EQ(office.text(8, 25, 30), std::string(30, ' '));
  // PgUp always redraws, even within the month.
  EXPECT_EQ(pick(ymd(2026, 8, 31), {ui::keys::PgUp, Enter}), "08/01/26");
  EXPECT_EQ(base::trim(office.text(1, 25, 30)), "AUGUST 2026");
  EXPECT_EQ(day_attr(3, 7), reverse());
  EXPECT_EQ(day_attr(8, 2), plain());  // the 31st drawn plain after the redraw
}

}  // namespace
