// lawdesk-table export TABLE [FILE.csv] [--deleted] [--bom] [--office DIR]: a
// table of the office as a CSV file for a spreadsheet: a header row of the
// field names, then every record in record order (those marked deleted only
// with --deleted, and then behind a first column DELETED holding "*" for
// them); with --bom the file begins with the UTF-8 byte order mark that some
// spreadsheets need to read it as UTF-8.
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "data/workspace.h"
#include "tabletool/commands.h"
#include "tabletool/csvfile.h"
#include "tabletool/office.h"
#include "tabletool/options.h"
#include "tabletool/values.h"

namespace tabletool {

namespace {

constexpr std::string_view kUsage =
    "usage: lawdesk-table export TABLE [FILE.csv] [--deleted] [--bom] [--office DIR]\n";

void export_help(std::ostream& os) {
  os << kUsage
     << "\nWrites a table of the office (CURRENT, CLOSED, SERVICE, CODEFIVE, TWO,\n"
        "REMCAL, DBPRINT, INHELP) as a CSV file: a header row of the field names,\n"
        "then every record in the table's order.  Character fields lose the blanks\n"
        "that pad them, numbers are as the field holds them, dates YYYY-MM-DD,\n"
        "logicals T or F, memos their whole text; an empty value is a blank field.\n"
        "The text is UTF-8.  Records marked deleted are left out; with --deleted\n"
        "they are written too, and a first column DELETED holds \"*\" for them.\n"
        "With --bom the file begins with the UTF-8 byte order mark (EF BB BF), for\n"
        "spreadsheets that read a CSV file without it in another character set;\n"
        "import passes over the mark.\n"
        "FILE.csv (default, or \"-\": standard output) is replaced whole.  The\n"
        "office is DIR (default: the current directory).\n";
}

}  // namespace

int export_table(const Args& args, std::ostream& out, std::ostream& err) {
  Options o;
  if (auto end = read_command_line(
          args, {"export", kUsage, export_help, {"--deleted", "--bom"}, 1, 2}, o, out, err))
    return *end;
  const std::optional<std::string> known = office_table("export", o.positional[0], kUsage, err);
  if (!known) return kBadLine;
  const std::string& table = *known;
  try {
    Office office(o.office, false);
    // The byte order mark, when asked for, before the header row.
    std::string csv = o.flags.count("--bom") ? "\xEF\xBB\xBF" : "";
    office.in_run([&] {
      auto& db = office.run().db;
      db.use(table);
      csv += table_csv(db.current(), o.flags.count("--deleted") > 0);
      db.close_all();
    });
    write_output(o.positional.size() == 2 ? o.positional[1] : "", csv, out);
    return kDone;
  } catch (const std::exception& e) {
    err << "lawdesk-table export: " << e.what() << "\n";
    return kFailed;
  }
}

}  // namespace tabletool
