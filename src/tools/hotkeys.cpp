/*
 * Ties keys to the pop-up tools through handlers that hold `run` by reference and pass on the
 * place of the wait, so the run must stay alive while they can be called.
 */
#include "tools/hotkeys.h"

#include "ui/keys.h"

namespace tools {

void bind_help_keys(run::Run& run) {
  run.keys.bind(ui::keys::F1, [&run](const ui::WaitPlace& p) { HELP(run, p.proc, p.line, p.var); });
  run.keys.bind(ui::keys::AltF1,
                [&run](const ui::WaitPlace& p) { HELP_EDIT(run, p.proc, p.line, p.var); });
}

void bind_hot_keys(run::Run& run) {
  bind_help_keys(run);
  run.keys.bind(ui::keys::AltA, [&run](const ui::WaitPlace& p) { CALCULATOR(run, p); });
  run.keys.bind(ui::keys::AltP,
                [&run](const ui::WaitPlace& p) { PHONE(run, p.proc, p.line, p.var); });
}

}  // namespace tools
