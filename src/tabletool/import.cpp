// lawdesk-table import TABLE FILE.csv [--replace] [--force] [--office DIR]:
// records from a CSV file appended to a table of the office (with
// --replace, put in place of all its records).  The whole file is read and
// every value checked against its field, and every record against what the
// screens let into the table (one casefile per number, one code per code,
// entries of casefiles CURRENT has, their kinds, docket times, no control
// characters), before anything is written, so a file with a fault changes
// nothing (--force takes entries of casefiles CURRENT lacks, after telling
// how many); a file of no records writes nothing.  Then a dated backup of the table is taken, the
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
#include "office/backup.h"
#include "tabletool/commands.h"
#include "tabletool/csvfile.h"
#include "tabletool/office.h"
#include "tabletool/options.h"
#include "tabletool/rules.h"
#include "tabletool/values.h"
#include "upkeep/lookup.h"

namespace tabletool {

namespace {

constexpr std::string_view kUsage =
    "usage: lawdesk-table import TABLE FILE.csv [--replace] [--force] [--office DIR]\n";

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
  bool force = false;  // entries of casefiles CURRENT lacks are taken
  size_t forced = 0;   // such entries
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

// "line 7, column 2 (DATE): " for a field of a record of the file.
std::string at_field(const Plan& plan, const std::vector<data::FieldDef>& fields, int64_t line,
                     int field) {
  std::string where = "line " + std::to_string(line);
  for (size_t c = 0; c < plan.columns.size(); ++c)
    if (plan.columns[c].field == field) where += ", column " + std::to_string(c + 1);
  return where + " (" + fields[static_cast<size_t>(field)].name + "): ";
}

// A fault of the table's rules, told or (an entry of an unknown casefile,
// with --force) counted.
Rules::Report rule_faults(Plan& plan, const std::vector<data::FieldDef>& fields) {
  return [&plan, &fields](int64_t line, const Rules::Fault& f) {
    if (f.unknown_casefile && plan.force) {
      ++plan.forced;
      return;
    }
    plan.fault(at_field(plan, fields, line, f.field) + f.what);
  };
}

// Where a record given to the rules is: a line of the file, or (below 0)
// a record already in the table.
constexpr int64_t kInTable = int64_t{1} << 40;
std::string place_of(int64_t place, const std::string& table) {
  if (place < 0) return "record " + std::to_string(place + kInTable) + " of " + table;
  return "on line " + std::to_string(place);
}

// Pass over the file: every row checked (with `rules`, against the table's
// rules too), or (with `area`) appended to it.
std::optional<CsvFault> each_record(std::string_view text,
                                    const std::vector<data::FieldDef>& fields, Plan& plan,
                                    data::Area* area, Rules* rules = nullptr) {
  bool header = true;
  std::vector<std::string> stored(fields.size());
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
    for (std::string& t : stored) t.clear();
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
        if (const auto* t = std::get_if<std::string>(&v.value)) stored[static_cast<size_t>(f)] = *t;
      }
      if (!fault.empty())
        plan.fault("line " + std::to_string(row[c].line) + ", column " + std::to_string(c + 1) +
                   " (" + (f < 0 ? std::string(kDeletedColumn) : fields[f].name) + "): " + fault);
    }
    if (rules)
      rules->record([&](int f) { return stored[static_cast<size_t>(f)]; }, line,
                    rule_faults(plan, fields));
    ++plan.records;
    return true;
  });
}

// The rules of the table over the records it keeps: those of CURRENT for
// entries, the numbers or codes of its own records when the file's are
// appended to them.
Rules table_rules(data::Workspace& db, const std::string& table,
                  const std::vector<data::FieldDef>& fields, bool replace) {
  Rules rules(table, fields);
  if (rules.names_casefiles()) {
    std::vector<uint64_t> numbers;
    db.use("CURRENT");
    data::Area& a = db.current();
    for (uint32_t r = 1; r <= a.reccount(); ++r) {
      a.go_to(r);
      numbers.push_back(packed_key(a.str("FILE_NMBR")));
    }
    db.close_all();
    rules.set_casefiles(std::move(numbers));
  }
  if (!replace && (table == "CURRENT" || table == "TWO")) {
    db.use(table);
    data::Area& a = db.current();
    const std::string key = table == "CURRENT" ? "FILE_NMBR" : "CODE";
    for (uint32_t r = 1; r <= a.reccount(); ++r) {
      a.go_to(r);
      rules.add_existing(a.str(key), static_cast<int64_t>(r) - kInTable);
    }
    db.close_all();
  }
  return rules;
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
  if (auto end = read_command_line(
          args, {"import", kUsage, import_help, {"--replace", "--force"}, 2, 2}, o, out, err))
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
    std::optional<Rules> rules;
    office.in_run([&] {
      db.use(table);
      fields = db.current().fields();
      db.close_all();
      rules.emplace(table_rules(db, table, fields, replace));
    });

    Plan plan;
    plan.force = o.flags.count("--force") > 0;
    if (auto bad = each_record(text, fields, plan, nullptr, &*rules))
      plan.fault("line " + std::to_string(bad->line) + ": " + bad->what);
    rules->finish([&](int64_t place) { return place_of(place, table); }, rule_faults(plan, fields));
    if (plan.columns.empty() && plan.fault_count == 0)
      plan.fault("line 1: no header row naming the columns");
    if (plan.fault_count > 0) {
      for (const std::string& f : plan.faults) err << o.positional[1] << ": " << f << "\n";
      if (plan.fault_count > plan.faults.size())
        err << o.positional[1] << ": and " << plan.fault_count - plan.faults.size()
            << " more faults\n";
      if (rules->unknown_casefiles() > 0 && !plan.force)
        err << "lawdesk-table import: " << rules->unknown_casefiles()
            << (rules->unknown_casefiles() == 1 ? " entry names" : " entries name")
            << " a casefile CURRENT does not have; --force takes such entries\n";
      err << "lawdesk-table import: nothing imported; " << table << " is as it was\n";
      return kFailed;
    }
    if (plan.forced > 0)
      out << plan.forced << (plan.forced == 1 ? " entry names" : " entries name")
          << " a casefile CURRENT does not have; taken as --force asks\n";
    // A file of no records (a header alone) changes nothing: no backup is
    // taken, and appending leaves the table as it is.
    if (plan.records == 0 && !replace) {
      out << "no records in " << o.positional[1] << "; " << table << " is as it was\n";
      return kDone;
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
      run::restore_backup(office.data_dir(), backup, Office::stamp(),
                          office.drives().backups_kept());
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
