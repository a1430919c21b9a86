// The firm data screen: the name, street, city/state/zip and phone printed
// on bills and docket reports, kept in VARO.MEM in the program directory.
#pragma once
#include "run/run.h"

namespace session {

// Reads and writes the firm file; the program directory is the default
// while it runs and the previous default comes back afterwards.
void NAMEINFO(run::Run& run);

// Restores the firm file from the program directory into run.firm.
void restore_firm(run::Run& run);

inline constexpr const char* kFirmFile = "VARO.MEM";

}  // namespace session
