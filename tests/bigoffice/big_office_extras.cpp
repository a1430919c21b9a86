// The parts of the large office that need the program's own settings and
// lookup: SCREEN.SYS, VARO.MEM and PRINTER.SYS, and the lookup arrays.
#include <string>
#include <vector>

#include "big_office.h"
#include "data/arrays.h"
#include "data/memfile.h"
#include "data/workspace.h"
#include "run/run.h"
#include "upkeep/lookup.h"

namespace bigoffice {
namespace fs = std::filesystem;

namespace {

void settings(const fs::path& dir) {
  data::save_mem(dir / "SCREEN.SYS", run::Settings{}.write());
  run::Firm firm;
  firm.M_NAME8 = "BIG OFFICE LAW FIRM";
  firm.M_STREE8 = "1 COURTHOUSE SQUARE";
  firm.M_STATE8 = "SPRINGFIELD, IL 62701";
  firm.M_PHONE8 = "217-555-0100";
  data::save_mem(dir / "VARO.MEM", firm.write());
  data::save_mem(dir / "PRINTER.SYS", run::PrinterSettings{}.write());
}

// The lookup arrays as the rebuild writes them: a client line for every
// casefile in name order, code lines in description order, at most 4096
// of each kind.
void arrays(const fs::path& dir) {
  constexpr size_t kMax = 4096;
  data::Workspace db(dir);
  db.use("CURRENT", {"CURRNAME"});
  std::vector<std::string> a1;
  for (auto& a = db.current(); !a.eof(); a.skip()) a1.push_back(run::client_line(a));
  data::SAVEARRAY(dir, "Name", a1);
  db.use("TWO", {"CODE1"});
  std::vector<std::string> a2, a3;
  for (auto& a = db.current(); !a.eof(); a.skip()) {
    std::string code = a.str("CODE");
    bool first = !code.empty() && code[0] >= '0' && code[0] <= '9';
    auto& to = first ? a2 : a3;
    if (to.size() < kMax) to.push_back(a.str("DESCRIPT") + " - " + code);
  }
  data::SAVEARRAY(dir, "Code1", a2);
  data::SAVEARRAY(dir, "Code2", a3);
}

}  // namespace

void make(const fs::path& dir, const Plan& plan) {
  make_tables(dir, plan);
  if (plan.settings) settings(dir);
  if (plan.arrays) arrays(dir);
}

}  // namespace bigoffice
