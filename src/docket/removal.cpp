#include "docket/removal.h"

#include <optional>

#include "base/text.h"
#include "docket/docket_common.h"
#include "office/journal.h"
#include "run/dialogs.h"
#include "run/failure.h"
#include "run/take_backup.h"

namespace docket {

namespace {

// The index files of the docket in the order they are built, with their keys.
struct IndexFile {
  const char* file;
  const char* key;
};
constexpr IndexFile kBuildOrder[] = {
    {"REMCAL", "DTOS(DAY)+TIME"},
    {"CRITICAL", "critical+DTOS(DAY)+TIME"},
    {"FILENMBR", "file_nmbr+DTOS(DAY)+TIME"},
};

void use(run::Run& run, const std::vector<std::string>& indexes) {
  run::with_retry(run, [&] { run.db.use("REMCAL", indexes); });
}

}  // namespace

int docket_area(run::Run& run) {
  for (int n = 1; n <= 255; ++n) {
    const data::Area& a = run.db.area(n);
    if (a.used() && base::iequals(a.alias(), "REMCAL")) return n;
  }
  return run.db.selected();
}

void pack_docket(run::Run& run) {
  run::Proc proc(run, "PACK_DOCKET");
  run.db.close_all();
  use(run, {});
  proc.line(2);
  run.db.current().pack();
  run.db.close_all();
}

void rebuild_docket_indexes(run::Run& run) {
  run::Proc proc(run, "INDEX_DOCKET");
  run.db.close_all();
  use(run, {});
  // Each file is written whole and put in place of the old one, so the
  // docket never stands without its index files.
  for (const IndexFile& ix : kBuildOrder) {
    proc.line(4);
    run.db.current().create_index(ix.file, ix.key);
  }
  run.db.close_all();
}

void reopen_docket(run::Run& run, int area) {
  run::Proc proc(run, "OPEN_DOCKET");
  proc.line(5);
  run.db.select(area);
  open_remcal(run);
}

void removal_steps(run::Run& run, int area) {
  run::Proc proc(run, "REMOVAL");
  proc.line(1);
  // The backup holds the docket as the user left it, marks included.
  run.db.commit_all();
  run::take_backup(run, "DOCKET", {"REMCAL"});
  // The pack and the index files are a journaled step: a start after an
  // interruption finishes them (office/journal.h).  A write that fails
  // asks the retry question.  N before the packed table is in place leaves
  // the docket as it was, its marks with it (the caller takes back its
  // own); N after it, when only the index files are left to write, ends
  // the program: the next start builds them.
  std::optional<run::Step> step;
  run::with_retry(run,
                  [&] { step.emplace(run::journal_dir(run), kRemovalStep, run::JournalLines{}); });
  run::with_retry(
      run,
      [&] {
        pack_docket(run);
        step->done("packed");
      },
      [&] {
        try {
          run.db.close_all();
          step->finish();
          reopen_docket(run, area);
        } catch (const std::exception&) {  // the failure the user answered is the one reported
        }
      });
  try {
    run::with_retry(run, [&] {
      rebuild_docket_indexes(run);
      step->done("indexed");
    });
  } catch (const run::WriteAbandoned& e) {
    throw run::ProgramExit{run::kExitFailure,
                           e.message +
                               " - the marked docket entries are removed; the next start "
                               "builds the docket's index files"};
  }
  step->finish();
  reopen_docket(run, area);
}

std::string finish_removal(run::Run& run, const run::Journal& journal) {
  if (!journal.done("packed")) {
    pack_docket(run);
    run::Step::mark(run::journal_dir(run), "packed");
  }
  if (!journal.done("indexed")) rebuild_docket_indexes(run);
  run::Step::remove(run::journal_dir(run));
  return "The removal of docket entries that was interrupted has been finished";
}

bool confirm_removal(run::Run& run, int col) {
  ui::Screen& s = run.screen;
  s.say(8, col, "You have marked some entries for");
  s.say(9, col, "deletion, to confirm");
  s.say(10, col, "Enter (D) to delete or any other");
  s.say(11, col, "key to continue without deleting");
  const int k = run.keys.wait_key_bound();
  return k == 'D' || k == 'd';
}

bool any_marked(data::Area& remcal) {
  return remcal.count([](const data::Area& a) { return a.deleted(); }) > 0;
}

void unmark_all(data::Area& remcal) {
  remcal.replace_where([](const data::Area& a) { return a.deleted(); },
                       [](data::Area& a) { a.recall(); });
  remcal.go_top();
}

void remove_marked(run::Run& run, std::string_view message) {
  const int area = docket_area(run);
  run::PRINTF(run, message);
  removal_steps(run, area);
  run::PRINTF(run, "", false);
}

}  // namespace docket
