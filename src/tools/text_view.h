// A framed box of text lines that scrolls: the help boxes and the phone
// directory show their text through it.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "tools/tool_guard.h"
#include "ui/screen.h"

namespace tools {

// A frame (double line) in the screen's normal colour, the inside cleared,
// a title centred on the top line and a footer centred on the bottom line
// (each left out when the box is too narrow for it).
void draw_frame(ui::Screen& s, const Box& box, std::string_view title, std::string_view footer);

// The text inside a box keeps one blank column at each side: it starts at
// column left + 2 and is this wide.
int text_width(const Box& box);

class TextView {
 public:
  // The lines fill the inside of the box from its first row, `rows` of them.
  TextView(ui::Screen& s, const Box& box, std::vector<std::string> lines, int rows);

  // Draws the lines from the first one shown; the marked line (if any) in
  // the enhanced colour.
  void draw();
  // Up, Down, PgUp, PgDn, Home, End (and Ctrl-PgUp, Ctrl-PgDn) move by a
  // line, a box or to the ends; Left and Right move the text sideways.
  // False when the key is none of them.
  bool scroll_key(int key);
  // Marks line `i`; when it is not in sight the text scrolls so that it is
  // the first line shown (or as near the top as the end of the text allows).
  void mark(size_t i);
  void unmark() { marked_ = kNone; }

  const std::vector<std::string>& lines() const { return lines_; }
  size_t first() const { return first_; }
  // The marked line, or the first line shown when none is marked.
  size_t current() const { return marked_ == kNone ? first_ : marked_; }

 private:
  static constexpr size_t kNone = static_cast<size_t>(-1);
  size_t last_first() const;
  ui::Screen& s_;
  Box box_;
  std::vector<std::string> lines_;
  int rows_;
  size_t first_ = 0;
  size_t marked_ = kNone;
  size_t shift_ = 0;  // columns scrolled sideways
};

}  // namespace tools
