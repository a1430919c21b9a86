// lawdesk-table check after the month's billing: the index of the carried
// entries (CODEFIVE.NTX) follows what the month-end close appends to
// CODEFIVE and what a bill of a carried casefile's whole history takes out.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "billing/bill_run.h"
#include "billing/close.h"
#include "support/office.h"
#include "support/screen_steps.h"
#include "tabletool/commands.h"
#include "ui/keys.h"

namespace {

namespace keys = ui::keys;

enum class Step { WholeHistoryBill, Close };

struct Month {
  const char* what;
  std::vector<Step> steps;
};
void PrintTo(const Month& m, std::ostream* os) {
  *os << m.what;
}

class CheckAfterBilling : public ::testing::TestWithParam<Month> {};

// After every step the check finds every file sound.
TEST_P(CheckAfterBilling, FindsEveryFileSound) {
  support::TestOffice o;
  o.open_clients();
  o.add_current("100001", "SMITH JOHN", {{"PREV_BAL", "10.00"}});
  o.add_current("140001", "BAKER AL", {{"BEGIN_BAL", "300.00"}, {"PREV_BAL", "300.00"}});
  o.add_current("180002", "ADAMS SUE");
  // Carried entries of earlier months, and this month's entries.
  o.add("CODEFIVE",
        {{"FILE_NMBR", "140001"}, {"DATE", "10/20/26"}, {"KIND", "SER"}, {"AMOUNT", "99.00"}});
  o.add("CODEFIVE",
        {{"FILE_NMBR", "180002"}, {"DATE", "11/03/26"}, {"KIND", "EXP"}, {"AMOUNT", "12.00"}});
  o.add_service("140001", "12/01/26", "SER", "50.00");
  o.add_service("180002", "12/02/26", "EXP", "7.00");
  o.add_service("100001", "12/03/26", "SER", "10.00");

  for (Step step : GetParam().steps) {
    if (step == Step::WholeHistoryBill) {
      o.type("S140001");
      o.type("N");         // Print current entries only? No: the whole history
      o.key(keys::Enter);  // POSITION PRINTER AND HIT RETURN
      o.key(keys::Esc);    // the next pass
      ASSERT_TRUE(o.play([&] { billing::BB(o.run, false); }));
    } else {
      o.type("ZERO");
      ASSERT_TRUE(o.play([&] { billing::ZB1(o.run); }));
    }
    o.db.close_all();
    std::ostringstream out, err;
    EXPECT_EQ(tabletool::dispatch({"check", o.dir.string()}, out, err), 0)
        << out.str() << err.str();
    EXPECT_NE(out.str().find("CODEFIVE.NTX: ok"), std::string::npos) << out.str();
    o.open_clients();
  }
}

INSTANTIATE_TEST_SUITE_P(Months, CheckAfterBilling,
                         ::testing::Values(Month{"a close", {Step::Close}},
                                           Month{"a whole history billed, then a close",
                                                 {Step::WholeHistoryBill, Step::Close}},
                                           Month{
                                               "two closes, a whole history billed between them",
                                               {Step::Close, Step::WholeHistoryBill, Step::Close}}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

}  // namespace
