// The main screen the menus stand on: the background, the two lines, the
// status row with the date, the logo box, and the screens kept of it
// (SCR_DOS, SCR_BACK_G, SCR_LOGO).  Start-up draws it once; the tests'
// office draws it as start-up does.
#pragma once
#include "run/run.h"

namespace session {

inline constexpr const char* kTitle = "lawdesk";
inline constexpr const char* kMaker = "casefiles - billing - docket";

// SCR_DOS, the colours, SCR_BACK_G, the lines, the status row with the
// date, the logo and SCR_LOGO.
void draw_main_screen(run::Run& run);
// The logo box on the current screen (waits up to a second for a key).
void LOGO(run::Run& run);

}  // namespace session
