#include "app/recovery.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "base/error.h"
#include "base/files.h"
#include "billing/bill_store.h"
#include "billing/close.h"
#include "billing/widen.h"
#include "casefiles/closedc.h"
#include "data/recovery.h"
#include "data/schema.h"
#include "docket/removal.h"
#include "office/journal.h"
#include "printer/ports.h"
#include "run/failure.h"
#include "upkeep/rindex.h"

namespace app {

namespace {

// A move of closed casefiles: from its progress file when it got that far,
// otherwise from the casefiles still marked in CURRENT.
std::string finish_closing(run::Run& run, const run::Journal& journal) {
  namespace closing = casefiles::closing;
  // False means that there was no progress file to go on from, so the marked casefiles are copied
  // first and the move is finished from that copy.
  if (!closing::finish_interrupted_move(run)) {
    run.db.close_all();
    run.db.select(1);
    run::with_retry(run, [&] {
      // CURRENT is opened with the index files the journal recorded for the interrupted step.
      run.db.use("CURRENT", {journal.value("order"), journal.value("second")});
    });
    run.db.current().go_top();
    closing::finish_move(run, closing::copy_marked(run));
  }
  run.db.close_all();
  // The journal goes last: if this run is cut short as well, the next start still finds the step
  // and takes it up again.
  run::Step::remove(run::journal_dir(run));
  return "The closing of casefiles that was interrupted has been finished";
}

// The steps the journal can hold, each with what finishes it.
struct Finisher {
  const char* step;
  std::string (*finish)(run::Run&, const run::Journal&);
  const char* what;  // the step in words
};
constexpr Finisher kFinishers[] = {
    {"CLOSE", billing::finish_close, "the month-end close"},
    {"RESTORE", billing::finish_restore, "the restore of carried entries"},
    {casefiles::closing::kMoveStep, finish_closing, "the closing of casefiles"},
    {docket::kRemovalStep, docket::finish_removal, "the removal of docket entries"},
    {billing::kWidenStep, billing::finish_widen, "the widening of the balance fields"},
    {billing::kBillStep, billing::finish_bills, "the storing of the bills' balances"},
};

// LAWDESK.JNL renamed LAWDESK-YYYYMMDD.JNL (-2, -3 ... when taken) and the
// rename synced; gives the line that says what it was and what to check.
std::string set_aside_journal(run::Run& run, const std::filesystem::path& dir,
                              const std::string& what) {
  namespace fs = std::filesystem;
  const std::optional<fs::path> file = base::find_file(dir, run::kJournalFile);
  if (!file) return "";
  const std::string stem = "LAWDESK-" + run.clock.today().dtos();
  fs::path to;
  for (int n = 1;; ++n) {
    to = dir / (stem + (n > 1 ? "-" + std::to_string(n) : "") + ".JNL");
    if (!base::file_exists(dir, to.filename().string())) break;
  }
  run::with_retry(run, [&] {
    if (::rename(file->c_str(), to.c_str()) != 0)
      throw base::FileError(run::kJournalFile, errno, "cannot replace " + file->string());
    base::sync_dir(dir);
  });
  return std::string(run::kJournalFile) + " (" + what + ") kept as " + to.filename().string() +
         "; check the last step";
}

}  // namespace

std::vector<std::string> finish_interrupted(run::Run& run) {
  run::Proc proc(run, "MAIN");
  proc.line(41);
  std::vector<std::string> said;
  const std::filesystem::path dir = run::journal_dir(run);
  run.db.close_all();

  // A print job cut short first: a bill's balances are stored only when
  // the port holds the bill whole.
  proc.line(43);
  std::optional<std::string> cut;
  run::with_retry(run, [&] { cut = printer::recover_print_job(dir / printer::kJobRecordFile); });
  if (cut) said.push_back(*cut);
  // A record, or a journal, whose new file a kill left unrenamed beside it.
  for (const char* file : {printer::kJobRecordFile, run::kJournalFile}) {
    if (const auto left = base::find_file(dir, std::string(file) + ".tmp")) {
      std::error_code ec;
      std::filesystem::remove(*left, ec);
    }
  }

  // A journal that cannot be read, or of a step this program cannot
  // finish, is set aside under a dated name so that the start goes on.
  // A write the finishing needs that fails asks the retry question; N
  // ends the start with the step left in the journal, to be finished by
  // the next start, and says so.
  std::optional<run::Journal> journal;
  try {
    journal = run::Journal::read(dir);
  } catch (const base::DataError&) {
    said.push_back(set_aside_journal(run, dir, "no journal"));
  }
  if (journal) {
    const Finisher* f = nullptr;
    for (const Finisher& k : kFinishers)
      if (journal->step() == k.step) f = &k;
    if (f == nullptr) {
      said.push_back(set_aside_journal(run, dir, "step " + journal->step()));
    } else {
      std::string line;
      try {
        run::with_retry(run, [&] {
          // Each try from the journal as the last one left it.
          const std::optional<run::Journal> now = run::Journal::read(dir);
          line = now ? f->finish(run, *now) : "";
        });
      } catch (run::WriteAbandoned& e) {
        e.message += std::string(" - ") + f->what +
                     " the last run left is not finished: the next start finishes it";
        throw;
      }
      if (!line.empty()) said.push_back(line);
    }
  }

  // Closing casefiles keeps its own record of a move under way.
  proc.line(42);
  if (casefiles::closing::finish_interrupted_move(run))
    said.push_back("The closing of casefiles that was interrupted has been finished");

  run.db.close_all();
  return said;
}

std::vector<std::string> cut_uncounted_tails(run::Run& run) {
  std::vector<std::string> said;
  const std::filesystem::path dir = run::journal_dir(run);
  for (const data::TableDef& t : data::office_tables()) {
    const auto file = base::find_file(dir, t.name + ".DBF");
    if (!file) continue;
    uint64_t cut = 0;
    run::with_retry(run, [&] { cut = data::cut_uncounted_tail(*file); });
    if (cut == 0) continue;
    uint32_t records = 0;
    run::with_retry(run, [&] {
      run.db.use(t.name);
      records = run.db.current().reccount();
      run.db.close();
    });
    said.push_back(file->filename().string() + ": " + std::to_string(cut) + " bytes past its " +
                   std::to_string(records) + (records == 1 ? " record" : " records") +
                   " (an entry the last run did not finish) cut off");
  }
  return said;
}

std::vector<std::string> mend_memo_headers(run::Run& run) {
  std::vector<std::string> said;
  const std::filesystem::path dir = run::journal_dir(run);
  for (const data::TableDef& t : data::office_tables()) {
    const auto file = base::find_file(dir, t.name + ".DBT");
    if (!file) continue;
    std::optional<data::MemoMend> mend;
    run::with_retry(run, [&] { mend = data::mend_memo_header(*file); });
    if (!mend) continue;
    said.push_back(file->filename().string() + " damaged or cut short: next free block " +
                   std::to_string(mend->was) + " set to " + std::to_string(mend->now));
  }
  return said;
}

void rebuild_every_index(run::Run& run) {
  run::RINDEX(run);
  run::Proc proc(run, "MAIN");
  proc.line(44);
  // Table, index file and key expression of the indexes made here. DTOS writes a date as year,
  // month, day, so entries of one casefile sort by date.
  struct Owned {
    const char* table;
    const char* file;
    const char* key;
  } const owned[] = {{"TWO", "CODE1", "UPPER(descript)"},
                     {"CODEFIVE", "CODEFIVE", "file_nmbr+DTOS(DATE)"}};
  for (const Owned& o : owned) {
    run::with_retry(run, [&] {
      run.db.use(o.table);
      run.db.current().create_index(o.file, o.key);
    });
    // Closed after each table, so the next one starts with nothing open.
    run.db.close_all();
  }
}

}  // namespace app
