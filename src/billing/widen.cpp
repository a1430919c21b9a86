#include "billing/widen.h"

#include <filesystem>

#include "base/files.h"
#include "base/text.h"
#include "data/bytes.h"
#include "data/schema.h"
#include "run/failure.h"

namespace billing {

namespace {

namespace fs = std::filesystem;

// The table the widened records are written to, beside the office's tables.
constexpr const char* kWideTable = "WIDENTMP";

bool balance_field(const std::string& name) {
  for (const char* b : {"BEGIN_BAL", "PREV_BAL", "SER_BAL", "EXP_BAL", "PAY_BAL", "TPREV_BAL"})
    if (base::iequals(name, b)) return true;
  return false;
}

bool narrow(const data::FieldDef& f) {
  return f.type == data::FieldType::Numeric && balance_field(f.name) && f.width < kWideBalance;
}

void erase_wide_files(const fs::path& dir) {
  base::erase_file(dir, std::string(kWideTable) + ".DBF");
  base::erase_file(dir, std::string(kWideTable) + ".DBT");
}

// The wide copy of `table` written and synced beside it.
void write_wide_copy(run::Run& run, const std::string& table) {
  const fs::path dir = run::journal_dir(run);
  erase_wide_files(dir);  // a copy a kill left half written
  run.db.close_all();
  run.db.use(table);
  data::TableDef wide{kWideTable, run.db.current().fields()};
  run.db.close_all();
  for (data::FieldDef& f : wide.fields) {
    if (!narrow(f)) continue;
    f.width = kWideBalance;
    f.decimals = 2;
  }
  run.db.create_table(wide);
  run.db.use(kWideTable);
  run.db.current().append_from(table);
  run.db.current().flush();
  run.db.close_all();
}

// The wide copy put in the table's place: the table file first, then its
// memo file.  Each rename is done only while its copy is there, so that a
// second run after a kill takes up where the first stopped.
void put_in_place(run::Run& run, const std::string& table) {
  const fs::path dir = run::journal_dir(run);
  for (const char* ext : {".DBF", ".DBT"}) {
    const auto copy = base::find_file(dir, std::string(kWideTable) + ext);
    if (!copy) continue;
    const fs::path target = base::path_for_write(dir, table + ext);
    data::bytes::rename_synced(*copy, target);
  }
}

// The table's index files built again (the records keep their numbers, so
// this only makes sure).
void rebuild_indexes(run::Run& run, const std::string& table) {
  run.db.close_all();
  for (const data::IndexDef& ix : data::office_indexes()) {
    if (ix.table != table) continue;
    run.db.use(table);
    run.db.current().create_index(ix.file, ix.key);
    run.db.close_all();
  }
}

}  // namespace

std::vector<NarrowTable> narrow_balance_tables(run::Run& run) {
  std::vector<NarrowTable> out;
  for (const char* table : {"CURRENT", "CLOSED"}) {
    if (!run.db.file_exists(std::string(table) + ".DBF")) continue;
    run.db.close_all();
    run.db.use(table);
    NarrowTable t{table, {}};
    for (const data::FieldDef& f : run.db.current().fields())
      if (narrow(f))
        t.fields.push_back(f.name + " N " + std::to_string(f.width) + "," +
                           std::to_string(f.decimals));
    run.db.close_all();
    if (!t.fields.empty()) out.push_back(std::move(t));
  }
  return out;
}

void widen_balances(run::Run& run, const std::string& table) {
  run::Proc proc(run, "WIDEN");
  run::Step step(run::journal_dir(run), kWidenStep, {{"table", table}});
  proc.line(1);
  write_wide_copy(run, table);
  step.done("written");
  proc.line(2);
  put_in_place(run, table);
  step.done("replaced");
  proc.line(3);
  rebuild_indexes(run, table);
  step.finish();
}

std::string finish_widen(run::Run& run, const run::Journal& journal) {
  run::Proc proc(run, "WIDEN");
  const fs::path dir = run::journal_dir(run);
  const std::string table = journal.value("table");
  run.db.close_all();
  if (!journal.done("written")) {
    proc.line(1);
    write_wide_copy(run, table);
    run::Step::mark(dir, "written");
  }
  if (!journal.done("replaced")) {
    proc.line(2);
    put_in_place(run, table);
    run::Step::mark(dir, "replaced");
  }
  run.db.close_all();
  run::Step::remove(dir);  // the start rebuilds every index after a step
  return "The widening of the balance fields of " + table +
         " that was interrupted has been finished";
}

}  // namespace billing
