// The pick list (a scrolling list over an array of lines in a rectangle)
// with its key callback.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "ui/keyboard.h"
#include "ui/screen.h"

namespace ui {

// What the list tells its callback.
enum class PickMode { Idle = 0, TopHit = 1, BottomHit = 2, Exception = 3, NoItem = 4 };
// What the callback answers: 0 leave without a choice, 1 choose the
// highlighted line, 2 go on, 3 move to the next line beginning with the last key.
enum class PickAnswer { Abort = 0, Select = 1, Continue = 2, GotoLetter = 3 };

// The callback gets the mode, the current element (1-based) and its row in
// the window (0-based); the key is the keyboard's last key.
using PickCallback = std::function<PickAnswer(PickMode mode, int element, int row)>;

struct PickResult {
  int element = 0;  // 1-based; 0 when left without a choice
  int row = 0;      // the element's row in the window when the list ended
  int key = 0;      // the key that ended it
};

// Lines in the normal colour, the highlight in the enhanced colour; Up,
// Down, PgUp, PgDn, Home, End, Ctrl-PgUp and Ctrl-PgDn move the highlight;
// other keys go to the callback as Exception (without one: Enter chooses,
// Esc leaves, a letter jumps).  After a move the callback hears TopHit or
// BottomHit when the move ran into an end, otherwise Idle once no further
// key is waiting; it is not called before the first key.  An empty list
// calls it with NoItem and returns element 0 at once.  Opens on `start`
// (1-based) shown at window row `start_row` (0-based).
PickResult pick_list(Screen& screen, Keyboard& keys, int top, int left, int bottom, int right,
                     const std::vector<std::string>& items, const PickCallback& callback,
                     int start = 1, int start_row = 0);

}  // namespace ui
