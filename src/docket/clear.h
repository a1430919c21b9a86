// Clearing old docket entries: "Some" offers the past self-imposed
// deadlines one by one for removal; "All" removes every other past entry
// without asking.
#pragma once
#include "run/run.h"

namespace docket {

// REMCAL is open in the selected area with its three indexes, date order
// controlling, and is left so (its record numbers changed by a removal).
void M_DCS(run::Run& run);
void M_DCA(run::Run& run);

}  // namespace docket
