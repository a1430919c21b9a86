// What a terminal is sent to show the screen: only the cells that differ
// from what it shows, each run reached by the shortest cursor move, the
// attributes changed only where they differ from the terminal's current
// ones, and the cursor shown only while a field is being edited.  Free of
// any terminal: the bytes are given back to be written.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ui/screen.h"

namespace ui {

// How the terminal is driven, from its terminfo entry.  Most terminals take
// the ANSI control sequences (CSI row;col H, CSI n G, SGR with several
// parameters); one that addresses the cursor otherwise (a VT52) is driven by
// the strings of its own entry, in `own`.  A terminal without cursor
// addressing is refused before anything is drawn.
struct TermCaps {
  bool color = true;          // eight colours or more
  bool bright_backs = false;  // sixteen: bright backgrounds of their own
  bool hpa = true;            // CSI n G moves to a column of the row
  // Writing the bottom-right cell does not scroll (no automatic margins, or
  // the margin is reached only by the next character).
  bool last_cell_safe = true;
  std::string cursor_hidden = "\x1b[?25l";
  std::string cursor_normal = "\x1b[?12l\x1b[?25h";
  std::string cursor_block = "\x1b[?12;25h";
  std::string bell = "\x07";  // the terminal's bell, or its flash where it has no bell
  // A terminal that is not ANSI: its cursor move to each cell (row by row),
  // its clear-screen, and its attribute strings (empty where it has none).
  struct Own {
    std::vector<std::string> cup;
    std::string clear, sgr0, bold, rev, smul;
  };
  std::optional<Own> own;
};

// The look of a cell on the terminal.
struct TermStyle {
  int fore = 7, back = 0;  // ANSI colours 0-7; back 8-15 the bright ones
  bool bold = false, reverse = false, underline = false;
  bool blank = false;  // a colour on itself: nothing to see
  bool operator==(const TermStyle&) const = default;
};
TermStyle term_style(Attr attr, const TermCaps& caps);

struct TermCursor {
  bool shown = false;
  bool block = false;
  int row = 0, col = 0;
  bool operator==(const TermCursor&) const = default;
};

class TermOutput {
 public:
  explicit TermOutput(TermCaps caps) : caps_(std::move(caps)) {}

  // The bytes that bring the terminal from what it shows to `cells`
  // (kRows x kCols, row by row) with the cursor as given.
  std::string update(const std::vector<Cell>& cells, const TermCursor& cursor);
  // What the terminal shows is no longer known (a start, a resize, another
  // program drew on it): the next update clears it and draws every cell.
  void invalidate();

 private:
  std::string move_to(int row, int col) const;
  std::string style_change(const TermStyle& to) const;
  void put_cell(std::string& out, size_t i, const Cell& cell);

  TermCaps caps_;
  std::vector<Cell> shown_;  // empty: unknown
  bool style_known_ = false;
  TermStyle style_;
  // Where the terminal's cursor is; unknown after the last column was written.
  bool pos_known_ = false;
  int row_ = 0, col_ = 0;
  bool cursor_known_ = false;
  TermCursor cursor_;
};

// The least a terminal must be sent to go from `before` to `after`: for
// each run of changed cells on a row one absolute cursor move, one
// attribute sequence (colours and, where set, bold, reverse, underline) at
// the run's start and at each change of look within it, and the cells'
// characters.  The measure of the benchmark of the terminal's output.
struct TermFloor {
  int cells = 0;     // cells that changed
  size_t bytes = 0;  // the floor
};
TermFloor term_floor(const std::vector<Cell>& before, const std::vector<Cell>& after,
                     const TermCaps& caps);

// The UTF-8 bytes of a CP437 character as the terminal shows it.
std::string cp437_utf8(uint8_t ch);

}  // namespace ui
