// The one place where the menus reach the screens.
#include "menus/leaves.h"

#include "app/nameinfo.h"
#include "app/startup.h"
#include "billing/bill_run.h"
#include "billing/close.h"
#include "billing/edit.h"
#include "billing/entry_list.h"
#include "casefiles/ac1.h"
#include "casefiles/cl_list.h"
#include "casefiles/closedc.h"
#include "casefiles/editc.h"
#include "docket/appeals.h"
#include "docket/clear.h"
#include "docket/m_da.h"
#include "docket/m_dd.h"
#include "docket/m_dpd.h"
#include "docket/ticklers.h"
#include "entry/pb1.h"
#include "printer/printer_setup.h"
#include "run/dialogs.h"
#include "run/failure.h"
#include "upkeep/lookup.h"
#include "upkeep/rindex.h"

namespace menus::leaves {

// The item texts matter beyond display: PB1 takes the kind of entry from the chosen item's first
// letter, so rewording a menu item can change what gets posted. An item starting with neither "S"
// nor "E" is posted as a payment.
void entry_screen(run::Run& run, const std::vector<std::string>& items, int choice) {
  entry::PB1(run, items, choice);
}
void bills(run::Run& run, bool preview) {
  billing::BB(run, preview);
}
void entry_list(run::Run& run) {
  billing::BB6(run);
}
void summary(run::Run& run) {
  billing::BB3(run);
}
void entry_browse(run::Run& run) {
  billing::EDIT(run);
}
void month_end_close(run::Run& run) {
  billing::ZB1(run);
}

void casefile_add(run::Run& run) {
  casefiles::AC1(run);
}
void casefile_long_list(run::Run& run) {
  casefiles::CL_LIST(run);
}
void casefile_short_list(run::Run& run) {
  casefiles::PC3(run);
}
void closed_by_name(run::Run& run) {
  casefiles::PC4(run);
}
void closed_by_number(run::Run& run) {
  casefiles::PC5(run);
}
// The caller names the table and both indexes, so one edit screen can serve different tables. The
// views are passed on as they are, and the text behind them must last until EDITC returns.
void casefile_edit(run::Run& run, std::string_view table, std::string_view search_index,
                   std::string_view second_index) {
  casefiles::EDITC(run, table, search_index, second_index);
}
void casefile_close(run::Run& run, std::string_view search_index, std::string_view second_index) {
  casefiles::CLOSEDC(run, search_index, second_index);
}

void docket_add(run::Run& run) {
  docket::M_DA(run);
}
void docket_display(run::Run& run) {
  docket::M_DD(run);
}
void docket_by_date(run::Run& run) {
  docket::M_DPD(run);
}
void docket_by_file(run::Run& run) {
  docket::FILENMBR(run);
}
void docket_critical(run::Run& run) {
  docket::M_DPC(run);
}
void docket_appeals(run::Run& run) {
  docket::M_DPA(run);
}
void docket_clear_some(run::Run& run) {
  docket::M_DCS(run);
}
void docket_clear_all(run::Run& run) {
  docket::M_DCA(run);
}

void reindex(run::Run& run) {
  run::RINDEX(run);
}

void firm(run::Run& run) {
  app::NAMEINFO(run);
  // Runs after NAMEINFO, so that it works from whatever that screen left behind.
  app::restore_firm(run);
  // Comes last so that the menu resumes in the data directory, whichever one the calls before it
  // used.
  run.use_data_dir();
}

void lookup(run::Run& run) {
  auto& s = run.screen;
  s.clear(10, 10, 14, 50);
  s.box(10, 10, 14, 50, ui::kFrameSingle);
  run::MAKE_NAME(run);
  // Wipes only the inside, rows 11 to 13 and columns 11 to 49, so the frame drawn above stays up
  // for the two code steps.
  s.clear(11, 11, 13, 49);
  run::MAKE_1CODE(run);
  run::MAKE_2CODE(run);
  run.use_data_dir();
}

void printer_choice(run::Run& run) {
  printer::PTR_LOOK_U(run);
  // Must follow the choice; loaded earlier, the run would go on with the printer settings from
  // before it.
  app::load_printer(run, "M_U");
  run.use_data_dir();
}

}  // namespace menus::leaves
