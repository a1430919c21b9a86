// A screen, a keyboard and a key script for the widget tests.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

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

  Rig() {
    keys.set_on_mark([this](int n) { at_waits.at(static_cast<size_t>(n))(); });
  }
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  // Runs `then` at the next key wait after the keys typed so far (a look
  // at the screen there; no key is typed for it).
  Rig& at_next_wait(std::function<void()> then) {
    at_waits.push_back(std::move(then));
    term.mark(static_cast<int>(at_waits.size() - 1));
    return *this;
  }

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

  std::vector<std::function<void()>> at_waits;
};

}  // namespace widgets_test
