// The light-bar menu (@ ... PROMPT / MENU TO).
#pragma once
#include <string>
#include <vector>

#include "ui/keyboard.h"
#include "ui/screen.h"

namespace ui {

struct Prompt {
  int row = 0, col = 0;
  std::string text;
  std::string message;  // shown on the message row while highlighted
};

struct LightBarOptions {
  bool wrap = false;     // SET WRAP: the bar wraps from the last prompt to the first
  int message_row = 24;  // SET MESSAGE TO
  bool center_message = false;
};

// Prompts in the normal colour, the highlighted one in the enhanced colour,
// its message on the message row (a menu whose prompts have no message, or
// a message row below 0, leaves that row alone).  Enter, PgUp and PgDn
// choose the highlighted prompt; Up / Left and Down / Right move the bar,
// Home and End to the first and last prompt.
// The bar starts on prompt `start` (1-based; 0 means the first).  Returns
// the chosen prompt's number, 0 on Esc.  The first letter of a prompt
// (ignoring case and leading blanks) chooses it at once.
int menu_to(Screen& screen, Keyboard& keys, const std::vector<Prompt>& prompts, int start,
            const LightBarOptions& options = {});

}  // namespace ui
