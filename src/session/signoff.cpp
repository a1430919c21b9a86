#include "session/signoff.h"

#include "office/lock.h"

namespace session {

void SIGN_OFF(run::Run& run) {
  static const char* const kNotice[] = {
      "lawdesk - casefiles - billing - docket",
      "",
      "Your casefiles, entries, bills and docket are saved in the data directory.",
      "Settings, the firm's name and the printer choice stay in the program directory.",
      "",
      "Thank you for using lawdesk.",
  };
  // The tables are closed and the office marked clean before the notice's
  // wait: a window closed during it is a clean end.
  run.db.close_all();
  if (run.lock) run.lock->end_cleanly();
  run.screen.set_color(run.colors.COLORNORM);
  run.screen.clear_all();
  int row = 1;
  for (const char* line : kNotice) run.screen.say(row++, 0, line);
  run.screen.set_cursor(row + 1, 0);
  run.keys.inkey(5);
}

}  // namespace session
