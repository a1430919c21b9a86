// The casefile add screen: new client casefiles appended to CURRENT.
#pragma once
#include "run/run.h"

namespace casefiles {

// Runs the add loop until Esc at the file-number prompt.  The Clients
// menu's work areas must be open; CURRENT's indexes take each new record.
void AC1(run::Run& run);

}  // namespace casefiles
