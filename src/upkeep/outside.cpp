#include "upkeep/outside.h"

#include "base/text.h"
#include "data/schema.h"
#include "run/desks.h"
#include "run/dialogs.h"
#include "run/failure.h"
#include "run/guards.h"
#include "ui/keys.h"
#include "upkeep/lookup.h"
#include "upkeep/rindex.h"

namespace run {

namespace {

// The reindex's own message for the indexes of a table.
std::string reindex_message(const std::string& table) {
  if (table == "CURRENT") return "Rebuilding Current indexes ...";
  if (table == "CLOSED") return "Rebuilding Closed indexes ...";
  if (table == "SERVICE") return "Rebuilding Service indexes ...";
  if (table == "TWO") return "Rebuilding Code index";
  if (table == "REMCAL") return "Rebuilding indexes";
  return "Rebuilding " + table + " index ...";
}

// The index files of the table that are there, each built again in a
// free work area.  The code array's index is left to the code arrays'
// rebuild, which filters it.
void rebuild_indexes_of(Run& run, const std::string& table) {
  data::Workspace& db = run.db;
  SelectGuard selected(run);
  db.select(db.next_free_area());
  for (const data::IndexDef& ix : data::office_indexes()) {
    if (ix.table != table || ix.file == "CODE1" || !db.file_exists(ix.file + ".NTX")) continue;
    with_retry(run, [&] {
      db.use(table);
      db.current().create_index(ix.file, ix.key);
    });
    db.close();
  }
}

// The lookup arrays made from the table, built through a workspace of
// their own, so that the tables the run has open stay as they are.
void rebuild_arrays_of(Run& run, const std::string& table) {
  // The array files are replaced by one desk at a time.
  OneWriter one(run);
  if (table == "DBPRINT") {
    DirGuard prog(run, run.settings.SCRPROG);
    run.db.erase("PRINTER.ARR");
    return;
  }
  if (table != "CURRENT" && table != "TWO") return;
  data::Workspace own(run.db.directory());
  own.beside_another();
  // Its tables were seen to by this run already.
  own.on_outside_change([](data::Workspace&, const std::string&) {});
  Run apart(run.screen, run.keys, own, run.printer, run.clock, run.drives);
  // The keyboard serves the run's own workspace again, as it did.
  run.watch_keys();
  apart.settings = run.settings;
  apart.procs = run.procs;
  if (table == "CURRENT") {
    MAKE_NAME(apart);
    run.A1 = std::move(apart.A1);
    run.a1_keys = std::move(apart.a1_keys);
  } else {
    MAKE_1CODE(apart);
    MAKE_2CODE(apart);
    run.A2 = std::move(apart.A2);
    run.A3 = std::move(apart.A3);
  }
}

// Row 0 shows the failure and "Reindex? (Y/N)"; true for Y.
bool ask_reindex(Run& run, const std::string& text) {
  run.screen.clear_eol(0, 0);
  run.screen.say(0, 0, text.substr(0, 65));
  run.screen.say(0, 65, "Reindex? (Y/N)");
  for (;;) {
    const int k = run.keys.wait_key();
    if (k == 'Y' || k == 'y') {
      run.screen.clear_eol(0, 0);
      return true;
    }
    if (k == 'N' || k == 'n') return false;
  }
}

}  // namespace

void arrays_after_desk_change(Run& run, const std::string& table) {
  if (table != "CURRENT" && table != "TWO") return;
  // The client lines from CURRENT as the other desk left it; that desk
  // wrote NAME.ARR.
  if (table == "CURRENT") {
    read_client_array(run);
    return;
  }
  // Made behind the screen the user is on: it stays as it was.
  ScreenGuard screen(run.screen);
  rebuild_arrays_of(run, table);
}

void watch_outside_changes(Run& run) {
  run.db.on_outside_change([&run](data::Workspace&, const std::string& table) {
    rebuild_after_outside_change(run, table);
  });
  run.db.on_desk_change(
      [&run](data::Workspace&, const std::string& table) { arrays_after_desk_change(run, table); });
}

void rebuild_after_outside_change(Run& run, const std::string& table) {
  Proc proc(run, "RINDEX");
  ScreenGuard screen(run.screen);
  run.screen.clear(10, 24, 13, 56);
  run.screen.box(10, 24, 13, 56, ui::kFrameDouble);
  run.screen.clear(11, 25, 12, 55);
  run.screen.say(11, 26, reindex_message(table));
  proc.line(1);
  rebuild_indexes_of(run, table);
  proc.line(2);
  rebuild_arrays_of(run, table);
}

bool offer_reindex(Run& run, const data::IndexDamaged& damage) {
  const std::string text = where_failed(run) + ", " + damage.what();
  run.failed_at.clear();
  if (!ask_reindex(run, text)) {
    run.db.close_all();
    throw ProgramExit{kExitRetryRefused, text};
  }
  ScreenGuard screen(run.screen);
  DirGuard data_dir(run, run.settings.SCRDATA);
  RINDEX(run);
  return true;
}

void with_reindex(Run& run, const std::function<void()>& op) {
  for (;;) {
    try {
      op();
      return;
    } catch (const data::IndexDamaged& damage) {
      offer_reindex(run, damage);
    }
  }
}

}  // namespace run
