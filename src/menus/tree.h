// The menu tree: one procedure per menu, each opening its bar, running it
// until "Return" (or Esc), and dispatching the items.
#pragma once
#include "menus/popup.h"
#include "run/run.h"

namespace menus {

void M_(run::Run& run);  // main menu: "Quit", "Clients", "Docket", "Utilities"; never leaves
void M_Q(run::Run& run, const Menu& parent);
void M_B(run::Run& run, const Menu& parent);
void M_BB(run::Run& run, const Menu& parent);
void M_BBA(run::Run& run, const Menu& parent);
void M_BBP(run::Run& run, const Menu& parent);
void M_BC(run::Run& run, const Menu& parent);
void M_BCP(run::Run& run, const Menu& parent);
void M_BCPC(run::Run& run, const Menu& parent);
void M_BCE(run::Run& run, const Menu& parent);
void M_BCC(run::Run& run, const Menu& parent);
void M_U(run::Run& run, const Menu& parent);
void M_D(run::Run& run, const Menu& parent);
void M_DP(run::Run& run, const Menu& parent);
void M_DC(run::Run& run, const Menu& parent);

// Opens the four Clients tables: area 4 CLOSED (CLOSNMBR, CLOSNAME), 3 TWO
// (CODE), 2 SERVICE (SFILE_NMBR), 1 CURRENT (CURRNMBR, CURRNAME), each on
// its first record, area 1 selected.
void open_clients(run::Run& run);
// Opens REMCAL in the selected area with REMCAL, FILENMBR, CRITICAL.
void open_docket(run::Run& run);

}  // namespace menus
