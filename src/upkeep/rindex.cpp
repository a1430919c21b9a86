#include "upkeep/rindex.h"

#include "data/schema.h"
#include "run/dialogs.h"
#include "run/failure.h"
#include "run/progress.h"

namespace run {

void RINDEX(Run& run) {
  Proc proc(run, "RINDEX");
  if (!run.SCR_BACK_G.empty()) run.screen.restore(run.SCR_BACK_G);
  {
    // The box goes when the rebuild is done: what follows (the start-up's
    // messages) is not drawn over it.
    ScreenGuard box(run.screen, 10, 24, 13, 56);
    run.screen.clear(10, 24, 13, 56);
    run.screen.box(10, 24, 13, 56, ui::kFrameDouble);
    // Each progress message replaces the last one whole and is on the
    // terminal before its step starts; the failure line names the step by the
    // number of the message shown before it.  A rebuild that takes a while
    // shows the table and the records done below the message.
    ProgressLine count(run, 12, 26, 29);
    EngineProgress engine(run, count);
    with_retry(run, [&] {
      int step = 0;
      data::rebuild_indexes(run.db, [&](const std::string& message) {
        proc.line(++step);
        count.clear();
        run.screen.clear(11, 25, 12, 55);
        run.screen.say(11, 26, message);
        run.keys.present();
      });
    });
  }
  run.db.close_all();
  run.LEVEL1 = 1;
  if (!run.SCR_LOGO.empty()) run.screen.restore(run.SCR_LOGO);
}

}  // namespace run
