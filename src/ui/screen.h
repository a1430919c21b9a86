// The 25 x 80 text screen: cells of a CP437 byte and a PC colour attribute.
// The screen knows nothing of terminals; a Terminal presents it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/decimal.h"

namespace ui {

// PC text attribute: bits 0-2 foreground, bit 3 bright foreground, bits 4-6
// background, bit 7 bright background.
using Attr = uint8_t;

struct Cell {
  uint8_t ch = ' ';
  Attr attr = 0x07;
  bool operator==(const Cell&) const = default;
};

// A colour string "W/B,B/W,W/B,W/B": normal, enhanced, border, background.
// A pair is fore/back; it ends at a comma or at a second "/", so "B/WW/B"
// is a normal B/W followed by an enhanced B (on black).  Letters N B G BG
// R RB GR W, "+" bright foreground, "*" bright background; a missing pair
// keeps white on black.
struct Colors {
  Attr normal = 0x07;
  Attr enhanced = 0x70;
  Attr border = 0x07;
  Attr background = 0x07;
};
Colors parse_colors(std::string_view colors);

// Frame strings: eight CP437 characters clockwise from the top-left corner
// (top-left, top, top-right, right, bottom-right, bottom, bottom-left,
// left), optionally a ninth fill character.
inline const std::string kFrameSingle = "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3";
inline const std::string kFrameDouble = "\xC9\xCD\xBB\xBA\xBC\xCD\xC8\xBA";

// A saved rectangle of cells (or the whole screen).
struct Image {
  int top = 0, left = 0, bottom = -1, right = -1;
  std::vector<Cell> cells;
  bool empty() const { return cells.empty(); }
};

class Screen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;

  Screen();

  // SET COLOR TO: the colour string in force for the writes below.
  void set_color(std::string_view colors);
  const std::string& color_string() const { return color_string_; }
  const Colors& colors() const { return colors_; }

  // @ row, col SAY text: in the normal colour (or `attr`), clipped at the
  // right edge; the cursor ends after the text.
  void say(int row, int col, std::string_view text);
  void say(int row, int col, std::string_view text, Attr attr);
  // Writes at the cursor.
  void say_here(std::string_view text);
  // @ row, col SAY value PICTURE mask: the text or number shown through a
  // format mask (base/picture.h), in the normal colour.
  void say_picture(int row, int col, std::string_view text, std::string_view picture);
  void say_picture(int row, int col, base::Decimal value, std::string_view picture);
  void put(int row, int col, uint8_t ch, Attr attr);

  // A frame from a frame string in the normal colour; a ninth character
  // fills the inside.
  void box(int top, int left, int bottom, int right, std::string_view frame);
  void clear(int top, int left, int bottom, int right);  // blanks, normal colour
  void clear_all();
  void clear_eol(int row, int col);
  void clear_eos(int row, int col);
  // Scrolls the rectangle up by n rows (down when negative); n 0 clears it.
  void scroll(int top, int left, int bottom, int right, int n);

  Image save(int top, int left, int bottom, int right) const;
  Image save() const;                // the whole screen
  void restore(const Image& image);  // an empty image restores nothing

  Cell at(int row, int col) const;
  std::string row_text(int row) const;  // the 80 CP437 bytes of a row
  std::string text(int row, int col, int len) const;

  void set_cursor(int row, int col);
  int cursor_row() const { return cur_row_; }
  int cursor_col() const { return cur_col_; }
  void show_cursor(bool on) { cursor_on_ = on; }
  bool cursor_shown() const { return cursor_on_; }
  // The terminal shows the cursor only while a field is being edited (and
  // the cursor is on); EditingScope marks the edits.
  void set_editing(bool on) { editing_ = on; }
  bool editing() const { return editing_; }

  // Bumped by every change, so a terminal can tell whether to redraw.
  uint64_t version() const { return version_; }

 private:
  Cell& cell(int row, int col) { return cells_[static_cast<size_t>(row * kCols + col)]; }
  std::vector<Cell> cells_;
  std::string color_string_;
  Colors colors_;
  int cur_row_ = 0, cur_col_ = 0;
  bool cursor_on_ = true;
  bool editing_ = false;
  uint64_t version_ = 0;
};

// A field (or a text) is being edited for the scope: the cursor shows.
class EditingScope {
 public:
  explicit EditingScope(Screen& s, bool on = true) : s_(s), old_(s.editing()) {
    s_.set_editing(on || old_);
  }
  ~EditingScope() { s_.set_editing(old_); }
  EditingScope(const EditingScope&) = delete;
  EditingScope& operator=(const EditingScope&) = delete;

 private:
  Screen& s_;
  bool old_;
};

}  // namespace ui
