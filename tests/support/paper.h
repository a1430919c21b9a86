// What a test's printer printed, read back once, in two views:
// - lines(): each page's lines as the bytes came (cut at line feeds and
//   form feeds, carriage returns dropped, control codes left in the text);
// - text(), bold(), wide(), over(): the page as the paper shows it.  A
//   carriage return takes the head back to column 0 and what is printed
//   over a blank shows, so a line is what the reader sees whatever way the
//   head moved.  The tests' printer codes (use_test_codes) switch bold with
//   ESC E / ESC F and wide print with ESC W 1 / ESC W 0; each line also
//   comes as the characters printed bold (blanks elsewhere), printed wide,
//   and printed over another character.
//
//   support::Paper paper(office.printed());
//   EXPECT_EQ(paper.text(0, 3), "BAKER AND HALE");
//   EXPECT_EQ(paper.lines(0)[3].substr(0, 2), "\x1b" "E");
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace support {

class TestOffice;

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

// Gives the run the tests' printer codes above.
void use_test_codes(TestOffice& o);

class Paper {
 public:
  explicit Paper(std::string_view bytes);
  size_t size() const { return sheets_.size(); }
  // The pages' lines as printed (TestOffice::pages()).
  std::vector<std::vector<std::string>> lines() const;
  const std::vector<std::string>& lines(size_t page) const { return sheets_.at(page).lines; }
  // Line `row` of a page as the paper shows it, trailing blanks dropped;
  // "" past the end.
  std::string text(size_t page, size_t row) const { return get(page, row, &Sheet::text); }
  std::string bold(size_t page, size_t row) const { return get(page, row, &Sheet::bold); }
  std::string wide(size_t page, size_t row) const { return get(page, row, &Sheet::wide); }
  std::string over(size_t page, size_t row) const { return get(page, row, &Sheet::over); }
  // How many lines the page shows, to its last one with anything on it.
  size_t rows(size_t page) const;
  // The page as the paper shows it, one numbered line a row (for failure
  // messages).
  std::string dump(size_t page) const;

 private:
  struct Sheet {
    std::vector<std::string> lines;                   // as printed
    std::vector<std::string> text, bold, wide, over;  // as the paper shows it
  };
  std::string get(size_t page, size_t row, std::vector<std::string> Sheet::*layer) const;
  std::vector<Sheet> sheets_;
};

}  // namespace support
