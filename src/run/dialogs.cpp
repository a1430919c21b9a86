/*
 * Draws the shared dialogues straight onto the run's screen; the message box keeps what it covered
 * in run.PRINTF_UNDER from the call that shows it to the one that removes it.
 */
#include "run/dialogs.h"

#include <cmath>

#include "ui/keys.h"

namespace run {

bool VERIFY(Run& run) {
  for (;;) {
    int k = run.keys.wait_key_bound();
    bool yes = k == 'Y' || k == 'y' || k == ui::keys::Right;
    bool no = k == 'N' || k == 'n' || k == ui::keys::Left;
    if (!yes && !no) continue;
    // The blank after "No" makes both answers three wide, so either one fully covers the other.
    run.screen.say_here(yes ? "Yes" : "No ");
    run.keys.pause_steps(static_cast<int>(std::lround(run.settings.SCRPAUSE)));
    return yes;
  }
}

void PRINTF(Run& run, std::string_view text, bool show) {
  if (!show) {
    // With no box up there is nothing to restore, but the cursor is still switched on.
    if (!run.PRINTF_UNDER.empty()) run.screen.restore(run.PRINTF_UNDER);
    run.PRINTF_UNDER = ui::Image{};
    run.screen.show_cursor(true);
    return;
  }
  // An 11-character text gives half 5, a frame from column 33 to 47 and text in 35 to 45.
  int half = static_cast<int>(text.size()) / 2;
  int left = std::max(0, 40 - half - 2);
  int right = std::min(79, 40 + half + 2);
  // A second box before the first was taken away keeps the first one's
  // saved background, so the screen comes back whole.
  if (run.PRINTF_UNDER.empty()) run.PRINTF_UNDER = run.screen.save(9, 0, 13, 79);
  ColorGuard color(run.screen, run.colors.COLORHELP);
  run.screen.box(9, left, 13, right, ui::kFrameSingle + " ");
  run.screen.say(11, left + 2, text);
  run.screen.show_cursor(false);
}

bool SHOW_REC(Run& run, std::optional<int> row, std::optional<int> col) {
  int r = row.value_or(run.screen.cursor_row());
  int c = col.value_or(run.screen.cursor_col());
  run.screen.say(r, c, std::to_string(run.db.current().recno()));
  int k = run.keys.inkey_now();
  // A waiting key other than Esc is used up too, and gives false just as no key does.
  return k == ui::keys::Esc;
}

}  // namespace run
