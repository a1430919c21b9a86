// Start-up: the loading notice, the settings file (or the first-run
// questions), the indexes, the firm file, the lookup arrays, the printer,
// the main screen, and the menus for ever.
#pragma once
#include <string>

#include "run/run.h"

namespace app {

inline constexpr const char* kSettingsFile = "SCREEN.SYS";
inline constexpr const char* kPrinterFile = "PRINTER.SYS";

// The main menu, run for ever once the program has started: menus::M_,
// handed over by the program's entry, so that start-up reaches no menu.
using MainMenu = void (*)(run::Run& run);

// The whole program: never returns normally; the Quit menu and "[Exit]"
// end it by throwing run::ProgramExit.
void MAIN(run::Run& run, MainMenu menu);
// MAIN up to the main screen: the loading notice, the settings, the lock on
// the office with what an interrupted run left (office/lock.h, app/recovery.h),
// the indexes, the firm, the lookup arrays and the printer.  Leaves the
// data directory the default.
void start_up(run::Run& run);
// The hot keys (when SCRHELP is true); true.
bool SETUP(run::Run& run);
// Builds the main screen and runs the main menu for ever.
void START(run::Run& run, MainMenu menu);
// START without the menu loop: SETUP, then the main screen
// (session::draw_main_screen).
void build_main_screen(run::Run& run);

// The first-run questions: hard disk or floppies, the two drives; writes
// SCREEN.SYS in the program directory.
void first_run(run::Run& run);

// MAIN with every failure turned into its report on row 0 and an exit:
// gives the exit code and, for a failure, the line to repeat on standard
// error once the terminal is restored.
struct Outcome {
  int code = 0;
  std::string message;
};
Outcome run_program(run::Run& run, MainMenu menu);

}  // namespace app
