// lawdesk-table check [DIR]: every file of the office verified, one line
// per file: each table (its header and every field of every record), its
// memo file (every memo a record refers to), each of its index files (read
// as the program reads it, and every entry against the record it names:
// the key the record gives, every record once, the keys in order), and the
// settings, firm, printer and array files of the program directory.
// A table whose code page mark another program wiped (a spreadsheet saving
// it in dBASE format) is told; with --repair the mark of code page 437 is
// written back into it, after a dated backup of the tables it changes.
// Exit code 1 when anything is wrong.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/files.h"
#include "base/text.h"
#include "billing/widen.h"
#include "data/arrays.h"
#include "data/dbf.h"
#include "data/memfile.h"
#include "data/ntx.h"
#include "data/recovery.h"
#include "data/schema.h"
#include "data/workspace.h"
#include "office/backup.h"
#include "tabletool/commands.h"
#include "tabletool/csvfile.h"
#include "tabletool/office.h"
#include "tabletool/options.h"
#include "tabletool/rules.h"
#include "tabletool/values.h"

namespace tabletool {

namespace {

constexpr std::string_view kUsage = "usage: lawdesk-table check [DIR] [--repair]\n";

void check_help(std::ostream& os) {
  os << kUsage
     << "\nVerifies every file of the office in DIR (default: the current directory)\n"
        "and writes one line for each: \"ok\" and what it holds, or what is wrong.\n"
        "Tables: the header, and every field of every record readable as its type.\n"
        "Memo files: every memo text a record refers to.  Index files: read as\n"
        "lawdesk reads them, and every entry against its table (the key each\n"
        "record gives, every record once, the keys in order).  The settings, firm,\n"
        "printer and lookup array files of the program directory: readable.\n"
        "A table whose code page mark (byte 29 of its header) is blank, as some\n"
        "programs leave a table they saved, is wrong: lawdesk reads it as code\n"
        "page 437, other programs may not.  With --repair the mark of code page\n"
        "437 is written back into each such table, after a dated backup of them\n"
        "in BACKUP/ of the data directory, and then the office is checked.\n"
        "Exit code 0 when all is well, 1 when anything is wrong; \"lawdesk-table\n"
        "reindex\" rebuilds the index files and the lookup arrays.\n";
}

struct Report {
  std::ostream& out;
  int wrong = 0;
  const std::set<std::string>* changed = nullptr;  // tables another program changed
  // The casefile numbers of CURRENT (packed), once it was read.
  std::optional<std::vector<uint64_t>> casefiles;
  void ok(const std::string& file, const std::string& what) {
    out << file << ": ok" << (what.empty() ? "" : ", " + what) << "\n";
  }
  bool changed_elsewhere(const std::string& table) const {
    return changed && changed->count(table) > 0;
  }
  void bad(const std::string& file, const std::string& why) {
    out << file << ": WRONG: " << why << "\n";
    ++wrong;
  }
};

std::string plural(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string shown(std::string_view key) {
  return "\"" + to_utf8(base::rtrim(key)) + "\"";
}

// The first faults of a kind, and how many there were.
struct Faults {
  static constexpr size_t kShown = 5;
  std::vector<std::string> first;
  size_t count = 0;
  void add(const std::string& f) {
    if (count++ < kShown) first.push_back(f);
  }
  std::string text() const {
    std::string t;
    for (const std::string& f : first) t += (t.empty() ? "" : "; ") + f;
    return count > first.size() ? t + " (and " + std::to_string(count - first.size()) + " more)"
                                : t;
  }
};

// An index file's entries against the table open in `area` (record order).
std::string index_fault(data::Area& area, const data::IndexDef& ix, const data::NtxContents& c,
                        bool all_records) {
  if (!base::iequals(base::trim(c.key_text), ix.key))
    return "its key is \"" + base::trim(c.key_text) + "\", not \"" + ix.key + "\"";
  const data::KeyDef* key = data::find_key(ix.key);
  if (!key) return "no key \"" + ix.key + "\" is known";
  if (c.key_length != key->length)
    return "its keys are " + std::to_string(c.key_length) + " characters long, not " +
           std::to_string(key->length);
  const uint32_t n = area.reccount();
  std::vector<bool> seen(n + 1, false);
  for (size_t i = 0; i < c.entries.size(); ++i) {
    const data::IndexEntry& e = c.entries[i];
    if (e.recno < 1 || e.recno > n)
      return "it names record " + std::to_string(e.recno) + ", the table has " +
             plural(n, "record", "records");
    if (seen[e.recno]) return "record " + std::to_string(e.recno) + " is in it twice";
    seen[e.recno] = true;
    if (i > 0 && e.key < c.entries[i - 1].key)
      return "its keys are out of order: " + shown(c.entries[i - 1].key) + " (record " +
             std::to_string(c.entries[i - 1].recno) + ") before " + shown(e.key) + " (record " +
             std::to_string(e.recno) + ")";
    area.go_to(e.recno);
    const std::string holds = base::pad(key->build(area), static_cast<size_t>(c.key_length));
    if (holds != e.key)
      return "record " + std::to_string(e.recno) + " is filed under " + shown(e.key) +
             " but gives " + shown(holds);
  }
  if (all_records)
    for (uint32_t r = 1; r <= n; ++r)
      if (!seen[r]) return "record " + std::to_string(r) + " is not in it";
  return "";
}

// An index read as the program reads it: opened with its table and walked
// from the first key to the last.
std::string walk_fault(data::Workspace& db, const std::string& table, const data::IndexDef& ix,
                       size_t entries) {
  db.use(table, {ix.file});
  data::Area& a = db.current();
  size_t walked = 0;
  for (a.go_top(); !a.eof() && walked <= entries; a.skip()) ++walked;
  db.close();
  if (walked != entries)
    return "a walk through it meets " + std::to_string(walked) + " keys of its " +
           std::to_string(entries);
  return "";
}

// A file put back as it was when the scope ends (or removed, when it was
// not there).
class KeepFile {
 public:
  explicit KeepFile(std::filesystem::path file) : file_(std::move(file)) {
    std::error_code ec;
    if (std::filesystem::exists(file_, ec)) bytes_ = base::read_file(file_);
  }
  ~KeepFile() {
    try {
      if (bytes_)
        base::write_file_atomic(file_, *bytes_, false);
      else
        std::filesystem::remove(file_, ec_);
    } catch (const std::exception&) {  // the check's answer stands
    }
  }
  KeepFile(const KeepFile&) = delete;
  KeepFile& operator=(const KeepFile&) = delete;

 private:
  std::filesystem::path file_;
  std::optional<std::string> bytes_;
  std::error_code ec_;
};

using base::Fd;

// The code page mark of a table file (byte 29 of its header), or nullopt
// when the file has no header to read it from (the table check tells why).
std::optional<uint8_t> code_page_mark(const std::filesystem::path& dbf) {
  Fd fd(::open(dbf.c_str(), O_RDONLY));
  char head[32];
  if (fd.get() < 0 || ::pread(fd.get(), head, sizeof head, 0) != sizeof head) return std::nullopt;
  return static_cast<uint8_t>(head[29]);
}

// A mark another program blanked: the table is read as code page 437, the
// code page every table of the office is written in.
bool mark_wiped(const std::filesystem::path& dbf) {
  return code_page_mark(dbf) == uint8_t{0};
}

constexpr const char* kWipedMark =
    "its code page mark is blank (another program saved it so): lawdesk reads it as code "
    "page 437, other programs may not; \"lawdesk-table check --repair\" marks it again";

// Writes the mark of code page 437 into a table file, synced.
void put_mark_back(const std::filesystem::path& dbf) {
  Fd fd(::open(dbf.c_str(), O_WRONLY));
  const char mark = static_cast<char>(data::kCodePage437);
  if (fd.get() < 0 || ::pwrite(fd.get(), &mark, 1, 29) != 1 || ::fsync(fd.get()) != 0)
    throw base::FileError(dbf.string(), errno, "cannot write " + dbf.string());
}

// Index files the program cannot do without; the others (the code array's,
// the carried entries', the help table's) are made by their owners when
// first needed.
bool made_when_needed(const data::IndexDef& ix) {
  return ix.file == "CODE1" || ix.file == "CODEFIVE" || ix.file == "INHELP";
}

void check_indexes(Report& r, data::Workspace& db, const std::string& table, bool table_sound) {
  for (const data::IndexDef& ix : data::office_indexes()) {
    if (ix.table != table) continue;
    const std::string name = ix.file + ".NTX";
    const auto path = base::find_file(db.directory(), name);
    if (!path) {
      if (!made_when_needed(ix)) r.bad(name, "missing; \"lawdesk-table reindex\" makes it");
      continue;
    }
    if (!table_sound) {
      r.bad(name, "not checked: its table " + table + ".DBF cannot be read");
      continue;
    }
    try {
      const data::NtxContents c = data::parse_ntx(base::read_file(*path), name);
      db.use(table);
      std::string fault = index_fault(db.current(), ix, c, ix.file != "CODE1");
      db.close();
      if (fault.empty()) fault = walk_fault(db, table, ix, c.entries.size());
      if (fault.empty())
        r.ok(name, plural(c.entries.size(), "key", "keys"));
      else
        r.bad(name, fault + "; \"lawdesk-table reindex\" rebuilds it");
    } catch (const std::exception& e) {
      db.close_all();
      r.bad(name, std::string(e.what()) + "; \"lawdesk-table reindex\" rebuilds it");
    }
  }
}

// Whether an error of opening a table is its memo file's.
bool memo_error(const std::exception& e, const std::string& table) {
  if (const auto* f = dynamic_cast<const base::FileError*>(&e))
    return base::iequals(std::filesystem::path(f->file()).extension().string(), ".DBT");
  return base::upper(e.what()).find(table + ".DBT") != std::string::npos;
}

void check_table(Report& r, data::Workspace& db, const data::TableDef& def) {
  const std::string name = def.name + ".DBF";
  if (!base::find_file(db.directory(), name)) {
    // The help table is made when help is first written; TEMP is transient.
    // The closed months' tables of an older office come with its next close.
    if (def.name == "HISTORY" || def.name == "BILLS")
      r.ok(name, "not made yet (the next month-end close makes it)");
    else if (def.name != "INHELP" && def.name != "TEMP")
      r.bad(name, "missing");
    return;
  }
  try {
    db.use(def.name);
  } catch (const std::exception& e) {
    db.close_all();
    if (memo_error(e, def.name)) {
      r.bad(name, "not checked: its memo file cannot be read");
      r.bad(def.name + ".DBT", e.what());
    } else {
      r.bad(name, e.what());
    }
    check_indexes(r, db, def.name, false);
    return;
  }
  data::Area& a = db.current();
  Faults records, memos, warnings;
  size_t memo_texts = 0;
  bool has_memo = false;
  const uint32_t n = a.reccount();
  // What the screens let into the table, record by record.
  const std::vector<data::FieldDef> fields = a.fields();
  Rules rules(def.name, fields);
  if (rules.names_casefiles() && r.casefiles) rules.set_casefiles(*r.casefiles);
  const bool entries_checked = !rules.names_casefiles() || r.casefiles.has_value();
  std::vector<uint64_t> casefiles;
  const Rules::Report rule_fault = [&](int64_t rec, const Rules::Fault& f) {
    if (f.unknown_casefile && !entries_checked) return;
    records.add("record " + std::to_string(rec) + " " + fields[static_cast<size_t>(f.field)].name +
                ": " + f.what);
  };
  for (uint32_t rec = 1; rec <= n; ++rec) {
    a.go_to(rec);
    rules.record([&](int f) { return a.str(fields[static_cast<size_t>(f)].name); }, rec,
                 rule_fault);
    if (def.name == "CURRENT") casefiles.push_back(packed_key(a.str("FILE_NMBR")));
    for (const data::FieldDef& f : a.fields()) {
      const std::string at = "record " + std::to_string(rec) + " " + f.name + " ";
      if (f.type == data::FieldType::Memo) {
        has_memo = true;
        try {
          if (!a.str(f.name).empty()) ++memo_texts;
        } catch (const std::exception& e) {
          memos.add(at + e.what());
        }
        continue;
      }
      const std::string fault = stored_fault(a.str(f.name), f);
      if (!fault.empty()) records.add(at + fault);
      const std::string warning = stored_warning(a.str(f.name), f);
      if (!warning.empty()) warnings.add(at + warning);
    }
  }
  db.close();
  rules.finish([](int64_t rec) { return "record " + std::to_string(rec); }, rule_fault);
  if (def.name == "CURRENT") r.casefiles = std::move(casefiles);
  if (const auto path = base::find_file(db.directory(), name); path && mark_wiped(*path))
    records.add(kWipedMark);
  const std::string elsewhere =
      r.changed_elsewhere(def.name)
          ? "; changed by another program since lawdesk last wrote it (lawdesk rebuilds its "
            "indexes and lookup arrays when it next opens it)"
          : "";
  // Balance fields of an older office, which large figures do not fit.
  for (const data::FieldDef& f : fields) {
    if (f.type != data::FieldType::Numeric || !base::iequals(f.name, "PREV_BAL") ||
        f.width >= billing::kWideBalance)
      continue;
    warnings.add("its balance fields are N " + std::to_string(f.width) + "," +
                 std::to_string(f.decimals) +
                 " as an older office's (\"lawdesk-table widen\" makes them N 12,2)");
  }
  const std::string warned = warnings.count ? "; warning: " + warnings.text() : "";
  if (records.count)
    r.bad(name, records.text() + warned + elsewhere);
  else
    r.ok(name, plural(n, "record", "records") + warned + elsewhere);
  if (has_memo) {
    if (memos.count)
      r.bad(def.name + ".DBT", memos.text());
    else
      r.ok(def.name + ".DBT", plural(memo_texts, "memo text", "memo texts"));
  }
  check_indexes(r, db, def.name, true);
}

// The memory-variable and array files of the program directory, when there.
void check_program_files(Report& r, const std::filesystem::path& prog) {
  for (const char* mem : {"VARO.MEM", "PRINTER.SYS"}) {
    const auto path = base::find_file(prog, mem);
    if (!path) continue;
    try {
      const size_t n = data::restore_mem(*path).all().size();
      r.ok(mem, plural(n, "value", "values"));
    } catch (const std::exception& e) {
      r.bad(mem, e.what());
    }
  }
  for (const char* arr : {"NAME.ARR", "CODE1.ARR", "CODE2.ARR", "PRINTER.ARR"}) {
    if (!base::find_file(prog, arr)) continue;
    try {
      const std::vector<std::string> lines = data::read_array(prog, arr);
      r.ok(arr, plural(lines.size(), "line", "lines"));
    } catch (const std::exception& e) {
      r.bad(arr, std::string(e.what()) + "; \"lawdesk-table reindex\" makes it again");
    }
  }
}

// The mark of code page 437 written back into every table whose mark was
// wiped, after a backup of those tables; false (told on `err`) when the
// backup or a write failed.
bool repair_marks(Office& office, std::ostream& out, std::ostream& err) {
  std::vector<std::string> tables;
  std::vector<std::filesystem::path> files;
  for (const data::TableDef& t : data::office_tables()) {
    const auto path = base::find_file(office.data_dir(), t.name + ".DBF");
    if (path && mark_wiped(*path)) {
      tables.push_back(t.name);
      files.push_back(*path);
    }
  }
  if (tables.empty()) return true;  // nothing written, no backup
  try {
    office.begin_writing();
    const std::filesystem::path backup = run::make_backup(
        office.data_dir(), Office::stamp(), "REPAIR", tables, office.drives().backups_kept());
    for (size_t i = 0; i < files.size(); ++i) {
      put_mark_back(files[i]);
      out << tables[i] << ".DBF: code page mark of code page 437 put back; the table before is in "
          << backup.string() << "\n";
    }
    office.done();
    return true;
  } catch (const std::exception& e) {
    err << "lawdesk-table check: " << e.what() << "\n";
    return false;
  }
}

}  // namespace

int check(const Args& args, std::ostream& out, std::ostream& err) {
  Options o;
  if (auto end = read_command_line(args, {"check", kUsage, check_help, {"--repair"}, 0, 1, true}, o,
                                   out, err))
    return *end;
  const bool repair = o.flags.count("--repair") > 0;
  Report r{out, 0, nullptr, std::nullopt};
  std::optional<Office> office;
  try {
    office.emplace(o.office, repair);
  } catch (const Refused& e) {
    err << "lawdesk-table check: " << e.what() << "\n";
    return kFailed;
  } catch (const run::OfficeInUse& e) {
    err << "lawdesk-table check: " << e.what() << "\n";
    return kFailed;
  } catch (const std::exception& e) {
    // The settings of the office directory itself.
    const char* file = base::file_exists(o.office, "SCREEN.SYS") &&
                               std::string(e.what()).find("LAWDESK.CFG") == std::string::npos
                           ? "SCREEN.SYS"
                           : "LAWDESK.CFG";
    r.bad(file, e.what());
    return kFailed;
  }
  if (base::file_exists(o.office, "SCREEN.SYS")) r.ok("SCREEN.SYS", "");
  if (repair && !repair_marks(*office, out, err)) return kFailed;
  {
    // The check changes nothing: a table another program changed is told,
    // and lawdesk still sees the change when it next opens the table.
    KeepFile stamps(office->data_dir() / data::kStampFile);
    std::set<std::string> changed;
    office->run().db.on_outside_change(
        [&](data::Workspace&, const std::string& table) { changed.insert(table); });
    r.changed = &changed;
    try {
      office->in_run([&] {
        for (const data::TableDef& t : data::office_tables()) check_table(r, office->run().db, t);
      });
    } catch (const std::exception& e) {
      r.bad("the office", e.what());
    }
    office->run().db.close_all();
    r.changed = nullptr;
  }
  check_program_files(r, office->prog_dir());
  if (r.wrong) {
    out << plural(static_cast<size_t>(r.wrong), "file is", "files are") << " wrong\n";
    return kFailed;
  }
  return kDone;
}

}  // namespace tabletool
