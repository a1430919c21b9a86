/*
 * Keeps the text screen as one row-major vector of cells and does its drawing, clearing, scrolling
 * and copying there in memory. A colour string is parsed into attributes when it is set; later
 * writes take the normal colour from that result unless they are handed an attribute. Text writes
 * funnel into one routine that clips to the grid and leaves the cursor after the text, so the next
 * write can go on from there. Changes to cells or cursor raise a version counter, which a reader
 * compares to learn whether to redraw.
 */
#include "ui/screen.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

#include "base/picture.h"

namespace ui {

namespace {

// The colour bits of a run of letters: each letter adds its bits, so "BG"
// is cyan and "RB" magenta; "W" is all three.  "+" marks bright, "*" blink
// (on a background: bright).  Unknown characters are ignored.
struct Half {
  int bits = 0;
  bool plus = false;
  bool star = false;
};

// Bits are ORed together, so order and repetition do not matter: "GB", "BG" and "BGB" all give 3.
Half parse_half(std::string_view s) {
  Half h;
  for (char c : s) {
    switch (std::toupper(static_cast<unsigned char>(c))) {
      case 'B':
        h.bits |= 1;
        break;
      case 'G':
        h.bits |= 2;
        break;
      case 'R':
        h.bits |= 4;
        break;
      case 'W':
        h.bits |= 7;
        break;
      case '+':
        h.plus = true;
        break;
      case '*':
        h.star = true;
        break;
      default:
        break;  // N is black: no bits
    }
  }
  return h;
}

// Bits 0-2 foreground, 3 bright foreground, 4-6 background, 7 blink or
// bright background.
Attr make_attr(std::string_view fore, std::string_view back) {
  const Half f = parse_half(fore);
  const Half b = parse_half(back);
  // "W+/B" gives 7 | 0x08 | (1 << 4) = 0x1F. Bit 7 is shared: a "*" on either side or a "+" in the
  // background sets it.
  int a = f.bits | (f.plus ? 0x08 : 0) | (b.bits << 4);
  if (f.star || b.plus || b.star) a |= 0x80;
  return static_cast<Attr>(a);
}

}  // namespace

Colors parse_colors(std::string_view colors) {
  // Pairs the string does not reach keep 0x07. A pair that is present but empty, as between two
  // commas, still takes its slot and becomes 0.
  Attr pairs[4] = {0x07, 0x07, 0x07, 0x07};
  size_t i = 0;
  for (int n = 0; n < 4 && i < colors.size(); ++n) {
    // The foreground runs to a "/" or a comma; the background from that
    // "/" to a comma or a second "/".
    size_t fend = colors.find_first_of("/,", i);
    if (fend == std::string_view::npos) fend = colors.size();
    std::string_view fore = colors.substr(i, fend - i);
    std::string_view back;
    size_t next = fend;
    if (fend < colors.size() && colors[fend] == '/') {
      size_t bend = colors.find_first_of("/,", fend + 1);
      if (bend == std::string_view::npos) bend = colors.size();
      back = colors.substr(fend + 1, bend - fend - 1);
      next = bend;
    }
    pairs[n] = make_attr(fore, back);
    // Steps over the one separator that ended the pair. For "B/WW/B" the first pass stops at the
    // second "/" and stores 0x71, and the next starts on the last "B" and stores 0x01.
    i = next < colors.size() ? next + 1 : colors.size();
  }
  return Colors{pairs[0], pairs[1], pairs[2], pairs[3]};
}

Screen::Screen() : cells_(static_cast<size_t>(kRows * kCols)) {
  color_string_ = "W/N,N/W,W/N,W/N";
  colors_ = parse_colors(color_string_);
}

// Affects later writes only; cells already drawn keep the attribute stored with them.
void Screen::set_color(std::string_view colors) {
  color_string_ = std::string(colors);
  colors_ = parse_colors(colors);
}

void Screen::say(int row, int col, std::string_view text) {
  say(row, col, text, colors_.normal);
}

void Screen::say(int row, int col, std::string_view text, Attr attr) {
  // A row off the screen writes no cell, yet the cursor below is still moved, clamped to the
  // nearest row.
  if (row >= 0 && row < kRows) {
    for (size_t i = 0; i < text.size(); ++i) {
      int c = col + static_cast<int>(i);
      if (c >= kCols) break;
      if (c >= 0) cell(row, c) = Cell{static_cast<uint8_t>(text[i]), attr};
    }
  }
  ++version_;
  // Counts the whole text, clipped part included: five characters at column 78 write two cells,
  // ask for column 83 and leave the cursor at 80.
  set_cursor(row, col + static_cast<int>(text.size()));
}

void Screen::say_here(std::string_view text) {
  // There is no wrapping: with the cursor at column 80, after a text that reached the edge,
  // nothing is written.
  say(cur_row_, cur_col_, text);
}

void Screen::say_picture(int row, int col, std::string_view text, std::string_view picture) {
  say(row, col, base::transform(text, picture));
}

void Screen::say_picture(int row, int col, base::Decimal value, std::string_view picture) {
  say(row, col, base::transform(value, picture));
}

// Unlike say, leaves the cursor where it is.
void Screen::put(int row, int col, uint8_t ch, Attr attr) {
  if (row < 0 || row >= kRows || col < 0 || col >= kCols) return;
  cell(row, col) = Cell{ch, attr};
  ++version_;
}

namespace {
struct Rect {
  int top, left, bottom, right;
};
// A rectangle wholly outside comes back with bottom < top or right < left, so loops over it run
// zero times.
Rect clip(int top, int left, int bottom, int right) {
  return Rect{std::max(top, 0), std::max(left, 0), std::min(bottom, Screen::kRows - 1),
              std::min(right, Screen::kCols - 1)};
}
}  // namespace

void Screen::box(int top, int left, int bottom, int right, std::string_view frame) {
  auto ch = [&](size_t i) -> uint8_t {
    return i < frame.size() ? static_cast<uint8_t>(frame[i]) : static_cast<uint8_t>(' ');
  };
  const Attr a = colors_.normal;
  // A box drawn again over itself (the bill run's message frame, once per
  // casefile) changes no cell and leaves the screen as it was.
  bool changed = false;
  // The row-at-a-time path needs a fill character, since it overwrites the inside too, and at
  // least two rows and columns, so that the borders are distinct cells. Other boxes are drawn cell
  // by cell below.
  if (top >= 0 && left >= 0 && bottom < kRows && right < kCols && top < bottom && left < right &&
      frame.size() > 8) {
    // Whole on the screen: each row is its border, its fill and its border.
    static_assert(sizeof(Cell) == 2, "a cell is its character and its colour");
    const auto width = static_cast<size_t>(right - left + 1);
    auto row_of = [&](uint8_t first, uint8_t fill, uint8_t last) {
      std::array<Cell, kCols> row;
      std::fill_n(row.begin(), width, Cell{fill, a});
      row[0] = Cell{first, a};
      row[width - 1] = Cell{last, a};
      return row;
    };
    const auto upper = row_of(ch(0), ch(1), ch(2)), middle = row_of(ch(7), ch(8), ch(3)),
               lower = row_of(ch(6), ch(5), ch(4));
    for (int r = top; r <= bottom; ++r) {
      const Cell* want = r == top ? upper.data() : r == bottom ? lower.data() : middle.data();
      Cell* at = &cell(r, left);
      if (std::memcmp(at, want, width * sizeof(Cell)) == 0) continue;
      std::memcpy(at, want, width * sizeof(Cell));
      changed = true;
    }
    if (changed) ++version_;
    set_cursor(top + 1, left + 1);
    return;
  }
  auto set = [&](int row, int col, uint8_t c) {
    if (row < 0 || row >= kRows || col < 0 || col >= kCols) return;
    Cell& at = cell(row, col);
    if (at.ch == c && at.attr == a) return;
    at = Cell{c, a};
    changed = true;
  };
  // Without a ninth character the inside keeps what was there.
  if (frame.size() > 8) {
    for (int r = top + 1; r < bottom; ++r)
      for (int c = left + 1; c < right; ++c) set(r, c, ch(8));
  }
  for (int c = left + 1; c < right; ++c) {
    set(top, c, ch(1));
    // In a one-row box the top edge stays, but the bottom corners, set last, replace the top ones.
    if (bottom != top) set(bottom, c, ch(5));
  }
  for (int r = top + 1; r < bottom; ++r) {
    set(r, left, ch(7));
    if (right != left) set(r, right, ch(3));
  }
  set(top, left, ch(0));
  set(top, right, ch(2));
  set(bottom, right, ch(4));
  set(bottom, left, ch(6));
  if (changed) ++version_;
  set_cursor(top + 1, left + 1);
}

void Screen::clear(int top, int left, int bottom, int right) {
  Rect r = clip(top, left, bottom, right);
  for (int row = r.top; row <= r.bottom; ++row)
    for (int c = r.left; c <= r.right; ++c) cell(row, c) = Cell{' ', colors_.normal};
  ++version_;
  // Uses the corner as passed in, not the clipped one; set_cursor does its own clamping.
  set_cursor(top, left);
}

void Screen::clear_all() {
  clear(0, 0, kRows - 1, kCols - 1);
}

void Screen::clear_eol(int row, int col) {
  clear(row, col, row, kCols - 1);
}

void Screen::clear_eos(int row, int col) {
  clear_eol(row, col);
  if (row + 1 < kRows) clear(row + 1, 0, kRows - 1, kCols - 1);
  // Clearing the lower rows left the cursor at the start of the next row, so it is put back.
  set_cursor(row, col);
}

void Screen::scroll(int top, int left, int bottom, int right, int n) {
  Rect r = clip(top, left, bottom, right);
  const int height = r.bottom - r.top + 1;
  if (height <= 0 || r.right < r.left) return;
  if (n == 0 || n >= height || -n >= height) {
    // clear moves the cursor, while a scroll must leave it alone, so it is saved around the call.
    const int row = cur_row_, col = cur_col_;
    clear(r.top, r.left, r.bottom, r.right);
    set_cursor(row, col);
    return;
  }
  const Cell blank{' ', colors_.normal};
  if (n > 0) {
    // Goes top down so each source row is read before it is overwritten. For rows 5 to 9 and n =
    // 2, row 5 takes 7, row 7 takes 9, and rows 8 and 9 become blank.
    for (int row = r.top; row <= r.bottom; ++row)
      for (int c = r.left; c <= r.right; ++c)
        cell(row, c) = row + n <= r.bottom ? cell(row + n, c) : blank;
  } else {
    // Moving down needs the opposite order: with n = -1 row 9 takes row 8 before row 8 takes row
    // 7.
    for (int row = r.bottom; row >= r.top; --row)
      for (int c = r.left; c <= r.right; ++c)
        cell(row, c) = row + n >= r.top ? cell(row + n, c) : blank;
  }
  ++version_;
}

Image Screen::save(int top, int left, int bottom, int right) const {
  Rect r = clip(top, left, bottom, right);
  Image img;
  // The clipped bounds are stored, not the requested ones, so that they match the cells pushed
  // below and restore can walk both in step.
  img.top = r.top;
  img.left = r.left;
  img.bottom = r.bottom;
  img.right = r.right;
  for (int row = r.top; row <= r.bottom; ++row)
    for (int c = r.left; c <= r.right; ++c)
      img.cells.push_back(cells_[static_cast<size_t>(row * kCols + c)]);
  return img;
}

Image Screen::save() const {
  return save(0, 0, kRows - 1, kCols - 1);
}

void Screen::restore(const Image& image) {
  const int width = image.right - image.left + 1;
  // A default Image has right = -1 and so width 0; it returns here without raising the version.
  if (width <= 0) return;
  size_t i = 0;
  for (int row = image.top; row <= image.bottom; ++row)
    for (int c = image.left; c <= image.right; ++c, ++i) {
      // Leaves only the inner loop, but i stays at the end, so the remaining rows stop at once
      // too.
      if (i >= image.cells.size()) break;
      if (row >= 0 && row < kRows && c >= 0 && c < kCols) cell(row, c) = image.cells[i];
    }
  ++version_;
}

Cell Screen::at(int row, int col) const {
  if (row < 0 || row >= kRows || col < 0 || col >= kCols) return Cell{};
  return cells_[static_cast<size_t>(row * kCols + col)];
}

std::string Screen::row_text(int row) const {
  return text(row, 0, kCols);
}

std::string Screen::text(int row, int col, int len) const {
  std::string s;
  // Columns left of 0 read as blanks through at, while those past the right edge are dropped, so
  // the result can be shorter than len.
  for (int c = col; c < col + len && c < kCols; ++c) s += static_cast<char>(at(row, c).ch);
  return s;
}

void Screen::set_cursor(int row, int col) {
  cur_row_ = std::clamp(row, 0, kRows - 1);
  // The column may equal kCols, one past the last cell, to stand for the place after a full row;
  // it is not a valid cell index.
  cur_col_ = std::clamp(col, 0, kCols);
  ++version_;
}

}  // namespace ui
