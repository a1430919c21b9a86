// lawdesk-table reindex [DIR]: the reindex of Utilities / Files from the
// shell (the index files of CURRENT, CLOSED, SERVICE, TWO and REMCAL built
// again from their tables), and with it what else is made from the tables:
// the carried entries' and the help table's index files, the lookup arrays
// and their files (with the code array's index), and the printer list,
// which the next printer selection makes again.  For an office whose
// tables another program changed.
#include <ostream>
#include <string>

#include "base/files.h"
#include "tabletool/commands.h"
#include "tabletool/office.h"
#include "tabletool/options.h"
#include "upkeep/lookup.h"
#include "upkeep/rindex.h"

namespace tabletool {

namespace {

constexpr std::string_view kUsage = "usage: lawdesk-table reindex [DIR]\n";

void reindex_help(std::ostream& os) {
  os << kUsage
     << "\nRebuilds the office's index files from its tables, as Utilities / Files\n"
        "does (CURRNMBR, CURRNAME, CLOSNMBR, CLOSNAME, SFILE_NMBR, CODE, REMCAL,\n"
        "CRITICAL, FILENMBR), and with them the other files made from the tables:\n"
        "CODEFIVE.NTX, INHELP.NTX (when there is help), the lookup arrays NAME.ARR,\n"
        "CODE1.ARR and CODE2.ARR with CODE1.NTX, as Utilities / Lookup makes them,\n"
        "and the printer list PRINTER.ARR, which the next printer selection makes\n"
        "again.  For an office whose tables another program changed.  The office\n"
        "is DIR (default: the current directory).\n";
}

// Every file the office makes from its tables, made again.
void rebuild_office(Office& office) {
  run::Run& run = office.run();
  run.use_data_dir();
  run::RINDEX(run);
  run.use_data_dir();
  run.db.use("CODEFIVE");
  run.db.current().create_index("CODEFIVE", "file_nmbr+DTOS(DATE)");
  if (run.db.file_exists("INHELP.DBF")) {
    run.db.use("INHELP");
    run.db.current().create_index("INHELP", "lookit");
  }
  run.db.close_all();
  run::MAKE_NAME(run);
  run::MAKE_1CODE(run);
  run::MAKE_2CODE(run);
  base::erase_file(office.prog_dir(), "PRINTER.ARR");
  run.use_data_dir();
}

}  // namespace

int reindex(const Args& args, std::ostream& out, std::ostream& err) {
  Options o;
  if (auto end =
          read_command_line(args, {"reindex", kUsage, reindex_help, {}, 0, 1, true}, o, out, err))
    return *end;
  try {
    Office office(o.office, true);
    office.begin_writing();
    office.in_run([&] { rebuild_office(office); });
    office.done();
    out << "index files and lookup arrays rebuilt in " << office.data_dir().string() << "\n";
    return kDone;
  } catch (const std::exception& e) {
    err << "lawdesk-table reindex: " << e.what() << "\n";
    return kFailed;
  }
}

}  // namespace tabletool
