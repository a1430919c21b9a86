#include "ui/mouse.h"

#include <algorithm>

namespace ui {

namespace {

// The text cursor's shape for a scope; the underline comes back however
// the scope is left.
class BlockCursor {
 public:
  explicit BlockCursor(Keyboard& keys) : keys_(keys) { keys_.set_cursor_shape(CursorShape::Block); }
  ~BlockCursor() { keys_.set_cursor_shape(CursorShape::Underline); }
  BlockCursor(const BlockCursor&) = delete;
  BlockCursor& operator=(const BlockCursor&) = delete;

 private:
  Keyboard& keys_;
};

}  // namespace

bool MOUSE3(Keyboard& keys) {
  if (keys.mouse_available()) return true;
  keys.wait_key_waiting();
  return false;
}

void _MOUSE1(Keyboard& keys, int16_t& X, int16_t& Y) {
  BlockCursor cursor(keys);
  if (!keys.mouse_available()) throw MouseMissing();
  // Where the pointer is shown first; it stays there until a click.
  int row = X, col = Y;
  if (X == 0 && Y == 0) {
    row = 12;
    col = 50;
  }
  if (std::optional<MouseClick> click = keys.wait_click_or_key()) {
    row = click->row;
    col = click->col;
  }
  X = static_cast<int16_t>(std::clamp(row, 0, Screen::kRows - 1));
  Y = static_cast<int16_t>(std::clamp(col, 0, Screen::kCols - 1));
}

}  // namespace ui
