// lawdesk-table import TABLE FILE.csv [--replace] [--office DIR]: records
// from a CSV file appended to a table of the office (with --replace, put in
// place of all its records).  The whole file is read and every value
// checked against its field before anything is written, so a file with a
// fault changes nothing; then a dated backup of the table is taken, the
// records are written, the table's indexes are rebuilt and the lookup
// arrays made from it (the client and code arrays; the printer list is
// made again at the next printer selection).  A write that fails puts the
// backup back.
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/text.h"
#include "data/schema.h"
#include "data/workspace.h"
#include "run/backup.h"
#include "run/lookup.h"
#include "tabletool/commands.h"
#include "tabletool/csvfile.h"
#include "tabletool/office.h"
#include "tabletool/options.h"
#include "tabletool/values.h"

namespace tabletool {

namespace {

constexpr std::string_view kUsage =
    "usage: lawdesk-table import TABLE FILE.csv [--replace] [--office DIR]\n";

void import_help(std::ostream& os) {
  os << kUsage
     << "\nAppends the records of a CSV file to a table of the office; with --replace\n"
        "they take the place of all its records.  The first row names the columns:\n"
        "field names of the table in any order and case (a field left out stays\n"
        "blank), and DELETED, whose \"*\" marks a record deleted (as export --deleted\n"
        "writes it).  Values are as export writes them: dates YYYY-MM-DD, numbers\n"
        "with at most the field's decimals, logicals T or F, text in UTF-8.\n"
        "Every value is checked against its field before anything is written: a\n"
        "file with a fault changes nothing, and each fault is told by line and\n"
        "column.  Then a dated backup of the table goes to BACKUP/ of the data\n"
        "directory, the records are written, the table's indexes are rebuilt and\n"
        "the lookup arrays made from it (for DBPRINT the printer list is made again\n"
        "at the next printer selection).  The office is DIR (default: the current\n"
        "directory).\n";
}

constexpr size_t kFaultsShown = 20;

// What each column of the file is: a field of the table, or the mark.
struct Column {
  int field = -1;  // into the table's fields; -1 the DELETED column
};

struct Plan {
  std::vector<Column> columns;
  std::vector<std::string> faults;
  size_t fault_count = 0;
  size_t records = 0;
  void fault(std::string text) {
    if (faults.size() < kFaultsShown) faults.push_back(std::move(text));
    ++fault_count;
  }
};

int field_named(const std::vector<data::FieldDef>& fields, std::string_view name) {
  for (size_t i = 0; i < fields.size(); ++i)
    if (base::iequals(fields[i].name, name)) return static_cast<int>(i);
  return -1;
}

void read_header(const std::vector<data::FieldDef>& fields, const std::vector<CsvField>& row,
                 Plan& plan) {
  std::set<int> seen;
  for (size_t c = 0; c < row.size(); ++c) {
    const std::string name = base::trim(row[c].text);
    const std::string where =
        "line " + std::to_string(row[c].line) + ", column " + std::to_string(c + 1) + ": ";
    int f = field_named(fields, name);
    if (f < 0 && !base::iequals(name, kDeletedColumn)) {
      std::string names;
      for (const auto& d : fields) names += " " + d.name;
      plan.fault(where + "\"" + name + "\" is not a field of the table (its fields:" + names + ")");
      continue;
    }
    if (!seen.insert(f).second) plan.fault(where + "\"" + name + "\" is named twice");
    plan.columns.push_back({f});
  }
}

// The deletion mark of a record, or a fault.
bool marked(std::string_view text, std::string& fault) {
  const std::string t = base::trim(text);
  if (t == "*") return true;
  if (!t.empty()) fault = "\"" + std::string(text) + "\" is not a deletion mark (\"*\" or empty)";
  return false;
}

// Pass over the file: every row checked, or (with `area`) appended to it.
std::optional<CsvFault> each_record(std::string_view text,
                                    const std::vector<data::FieldDef>& fields, Plan& plan,
                                    data::Area* area) {
  bool header = true;
  return read_csv(text, [&](int line, const std::vector<CsvField>& row) {
    if (header) {
      header = false;
      if (!area) read_header(fields, row, plan);
      return true;
    }
    if (row.size() != plan.columns.size()) {
      plan.fault("line " + std::to_string(line) + ": " + std::to_string(row.size()) +
                 " columns, the header has " + std::to_string(plan.columns.size()));
      return true;
    }
    if (area) area->append_blank();
    for (size_t c = 0; c < row.size(); ++c) {
      const int f = plan.columns[c].field;
      std::string fault;
      if (f < 0) {
        if (marked(row[c].text, fault) && area) area->delete_record();
      } else {
        const data::FieldDef& def = fields[static_cast<size_t>(f)];
        Checked v = check_value(def, row[c].text);
        fault = v.fault;
        if (fault.empty() && area) store_value(*area, def, v.value);
      }
      if (!fault.empty())
        plan.fault("line " + std::to_string(row[c].line) + ", column " + std::to_string(c + 1) +
                   " (" + (f < 0 ? std::string(kDeletedColumn) : fields[f].name) + "): " + fault);
    }
    ++plan.records;
    return true;
  });
}

// The table's indexes built again, then the lookup arrays made from it.
void follow(Office& office, const std::string& table) {
  run::Run& run = office.run();
  run.use_data_dir();
  for (const data::IndexDef& ix : data::office_indexes()) {
    if (ix.table != table || ix.file == "CODE1") continue;
    run.db.use(table);
    run.db.current().create_index(ix.file, ix.key);
  }
  run.db.close_all();
  if (table == "CURRENT") run::MAKE_NAME(run);
  if (table == "TWO") {
    run::MAKE_1CODE(run);
    run::MAKE_2CODE(run);
  }
  if (table == "DBPRINT") base::erase_file(office.prog_dir(), "PRINTER.ARR");
  run.use_data_dir();
}

}  // namespace

int import_table(const Args& args, std::ostream& out, std::ostream& err) {
  Options o;
  if (auto end = read_command_line(args, {"import", kUsage, import_help, {"--replace"}, 2, 2}, o,
                                   out, err))
    return *end;
  const bool replace = o.flags.count("--replace") > 0;
  const std::optional<std::string> known = office_table("import", o.positional[0], kUsage, err);
  if (!known) return kBadLine;
  const std::string& table = *known;
  try {
    const std::string text = base::read_file(o.positional[1]);
    Office office(o.office, true);
    auto& db = office.run().db;
    std::vector<data::FieldDef> fields;
    office.in_run([&] {
      db.use(table);
      fields = db.current().fields();
      db.close_all();
    });

    Plan plan;
    if (auto bad = each_record(text, fields, plan, nullptr))
      plan.fault("line " + std::to_string(bad->line) + ": " + bad->what);
    if (plan.columns.empty() && plan.fault_count == 0)
      plan.fault("line 1: no header row naming the columns");
    if (plan.fault_count > 0) {
      for (const std::string& f : plan.faults) err << o.positional[1] << ": " << f << "\n";
      if (plan.fault_count > plan.faults.size())
        err << o.positional[1] << ": and " << plan.fault_count - plan.faults.size()
            << " more faults\n";
      err << "lawdesk-table import: nothing imported; " << table << " is as it was\n";
      return kFailed;
    }

    office.begin_writing();
    const std::filesystem::path backup = run::make_backup(
        office.data_dir(), Office::stamp(), "IMPORT", {table}, office.drives().backups_kept());
    uint32_t now = 0;
    try {
      office.in_run([&] {
        db.use(table);
        if (replace) db.current().zap();
        Plan write = plan;
        each_record(text, fields, write, &db.current());
        now = db.current().reccount();
        db.current().flush();
        db.close_all();
        follow(office, table);
      });
    } catch (const std::exception& e) {
      db.close_all();
      run::restore_backup(office.data_dir(), backup, Office::stamp());
      office.done();
      err << "lawdesk-table import: " << e.what() << "\n"
          << "lawdesk-table import: " << table << " is put back as it was (from " << backup.string()
          << ")\n";
      return kFailed;
    }
    office.done();
    out << plan.records << (plan.records == 1 ? " record " : " records ")
        << (replace ? "put in place of the records of " : "appended to ") << table << " (" << now
        << " now); the table before is in " << backup.string() << "\n";
    return kDone;
  } catch (const std::exception& e) {
    err << "lawdesk-table import: " << e.what() << "\n";
    return kFailed;
  }
}

}  // namespace tabletool
