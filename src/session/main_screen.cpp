#include "session/main_screen.h"

#include <string>

#include "base/date.h"
#include "run/dialogs.h"
#include "ui/screen.h"

namespace session {

void LOGO(run::Run& run) {
  auto& s = run.screen;
  s.box(4, 10, 20, 70, ui::kFrameDouble);
  s.clear(8, 24, 14, 56);
  s.box(8, 24, 14, 56, run.FRAME1);
  s.say(9, 26, kTitle);
  s.say(11, 28, kMaker);
  s.say(13, 31, "Hit F-1 for help");
  // A key pressed during the second is taken and discarded; keys typed
  // while the program loaded are kept for the first screen that reads keys.
  run.keys.inkey_new(1);
}

void draw_main_screen(run::Run& run) {
  run.SCR_DOS = run.screen.save();
  run.LEVEL1 = 1;
  run.X = run.Y = 0;
  run.colors = run::colour_strings(run.colour_display);
  run.screen.set_color(run.colors.COLORNORM);
  run.wrap = true;  // light-bar menus wrap from the last item to the first and back
  run.FRAME = "\xC9\xCD\xBB\xBA\xBC\xCD\xC8\xBA\xB0";
  run.FRAME1 = run.FRAME.substr(0, 8);
  run.BACK_GROUN = std::string(9, '\xB1');
  auto& s = run.screen;
  s.clear_all();
  s.box(0, 0, 24, 79, run.BACK_GROUN);
  run.SCR_BACK_G = s.save(0, 0, 23, 79);
  s.say(1, 0, std::string(80, '\xCD'));
  s.say(23, 0, std::string(80, '\xCD'));
  {
    run::ColorGuard color(s, run.colors.REVI);
    s.clear(0, 0, 0, 79);
    s.clear(24, 0, 24, 79);
    std::string date = base::PRINTDATE(run.clock.today());
    s.say(24, 78 - static_cast<int>(date.size()), date);
  }
  s.set_color(run.colors.COLORNORM);
  LOGO(run);
  run.SCR_LOGO = s.save(0, 0, 23, 79);
  run.MFILE_NMBR = "      ";
  run.II = 0;
  run.MENU_ARR.fill("      ");
}

}  // namespace session
