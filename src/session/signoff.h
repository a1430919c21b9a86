// The sign-off screen; the caller ends the program after it.
#pragma once
#include "run/run.h"

namespace session {

void SIGN_OFF(run::Run& run);

}  // namespace session
