/*
 * Stands in for a person at a terminal: typing, keys, clicks and marks go into one queue, and read
 * hands them out in the order they were queued. In the other direction present takes a changed
 * screen, passes it to the hook, keeps its row texts and measures the bytes an attached output
 * produces for it. Once the queue is empty, read ends the run by an exception instead of blocking.
 */
#include <algorithm>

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

void ScriptedTerminal::mark(int n) {
  InputEvent e;
  e.kind = InputEvent::Kind::Mark;
  e.key = n;
  script_.push_back(e);
}

void ScriptedTerminal::typed(char32_t ch) {
  script_.push_back(typed_event(ch));
}

void ScriptedTerminal::click(int row, int col) {
  InputEvent e;
  e.kind = InputEvent::Kind::Mouse;
  e.click = MouseClick{row, col};
  script_.push_back(e);
}

void ScriptedTerminal::present(const Screen& screen) {
  ++presents_;
  // Calls are counted above even when the same screen comes again unchanged; the work below is
  // done once per version.
  if (&screen == last_screen_ && screen.version() == last_version_) return;
  last_screen_ = &screen;
  last_version_ = screen.version();
  if (on_present) on_present(screen);
  if (keep_) {
    std::vector<std::string> rows;
    for (int r = 0; r < Screen::kRows; ++r) rows.push_back(screen.row_text(r));
    kept_.push_back(std::move(rows));
  }
  if (output_ != nullptr) {
    std::vector<Cell> now;
    for (int r = 0; r < Screen::kRows; ++r)
      for (int c = 0; c < Screen::kCols; ++c) now.push_back(screen.at(r, c));
    if (cells_.empty()) cells_.assign(now.size(), Cell{0, 0xFF});
    TermCursor cursor;
    cursor.shown = screen.cursor_shown() && screen.editing();
    cursor.block = shape_ == CursorShape::Block;
    cursor.row = screen.cursor_row();
    cursor.col = std::min(screen.cursor_col(), Screen::kCols - 1);
    Sent sent;
    // Compares the previous cells with the new ones, so it must come before cells_ is replaced.
    sent.floor = term_floor(cells_, now, TermCaps{});
    sent.bytes = output_->update(now, cursor).size();
    sent_.push_back(sent);
    cells_ = std::move(now);
  }
}

std::optional<InputEvent> ScriptedTerminal::read(int timeout_ms) {
  if (script_.empty()) {
    if (closed_by_ != 0) throw WindowClosed{closed_by_};
    // A negative timeout could wait for ever here, so it throws at once; otherwise the
    // kEmptyPolls-th empty read in a row throws.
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
