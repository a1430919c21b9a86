/*
 * Turns a grid of cells into the escape sequences that bring a terminal from what it last showed
 * to the new contents. TermOutput remembers the shown cells, the look in force and the cursor
 * position; update walks the grid in reading order and sends the cells that differ, with move_to
 * and style_change working from that remembered state. This holds as long as the returned bytes
 * reach the terminal in order and nothing else writes to it; after a disturbance, invalidate makes
 * the next update clear and redraw. term_floor works without that state and gives a byte count to
 * compare with.
 */
#include "ui/term_output.h"

#include "base/cp437.h"

namespace ui {

namespace {

constexpr int kRows = Screen::kRows;
constexpr int kCols = Screen::kCols;

// PC colour numbers (blue 1, red 4) as ANSI ones (red 1, blue 4).
constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::string glyph(const Cell& cell, const TermStyle& style) {
  return style.blank ? std::string(" ") : cp437_utf8(cell.ch);
}

// The parameters that set every part of a look, after a reset.
void all_params(std::string& p, const TermStyle& s, bool color) {
  auto add = [&p](const std::string& v) {
    if (!p.empty()) p += ';';
    p += v;
  };
  if (s.bold) add("1");
  if (s.underline) add("4");
  if (s.reverse) add("7");
  if (color) {
    add("3" + std::to_string(s.fore));
    // Backgrounds 8 to 15 use the bright codes: 12 becomes "10" and "4", so 104.
    add(s.back < 8 ? "4" + std::to_string(s.back) : "10" + std::to_string(s.back - 8));
  }
}

std::string sgr(const std::string& params) {
  // No parameters must give no sequence at all, because an empty one would reset the look.
  return params.empty() ? std::string() : "\x1b[" + params + "m";
}

std::string full_sgr(const TermStyle& s, bool color) {
  std::string p;
  all_params(p, s, color);
  return sgr(p.empty() ? "0" : p);
}

size_t cup_length(int row, int col) {
  return ("\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H").size();
}

}  // namespace

std::string cp437_utf8(uint8_t ch) {
  char32_t u = base::cp437_to_unicode(ch);
  if (u < 0x20 || u == 0x7F) u = ' ';  // never a control character
  return base::utf8_encode(u);
}

// With colour, 0x1F gives fore 7, back 4 (PC blue 1 mapped) and bold, sent as 1;37;44.
TermStyle term_style(Attr attr, const TermCaps& caps) {
  const int fore = attr & 7;
  const int back = (attr >> 4) & 7;
  const bool bright = (attr & 0x08) != 0;
  TermStyle s;
  if (caps.color) {
    s.fore = kAnsi[fore];
    s.back = kAnsi[back] + (caps.bright_backs && (attr & 0x80) != 0 ? 8 : 0);
    s.bold = bright;
    return s;
  }
  // Monochrome: a light background is reverse, blue on black the underline
  // of a monochrome adapter, a colour on itself nothing to see.
  s.fore = 7;
  s.back = 0;
  s.blank = fore == back && !bright;
  s.reverse = back != 0;
  s.underline = back == 0 && fore == 1;
  s.bold = bright;
  return s;
}

void TermOutput::invalidate() {
  // An empty shown_ is what update takes as the order to clear and redraw; the flags keep stale
  // position, look and cursor state from being used until then.
  shown_.clear();
  style_known_ = false;
  pos_known_ = false;
  cursor_known_ = false;
}

std::string TermOutput::move_to(int row, int col) const {
  if (caps_.own) {
    if (pos_known_ && row == row_ && col == col_) return "";
    if (pos_known_ && row == row_ && col == 0) return "\r";
    // The table is indexed like the cells, so row 2, column 5 is entry 165.
    return caps_.own->cup[static_cast<size_t>(row * kCols + col)];
  }
  std::string best;
  if (col == 0 && row == 0)
    best = "\x1b[H";
  else if (col == 0)
    best = "\x1b[" + std::to_string(row + 1) + "H";
  else
    best = "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H";
  if (!pos_known_) return best;
  if (row == row_ && col == col_) return "";
  // A candidate must be strictly shorter to replace the absolute move. From column 10 to 12 in row
  // 4, the absolute form takes 7 bytes and the relative one, ESC [2C, takes 4 and wins.
  auto consider = [&best](std::string s) {
    if (s.size() < best.size()) best = std::move(s);
  };
  auto rel = [](int n, char final) {
    return "\x1b[" + (n == 1 ? std::string() : std::to_string(n)) + final;
  };
  if (row == row_) {
    if (col == 0) consider("\r");
    if (col > col_) consider(rel(col - col_, 'C'));
    if (col < col_) consider(rel(col_ - col, 'D'));
    if (caps_.hpa) consider("\x1b[" + std::to_string(col + 1) + "G");
  } else if (col == col_) {
    consider(row > row_ ? rel(row - row_, 'B') : rel(row_ - row, 'A'));
  }
  return best;
}

std::string TermOutput::style_change(const TermStyle& to) const {
  if (caps_.own) {  // the terminal's own strings, from its plain look
    std::string s = caps_.own->sgr0;
    if (to.bold) s += caps_.own->bold;
    if (to.underline) s += caps_.own->smul;
    if (to.reverse) s += caps_.own->rev;
    return s;
  }
  const TermStyle& from = style_;
  std::string p;
  // Switching an attribute off is done by a reset, which also loses the colours, so the whole look
  // is set again: dropping bold from white on blue sends 0;37;44.
  if (!style_known_ || (from.bold && !to.bold) || (from.underline && !to.underline) ||
      (from.reverse && !to.reverse)) {
    p = "0";
    all_params(p, to, caps_.color);
    return sgr(p);
  }
  auto add = [&p](const std::string& v) {
    if (!p.empty()) p += ';';
    p += v;
  };
  if (to.bold && !from.bold) add("1");
  if (to.underline && !from.underline) add("4");
  if (to.reverse && !from.reverse) add("7");
  if (caps_.color) {
    if (to.fore != from.fore) add("3" + std::to_string(to.fore));
    if (to.back != from.back)
      add(to.back < 8 ? "4" + std::to_string(to.back) : "10" + std::to_string(to.back - 8));
  }
  return sgr(p);
}

void TermOutput::put_cell(std::string& out, size_t i, const Cell& cell) {
  const TermStyle s = term_style(cell.attr, caps_);
  TermStyle look = s;
  look.blank = false;  // the blank look is only the character drawn
  if (!style_known_ || !(look == style_)) {
    out += style_change(look);
    style_ = look;
    style_known_ = true;
  }
  out += glyph(cell, s);
  shown_[i] = cell;
  // At column 80 terminals differ on where the cursor is, so the next move has to be absolute.
  if (++col_ >= kCols) pos_known_ = false;  // the cursor waits at the margin
}

std::string TermOutput::update(const std::vector<Cell>& cells, const TermCursor& cursor) {
  std::string out;
  if (shown_.empty()) {
    // A cell no screen holds, so that every cell is drawn.
    shown_.assign(static_cast<size_t>(kRows * kCols), Cell{0, 0xFF});
    // Clearing leaves the cursor at the top-left corner, hence the known position; the look is
    // marked unknown, so the first cell drawn sets it in full.
    out += caps_.own ? caps_.own->sgr0 + caps_.own->clear : "\x1b[0m\x1b[H\x1b[2J";
    style_known_ = false;
    pos_known_ = true;
    row_ = col_ = 0;
  }
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kCols; ++c) {
      const size_t i = static_cast<size_t>(r * kCols + c);
      if (cells[i] == shown_[i]) continue;
      // Writing the bottom-right cell can scroll some terminals. It is not entered in shown_, so
      // it goes on counting as different.
      if (!caps_.last_cell_safe && r == kRows - 1 && c == kCols - 1) continue;
      // A short stretch of unchanged cells in the look already set is
      // written again when that is shorter than moving over it.
      std::string move = move_to(r, c);
      // The cells between col_ and c were found unchanged, so writing them again alters nothing.
      // Two plain letters cost 2 bytes against 4 for the move; on a tie the letters are taken.
      if (pos_known_ && r == row_ && c > col_ && style_known_) {
        std::string gap;
        bool same_look = true;
        for (int g = col_; g < c && same_look; ++g) {
          const Cell& k = cells[static_cast<size_t>(r * kCols + g)];
          TermStyle s = term_style(k.attr, caps_);
          TermStyle look = s;
          look.blank = false;
          same_look = look == style_;
          gap += glyph(k, s);
        }
        if (same_look && gap.size() <= move.size()) move = gap;
      }
      out += move;
      // Rewritten gap cells do not pass through put_cell, so the position is set here, whichever
      // way it was reached.
      row_ = r;
      col_ = c;
      pos_known_ = true;
      put_cell(out, i, cells[i]);
    }
  }
  if (cursor.shown) {
    const int col = std::min(cursor.col, kCols - 1);
    out += move_to(cursor.row, col);
    row_ = cursor.row;
    col_ = col;
    pos_known_ = true;
  }
  // A changed shape of a hidden cursor sends nothing; it takes effect when the cursor is shown
  // again.
  if (!cursor_known_ || cursor.shown != cursor_.shown ||
      (cursor.shown && cursor.block != cursor_.block)) {
    out += !cursor.shown  ? caps_.cursor_hidden
           : cursor.block ? caps_.cursor_block
                          : caps_.cursor_normal;
  }
  cursor_ = cursor;
  cursor_known_ = true;
  return out;
}

// Prices a plain redraw: an absolute address per run of changed cells, a full look at its start
// and at a change of look, then the characters. One changed letter at row 4, column 9 in white on
// black costs 7 + 8 + 1 = 16 bytes with colour. Runs end with the row.
TermFloor term_floor(const std::vector<Cell>& before, const std::vector<Cell>& after,
                     const TermCaps& caps) {
  TermFloor f;
  for (int r = 0; r < kRows; ++r) {
    bool in_run = false;
    TermStyle look;
    for (int c = 0; c < kCols; ++c) {
      const size_t i = static_cast<size_t>(r * kCols + c);
      if (before[i] == after[i]) {
        in_run = false;
        continue;
      }
      ++f.cells;
      const TermStyle s = term_style(after[i].attr, caps);
      TermStyle l = s;
      l.blank = false;
      if (!in_run) f.bytes += cup_length(r, c);
      if (!in_run || !(l == look)) f.bytes += full_sgr(l, caps.color).size();
      in_run = true;
      look = l;
      f.bytes += glyph(after[i], s).size();
    }
  }
  return f;
}

}  // namespace ui
