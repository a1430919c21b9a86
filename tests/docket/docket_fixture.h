// The docket printout tests' office: today is Sunday, March 20th, 1988,
// the firm is BAKER AND HALE, REMCAL is open as the Docket menu opens it,
// and the printer has the tests' bold and wide codes (support/paper.h).
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "base/text.h"
#include "menus/tree.h"
#include "run/failure.h"
#include "support/office.h"
#include "support/paper.h"
#include "support/screen_steps.h"

namespace docket_test {

inline support::TestOfficeOptions on(int year, int month, int day) {
  support::TestOfficeOptions options;
  options.today = *base::Date::from_ymd(year, month, day);
  return options;
}

class DocketTest : public ::testing::Test {
 protected:
  DocketTest() : DocketTest(on(1988, 3, 20)) {}
  explicit DocketTest(support::TestOfficeOptions options) : o(options) {
    support::use_test_codes(o);
    o.run.firm.M_NAME8 = base::pad("BAKER AND HALE", 40);
    o.open_docket();
  }

  // One docket entry; kind "3", "2", "1" or " ".
  void entry(const std::string& day, const std::string& time, const std::string& file,
             const std::string& event1, const std::string& kind, const std::string& event2 = "",
             const std::string& length = "0") {
    o.add("REMCAL", {{"DAY", day},
                     {"TIME", time},
                     {"FILE_NMBR", file},
                     {"EVENT1", event1},
                     {"EVENT2", event2},
                     {"CRITICAL", kind},
                     {"LENGTH", length}});
  }

  // Runs the main menu until the key script ends.
  void main_menu() {
    try {
      o.play([&] { menus::M_(o.run); });
    } catch (const run::ProgramExit&) {
    }
  }

  support::Paper paper() const { return o.paper(); }

  support::TestOffice o;
};

}  // namespace docket_test
