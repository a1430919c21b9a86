/*
 * Copies a live screen into a Shot and compares such a copy with a screen written out as a
 * literal. Cells are kept as CP437 bytes and turned into UTF-8 only when read, because the
 * literals are UTF-8. lines_of() cuts a literal into rows, and both forms of screen_is() demand
 * the full row count before comparing. The form with an attribute map runs the text comparison
 * first and looks at attributes only when the text agrees.
 */
#include "screen.h"

#include <cstdio>
#include <sstream>

#include "base/cp437.h"
#include "base/text.h"

namespace support {

namespace {

constexpr int kRows = ui::Screen::kRows, kCols = ui::Screen::kCols;

// The literal's lines: one newline after its opening passed over, and the
// last line dropped when it holds only blanks (the closing )" indented).
std::vector<std::string> lines_of(std::string_view text) {
  if (!text.empty() && text.front() == '\n') text.remove_prefix(1);
  std::vector<std::string> out;
  size_t at = 0;
  // When at equals the size, one more empty line is added, so a text that ends in a newline has a
  // blank last line.
  while (at <= text.size()) {
    const size_t nl = text.find('\n', at);
    out.emplace_back(text.substr(at, nl == std::string_view::npos ? nl : nl - at));
    if (nl == std::string_view::npos) break;
    at = nl + 1;
  }
  // Dropped only beyond the full count: a literal of exactly kRows lines keeps its blank bottom
  // row.
  if (out.size() > static_cast<size_t>(kRows) && base::trim(out.back()).empty()) out.pop_back();
  return out;
}

std::string numbered(int r, const std::string& text, bool differs) {
  // The mark takes two characters, the row number two and the bar one, plus the closing null.
  char head[8];
  std::snprintf(head, sizeof head, "%s%2d|", differs ? "> " : "  ", r);
  return head + text + "\n";
}

}  // namespace

std::string Shot::row(int r) const {
  return base::cp437_to_utf8(cp437.at(r));
}

std::string Shot::text(int r, int c, int len) const {
  // Cut before converting: in CP437 a byte is a cell, while a box-drawing character takes three
  // bytes in UTF-8.
  return base::cp437_to_utf8(cp437.at(r).substr(c, len));
}

Shot shot_of(const ui::Screen& screen) {
  Shot s;
  for (int r = 0; r < kRows; ++r) {
    s.cp437.push_back(screen.row_text(r));
    std::vector<ui::Attr> attrs;
    for (int c = 0; c < kCols; ++c) attrs.push_back(screen.at(r, c).attr);
    s.attrs.push_back(std::move(attrs));
  }
  s.cursor_row = screen.cursor_row();
  s.cursor_col = screen.cursor_col();
  s.cursor_shown = screen.cursor_shown();
  return s;
}

::testing::AssertionResult screen_is(const Shot& shot, std::string_view rows) {
  const std::vector<std::string> want = lines_of(rows);
  if (want.size() != static_cast<size_t>(kRows))
    return ::testing::AssertionFailure()
           << "the expected screen has " << want.size() << " rows, not " << kRows;
  std::string got_text, want_text;
  std::vector<int> differ;
  for (int r = 0; r < kRows; ++r) {
    const std::string got = base::rtrim(shot.row(r));
    const std::string expected = base::rtrim(want[static_cast<size_t>(r)]);
    const bool d = got != expected;
    if (d) differ.push_back(r);
    got_text += numbered(r, got, d);
    want_text += numbered(r, expected, d);
  }
  if (differ.empty()) return ::testing::AssertionSuccess();
  std::ostringstream m;
  m << "the screen differs in row(s)";
  for (int r : differ) m << " " << r;
  m << "\nexpected:\n" << want_text << "shown:\n" << got_text;
  return ::testing::AssertionFailure() << m.str();
}

::testing::AssertionResult screen_is(const Shot& shot, std::string_view rows,
                                     std::string_view attrs,
                                     const std::map<char, ui::Attr>& legend) {
  ::testing::AssertionResult text = screen_is(shot, rows);
  if (!text) return text;
  const std::vector<std::string> map = lines_of(attrs);
  if (map.size() != static_cast<size_t>(kRows))
    return ::testing::AssertionFailure()
           << "the attribute map has " << map.size() << " rows, not " << kRows;
  std::ostringstream m;
  int wrong = 0;
  for (int r = 0; r < kRows; ++r) {
    const std::string& line = map[static_cast<size_t>(r)];
    for (int c = 0; c < kCols && c < static_cast<int>(line.size()); ++c) {
      const char letter = line[static_cast<size_t>(c)];
      if (letter == ' ') continue;
      auto it = legend.find(letter);
      // A letter without a legend entry ends the check at once, and the mismatches gathered so far
      // are not reported.
      if (it == legend.end())
        return ::testing::AssertionFailure()
               << "the attribute map's letter '" << letter << "' (row " << r << ", column " << c
               << ") is not in its legend";
      // The count goes up only on a mismatch, since && stops before it otherwise. It runs on past
      // 20, but the message describes just the first 20 cells.
      if (shot.attr(r, c) != it->second && ++wrong <= 20) {
        char what[96];
        std::snprintf(what, sizeof what,
                      "row %d column %d ('%s'): attribute 0x%02X, not %c (0x%02X)\n", r, c,
                      shot.text(r, c, 1).c_str(), shot.attr(r, c), letter, it->second);
        m << what;
      }
    }
  }
  if (wrong == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << wrong << " cell(s) of another attribute:\n" << m.str();
}

}  // namespace support
