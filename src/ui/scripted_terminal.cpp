#include "base/clock.h"
#include "ui/terminal.h"

namespace ui {

void ScriptedTerminal::type(std::string_view text) {
  for (char c : text) key(static_cast<unsigned char>(c));
}

void ScriptedTerminal::key(int code) {
  InputEvent e;
  e.kind = InputEvent::Kind::Key;
  e.key = code;
  script_.push_back(e);
}

void ScriptedTerminal::click(int row, int col) {
  InputEvent e;
  e.kind = InputEvent::Kind::Mouse;
  e.click = MouseClick{row, col};
  script_.push_back(e);
}

void ScriptedTerminal::present(const Screen&) {
  ++presents_;
}

std::optional<InputEvent> ScriptedTerminal::read(int timeout_ms) {
  if (script_.empty()) {
    if (timeout_ms < 0 || ++empty_polls_ >= kEmptyPolls) throw ScriptEnded();
    if (clock_ != nullptr) clock_->advance_ms(timeout_ms);
    return std::nullopt;
  }
  empty_polls_ = 0;
  InputEvent e = script_.front();
  script_.pop_front();
  return e;
}

}  // namespace ui
