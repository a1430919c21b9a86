// A screen, a keyboard and a key script for the widget tests.
#pragma once
#include <string>
#include <string_view>

#include "base/clock.h"
#include "base/date.h"
#include "ui/keyboard.h"
#include "ui/keys.h"
#include "ui/screen.h"
#include "ui/terminal.h"

namespace widgets_test {

struct Rig {
  base::FixedClock clock{*base::Date::from_ymd(2026, 12, 22)};
  ui::ScriptedTerminal term{&clock};
  ui::Screen screen;
  ui::Keyboard keys{term, screen, clock};

  Rig& type(std::string_view s) {
    term.type(s);
    return *this;
  }
  Rig& key(int k) {
    term.key(k);
    return *this;
  }
  std::string text(int row, int col, int len) const { return screen.text(row, col, len); }
  ui::Attr attr(int row, int col) const { return screen.at(row, col).attr; }
  ui::Attr normal() const { return screen.colors().normal; }
  ui::Attr enhanced() const { return screen.colors().enhanced; }
};

}  // namespace widgets_test
