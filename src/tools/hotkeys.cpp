#include "tools/hotkeys.h"

#include "run/dialogs.h"
#include "ui/keys.h"

namespace tools {

namespace {

// Each tool keeps the caller's cursor, colour and screen as they were.
void notice(run::Run& run, std::string_view what) {
  int row = run.screen.cursor_row(), col = run.screen.cursor_col();
  bool shown = run.screen.cursor_shown();
  run::ScreenGuard screen(run.screen);
  run::ColorGuard color(run.screen, run.screen.color_string());
  run::not_built(run, what);
  run.screen.set_cursor(row, col);
  run.screen.show_cursor(shown);
}

}  // namespace

void HELP(run::Run& run, std::string_view, int, std::string_view) {
  notice(run, "Context help");
}

void HELP_EDIT(run::Run& run, std::string_view, int, std::string_view) {
  notice(run, "Help editing");
}

void CALCULATOR(run::Run& run, std::string_view, int, std::string_view) {
  notice(run, "The calculator");
}

void PHONE(run::Run& run, std::string_view, int, std::string_view) {
  notice(run, "The phone directory");
}

void bind_help_keys(run::Run& run) {
  run.keys.bind(ui::keys::F1, [&run](const ui::WaitPlace& p) { HELP(run, p.proc, p.line, p.var); });
  run.keys.bind(ui::keys::AltF1,
                [&run](const ui::WaitPlace& p) { HELP_EDIT(run, p.proc, p.line, p.var); });
}

void bind_hot_keys(run::Run& run) {
  bind_help_keys(run);
  run.keys.bind(ui::keys::AltA,
                [&run](const ui::WaitPlace& p) { CALCULATOR(run, p.proc, p.line, p.var); });
  run.keys.bind(ui::keys::AltP,
                [&run](const ui::WaitPlace& p) { PHONE(run, p.proc, p.line, p.var); });
}

}  // namespace tools
