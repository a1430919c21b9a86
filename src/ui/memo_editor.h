// The memo editor: edits (or only shows) a long text inside a rectangle.
// Ctrl-W saves, Esc abandons.
#pragma once
#include <string>
#include <vector>

#include "ui/keyboard.h"
#include "ui/screen.h"

namespace ui {

struct MemoResult {
  std::string text;  // the edited text, or the original when abandoned
  bool saved = false;
};

// Lines wrap at the rectangle's width; hard line breaks are CR LF as the
// memo files keep them.
MemoResult memo_edit(Screen& screen, Keyboard& keys, const std::string& text, int top, int left,
                     int bottom, int right, bool editable = true);

// The lines of a text as the editor shows it in `width` columns.
std::vector<std::string> memo_lines(const std::string& text, int width);

}  // namespace ui
