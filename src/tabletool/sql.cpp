// lawdesk-table sql [FILE] [--office DIR]: every table of the office as a
// PostgreSQL script, for a practice that moves its figures into a database
// or a reporting tool: for each table a CREATE TABLE of real types (text,
// numeric(w,d) or integer, date, boolean), its records by COPY, an index
// for each of its index files made of plain fields, and a primary key
// where the office has one (the key of a table whose index of one field
// holds every value once, none blank).  Names are lower case and quoted,
// so that fields named as SQL words (INHELP's LEFT and RIGHT) load as they
// are; texts are UTF-8 (the tables hold code page 437) without the blanks
// that pad them; a blank number, date or logical is NULL.  A column
// "deleted" tells the records marked deleted, which the tables keep until
// they are packed.  The script runs in one transaction.
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/text.h"
#include "data/keys.h"
#include "data/schema.h"
#include "data/workspace.h"
#include "tabletool/commands.h"
#include "tabletool/csvfile.h"
#include "tabletool/office.h"
#include "tabletool/options.h"
#include "tabletool/report_table.h"

namespace tabletool {

namespace {

constexpr std::string_view kUsage = "usage: lawdesk-table sql [FILE] [--office DIR]\n";

void sql_help(std::ostream& os) {
  os << kUsage
     << "\nWrites every table of the office (HISTORY and BILLS, the closed months,\n"
        "among them) as a PostgreSQL script: CREATE TABLE with real types (text,\n"
        "numeric, integer, date, boolean), the records by COPY, an index for each\n"
        "index file of plain fields and a primary key where the office has one.\n"
        "Table and field names are lower case and quoted; texts are UTF-8; a blank\n"
        "number, date or logical is NULL; the column \"deleted\" is true for records\n"
        "marked deleted.  Load it with: psql -v ON_ERROR_STOP=1 -f FILE DATABASE\n"
        "FILE (default, or \"-\": standard output) is replaced whole.  The office is\n"
        "DIR (default: the current directory).\n";
}

std::string sql_name(std::string_view name) {
  std::string out = "\"";
  for (char c : base::lower(name)) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string sql_type(const data::FieldDef& f) {
  switch (f.type) {
    case data::FieldType::Numeric:
      if (f.decimals == 0 && f.width <= 9) return "integer";
      return "numeric(" + std::to_string(f.width) + "," + std::to_string(f.decimals) + ")";
    case data::FieldType::Date:
      return "date";
    case data::FieldType::Logical:
      return "boolean";
    default:
      return "text";
  }
}

// A value as COPY's text form reads it.
void copy_text(std::string& out, std::string_view utf8) {
  for (char c : utf8) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\0':
        break;  // no text of PostgreSQL holds one
      default:
        out += c;
    }
  }
}

void copy_value(std::string& out, const data::RecordReader& rec, std::string_view bytes, int f,
                const data::FieldDef& def) {
  const std::string_view raw = rec.raw(bytes, f);
  switch (def.type) {
    case data::FieldType::Numeric: {
      if (base::trim(raw).empty()) {
        out += "\\N";
        return;
      }
      const base::Decimal v = rec.num(bytes, f);
      out += v.to_string(std::min(def.decimals, 2));
      return;
    }
    case data::FieldType::Date: {
      const base::Date d = rec.date(bytes, f);
      if (d.empty()) {
        out += "\\N";
        return;
      }
      const std::string s = d.dtos();
      out += s.substr(0, 4) + "-" + s.substr(4, 2) + "-" + s.substr(6, 2);
      return;
    }
    case data::FieldType::Logical: {
      const char c = raw.empty() ? ' ' : raw[0];
      out += c == 'T' || c == 't' || c == 'Y' || c == 'y'   ? "t"
             : c == 'F' || c == 'f' || c == 'N' || c == 'n' ? "f"
                                                            : "\\N";
      return;
    }
    case data::FieldType::Memo:
      copy_text(out, to_utf8(rec.str(bytes, f)));
      return;
    default:
      copy_text(out, to_utf8(base::rtrim(rec.str(bytes, f))));
  }
}

// The index files of a table whose keys are whole plain fields, as the
// columns of each.
std::vector<std::pair<std::string, std::vector<std::string>>> plain_indexes(
    const std::string& table, const data::Area& a) {
  std::vector<std::pair<std::string, std::vector<std::string>>> out;
  for (const data::IndexDef& ix : data::office_indexes()) {
    if (ix.table != table) continue;
    const auto* pieces = data::key_pieces(ix.key);
    if (!pieces) continue;
    std::vector<std::string> cols;
    bool plain = true;
    for (const data::KeyPiece& p : *pieces) {
      plain =
          plain && p.from == 0 && p.length == std::string::npos && !p.upper && a.has_field(p.field);
      cols.push_back(p.field);
    }
    if (plain) out.emplace_back(ix.file, cols);
  }
  return out;
}

void write_table(std::ostream& os, data::Workspace& db, const std::string& table) {
  db.select(db.next_free_area());
  db.use(table);
  data::Area& a = db.current();
  const std::vector<data::FieldDef>& fields = a.fields();
  const auto indexes = plain_indexes(table, a);
  // A primary key: an index of one field whose values are all there once.
  std::string key;
  int key_field = -1;
  for (const auto& [file, cols] : indexes)
    if (cols.size() == 1 && key.empty()) {
      key = cols[0];
      for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name == key) key_field = static_cast<int>(i);
    }
  std::set<std::string> seen;
  bool unique = key_field >= 0;

  os << "\nCREATE TABLE " << sql_name(table) << " (\n  \"deleted\" boolean NOT NULL";
  for (const data::FieldDef& f : fields) os << ",\n  " << sql_name(f.name) << " " << sql_type(f);
  os << "\n);\n";
  os << "COPY " << sql_name(table) << " (\"deleted\"";
  for (const data::FieldDef& f : fields) os << ", " << sql_name(f.name);
  os << ") FROM stdin;\n";
  // The records go out a piece at a time: a table is never held whole.
  const data::RecordReader rec(a);
  std::string rows;
  a.scan([&](uint32_t, std::string_view bytes) {
    rows += data::RecordReader::deleted(bytes) ? "t" : "f";
    for (size_t i = 0; i < fields.size(); ++i) {
      rows += '\t';
      copy_value(rows, rec, bytes, static_cast<int>(i), fields[i]);
    }
    rows += '\n';
    if (rows.size() > (1 << 20)) {
      os << rows;
      rows.clear();
    }
    if (unique) {
      const std::string v = base::rtrim(rec.str(bytes, key_field));
      unique = !v.empty() && seen.insert(v).second;
    }
  });
  db.close();
  os << rows << "\\.\n";
  if (unique)
    os << "ALTER TABLE " << sql_name(table) << " ADD PRIMARY KEY (" << sql_name(key) << ");\n";
  for (const auto& [file, cols] : indexes) {
    if (unique && cols.size() == 1 && cols[0] == key) continue;
    os << "CREATE INDEX " << sql_name(table + "_" + file) << " ON " << sql_name(table) << " (";
    for (size_t i = 0; i < cols.size(); ++i) os << (i ? ", " : "") << sql_name(cols[i]);
    os << ");\n";
  }
}

}  // namespace

int sql(const Args& args, std::ostream& out, std::ostream& err) {
  NamedOptions o;
  auto bad = [&](const std::string& why) {
    err << "lawdesk-table sql: " << why << "\n" << kUsage;
    return kBadLine;
  };
  if (auto why = read_named(args, {}, o)) return bad(*why);
  if (o.help) {
    sql_help(out);
    return kDone;
  }
  if (o.positional.size() > 1) return bad("one FILE at most");
  try {
    Office office(o.office, false);
    write_output(
        o.positional.empty() || o.positional[0] == "-" ? "" : o.positional[0],
        [&](std::ostream& os) {
          os << "-- The tables of the office " << office.data_dir().string()
             << ", written by lawdesk-table sql.\n"
                "SET client_encoding = 'UTF8';\n"
                "SET standard_conforming_strings = on;\n"
                "BEGIN;\n";
          office.in_run([&] {
            data::Workspace& db = office.run().db;
            for (const data::TableDef& t : data::office_tables()) {
              if (t.name == "TEMP" || !db.file_exists(t.name + ".DBF")) continue;
              write_table(os, db, t.name);
            }
            db.close_all();
          });
          os << "\nCOMMIT;\n";
        },
        out);
    return kDone;
  } catch (const std::exception& e) {
    err << "lawdesk-table sql: " << e.what() << "\n";
    return kFailed;
  }
}

}  // namespace tabletool
