#include "menus/tree.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "base/error.h"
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
#include "run/desks.h"
#include "run/dialogs.h"
#include "run/failure.h"
#include "session/nameinfo.h"
#include "session/signoff.h"
#include "ui/screen.h"
#include "upkeep/lookup.h"
#include "upkeep/outside.h"
#include "upkeep/rindex.h"

namespace menus {

namespace {

// The pattern of every menu: open the bar, run it until item 1 ("Return",
// or Esc) is chosen, acting on the other items, then close it.
template <typename Act>
void run_menu(run::Run& run, Menu& menu, Act act) {
  POPUP(run, 1, menu);
  for (;;) {
    POPUP(run, 2, menu);
    if (menu.choice <= 1) break;
    act(menu.choice);
  }
  POPUP(run, 3, menu);
}

// A screen that met a damaged index is left; after the reindex (or the end
// of the program, answered N) the menu's tables are opened again as the
// menu opened them, and the logo screen shows.
void reindex_and_reopen(run::Run& run, const data::IndexDamaged& damage) {
  bool clients = false, docket = false;
  for (int n = 1; n <= 255; ++n) {
    const data::Area& a = run.db.area(n);
    clients = clients || (a.used() && a.alias() == "CURRENT");
    docket = docket || (a.used() && a.alias() == "REMCAL");
  }
  run::offer_reindex(run, damage);
  run.use_data_dir();
  if (clients) open_clients(run);
  if (docket) open_docket(run);
  run.screen.restore(run.SCR_LOGO);
}

// The tables a menu keeps open while its screens run: each used area's
// table, and the area selected.
struct OpenTables {
  std::vector<std::pair<int, std::string>> areas;
  int selected = 1;
};

OpenTables open_tables(run::Run& run) {
  OpenTables t;
  for (int n = 1; n <= 255; ++n) {
    const data::Area& a = run.db.area(n);
    if (a.used()) t.areas.emplace_back(n, a.alias());
  }
  t.selected = run.db.selected();
  return t;
}

// The index files the menus open a table with, the controlling one first.
std::vector<std::string> menu_indexes(const std::string& table) {
  if (table == "CURRENT") return {"CURRNMBR", "CURRNAME"};
  if (table == "SERVICE") return {"SFILE_NMBR"};
  if (table == "TWO") return {"CODE"};
  if (table == "CLOSED") return {"CLOSNMBR", "CLOSNAME"};
  if (table == "REMCAL") return {"REMCAL", "FILENMBR", "CRITICAL"};
  return {};
}

// After a screen gave up a write: what it was storing is forgotten, the
// menu's tables are open as the menu had them, in their first order, on
// their first record (a table the screen closed is opened again, one it
// opened is closed), and the logo screen is back.
void put_back_menu(run::Run& run, const OpenTables& tables) {
  run::Proc proc(run, "M_");
  proc.line(90);
  run.use_data_dir();
  try {
    run.db.drop_all_changes();
  } catch (const std::exception&) {  // the failure the user saw is the one that counts
  }
  for (int n = 1; n <= 255; ++n) {
    const bool kept = std::any_of(tables.areas.begin(), tables.areas.end(),
                                  [&](const auto& t) { return t.first == n; });
    if (!kept && run.db.area(n).used()) {
      run.db.select(n);
      run.db.close();
    }
  }
  for (const auto& [area, table] : tables.areas) {
    data::Area& a = run.db.area(area);
    if (!a.used() || a.alias() != table) {
      run.db.select(area);
      run::with_retry(run, [&] { run.db.use(table, menu_indexes(table)); });
    }
    a.clear_filter();
    a.set_order(a.index_keys().empty() ? 0 : 1);
    a.go_top();
  }
  run.db.select(tables.selected);
  run.screen.restore(run.SCR_LOGO);
}

// A leaf: the item is shown after the menu path while the screen runs.
// The row saved for it is kept here too, so that a leaf that runs a menu of
// its own (Docket Clear) gets its own row back, not its inner leaves' row.
// A screen that could not store what it was writing (the user answered N
// to the retry question, or the office is read-only) is left, and the menu
// goes on with its tables as it had them.
template <typename Screen>
void leaf(run::Run& run, const Menu& menu, Screen screen) {
  MENU_SHOW_(run, menu.items, menu.choice, true);
  ui::Image shown = run.SCR_SHOW;
  const OpenTables tables = open_tables(run);
  try {
    screen();
  } catch (const data::IndexDamaged& damage) {
    reindex_and_reopen(run, damage);
  } catch (const run::WriteAbandoned&) {
    put_back_menu(run, tables);
  } catch (const base::FileError& e) {
    if (!e.writing()) throw;
    // A write that failed on the screen's way, outside a key wait.  The
    // record it was writing is still held: Y writes it again, N forgets
    // it.  Work of another kind (a pack, a new index) was not made, and
    // the line says what failed.
    if (run.db.changes_pending()) {
      bool first = true;
      try {
        run::with_retry(
            run,
            [&] {
              if (std::exchange(first, false)) throw e;
              run.db.commit_all();
            },
            [&] { run.db.drop_all_changes(); });
      } catch (const run::WriteAbandoned&) {
      }
      put_back_menu(run, tables);
    } else {
      const std::string text =
          run::where_failed(run) + ", " + run::write_error(run, e.file(), e.sys_errno());
      run.failed_at.clear();
      put_back_menu(run, tables);
      run::tell_failure(run, text);
    }
  }
  run.SCR_SHOW = shown;
  MENU_SHOW_(run, menu.items, menu.choice, false);
}

// A submenu opens with its first item highlighted, and so does this bar
// when it comes back.
template <typename Sub>
void submenu(run::Run& run, Sub sub) {
  run.LEVEL1 = 1;
  sub();
  run.LEVEL1 = 1;
}

// Opens the tables of a menu under its "Standby" box.  A write the
// opening needed (the indexes of a table changed elsewhere, rebuilt) that
// the user gave up leaves the main menu as it was: false.
bool open_menu_tables(run::Run& run, const char* standby, const std::function<void()>& open) {
  run::PRINTF(run, standby);
  try {
    run::with_reindex(run, open);
  } catch (const run::WriteAbandoned&) {
    run::PRINTF(run, "", false);
    try {
      run.db.drop_all_changes();
      run.db.close_all();
    } catch (const std::exception&) {  // the failure the user saw is the one that counts
    }
    run.screen.restore(run.SCR_LOGO);
    return false;
  }
  run::PRINTF(run, "", false);
  return true;
}

[[noreturn]] void stop(run::Run& run) {
  run.screen.restore(run.SCR_DOS);
  session::SIGN_OFF(run);
  throw run::ProgramExit{0, ""};
}

}  // namespace

void open_clients(run::Run& run) {
  run::Proc proc(run, "M_");
  struct Open {
    int area;
    const char* table;
    std::vector<std::string> indexes;
  } const opens[] = {{4, "CLOSED", {"CLOSNMBR", "CLOSNAME"}},
                     {3, "TWO", {"CODE"}},
                     {2, "SERVICE", {"SFILE_NMBR"}},
                     {1, "CURRENT", {"CURRNMBR", "CURRNAME"}}};
  int line = 20;
  for (const auto& o : opens) {
    proc.line(++line);
    run.db.select(o.area);
    run::with_retry(run, [&] { run.db.use(o.table, o.indexes); });
    run.db.current().go_top();
  }
}

void open_docket(run::Run& run) {
  run::Proc proc(run, "M_");
  proc.line(31);
  run::with_retry(run, [&] { run.db.use("REMCAL", {"REMCAL", "FILENMBR", "CRITICAL"}); });
  run.db.current().go_top();
}

void M_(run::Run& run) {
  Menu menu("_", {"Quit", "Clients", "Docket", "Utilities"});
  POPUP(run, 1, menu);
  for (;;) {
    POPUP(run, 2, menu);
    switch (menu.choice) {
      case 1:
        submenu(run, [&] { M_Q(run, menu); });
        break;
      case 2:
        run.LEVEL1 = 1;
        if (!open_menu_tables(run, "Standby....", [&] { open_clients(run); })) break;
        submenu(run, [&] { M_B(run, menu); });
        run.db.close_all();
        run.LEVEL1 = 1;
        break;
      case 3:
        run.LEVEL1 = 1;
        if (!open_menu_tables(run, "Standby...", [&] { open_docket(run); })) break;
        submenu(run, [&] { M_D(run, menu); });
        run.LEVEL1 = 1;
        break;
      case 4:
        submenu(run, [&] { M_U(run, menu); });
        break;
    }
  }
}

void M_Q(run::Run& run, const Menu& parent) {
  Menu menu("_q", {"No", "Yes"}, &parent);
  run_menu(run, menu, [&](int item) {
    if (item == 2) stop(run);
  });
}

void M_B(run::Run& run, const Menu& parent) {
  Menu menu("_b", {"Return", "Billing", "Casefiles"}, &parent);
  run_menu(run, menu, [&](int item) {
    if (item == 2) submenu(run, [&] { M_BB(run, menu); });
    if (item == 3) submenu(run, [&] { M_BC(run, menu); });
  });
}

void M_BB(run::Run& run, const Menu& parent) {
  Menu menu("_bb", {"Return", "Add", "Print", "Edit", "Clear"}, &parent);
  run_menu(run, menu, [&](int item) {
    switch (item) {
      case 2:
        submenu(run, [&] { M_BBA(run, menu); });
        break;
      case 3: {
        run.LEVEL1 = 1;
        run::PRINTF(run, "Resetting printer");
        {
          run::Proc proc(run, "M_BB");
          proc.line(30);
          run::with_retry(run, [&] { printer::PRINTCODES(run, run.pr.PR_RESET); });
        }
        run::PRINTF(run, "", false);
        submenu(run, [&] { M_BBP(run, menu); });
        break;
      }
      case 4:
        leaf(run, menu, [&] { billing::EDIT(run); });
        break;
      case 5:
        // The steps that rewrite whole tables need the office alone: while
        // other desks are in, they are named and the step waits for them
        // (or is given up).
        leaf(run, menu, [&] {
          if (run::OfficeAlone alone{run, "The month-end close"}) billing::ZB1(run);
        });
        break;
    }
  });
}

void M_BBA(run::Run& run, const Menu& parent) {
  Menu menu("_bba", {"Return", "Service", "Expenses ", "Payments"}, &parent);
  run_menu(run, menu,
           [&](int item) { leaf(run, menu, [&] { entry::PB1(run, menu.items, item); }); });
}

void M_BBP(run::Run& run, const Menu& parent) {
  Menu menu("_bbp", {"Return", "Bills", "Preview", "Entries", "Summary"}, &parent);
  run_menu(run, menu, [&](int item) {
    leaf(run, menu, [&] {
      switch (item) {
        case 2:
          billing::BB(run, false);
          break;
        case 3:
          billing::BB(run, true);
          break;
        case 4:
          billing::BB6(run);
          break;
        case 5:
          billing::BB3(run);
          break;
      }
    });
  });
}

void M_BC(run::Run& run, const Menu& parent) {
  Menu menu("_bc", {"Return", "Add", "Print", "Edit", "Close"}, &parent);
  run_menu(run, menu, [&](int item) {
    switch (item) {
      case 2:
        leaf(run, menu, [&] { casefiles::AC1(run); });
        break;
      case 3:
        submenu(run, [&] { M_BCP(run, menu); });
        break;
      case 4:
        submenu(run, [&] { M_BCE(run, menu); });
        break;
      case 5:
        submenu(run, [&] { M_BCC(run, menu); });
        break;
    }
  });
}

void M_BCP(run::Run& run, const Menu& parent) {
  Menu menu("_bcp", {"Return", "Long", "Short", "Closed"}, &parent);
  run_menu(run, menu, [&](int item) {
    switch (item) {
      case 2:
        leaf(run, menu, [&] { casefiles::CL_LIST(run); });
        break;
      case 3:
        leaf(run, menu, [&] { casefiles::PC3(run); });
        break;
      case 4:
        submenu(run, [&] { M_BCPC(run, menu); });
        break;
    }
  });
}

void M_BCPC(run::Run& run, const Menu& parent) {
  Menu menu("_bcpc", {"Return", "Name", "File#"}, &parent);
  run_menu(run, menu, [&](int item) {
    leaf(run, menu, [&] {
      if (item == 2) casefiles::PC4(run);
      if (item == 3) casefiles::PC5(run);
    });
  });
}

void M_BCE(run::Run& run, const Menu& parent) {
  Menu menu("_bce", {"Return", "Name", "File#", "Closed"}, &parent);
  run_menu(run, menu, [&](int item) {
    leaf(run, menu, [&] {
      switch (item) {
        case 2:
          casefiles::EDITC(run, "current", "currname", "currnmbr");
          break;
        case 3:
          casefiles::EDITC(run, "current", "currnmbr", "currname");
          break;
        case 4:
          casefiles::EDITC(run, "closed", "closname", "closnmbr");
          break;
      }
    });
  });
}

void M_BCC(run::Run& run, const Menu& parent) {
  Menu menu("_bcc", {"Return", "Name", "File#"}, &parent);
  run_menu(run, menu, [&](int item) {
    leaf(run, menu, [&] {
      if (item != 2 && item != 3) return;
      run::OfficeAlone alone{run, "Closing casefiles"};
      if (!alone) return;
      if (item == 2) casefiles::CLOSEDC(run, "currname", "currnmbr");
      if (item == 3) casefiles::CLOSEDC(run, "currnmbr", "currname");
    });
  });
}

void M_U(run::Run& run, const Menu& parent) {
  Menu menu("_u", {"Return", "Files", "Name", "Lookup", "Printer"}, &parent);
  run_menu(run, menu, [&](int item) {
    leaf(run, menu, [&] {
      switch (item) {
        case 2:
          if (run::OfficeAlone alone{run, "The reindex"}) run::RINDEX(run);
          break;
        case 3:
          session::NAMEINFO(run);
          session::restore_firm(run);
          run.use_data_dir();
          break;
        case 4:
          run.screen.clear(10, 10, 14, 50);
          run.screen.box(10, 10, 14, 50, ui::kFrameSingle);
          run::MAKE_NAME(run);
          run.screen.clear(11, 11, 13, 49);
          run::MAKE_1CODE(run);
          run::MAKE_2CODE(run);
          run.use_data_dir();
          break;
        case 5:
          printer::PTR_LOOK_U(run);
          printer::start_printer(run, "M_U");
          run.use_data_dir();
          break;
      }
    });
    run.screen.restore(run.SCR_SHOW);
    run.screen.restore(run.SCR_LOGO);
  });
}

void M_D(run::Run& run, const Menu& parent) {
  Menu menu("_d", {"Return", "Add", "Print", "Display", "Clear"}, &parent);
  run_menu(run, menu, [&](int item) {
    switch (item) {
      case 2:
        leaf(run, menu, [&] { docket::M_DA(run); });
        break;
      case 3:
        submenu(run, [&] { M_DP(run, menu); });
        break;
      case 4:
        leaf(run, menu, [&] { docket::M_DD(run); });
        break;
      case 5:
        leaf(run, menu, [&] { M_DC(run, menu); });
        break;
    }
  });
}

void M_DP(run::Run& run, const Menu& parent) {
  Menu menu("_dp", {"Return", "Date", "File#", "Critical", "Appeals"}, &parent);
  run_menu(run, menu, [&](int item) {
    // The reports read TCODE2 and MAPD while they run.
    struct ReportValues {
      run::Run& r;
      bool on;
      explicit ReportValues(run::Run& rr, bool o) : r(rr), on(o) {
        if (on) {
          r.TCODE2 = true;
          r.MAPD.assign(1, ' ');
        }
      }
      ~ReportValues() {
        if (on) {
          r.TCODE2 = false;
          r.MAPD.clear();
        }
      }
    } values(run, item >= 2 && item <= 4);

    auto tickler = [&](int order, void (*report)(run::Run&)) {
      auto& remcal = run.db["REMCAL"];
      remcal.set_order(order);
      run.MGO = false;
      report(run);
      run.db["REMCAL"].set_order(1);
      if (run.MGO) {
        run::Proc proc(run, "M_DP");
        proc.line(40);
        run::with_retry(run, [&] {
          run.printer.route_to_printer(true);
          run.printer.eject();
          run.printer.route_to_printer(false);
        });
      }
    };
    leaf(run, menu, [&] {
      switch (item) {
        case 2:
          docket::M_DPD(run);
          break;
        case 3:
          tickler(2, docket::FILENMBR);
          break;
        case 4:
          tickler(3, docket::M_DPC);
          break;
        case 5:
          docket::M_DPA(run);
          break;
      }
    });
  });
}

void M_DC(run::Run& run, const Menu& parent) {
  Menu menu("_dc", {"Return", "Some", "All"}, &parent);
  run_menu(run, menu, [&](int item) {
    leaf(run, menu, [&] {
      if (item != 2 && item != 3) return;
      run::OfficeAlone alone{run, "The docket removal"};
      if (!alone) return;
      if (item == 2) docket::M_DCS(run);
      if (item == 3) docket::M_DCA(run);
    });
  });
}

}  // namespace menus
