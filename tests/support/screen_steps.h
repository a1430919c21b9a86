// What a user does on a screen, in the words of the screen tests.
//
//   support::answer(office, {"122226", "", "100001"});  // date, rate kept, casefile
//   support::press(office, ui::keys::Enter, 5);         // five fields left as they are
//
// and how they read what was printed:
//
//   support::Pages pages = office.pages();
//   EXPECT_EQ(support::line(pages, 0, 23), support::layout({{0, "TOTAL"}, {65, "$"}}));
//   support::expect_page(pages, 1, {{3, "DATE"}, {5, "12/01/26 - CALL"}});
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "support/office.h"
#include "ui/keys.h"

namespace support {

// Answers the fields one after another: each text is typed and Enter
// pressed after it; an empty text is Enter alone (the field keeps what it
// shows).
inline void answer(TestOffice& office, std::initializer_list<std::string_view> fields) {
  for (std::string_view field : fields) {
    office.type(field);
    office.key(ui::keys::Enter);
  }
}

// Presses one key `times` times.
inline void press(TestOffice& office, int key, int times = 1) {
  for (int i = 0; i < times; ++i) office.key(key);
}

// Printed pages, each cut into lines, as TestOffice::pages() gives them.
using Pages = std::vector<std::vector<std::string>>;

// A printed line built from texts at their columns, trailing blanks dropped.
struct At {
  size_t col;
  std::string text;
};
inline std::string layout(std::initializer_list<At> items) {
  std::string s;
  for (const At& a : items) {
    if (s.size() < a.col + a.text.size()) s.resize(a.col + a.text.size(), ' ');
    s.replace(a.col, a.text.size(), a.text);
  }
  return base::rtrim(s);
}

// Line n of a page without its trailing blanks; "" past the end.
inline std::string line(const Pages& pages, size_t page, size_t n) {
  if (page >= pages.size() || n >= pages[page].size()) return "";
  return base::rtrim(pages[page][n]);
}

// Every line of the page is the expected one, blank where none is given.
inline void expect_page(const Pages& pages, size_t page,
                        const std::map<size_t, std::string>& expected) {
  ASSERT_LT(page, pages.size());
  size_t rows = std::max(pages[page].size(), expected.empty() ? 0 : expected.rbegin()->first + 1);
  for (size_t n = 0; n < rows; ++n) {
    auto it = expected.find(n);
    EXPECT_EQ(line(pages, page, n), it == expected.end() ? "" : it->second) << "line " << n;
  }
}

// The firm the billing tests print for: name, street, city and phone.
inline void set_firm(TestOffice& office) {
  run::Firm& f = office.run.firm;
  f.M_NAME8 = base::pad("BAKER AND HALE", 40);
  f.M_STREE8 = base::pad("100 MAIN STREET", 40);
  f.M_STATE8 = base::pad("AUSTIN TX 78701", 40);
  f.M_PHONE8 = "512-555-0100";
}

// Lines 1 to 5 of a page headed with that firm.
inline std::map<size_t, std::string> firm_letterhead() {
  return {{1, layout({{33, "BAKER AND HALE"}})},
          {2, layout({{32, "100 MAIN STREET"}})},
          {3, layout({{32, "AUSTIN TX 78701"}})},
          {4, layout({{38, "* * *"}})},
          {5, layout({{34, "512-555-0100"}})}};
}

}  // namespace support
