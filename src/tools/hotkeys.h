// The pop-up tools over any screen: context help (F1), help editing
// (Alt-F1), the calculator (Alt-A) and the phone directory (Alt-P).  None of
// them is built yet: each shows a framed notice saying so, waits for a key
// and puts the screen back as it found it.
#pragma once
#include <string_view>

#include "run/run.h"

namespace tools {

// The tools, given the place of the wait they were called from.
void HELP(run::Run& run, std::string_view proc, int line, std::string_view var);
void HELP_EDIT(run::Run& run, std::string_view proc, int line, std::string_view var);
void CALCULATOR(run::Run& run, std::string_view proc, int line, std::string_view var);
void PHONE(run::Run& run, std::string_view proc, int line, std::string_view var);

// Binds F1 and Alt-F1 to help and help editing.
void bind_help_keys(run::Run& run);
// Binds all four hot keys (start-up does this when SCRHELP is true).
void bind_hot_keys(run::Run& run);

}  // namespace tools
