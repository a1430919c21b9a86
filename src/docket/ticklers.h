// The tickler lists of the docket print menu: every entry of one casefile
// after another ("File#", FILENMBR, REMCAL in casefile order), and every
// critical deadline from today on ("Critical", M_DPC, REMCAL in kind
// order).  Both print the short-list entry line (docket/printout.h).
#pragma once
#include "run/run.h"

namespace docket {

// Asks for casefile numbers until Esc and prints each one's entries.  The
// lists of one visit follow each other on the same page and are one print
// job, left open when the screen returns: the print menu ejects the page
// and so ends the job when MGO (set here once a list has printed) is true.
void FILENMBR(run::Run& run);

// The critical deadlines dated today or later, or a notice that there are
// none; the list ejects its own last page.
void M_DPC(run::Run& run);

}  // namespace docket
