// The sign-off screen; the caller ends the program after it.
#pragma once
#include "run/run.h"

namespace app {

void SIGN_OFF(run::Run& run);

}  // namespace app
