// The month-end close (ZB1), the setting aside of carried entries
// (CODEFIVE) and their restore for a bill (ADDCODEF).
#include "billing/close.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/files.h"
#include "base/text.h"
#include "billing/bill.h"
#include "billing/history.h"
#include "data/engine.h"
#include "office/backup.h"
#include "office/journal.h"
#include "run/failure.h"
#include "run/guards.h"
#include "run/take_backup.h"
#include "ui/form.h"
#include "ui/keyboard.h"
#include "ui/keys.h"
#include "ui/screen.h"

namespace billing {

namespace {

// USE in the selected area, with the retry question when a file will not open.
void use(run::Run& run, std::string_view table, const std::vector<std::string>& indexes = {}) {
  run::with_retry(run, [&] { run.db.use(table, indexes); });
}

// The four work areas of the casefile menus, each on its first record,
// CURRENT selected.
void open_casefile_areas(run::Run& run) {
  run.db.select(4);
  use(run, "CLOSED", {"CLOSNMBR", "CLOSNAME"});
  run.db.select(3);
  use(run, "TWO", {"CODE"});
  run.db.select(2);
  use(run, "SERVICE", {"SFILE_NMBR"});
  run.db.select(1);
  use(run, "CURRENT", {"CURRNMBR", "CURRNAME"});
}

// A casefile's balance brought forward into the next month: record number
// of CURRENT and the value for PREV_BAL and TPREV_BAL.
struct RolledBalance {
  uint32_t recno;
  base::Decimal value;
};

// What the close brings forward for every record of CURRENT.  A casefile
// that is not carried brings forward what an office preview would show now:
// its brought-forward balance and its entries of SERVICE, billed or not,
// so that no entry leaves SERVICE without reaching a balance.  A carried
// casefile keeps its entries in CODEFIVE and brings forward the amount due
// of its last bill or preview.
std::vector<RolledBalance> rolled_balances(run::Run& run, const MonthEntries& month) {
  std::vector<RolledBalance> out;
  {
    // Where a walk through every record of SERVICE leaves the area.
    data::Area& service = run.db["SERVICE"];
    run::OrderGuard record_order(service, 0);
    service.go_bottom();
    service.skip();
  }
  data::Area& current = run.db["CURRENT"];
  run::OrderGuard record_order(current, 0);
  out.reserve(current.reccount());
  const data::RecordReader rec(current);
  const int file_nmbr = rec.field("FILE_NMBR"), tprev_bal = rec.field("TPREV_BAL"),
            prev_bal = rec.field("PREV_BAL"), code = rec.field("CODE"), hold = rec.field("HOLD");
  std::string code_text;
  current.scan([&](uint32_t recno, std::string_view bytes) {
    const std::string_view number = rec.raw(bytes, file_nmbr);
    base::Decimal value = rec.num(bytes, tprev_bal);
    if (!is_carried(number)) {
      const EntrySums* sums = month.sums_of(number);
      rec.str(bytes, code, code_text);
      value = amount_due(rec.num(bytes, prev_bal), code_text, rec.logical(bytes, hold),
                         sums ? *sums : EntrySums{});
    }
    out.push_back({recno, value});
  });
  current.go_bottom();
  current.skip();
  return out;
}

// "107390: 107390.01 does not fit field PREV_BAL" for every casefile whose
// balance PREV_BAL or TPREV_BAL cannot hold, in record order; empty when
// all fit.
std::vector<std::string> all_unfit(run::Run& run, const std::vector<RolledBalance>& balances) {
  data::Area& current = run.db["CURRENT"];
  std::vector<const data::FieldDef*> fields;
  for (const data::FieldDef& f : current.fields())
    if (base::iequals(f.name, "PREV_BAL") || base::iequals(f.name, "TPREV_BAL"))
      fields.push_back(&f);
  std::vector<std::string> out;
  for (const RolledBalance& b : balances) {
    for (const data::FieldDef* f : fields) {
      if (b.value.to_field(f->width, f->decimals)) continue;
      run::OrderGuard record_order(current, 0);
      current.go_to(b.recno);
      out.push_back(base::rtrim(current.str("FILE_NMBR")) + ": " + b.value.to_string() +
                    " does not fit field " + f->name);
      break;  // each casefile once
    }
  }
  return out;
}

// The casefiles whose balances do not fit, three to a page of the box
// below the close's notice, a key for each page; Esc stops the paging.
void tell_unfit(run::Run& run, const std::vector<std::string>& unfit) {
  ui::Screen& s = run.screen;
  constexpr size_t kPerPage = 3;
  const size_t pages = (unfit.size() + kPerPage - 1) / kPerPage;
  for (size_t page = 0; page < pages; ++page) {
    s.box(15, 5, 21, 74, ui::kFrameSingle + " ");
    s.say(16, 10,
          std::to_string(unfit.size()) + (unfit.size() == 1
                                              ? " casefile's balance does not fit its field:"
                                              : " casefiles' balances do not fit their fields:"));
    for (size_t i = 0; i < kPerPage && page * kPerPage + i < unfit.size(); ++i)
      s.say(17 + static_cast<int>(i), 10, base::substr(unfit[page * kPerPage + i], 1, 64));
    if (page + 1 < pages) {
      s.say(20, 10,
            "page " + std::to_string(page + 1) + " of " + std::to_string(pages) +
                " - hit any key for the next, ESC to stop");
      if (run.keys.wait_key_bound() == ui::keys::Esc) break;
    } else {
      s.say(20, 10, "Not closed: lawdesk-table widen makes room - hit any key");
      run.keys.wait_key_bound();
    }
  }
}

// Opens a table alone in the next free area, without index files.
data::Area& open_alone(run::Run& run, std::string_view table) {
  run.db.select(run.db.next_free_area());
  use(run, table);
  return run.db.current();
}

// The close's backup folder, as the journal names it.
std::filesystem::path backup_folder(run::Run& run, const std::string& name) {
  return base::path_for_write(run::journal_dir(run), "BACKUP") / name;
}

// The name the office gives a file of its data directory (any case).
std::string office_name(run::Run& run, const std::string& name) {
  return base::path_for_write(run::journal_dir(run), name).filename().string();
}

// CURRENT written anew with both balance fields of every casefile at the
// value brought forward, in the backup folder as CURRENT.DBF.new (its memo
// and index files stay as they are: no balance is in a key).
void write_new_current(run::Run& run, const std::filesystem::path& folder,
                       const std::vector<RolledBalance>& balances) {
  const std::string name = office_name(run, "CURRENT.DBF");
  run.db.close_all();
  data::Area& current = open_alone(run, "CURRENT");
  const data::RecordReader rec(current);
  const int prev_bal = rec.field("PREV_BAL"), tprev_bal = rec.field("TPREV_BAL");
  size_t at = 0;
  data::write_changed_copy(current, folder / (name + ".new"),
                           [&](uint32_t recno, const data::SetNumber& set) {
                             if (at >= balances.size() || balances[at].recno != recno) return false;
                             set(prev_bal, balances[at].value);
                             set(tprev_bal, balances[at].value);
                             ++at;
                             return true;
                           });
  run.db.close_all();
}

// An empty SERVICE and empty index files of it, in the backup folder as
// NAME.new.
void write_empty_service(run::Run& run, const std::filesystem::path& folder) {
  run.db.close_all();
  run.db.select(1);
  std::vector<std::string> indexes;
  for (const std::filesystem::path& f : run::table_files(run::journal_dir(run), "SERVICE"))
    if (base::upper(f.extension().string()) == ".NTX") indexes.push_back(f.stem().string());
  use(run, "SERVICE", indexes);
  data::write_emptied_files(run.db.current(), folder, ".new");
  run.db.close_all();
}

// The new files of `table` renamed over the office's: the old ones are
// the backup's alone.
void replace_table(run::Run& run, const std::filesystem::path& folder, std::string_view table) {
  const std::vector<std::string> names = run::replaced_files(folder, table);
  run::with_retry(run, [&] { run::replace_from_backup(run::journal_dir(run), folder, names); });
  run.db.stamp_own(office_name(run, std::string(table) + ".DBF"));
}

// SERVICE emptied in place (zap), for a close an older build began.
void zap_service(run::Run& run) {
  run.db.close_all();
  run.db.select(1);
  use(run, "SERVICE", {"SFILE_NMBR"});
  run.db.current().zap();
  run.db.current().reindex();
  run.db.close_all();
}

// The tables of the close's backup: CURRENT written anew, SERVICE
// emptied, the others appended to.
run::LightBackup close_backup() {
  run::LightBackup b;
  b.renewed = {"CURRENT"};
  b.emptied = {"SERVICE"};
  b.appended = {"CODEFIVE", "HISTORY", "BILLS"};
  return b;
}

// The entries of `from` that a step moves, in record order.
using Matches = std::function<bool(const data::Area&)>;

// Appends to `to` the records of `from` that match, from the (k+1)-th on,
// where `before` is the record count `to` had when the step began and k
// the number appended since.  The k-th record appended is written again
// first: a kill can leave the last record appended without all its fields.
void finish_append(data::Area& to, uint32_t before, data::Area& from, const Matches& match) {
  const uint32_t appended = to.reccount() - before;
  uint32_t seen = 0;
  run::OrderGuard record_order(from, 0);
  for (from.go_top(); !from.eof(); from.skip()) {
    if (!match(from)) continue;
    ++seen;
    if (seen < appended) continue;
    if (seen == appended) {
      to.go_to(before + appended);
    } else {
      to.append_blank();
    }
    run::copy_record(to, from);
  }
}

// CODEFIVE alone in the next free area with its index file, when the
// office has one, so that CODEFIVE.NTX follows every record the step
// appends and every pack.
data::Area& open_codefive(run::Run& run) {
  run.db.select(run.db.next_free_area());
  std::vector<std::string> indexes;
  if (run.db.file_exists("CODEFIVE.NTX")) indexes.emplace_back("CODEFIVE");
  use(run, "CODEFIVE", indexes);
  return run.db.current();
}

bool of_casefile(const data::Area& a, const std::string& number) {
  return base::pad(a.str("FILE_NMBR"), 6) == number;
}

// The restore of a casefile's carried entries as a journaled step: the
// entries appended to SERVICE, then, for a bill of the whole history,
// PREV_BAL set to BEGIN_BAL, then the entries taken out of CODEFIVE.  The
// stage that would need room to be put back (CODEFIVE written again) comes
// last: the stages before it are put back in place (SERVICE's count cut
// back, one field written again), which a full disk still lets through.
//
// Entries marked deleted are entries like the others, as everywhere in the
// office: a bill counts them, the restore brings the casefile's own back
// with their marks, and taking the casefile's entries out of CODEFIVE
// removes those records only (never a pack, which would take every other
// carried casefile's marked entries with them, so that the same history
// billed differently by which casefile was restored first).
constexpr const char* kRestoreStep = "RESTORE";
// The close: balances brought forward, carried entries into CODEFIVE,
// SERVICE emptied.
constexpr const char* kCloseStep = "CLOSE";
// The stage a restore given up marks before it puts the casefile back: the
// next start then puts it back too, should the putting back be cut short.
constexpr const char* kRestoreUndone = "undone";

// A restore given up, put back: CURRENT's PREV_BAL as it was (`prev_bal`
// at record `recno`, when the bill was of the whole history), then the
// records SERVICE gained taken back (it had `before`).  PREV_BAL first: a
// failure between the two leaves the entries in SERVICE with the balance
// they start from, never counted twice.
void put_back_restore(data::Area& current, uint32_t recno, const std::string& prev_bal,
                      data::Area& service, uint32_t before) {
  current.drop_changes();
  if (recno != 0 && !prev_bal.empty()) {
    current.go_to(recno);
    const base::Decimal was = *base::Decimal::parse(prev_bal);
    try {
      if (current.num("PREV_BAL") != was) current.replace("PREV_BAL", was);
      current.flush();
    } catch (const base::FileError&) {
      current.drop_changes();  // nothing left for the tables' closing to write
      throw;
    }
  }
  if (service.reccount() > before) service.drop_appended(before);
  service.flush();
}

void restore_carried(run::Run& run, bool whole_history) {
  run::Proc proc(run, "ADDCODEF");
  run::SelectOnExit on_exit(run, "CURRENT");
  // The casefile number is compared at its full width, so a blank or short
  // number never takes another casefile's entries.
  const std::string number = base::pad(run.MFILE_NMBR, 6);
  auto of_this = [&](const data::Area& a) { return of_casefile(a, number); };

  data::Area& service = run.db["SERVICE"];
  data::Area& current = run.db["CURRENT"];
  const uint32_t before = service.reccount();
  uint32_t recno = 0;
  std::string prev_bal;
  if (whole_history) {
    run::OrderGuard by_number(current, 1);
    if (current.seek(number)) {
      recno = current.recno();
      prev_bal = current.num("PREV_BAL").to_string();
    }
  }
  run::JournalLines intent{{"casefile", number},
                           {"service", std::to_string(before)},
                           {"balance", whole_history ? "BEGIN_BAL" : "kept"}};
  if (recno != 0) intent.emplace_back("prev_bal", prev_bal);

  // A write that fails asks the retry question: Y does the stage again
  // (each leaves the same files however often it is done), N puts the
  // casefile back as it was before the bill and leaves the bill.
  const std::filesystem::path dir = run::journal_dir(run);
  std::optional<run::Step> step;
  int codefive_area = 0;
  bool removing = false;
  auto give_up = [&] {
    if (!step) return;
    try {
      if (codefive_area != 0) {
        run.db.select(codefive_area);
        run.db.close();
        codefive_area = 0;
      }
      // CODEFIVE replaced although the write after it failed: the restore
      // is whole, and stays.
      if (removing && service.reccount() > before) {
        data::Area& codefive = open_alone(run, "CODEFIVE");
        const bool left = codefive.count(of_this) == 0;
        run.db.close();
        if (left) {
          step->finish();
          return;
        }
      }
      step->done(kRestoreUndone);
      put_back_restore(current, recno, prev_bal, service, before);
      step->finish();
    } catch (const base::FileError& e) {
      // Not even that could be written: the journal keeps the step, and
      // the program ends here so that nothing bills the casefile before
      // the next start has put it right.
      throw run::ProgramExit{run::kExitFailure, run::where_failed(run) + ", " +
                                                    run::write_error(run, e.file(), e.sys_errno()) +
                                                    ": casefile " + base::rtrim(number) +
                                                    " is put right at the next start"};
    }
  };

  run::with_retry(run, [&] { step.emplace(dir, kRestoreStep, intent); });

  proc.line(1);
  run::with_retry(
      run,
      [&] {
        run.db.select("SERVICE");
        if (service.reccount() > before) service.drop_appended(before);
        service.append_from("CODEFIVE", of_this);
        service.flush();
        step->done("appended");
      },
      give_up);

  if (whole_history) {
    proc.line(3);
    run::with_retry(
        run,
        [&] {
          // A change that could not be written is not left to the key
          // wait of the question, which would write it again.
          try {
            if (recno != 0) {
              current.go_to(recno);
              current.replace("PREV_BAL", current.num("BEGIN_BAL"));
            }
            current.flush();
          } catch (const base::FileError&) {
            current.drop_changes();
            throw;
          }
          step->done("balance");
        },
        give_up);
  }

  // The last stage needs no mark: the journal goes once CODEFIVE is
  // written, and a start that finds it does this stage again (it takes
  // nothing the second time).
  proc.line(2);
  removing = true;
  run::with_retry(
      run,
      [&] {
        if (codefive_area == 0) {
          open_codefive(run);
          codefive_area = run.db.selected();
        }
        run.db.select(codefive_area);
        run.db.current().remove_where(of_this);
        run.db.close();
        codefive_area = 0;
      },
      give_up);
  run::with_retry(run, [&] { step->finish(); });
}
}  // namespace

bool is_carried(std::string_view file_nmbr) {
  return file_nmbr.size() >= 2 && (file_nmbr[1] == '4' || file_nmbr[1] == '8');
}

void ADDCODEF(run::Run& run) {
  restore_carried(run, false);
}

void restore_whole_history(run::Run& run) {
  restore_carried(run, true);
}

void CODEFIVE(run::Run& run) {
  run::Proc proc(run, "CODEFIVE");
  run::SelectGuard keep(run);
  data::Area& codefive = open_codefive(run);
  std::optional<data::RecordReader> from;
  int number = 0;
  codefive.append_from("SERVICE", [&](const data::Area& a) {
    if (!from) {
      from.emplace(a);
      number = from->field("FILE_NMBR");
    }
    return is_carried(from->raw(a.record_bytes(), number));
  });
  codefive.flush();
  run.db.close();
}

void ZB1(run::Run& run) {
  run::Proc proc(run, "ZB1");
  ui::PlaceGuard place(run.keys, ui::WaitPlace{"ZB1", 1, ""});
  ui::Screen& s = run.screen;

  run.screen.restore(run.SCR_BACK_G);
  s.box(1, 8, 13, 70, ui::kFrameSingle + " ");
  s.say(3, 10, "THIS PROGRAM ZEROS ACCOUNTS IN ANTICIPATION OF");
  s.say(4, 10, "NEXT MONTHS BILLING ");
  s.say(6, 10, "ALL BILLING SHOULD BE COMPLETED BEFORE THIS PROGRAM");
  s.say(7, 10, "IS RUN");
  s.say(9, 10, "TYPE -ZERO- ANY THING ELSE WILL ABORT PROGRAM");
  std::string answer(4, ' ');
  ui::Form form(s, run.keys, run.forms);
  form.add(ui::field(11, 46, "ANSWER", &answer));
  form.read();
  if (base::upper(answer) != "ZERO") {
    run.screen.restore(run.SCR_LOGO);
    return;
  }

  run.screen.restore(run.SCR_BACK_G);
  s.say(5, 5, "**** MONTH END CLOSE, PLEASE STANDBY ****");

  // Every casefile's balance as it stands now, worked out before anything
  // changes; a balance its fields cannot hold stops the close untouched,
  // and every casefile whose balance does not fit is named.
  proc.line(3);
  MonthEntries month(run);
  const std::vector<RolledBalance> balances = rolled_balances(run, month);
  if (const std::vector<std::string> unfit = all_unfit(run, balances); !unfit.empty()) {
    tell_unfit(run, unfit);
    run.screen.restore(run.SCR_LOGO);
    return;
  }
  const HistoryMark kept = prepare_history(run);

  // What the next start needs to finish the close, or to undo it while
  // nothing of the office has changed: the journal's stages.
  const std::filesystem::path dir = run::journal_dir(run);
  const std::filesystem::path folder = run::new_backup_folder(dir, run::backup_stamp(run), "CLOSE");
  run::JournalLines intent = kept.lines();
  {
    data::Area& codefive = open_alone(run, "CODEFIVE");
    intent.emplace_back("codefive", std::to_string(codefive.reccount()));
    run.db.close();
  }
  intent.emplace_back("backup", folder.filename().string());
  run::Step step(dir, kCloseStep, intent);

  // The backup, which copies next to nothing (office/backup.h), with the
  // new CURRENT and the empty SERVICE written in it.  A write that fails
  // asks the retry question; Y makes the backup again, N ends the program
  // and the next start undoes the close.
  proc.line(2);
  run.db.close_all();
  try {
    run::with_retry(run, [&] {
      run::make_light_backup(dir, folder, close_backup(), run.drives.backups_kept(), [&] {
        write_new_current(run, folder, balances);
        write_empty_service(run, folder);
      });
    });
  } catch (const run::WriteAbandoned&) {
    // Given up before anything of the office changed: no close under way.
    step.finish();
    throw;
  }
  step.done("backup");

  // The month kept, before anything it is made from changes.
  proc.line(8);
  run::with_retry(run, [&] { keep_month(run, kept, false, &month); });
  step.done("history");

  proc.line(4);
  replace_table(run, folder, "CURRENT");
  step.done("balances");

  proc.line(5);
  run.db.close_all();
  CODEFIVE(run);
  step.done("carried");

  proc.line(6);
  replace_table(run, folder, "SERVICE");
  step.done("emptied");
  step.finish();

  proc.line(7);
  open_casefile_areas(run);
  run.screen.restore(run.SCR_LOGO);
}

// The steps are finished with CODEFIVE open without its index: a kill can
// have left CODEFIVE.NTX out of step with the table, and the start rebuilds
// every index after finishing a step.
std::string finish_close(run::Run& run, const run::Journal& journal) {
  run::Proc proc(run, "ZB1");
  const std::filesystem::path dir = run::journal_dir(run);
  run.db.close_all();
  // A journal of an older build holds every balance and has no backup
  // folder of its own: its close is finished as that build did.
  const std::string name = journal.value("backup");
  const bool light = !name.empty();
  const std::filesystem::path folder = light ? backup_folder(run, name) : std::filesystem::path();
  if (light && !journal.done("backup")) {
    // Nothing of the office has changed yet: the close is undone.
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    base::sync_dir(folder.parent_path());
    run::Step::remove(dir);
    return "The month-end close that was interrupted before it began has been undone: "
           "run it again";
  }
  if (!journal.value("history").empty() && !journal.done("history")) {
    proc.line(8);
    keep_month(run, HistoryMark::from(journal), true);
    run.db.close_all();
    run::Step::mark(dir, "history");
  }
  if (!journal.done("balances")) {
    proc.line(4);
    if (light) {
      replace_table(run, folder, "CURRENT");
    } else {
      data::Area& current = open_alone(run, "CURRENT");
      for (const std::string& line : journal.values("balance")) {
        const size_t space = line.find(' ');
        current.go_to(static_cast<uint32_t>(std::stoul(line.substr(0, space))));
        const base::Decimal value = *base::Decimal::parse(line.substr(space + 1));
        current.replace("PREV_BAL", value);
        current.replace("TPREV_BAL", value);
      }
      current.flush();
    }
    run.db.close_all();
    run::Step::mark(dir, "balances");
  }
  if (!journal.done("carried")) {
    proc.line(5);
    data::Area& codefive = open_alone(run, "CODEFIVE");
    data::Area& service = open_alone(run, "SERVICE");
    finish_append(codefive, static_cast<uint32_t>(std::stoul(journal.value("codefive"))), service,
                  [](const data::Area& a) { return is_carried(a.str("FILE_NMBR")); });
    codefive.flush();
    run.db.close_all();
    run::Step::mark(dir, "carried");
  }
  if (!journal.done("emptied")) {
    proc.line(6);
    if (!light) {
      zap_service(run);
    } else {
      replace_table(run, folder, "SERVICE");
    }
    run.db.close_all();
    run::Step::mark(dir, "emptied");
  }
  run::Step::remove(dir);
  return "The month-end close that was interrupted has been finished";
}

std::string finish_restore(run::Run& run, const run::Journal& journal) {
  run::Proc proc(run, "ADDCODEF");
  const std::filesystem::path dir = run::journal_dir(run);
  const std::string number = journal.value("casefile");
  const uint32_t before = static_cast<uint32_t>(std::stoul(journal.value("service")));
  auto of_this = [&](const data::Area& a) { return of_casefile(a, number); };
  // The casefile's record: the first of its number, the one the bill found.
  auto casefile_record = [&](data::Area& current) -> uint32_t {
    for (current.go_top(); !current.eof(); current.skip())
      if (of_this(current)) return current.recno();
    return 0;
  };
  run.db.close_all();
  if (journal.done(kRestoreUndone)) {
    // Given up (N to a write that failed): put back as before the bill.
    data::Area& current = open_alone(run, "CURRENT");
    data::Area& service = open_alone(run, "SERVICE");
    put_back_restore(current, casefile_record(current), journal.value("prev_bal"), service, before);
    run.db.close_all();
    run::Step::remove(dir);
    return "Casefile " + base::rtrim(number) +
           "'s carried entries are carried as before (its bill not printed)";
  }
  if (!journal.done("appended")) {
    proc.line(1);
    data::Area& service = open_alone(run, "SERVICE");
    data::Area& codefive = open_alone(run, "CODEFIVE");
    finish_append(service, before, codefive, of_this);
    service.flush();
    run.db.close_all();
    run::Step::mark(dir, "appended");
  }
  if (journal.value("balance") == "BEGIN_BAL" && !journal.done("balance")) {
    proc.line(3);
    data::Area& current = open_alone(run, "CURRENT");
    if (casefile_record(current) != 0) current.replace("PREV_BAL", current.num("BEGIN_BAL"));
    current.flush();
    run.db.close_all();
    run::Step::mark(dir, "balance");
  }
  if (!journal.done("packed")) {
    proc.line(2);
    data::Area& codefive = open_alone(run, "CODEFIVE");
    codefive.remove_where(of_this);
    run.db.close_all();
    run::Step::mark(dir, "packed");
  }
  run::Step::remove(dir);
  // (one line of the start's, within its 78 columns)
  return "The restore of casefile " + base::rtrim(number) + "'s carried entries has been finished";
}

}  // namespace billing
