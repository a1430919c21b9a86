/*
 * Takes a copy of the caller's screen, cursor, colour, work area and directory when built, unbinds
 * the hot keys, and puts it all back in the destructor, so one guard in a tool's scope covers each
 * way out of it.
 */
#include "tools/tool_guard.h"

#include "ui/keys.h"

namespace tools {

namespace {
constexpr int kHotKeys[] = {ui::keys::F1, ui::keys::AltF1, ui::keys::AltA, ui::keys::AltP};
}  // namespace

ToolGuard::ToolGuard(run::Run& run, std::string proc)
    : run_(run),
      screen_(run.screen.save()),
      color_(run.screen.color_string()),
      row_(run.screen.cursor_row()),
      col_(run.screen.cursor_col()),
      cursor_(run.screen.cursor_shown()),
      area_(run.db.selected()),
      dir_(run.db.directory()),
      place_(run.keys, ui::WaitPlace{std::move(proc), 1, ""}) {
  for (int key : kHotKeys) {
    // Only a key that has a handler is noted, copied before the unbinding; the destructor binds
    // just these again.
    if (const ui::KeyHandler* h = run.keys.binding(key)) {
      hot_keys_.emplace_back(key, *h);
      run.keys.unbind(key);
    }
  }
}

ToolGuard::~ToolGuard() {
  for (auto& [key, handler] : hot_keys_) run_.keys.bind(key, std::move(handler));
  run_.db.set_directory(dir_);
  run_.db.select(area_);
  run_.screen.restore(screen_);
  run_.screen.set_color(color_);
  run_.screen.set_cursor(row_, col_);
  run_.screen.show_cursor(cursor_);
}

void ToolGuard::show_caller_screen() {
  run_.screen.restore(screen_);
}

}  // namespace tools
