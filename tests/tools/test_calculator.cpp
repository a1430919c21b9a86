// The calculator: its arithmetic, and its total handed to the number field
// being edited.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text.h"
#include "entry/pb1.h"
#include "menus/tree.h"
#include "support/office.h"
#include "support/screen_steps.h"
#include "tools/calculator.h"
#include "tools/hotkeys.h"
#include "tools_rig.h"
#include "ui/keys.h"

namespace {

namespace keys = ui::keys;
using base::Decimal;

// Keys as text; "<" stands for Backspace.
tools::Calculator keyed(std::string_view typed) {
  tools::Calculator c;
  for (char ch : typed) c.key(ch == '<' ? keys::Backspace : ch);
  return c;
}

TEST(Calculator, WorksLeftToRightInExactDecimals) {
  struct Case {
    const char* typed;
    const char* display;
    const char* pending;
  } const cases[] = {
      {"12+3=", "15", ""},
      {"12+3*2=", "30", ""},    // each operation done when the next is keyed
      {"12+3*", "15", "15 *"},  // the first one done, the next waiting
      {"12+", "12", "12 +"},
      {"12+4", "4", "12 +"},    // the second number as it is typed
      {"0.1+0.2=", "0.3", ""},  // no binary fractions
      {"10/4=", "2.5", ""},
      {"2/3=", "0.66666667", ""},  // eight places, the last rounded
      {"0-2=/3=", "-0.66666667", ""},
      {"7-10=", "-3", ""},
      {"2.5*2.5=", "6.25", ""},
      {"3+*4=", "12", ""},    // a second operation key replaces the first
      {"5+=", "5", ""},       // a total without a second number
      {"2+3=*4=", "20", ""},  // a total goes on into the next operation
      {"2+3=7", "7", ""},     // a number after a total starts afresh
      {"123<=", "12", ""},
      {"1.2.3", "1.23", ""},  // one point only
      {".5", "0.5", ""},
      {"007", "7", ""},
      {"1234567890123456", "123456789012345", ""},  // fifteen digits before the point
      {"0.123456789", "0.12345678", ""},            // eight after it
      {"5/0=", "Error", ""},
      {"5/0=+=", "Error", ""},  // an error stays through operations
      {"5/0=C", "0", ""},
      {"5/0=8", "8", ""},                    // a new number clears it
      {"999999999999999*10=", "Error", ""},  // past fifteen digits
      {"999999999999999*999999999999999=", "Error", ""},
      {"99999999999999.5*2=", "199999999999999", ""},
  };
  for (const Case& c : cases) {
    const tools::Calculator calc = keyed(c.typed);
    EXPECT_EQ(calc.display(), c.display) << c.typed;
    EXPECT_EQ(calc.pending(), c.pending) << c.typed;
  }
}

TEST(Calculator, ResultRoundsHalfAwayFromZeroOnceToTheDecimalsAsked) {
  struct Case {
    const char* typed;
    int decimals;
    int64_t cents;
  } const cases[] = {
      {"1/8=", 2, 13},      // 0.125
      {"0-1=/8=", 2, -13},  // -0.125
      {"2.495", 0, 200},    // not 2.50 first and then 3
      {"2.495", 2, 250},   {"2.5", 0, 300}, {"7/3=", 2, 233}, {"7/3=", 1, 230}, {"12", 2, 1200},
  };
  for (const Case& c : cases)
    EXPECT_EQ(keyed(c.typed).result(c.decimals), Decimal::from_cents(c.cents)) << c.typed;
  EXPECT_EQ(keyed("1/0=").result(2), std::nullopt);
}

class CalculatorOnScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    office.open_clients();
    office.add_current("100001", "SMITH JOHN");
    office.add_two("1", "TELEPHONE CALL WITH");
    office.add_two("CL", "CLIENT");
    tools::bind_hot_keys(office.run);
  }
  // A service entry up to its hours field.
  void to_hours() { support::answer(office, {"122226", "", "100001", "1", "CL"}); }
  bool run_entry() {
    return office.play([&] {
      entry::PB1(office.run, {"Return", "Service", "Expenses ", "Payments"}, 2);
    });
  }

  support::TestOffice office;
};

TEST_F(CalculatorOnScreen, EnterHandsTheTotalToTheHoursFieldWithTwoDecimals) {
  std::vector<tools_test::State> seen;
  to_hours();
  office.key(keys::AltA);
  office.type("7/3");
  office.key(keys::Enter);  // 2.3333... closes the calculator
  tools_test::record_at_next_wait(office, seen);
  office.key(keys::Enter);  // the hours as they now stand
  support::answer(office, {"Y"});
  run_entry();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(tools_test::text_of(seen[0], 11, 21, 5), " 2.33");  // shown at once
  data::Area& s = office.db["SERVICE"];
  s.go_top();
  ASSERT_FALSE(s.eof());
  EXPECT_EQ(s.num("HOURS"), Decimal::from_cents(233));
  EXPECT_EQ(s.num("AMOUNT"), Decimal::from_cents(29125));  // 2.33 x 125
}

TEST_F(CalculatorOnScreen, ATotalTooLargeForTheFieldIsRefusedAndTheCalculatorStays) {
  std::vector<tools_test::State> seen;
  to_hours();
  office.key(keys::AltA);
  office.type("250");
  office.key(keys::Enter);
  tools_test::record_at_next_wait(office, seen);  // still in the calculator
  office.key(keys::Esc);
  office.type("1.5");
  office.key(keys::Enter);
  support::answer(office, {"Y"});
  run_entry();
  ASSERT_EQ(seen.size(), 1u);
  std::string box;
  for (int r = 4; r <= 16; ++r) {
    for (int c = 47; c <= 77; ++c) box += static_cast<char>(seen[0].cells[size_t(r * 80 + c)].ch);
    box += '\n';
  }
  // Why the total stays: the field's largest value.
  EXPECT_NE(box.find("Too large: at most 99.99"), std::string::npos) << box;
  EXPECT_NE(box.find("Enter: total to the field"), std::string::npos) << box;
  EXPECT_NE(box.find("250"), std::string::npos) << box;
  data::Area& s = office.db["SERVICE"];
  s.go_top();
  EXPECT_EQ(s.num("HOURS"), Decimal::from_cents(150));
}

TEST_F(CalculatorOnScreen, OverAMenuEnterOnlyTotals) {
  std::vector<tools_test::State> seen;
  office.key(keys::AltA);
  office.type("6*7");
  office.key(keys::Enter);
  tools_test::record_at_next_wait(office, seen);
  office.play([&] { menus::M_(office.run); });
  // The calculator is still open, showing the total.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(base::trim(tools_test::text_of(seen[0], 7, 50, 24)), "42");
  EXPECT_EQ(base::trim(tools_test::text_of(seen[0], 14, 49, 27)), "Enter: total");
}

}  // namespace
