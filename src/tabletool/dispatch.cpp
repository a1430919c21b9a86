// The table of subcommands, the help text and the choice of a subcommand.
#include <string>

#include "base/files.h"
#include "data/memfile.h"
#include "office/drives.h"
#include "run/run.h"
#include "tabletool/commands.h"

namespace tabletool {

// Routes a command line through one table: dispatch compares the first argument with each row's
// name, and the help text is printed from the same rows, so a new row is both runnable and listed.
// The chosen function's return value is handed back as the exit code. The two path functions stand
// apart from the table; data_directory builds on full_path.
const std::vector<Command>& commands() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const std::vector<Command> kCommands = {
      {"ical", "[DIR] [--from YYYY-MM-DD] [--to YYYY-MM-DD] [FILE.ics]",
       "the docket as an iCalendar file that calendar programs import", ical},
      {"holidays", "[DIR] [YEAR]",
       "the court holidays of a year (default: this one) and their source", holidays},
      {"export", "TABLE [FILE.csv] [--deleted] [--bom] [--office DIR]", "a table as a CSV file",
       export_table},
      {"import", "TABLE FILE.csv [--replace] [--force] [--office DIR]",
       "records from a CSV file into a table", import_table},
      {"check", "[DIR] [--repair]",
       "every table, memo and index file of the office verified (--repair: wiped code page "
       "marks put back)",
       check},
      {"reindex", "[DIR]", "the index files and lookup arrays rebuilt from the tables", reindex},
      {"widen", "[DIR]",
       "an older office's balance fields (N 8,2) widened to N 12,2, after a backup", widen},
      {"restore", "[BACKUPDIR] [--yes]",
       "puts a dated backup of the tables back, after asking (without BACKUPDIR: lists them)",
       restore},
      {"report", "ledger|time|unbilled|aging [--from D] [--to D] [--casefile N] [--csv FILE]",
       "the billing reports (ledger, time, unbilled, aging), printed or as CSV", report},
      {"sql", "[FILE] [--office DIR]", "every table as a PostgreSQL script (psql loads it)", sql},
      {"ledes", "[--month YYYY-MM] [--casefile N] [--codes MAP.csv] [--matters FILE.csv] FILE",
       "a closed month's bills as a LEDES 1998B e-billing file", ledes},
  };
  return kCommands;
}

namespace {

// The caller picks the stream: `out` when help was asked for, `err` after a bad command line.
void usage(std::ostream& os) {
  os << "usage: lawdesk-table COMMAND [ARGUMENTS]\n"
        "       lawdesk-table --help | --version\n\ncommands:\n";
  for (const Command& c : commands())
    os << "  " << c.name << " " << c.usage << "\n      " << c.summary << "\n";
  os << "\nDIR is the office directory (default: the current directory); its tables\n"
        "are found as lawdesk finds them, through SCREEN.SYS and LAWDESK.CFG there.\n"
        "lawdesk-table COMMAND --help tells more of one command.\n";
}

}  // namespace

int dispatch(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    usage(err);
    return kBadLine;
  }
  const std::string& first = args[0];
  if (first == "--help" || first == "-h") {
    usage(out);
    return kDone;
  }
  if (first == "--version") {
    out << "lawdesk-table 0.1.0\n";
    return kDone;
  }
  for (const Command& c : commands()) {
    // The empty case has returned above, so begin() + 1 is valid. The name must match exactly,
    // case included; from {"check", "law"} the subcommand gets {"law"}.
    if (first == c.name) return c.run(Args(args.begin() + 1, args.end()), out, err);
  }
  err << "lawdesk-table: no command \"" << first << "\"\n";
  usage(err);
  return kBadLine;
}

std::filesystem::path full_path(const std::filesystem::path& dir) {
  std::filesystem::path p = std::filesystem::absolute(dir).lexically_normal();
  // In /srv/law, "." becomes "/srv/law/." and then "/srv/law/", whose filename is empty;
  // parent_path drops the separator. The root "/" has no relative part and stays whole.
  if (!p.has_filename() && p.has_relative_path()) p = p.parent_path();  // "/srv/law/"
  return p;
}

std::filesystem::path data_directory(const std::filesystem::path& given) {
  const std::filesystem::path dir = full_path(given);
  const auto screen_sys = base::find_file(dir, "SCREEN.SYS");
  // Returns before LAWDESK.CFG is loaded, so a malformed one raises nothing in an office without
  // SCREEN.SYS.
  if (!screen_sys) return dir;
  run::Drives drives(dir);
  // Has to precede resolve below, which needs the configured drive letters to map SCRDATA.
  drives.load_config();
  run::Settings settings;
  settings.read(data::restore_mem(*screen_sys));
  return drives.resolve(settings.SCRDATA);
}

}  // namespace tabletool
