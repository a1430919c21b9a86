/*
 * Checks that dates survive the trip to and from their two text forms, that impossible ones become
 * the empty date, and that counting days crosses months, years and leap days correctly. Reading
 * text gives an empty date on failure, while building from year, month and day gives a result to
 * be dereferenced.
 */
#include <gtest/gtest.h>

#include "base/date.h"

using base::Date;

// Two-digit years from 00 to 49 fall in the 2000s and those from 50 to 99 in the 1900s.
TEST(Date, MdyRoundTripAndCenturyWindow) {
  struct Case {
    const char* mdy;
    int y, m, d;
  } cases[] = {{"12/21/89", 1989, 12, 21},
               {"01/01/00", 2000, 1, 1},
               {"12/31/49", 2049, 12, 31},
               {"01/01/50", 1950, 1, 1},
               {"02/29/24", 2024, 2, 29}};
  for (auto& c : cases) {
    Date d = Date::from_mdy(c.mdy);
    ASSERT_FALSE(d.empty()) << c.mdy;
    EXPECT_EQ(d.year(), c.y);
    EXPECT_EQ(d.month(), c.m);
    EXPECT_EQ(d.day(), c.d);
    EXPECT_EQ(d.mdy(), c.mdy);
  }
}

TEST(Date, ImpossibleDatesAreEmpty) {
  for (const char* t : {"02/30/90", "13/01/90", "00/10/90", "02/29/23", "  /  /  ", "ab/cd/ef"})
    EXPECT_TRUE(Date::from_mdy(t).empty()) << t;
  EXPECT_EQ(Date().mdy(), "  /  /  ");
  EXPECT_EQ(Date().dtos(), "        ");
}

TEST(Date, DtosIsEightDigitsAndOrdersLikeDates) {
  Date a = *Date::from_ymd(1990, 5, 1), b = *Date::from_ymd(1990, 12, 31);
  EXPECT_EQ(a.dtos(), "19900501");
  // Year first and leading zeros make text order equal date order, as an index on dates needs.
  EXPECT_LT(a.dtos(), b.dtos());
  EXPECT_EQ(Date::from_dtos("19900501"), a);
  EXPECT_TRUE(Date::from_dtos("        ").empty());
}

TEST(Date, WeekdaysAndArithmetic) {
  Date d = *Date::from_ymd(2026, 12, 22);  // a Tuesday
  // Days are numbered from Sunday as 1, so Tuesday is 3.
  EXPECT_EQ(d.weekday(), 3);
  EXPECT_EQ(base::weekday_name(d.weekday()), "Tuesday");
  EXPECT_EQ((d + 10).mdy(), "01/01/27");
  EXPECT_EQ((*Date::from_ymd(2024, 3, 1) - 1).day(), 29);
  EXPECT_EQ(*Date::from_ymd(2025, 1, 1) - *Date::from_ymd(2024, 1, 1), 366);
  // The Julian day number is the memory-variable files' date value.
  EXPECT_EQ(Date::from_ymd(2000, 1, 1)->julian(), 2451545);
}

TEST(Date, PrintdateOrdinals) {
  struct Case {
    int m, d;
    const char* text;
  } cases[] = {{5, 1, "May 1st, 1990"},         {9, 23, "September 23rd, 1990"},
               {12, 21, "December 21st, 1990"}, {1, 11, "January 11th, 1990"},
               {1, 12, "January 12th, 1990"},   {1, 13, "January 13th, 1990"},
               {1, 22, "January 22nd, 1990"},   {1, 31, "January 31st, 1990"},
               {1, 4, "January 4th, 1990"}};
  for (auto& c : cases) EXPECT_EQ(base::PRINTDATE(*Date::from_ymd(1990, c.m, c.d)), c.text);
}
