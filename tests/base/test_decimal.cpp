/*
 * Checks that money amounts held in cents survive the trip between text, doubles, fixed-width
 * fields and picture masks. Longer tests run a table of cases, so a new rule is one more row.
 * Exact amounts are compared through cents(), while field and mask results are compared as whole
 * strings, so padding counts as much as digits.
 */
#include <gtest/gtest.h>

#include "base/decimal.h"
#include "base/picture.h"

using base::Decimal;

TEST(Decimal, ParsesFieldTexts) {
  struct Case {
    const char* text;
    int64_t cents;
  } cases[] = {{"  312.50", 31250}, {"-5", -500},       {"", 0},       {"   ", 0}, {"0.1", 10},
               {".05", 5},          {"- 12.30", -1230}, {"1.005", 101}};
  // Blank text reads as zero, yet a lone point is refused, as are a second sign and trailing
  // letters. Digits past the cents round: 1.005 is 100.5 cents and gives 101.
  for (auto& c : cases) {
    auto v = Decimal::parse(c.text);
    // ASSERT stops the test here, since the next line dereferences v.
    ASSERT_TRUE(v) << c.text;
    EXPECT_EQ(v->cents(), c.cents) << c.text;
  }
  for (const char* bad : {"1.2.3", "12a", "--1", "."}) EXPECT_FALSE(Decimal::parse(bad)) << bad;
}

TEST(Decimal, FieldTextsAreRightAligned) {
  EXPECT_EQ(*Decimal::from_cents(31250).to_field(8, 2), "  312.50");
  EXPECT_EQ(*Decimal::from_cents(-700).to_field(8, 2), "   -7.00");
  EXPECT_EQ(*Decimal::from_int(125).to_field(3, 0), "125");
  EXPECT_EQ(*Decimal::from_cents(250).to_field(3, 1), "2.5");
  // 100000.00 takes nine characters, one more than the width, so no text comes back.
  EXPECT_FALSE(Decimal::from_int(100000).to_field(8, 2));
}

TEST(Decimal, FieldTextsIntoRoomOfTheCallerAreTheSame) {
  struct Case {
    Decimal v;
    int width, decimals;
  };
  for (const Case& c :
       {Case{Decimal::from_cents(31250), 8, 2}, Case{Decimal::from_cents(-700), 8, 2},
        Case{Decimal::from_cents(-9999999), 8, 2}, Case{Decimal::from_int(125), 3, 0},
        Case{Decimal::from_cents(255), 3, 1}, Case{Decimal::from_int(100000), 8, 2},
        Case{Decimal::from_cents(1), 12, 2}}) {
    char out[16];
    const size_t n = c.v.to_field(c.width, c.decimals, out, sizeof out);
    const auto want = c.v.to_field(c.width, c.decimals);
    // The written length stands in for the optional: 0 means the value did not fit.
    EXPECT_EQ(n > 0, want.has_value()) << c.v.to_string();
    if (want) {
      EXPECT_EQ(std::string(out, n), *want);
    }
  }
  // A width past the room given writes nothing.
  char small[4];
  EXPECT_EQ(Decimal::from_int(1).to_field(8, 2, small, sizeof small), 0u);
}

TEST(Decimal, HoursTimesRateIsExact) {
  EXPECT_EQ((*Decimal::parse("2.50") * Decimal::from_int(125)).cents(), 31250);
  EXPECT_EQ((*Decimal::parse("99.99") * Decimal::from_int(999)).cents(), 9989001);
  // Sums of many small amounts stay exact.
  Decimal sum;
  for (int i = 0; i < 1000; ++i) sum += *Decimal::parse("0.10");
  EXPECT_EQ(sum.cents(), 10000);
}

TEST(Decimal, FromDoubleRoundsHalfAway) {
  EXPECT_EQ(Decimal::from_double(0.285).cents(), 29);
  // The double nearest to 1.005 lies just below it, so plain scaling by 100 could fall short of
  // the half. The result must still be 101 cents, with the sign kept.
  EXPECT_EQ(Decimal::from_double(-1.005).cents(), -101);
  EXPECT_EQ(Decimal::from_double(100).cents(), 10000);
}

TEST(Picture, NumericMasks) {
  struct Case {
    int64_t cents;
    const char* pic;
    const char* out;
  } cases[] = {
      {9989001, "@B 99,999.99", "99,890.01"},
      {31250, "@B 99,999.99", "312.50   "},
      {31250, "99,999.99", "   312.50"},
      {123456, "9,999.99", "1,234.56"},
      {-700, "9999.99", "  -7.00"},
      {1250, "99.99", "12.50"},
      {12500, "999", "125"},
      {250, "9.9", "2.5"},
      {1000000, "9,999.99", "*****.**"},
      {0, "9999.99", "   0.00"},
      {-123456, "99,999.99", "-1,234.56"},
      {31250, "$$$$.$$", "$312.50"},
      {500, "$$$$.$$", "$$$5.00"},
      {250, "**.**", "*2.50"},
      {25, "**.**", "*0.25"},
      // The sign stands just left of the first digit, in a comma's place too.
      {-31250, "99,999.99", "  -312.50"},
      {-31250, "@B 99,999.99", "-312.50  "},
      {-50, "9999.99", "  -0.50"},
      {-1234500, "99,999.99", "******.**"},
      {-99999, "99,999.99", "  -999.99"},
  };
  // A value too wide for its mask turns each digit and comma place into an asterisk and keeps the
  // point. A minus needs a place of its own, so -12345.00 overflows 99,999.99 although its five
  // digits fit.
  for (auto& c : cases)
    EXPECT_EQ(base::transform(Decimal::from_cents(c.cents), c.pic), c.out) << c.pic;
}

TEST(Picture, TextMasks) {
  EXPECT_EQ(base::transform("abc", "@!"), "ABC");
  EXPECT_EQ(base::transform("ab12", "!!!!"), "AB12");
  EXPECT_EQ(base::transform("123-456-7890", "999-999-9999"), "123-456-7890");
  // Without @R the value already carries the dashes; with it the mask puts them in.
  EXPECT_EQ(base::transform("1234567890", "@R 999-999-9999"), "123-456-7890");
  auto p = base::Picture::parse("@KS30");
  EXPECT_TRUE(p.clear_first);
  EXPECT_EQ(p.scroll, 30);
  EXPECT_TRUE(p.tmpl.empty());
  // A scroll width of more digits than a number holds is the widest kept.
  EXPECT_EQ(base::Picture::parse("@S99999999999 XXX").scroll, 9999);
  EXPECT_EQ(base::Picture::parse("@S99999999999 XXX").tmpl, "XXX");
}
