// What the pop-up tool tests share: an office with the hot keys bound, and
// the state a tool must leave as it found it (the whole screen with the
// cursor and colour, the work areas, the default directory), taken at a
// key wait.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/office.h"
#include "tools/hotkeys.h"
#include "ui/keys.h"

namespace tools_test {

struct AreaState {
  bool used = false;
  std::string alias;
  int order = 0;
  uint32_t recno = 0;
  bool operator==(const AreaState&) const = default;
};

struct State {
  std::vector<ui::Cell> cells;
  int row = 0, col = 0;
  bool cursor = false;
  std::string color;
  int selected = 0;
  std::vector<AreaState> areas;  // areas 1 to 6
  std::filesystem::path dir;
};

inline State state_of(support::TestOffice& o) {
  State s;
  s.cells = o.screen.save().cells;
  s.row = o.screen.cursor_row();
  s.col = o.screen.cursor_col();
  s.cursor = o.screen.cursor_shown();
  s.color = o.screen.color_string();
  s.selected = o.db.selected();
  for (int n = 1; n <= 6; ++n) {
    data::Area& a = o.db.area(n);
    AreaState as;
    as.used = a.used();
    if (as.used) {
      as.alias = a.alias();
      as.order = a.order();
      as.recno = a.recno();
    }
    s.areas.push_back(as);
  }
  s.dir = o.db.directory();
  return s;
}

inline void expect_same(const State& before, const State& after, const std::string& what) {
  for (size_t i = 0; i < before.cells.size() && i < after.cells.size(); ++i) {
    if (before.cells[i] == after.cells[i]) continue;
    ADD_FAILURE() << what << ": the screen differs first at row " << i / 80 << ", column "
                  << i % 80;
    break;
  }
  EXPECT_EQ(before.row, after.row) << what;
  EXPECT_EQ(before.col, after.col) << what;
  EXPECT_EQ(before.cursor, after.cursor) << what;
  EXPECT_EQ(before.color, after.color) << what;
  EXPECT_EQ(before.selected, after.selected) << what;
  EXPECT_EQ(before.areas, after.areas) << what;
  EXPECT_EQ(before.dir, after.dir) << what;
}

// Keeps the state at the next key wait after the keys typed so far.
inline void record_at_next_wait(support::TestOffice& o, std::vector<State>& seen) {
  o.at_next_wait([&o, &seen] { seen.push_back(state_of(o)); });
}

// The CP437 text of `len` cells of a state's screen.
inline std::string text_of(const State& s, int row, int col, int len) {
  std::string out;
  for (int c = col; c < col + len; ++c) out += static_cast<char>(s.cells[size_t(row * 80 + c)].ch);
  return out;
}
inline ui::Attr attr_of(const State& s, int row, int col) {
  return s.cells[size_t(row * 80 + col)].attr;
}

}  // namespace tools_test
