// The docket printouts read back as the paper shows them: a carriage
// return takes the head back to column 0 and what is printed over a blank
// shows, so a line is what the reader sees whatever way the head moved.
// The tests' printer switches bold with ESC E / ESC F and wide print with
// ESC W 1 / ESC W 0; each line also comes as the characters printed bold
// (blanks elsewhere), printed wide, and printed over another character.
#pragma once
#include <string>
#include <vector>

#include "support/office.h"

namespace docket_test {

inline const std::string kBoldOn =
                             "\x1b"
                             "E",
                         kBoldOff =
                             "\x1b"
                             "F",
                         kWideOn =
                             "\x1b"
                             "W1",
                         kWideOff =
                             "\x1b"
                             "W0";

// Gives the run the tests' printer codes.
inline void use_test_codes(support::TestOffice& o) {
  o.run.pr.PR_ONBOLD = kBoldOn;
  o.run.pr.PR_OFFBOLD = kBoldOff;
  o.run.pr.PR_ONWIDE = kWideOn;
  o.run.pr.PR_OFFWIDE = kWideOff;
}

struct Sheet {
  std::vector<std::string> text, bold, wide, over;
};

class Paper {
 public:
  explicit Paper(const std::string& bytes);
  size_t size() const { return sheets_.size(); }
  // Line `row` of a page, trailing blanks dropped; "" past the end.
  std::string text(size_t page, size_t row) const { return get(page, row, &Sheet::text); }
  std::string bold(size_t page, size_t row) const { return get(page, row, &Sheet::bold); }
  std::string wide(size_t page, size_t row) const { return get(page, row, &Sheet::wide); }
  std::string over(size_t page, size_t row) const { return get(page, row, &Sheet::over); }
  // How many lines the page has, to its last one with anything on it.
  size_t rows(size_t page) const;
  // The page as text, one line a row (for failure messages).
  std::string dump(size_t page) const;

 private:
  std::string get(size_t page, size_t row, std::vector<std::string> Sheet::*layer) const;
  std::vector<Sheet> sheets_;
};

}  // namespace docket_test
