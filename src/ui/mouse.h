// The mouse of the menus: a mouse test that is also the key wait when no
// mouse is there, and a wait for a click that gives its text cell.  The
// mouse is the terminal's mouse reporting; cells are reported directly, so
// no pixel grid is kept.
#pragma once
#include <cstdint>
#include <stdexcept>

#include "ui/keyboard.h"

namespace ui {

// A click was awaited on a terminal without mouse reporting.  The program's
// entry puts the terminal back, writes "No mouse installed" to standard
// output and ends with exit code 1.
class MouseMissing : public std::runtime_error {
 public:
  MouseMissing() : std::runtime_error("No mouse installed") {}
};

// True when the terminal reports mouse events.  Otherwise waits until a key
// is there (the key stays waiting) and gives false.
bool MOUSE3(Keyboard& keys);

// Waits for a press of either button or a key (the key stays waiting), with
// the block cursor while waiting and the underline cursor afterwards.  On
// entry X (row) and Y (column) give the pointer's cell (row 12, column 50
// when both are 0); on return the cell of the click, or of the pointer when
// a key ended the wait.  Throws MouseMissing without mouse reporting.
void _MOUSE1(Keyboard& keys, int16_t& X, int16_t& Y);

}  // namespace ui
