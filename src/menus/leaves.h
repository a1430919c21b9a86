// Every screen the menus call, one function per leaf.  A screen that has
// not landed yet shows a framed notice that it is not built yet.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "run/run.h"

namespace menus::leaves {

// Clients - Billing
void entry_screen(run::Run& run, const std::vector<std::string>& items, int choice);  // PB1
void bills(run::Run& run, bool preview);                                              // BB
void entry_list(run::Run& run);                                                       // BB6
void summary(run::Run& run);                                                          // BB3
void entry_browse(run::Run& run);                                                     // EDIT
void month_end_close(run::Run& run);                                                  // ZB1
// Clients - Casefiles
void casefile_add(run::Run& run);         // AC1
void casefile_long_list(run::Run& run);   // CL_LIST
void casefile_short_list(run::Run& run);  // PC3
void closed_by_name(run::Run& run);       // PC4
void closed_by_number(run::Run& run);     // PC5
void casefile_edit(run::Run& run, std::string_view table, std::string_view search_index,
                   std::string_view second_index);  // EDITC
void casefile_close(run::Run& run, std::string_view search_index,
                    std::string_view second_index);  // CLOSEDC
// Docket
void docket_add(run::Run& run);         // M_DA
void docket_display(run::Run& run);     // M_DD
void docket_by_date(run::Run& run);     // M_DPD
void docket_by_file(run::Run& run);     // FILENMBR
void docket_critical(run::Run& run);    // M_DPC
void docket_appeals(run::Run& run);     // M_DPA
void docket_clear_some(run::Run& run);  // M_DCS
void docket_clear_all(run::Run& run);   // M_DCA
// Utilities
void reindex(run::Run& run);         // RINDEX
void firm(run::Run& run);            // NAMEINFO
void lookup(run::Run& run);          // MAKE_NAME, MAKE_1CODE, MAKE_2CODE
void printer_choice(run::Run& run);  // PTR_LOOK_U

}  // namespace menus::leaves
