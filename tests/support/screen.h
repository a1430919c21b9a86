// The whole screen as a test sees it, and the whole-screen expectation.
//
//   size_t n = office.snapshot();            // at the next key wait
//   office.play([&] { casefiles::AC1(office.run); });
//   EXPECT_TRUE(support::screen_is(office.shot(n), R"(
//   ...all 25 rows, a row a line, box drawing as Unicode...
//   )"));
//
// With an attribute map, a letter a cell naming its attribute:
//
//   EXPECT_TRUE(support::screen_is(shot, rows, R"(
//   ...
//                        EEEEEE
//   ...
//   )", {{'E', colours.enhanced}, {'N', colours.normal}}));
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "ui/screen.h"

namespace support {

// The screen at one moment: its cells, CP437 bytes and attributes, and the
// cursor.
struct Shot {
  std::vector<std::string> cp437;            // 25 rows of 80 CP437 bytes
  std::vector<std::vector<ui::Attr>> attrs;  // 25 rows of 80 attributes
  int cursor_row = 0, cursor_col = 0;
  bool cursor_shown = false;

  // A row as UTF-8 text (CP437 drawn as Unicode), all 80 cells.
  std::string row(int r) const;
  // `len` cells from row, col, as UTF-8.
  std::string text(int r, int c, int len) const;
  ui::Attr attr(int r, int c) const { return attrs.at(r).at(c); }
};

Shot shot_of(const ui::Screen& screen);

// The whole screen against 25 rows written as one literal: a row a line in
// UTF-8 (CP437's box drawing as Unicode), the trailing blanks of each row
// left out on both sides; a newline right after the literal's opening
// (R"( on a line of its own) is passed over.  On a difference the message
// shows both screens whole, the rows that differ marked.
::testing::AssertionResult screen_is(const Shot& shot, std::string_view rows);
// ... and an attribute map: 25 lines, each character naming the attribute
// of the cell below it by a letter of `legend`; a blank, or a line shorter
// than the row, leaves those cells unchecked.
::testing::AssertionResult screen_is(const Shot& shot, std::string_view rows,
                                     std::string_view attrs,
                                     const std::map<char, ui::Attr>& legend);

}  // namespace support
