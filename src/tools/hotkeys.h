// The pop-up tools over any screen: context help (F1), help editing
// (Alt-F1), the calculator (Alt-A) and the phone directory (Alt-P).  Each
// is called with the place of the wait it was pressed in, and puts back
// the screen, the selected work area and the default directory as it
// found them.
#pragma once
#include <string_view>

#include "run/run.h"
#include "ui/keyboard.h"

namespace tools {

// The help of the place (procedure, line, field) in its box, or a box that
// says none is written yet; Alt-F1 in either box edits it.
void HELP(run::Run& run, std::string_view proc, int line, std::string_view var);
// The help of the place edited: its box moved and sized, then its text.
void HELP_EDIT(run::Run& run, std::string_view proc, int line, std::string_view var);
// The calculator; at a wait in a numeric field (`place.set_number`) Enter
// hands the total to that field.
void CALCULATOR(run::Run& run, const ui::WaitPlace& place);
void CALCULATOR(run::Run& run, std::string_view proc, int line, std::string_view var);
// The phone directory PHONE.DIR of the program directory.
void PHONE(run::Run& run, std::string_view proc, int line, std::string_view var);

// Binds F1 and Alt-F1 to help and help editing.
void bind_help_keys(run::Run& run);
// Binds all four hot keys (start-up does this when SCRHELP is true).
void bind_hot_keys(run::Run& run);

}  // namespace tools
