// lawdesk-table widen [DIR]: the balance fields of an older office's
// casefile tables (CURRENT, CLOSED: BEGIN_BAL, PREV_BAL, SER_BAL, EXP_BAL,
// PAY_BAL, TPREV_BAL as N 8,2) widened to N 12,2, after a dated backup of
// the tables, each table as a journaled step that the next start of
// lawdesk finishes after a kill.  An office whose fields are wide already
// is left as it is, without a backup.
#include "billing/widen.h"

#include <ostream>
#include <string>
#include <vector>

#include "office/backup.h"
#include "office/journal.h"
#include "tabletool/commands.h"
#include "tabletool/office.h"
#include "tabletool/options.h"

namespace tabletool {

namespace {

constexpr std::string_view kUsage = "usage: lawdesk-table widen [DIR]\n";

void widen_help(std::ostream& os) {
  os << kUsage
     << "\nWidens the balance fields of an office made before they were N 12,2\n"
        "(BEGIN_BAL, PREV_BAL, SER_BAL, EXP_BAL, PAY_BAL and TPREV_BAL of CURRENT\n"
        "and CLOSED, N 8,2 in older offices, which a balance of 100,000.00 or more\n"
        "does not fit) to N 12,2.  Every record, deletion mark and memo text stays\n"
        "as it was.  A dated backup of the tables goes to BACKUP/ of the data\n"
        "directory first (WIDEN); each table is widened as a step of the journal,\n"
        "which the next start of lawdesk finishes if the command is cut short.  An\n"
        "office whose balance fields are wide already is left as it is.  The\n"
        "office is DIR (default: the current directory).\n";
}

}  // namespace

int widen(const Args& args, std::ostream& out, std::ostream& err) {
  Options o;
  if (auto end =
          read_command_line(args, {"widen", kUsage, widen_help, {}, 0, 1, true}, o, out, err))
    return *end;
  try {
    Office office(o.office, true);
    if (run::Journal::read(office.data_dir()))
      throw Refused("a step of lawdesk was left unfinished (" + std::string(run::kJournalFile) +
                    "): start lawdesk, which finishes it, then widen");
    std::vector<billing::NarrowTable> narrow;
    office.in_run([&] { narrow = billing::narrow_balance_tables(office.run()); });
    if (narrow.empty()) {
      out << "the balance fields of " << office.data_dir().string()
          << " are N 12,2 already; nothing changed\n";
      return kDone;
    }
    std::vector<std::string> tables;
    for (const auto& t : narrow) tables.push_back(t.table);
    office.begin_writing();
    const std::filesystem::path backup = run::make_backup(
        office.data_dir(), Office::stamp(), "WIDEN", tables, office.drives().backups_kept());
    for (const auto& t : narrow) {
      office.in_run([&] { billing::widen_balances(office.run(), t.table); });
      std::string fields;
      for (const std::string& f : t.fields) fields += (fields.empty() ? "" : ", ") + f;
      out << t.table << ": " << fields << " widened to N 12,2\n";
    }
    office.done();
    out << "the tables before are in " << backup.string() << "\n";
    return kDone;
  } catch (const std::exception& e) {
    err << "lawdesk-table widen: " << e.what() << "\n";
    return kFailed;
  }
}

}  // namespace tabletool
