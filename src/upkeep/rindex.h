// The reindex utility: rebuilds the index files of CURRENT, CLOSED,
// SERVICE, TWO and REMCAL in the default directory, showing its progress in
// a small box.  Every table is closed first and left closed.
#pragma once
#include "run/run.h"

namespace run {

void RINDEX(Run& run);

}  // namespace run
