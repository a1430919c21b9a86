#include "printer/printer_setup.h"

#include <algorithm>
#include <array>
#include <vector>

#include "base/error.h"
#include "base/files.h"
#include "base/text.h"
#include "data/arrays.h"
#include "data/memfile.h"
#include "entry/pick_lists.h"
#include "office/journal.h"
#include "printer/pdf_port.h"
#include "printer/port_factory.h"
#include "printer/ports.h"
#include "run/desks.h"
#include "run/dialogs.h"
#include "run/failure.h"
#include "ui/keys.h"
#include "ui/lightbar.h"
#include "ui/screen.h"

namespace printer {

namespace {

constexpr int kMaxArray = 4096;  // elements an array holds
constexpr std::array<const char*, 5> kPorts{"LPT1", "LPT2", "LPT3", "COM1", "COM2"};

void use_dbprint(run::Run& run) {
  run::with_retry(run, [&] { run.db.use("DBPRINT"); });
}

// A field of the printer table copied as it is stored: a number for a
// numeric field (with its width and decimals), a logical or a date as such,
// a text otherwise; the empty text at end of file.
data::MemValue copied(const data::Area& rec, std::string_view name) {
  if (!rec.used() || !rec.has_field(name) || rec.eof()) return std::string();
  for (const data::FieldDef& f : rec.fields()) {
    if (!base::iequals(f.name, name)) continue;
    switch (f.type) {
      case data::FieldType::Numeric:
        return data::MemNumber{rec.num(name).to_double(), f.width, f.decimals};
      case data::FieldType::Logical:
        return rec.logical(name);
      case data::FieldType::Date:
        return rec.date(name);
      default:
        break;
    }
  }
  return rec.str(name);
}

}  // namespace

void GET_PR_ARR(run::Run& run) {
  run::Proc proc(run, "GET_PR_ARR");
  run.screen.clear_all();
  proc.line(1);
  run.use_data_dir();
  use_dbprint(run);
  data::Area& table = run.db.current();
  std::vector<std::string> names;
  for (table.go_top(); !table.eof() && names.size() < kMaxArray; table.skip())
    names.push_back(table.str("PTR_DESC"));
  run.db.close();
  proc.line(2);
  run.use_prog_dir();
  run::OneWriter one(run);
  data::SAVEARRAY(run.default_dir(), "PRINTER", names);
}

void PTR_SET_UP(run::Run& run) {
  const data::Area& rec = run.db.current();
  auto field = [&rec](std::string_view name) {
    return rec.used() && rec.has_field(name) ? rec.str(name) : std::string();
  };
  auto code = [&field](std::string_view name) { return M_STORE_PA(field(name)); };
  run::PrinterSettings& pr = run.pr;
  pr.PR_PTR_DES = field("PTR_DESC");
  pr.PR_6_LI_PE = code("PARA_1");
  pr.PR_8_LI_PE = code("PARA_2");
  pr.PR_ONBOLD = code("PARA_3");
  pr.PR_OFFBOLD = code("PARA_4");
  pr.PR_ONUNDER = code("PARA_5");
  pr.PR_OFFUNDE = code("PARA_6");
  pr.PR_ONITAL = code("PARA_7");
  pr.PR_OFFITAL = code("PARA_8");
  pr.PR_FORM_FE = code("PARA_F");
  pr.PR_PICA = code("PARA_P");
  pr.PR_ELITE = code("PARA_E");
  pr.PR_COMPRES = code("PARA_C");
  pr.PR_LT_QUAL = code("PARA_Q");
  pr.PR_DRAFT = code("PARA_N");
  pr.PR_ONWIDE = code("PARA_D");
  pr.PR_OFFWIDE = code("PARA_S");
  pr.PR_ONMARGI = code("PARA_M");
  pr.PR_OFFMARG = code("PARA_O");
  pr.PR_RESET = code("PARA_R");
  pr.PR_PATH = copied(rec, "PTR_PATH");
  pr.PR_PAGE_LE = copied(rec, "PAGE_LEN");
  pr.PR_MARGIN = copied(rec, "MARGIN");
  pr.loaded = true;
}

void PTR_PORT(run::Run& run) {
  run::Proc proc(run, "PTR_PORT");
  ui::Screen& s = run.screen;
  run::ScreenGuard under(s, 7, 7, 13, 12);
  proc.line(1);
  s.clear(7, 7, 13, 12);
  s.box(7, 7, 13, 12, ui::kFrameSingle);
  s.say(7, 9, "Port");

  proc.line(2);
  std::vector<ui::Prompt> prompts;
  for (size_t i = 0; i < kPorts.size(); ++i)
    prompts.push_back({8 + static_cast<int>(i), 8, kPorts[i], ""});
  ui::LightBarOptions options;
  options.wrap = run.wrap;
  int choice = 0;
  {
    ui::PlaceGuard place(run.keys, {"PTR_PORT", 2, ""});
    choice = ui::menu_to(s, run.keys, prompts, 1, options);
  }

  proc.line(3);
  if (choice >= 1 && choice <= static_cast<int>(kPorts.size()))
    run.pr.PR_PORT = kPorts[static_cast<size_t>(choice - 1)];
  proc.line(4);
  open_port(run);
}

void PTR_LOOK_U(run::Run& run) {
  run::Proc proc(run, "PTR_LOOK_U");
  // The list is looked for where file access goes at this moment; once
  // built it stays until it is deleted, even when DBPRINT changes.
  proc.line(1);
  if (!run.db.file_exists("PRINTER.ARR")) GET_PR_ARR(run);

  proc.line(2);
  std::vector<std::string> names;
  auto load = [&](const std::filesystem::path& dir) {
    names.assign(static_cast<size_t>(std::clamp(data::DEC_ARRAY(dir, "PRINTER"), 0, kMaxArray)),
                 "");
    data::RESTARRAY(dir, "PRINTER", names);
  };
  try {
    load(run.default_dir());
  } catch (const base::DataError&) {
    // A list that cannot be read back is made again from the printer table
    // (in the program directory, where it is made).
    GET_PR_ARR(run);
    run.screen.clear(0, 0, 0, 79);
    run.screen.say(0, 0, "PRINTER.ARR could not be read: rebuilt from DBPRINT");
    load(run.default_dir());
  }

  proc.line(3);
  const std::string chosen = entry::LOOK1(run, names, 5, 5, 15, 40, 35, "L");
  // Esc keeps the printer as it was: the working settings, the port and
  // PRINTER.SYS are left alone.
  if (run.keys.last_key() == ui::keys::Esc) return;

  // The first definition whose description holds the chosen text; after
  // Esc (35 blanks) usually none, and every setting is then empty.
  proc.line(4);
  run.use_data_dir();
  use_dbprint(run);
  data::Area& table = run.db.current();
  table.go_top();
  while (!table.eof() && table.str("PTR_DESC").find(chosen) == std::string::npos) table.skip();

  proc.line(5);
  PTR_SET_UP(run);
  proc.line(6);
  PTR_PORT(run);

  proc.line(7);
  run.use_prog_dir();
  save_printer(run);
  run.db.close_all();
}

void save_printer(run::Run& run) {
  const auto file = base::path_for_write(run.default_dir(), "PRINTER.SYS");
  const data::MemVars values = run.pr.write().matching("PR_*");
  run::with_retry(run, [&] { data::save_mem(file, values); });
}

void load_printer(run::Run& run) {
  run::Proc proc(run, "LOAD_PRINTER");
  const auto dir = run.drives.resolve(run.settings.SCRPROG);
  const auto file = base::find_file(dir, "PRINTER.SYS");
  if (!file) return;
  data::MemVars values;
  run::with_retry(run, [&] { values = data::restore_mem(*file); });
  run.pr.read(values.matching("PR_*"));
}

void start_printer(run::Run& run, const char* proc_name) {
  run::Proc proc(run, proc_name);
  proc.line(170);
  load_printer(run);
  proc.line(175);
  run::with_retry(run, [&] { open_port(run); });
}

void open_port(run::Run& run) {
  // Only the five port names reach the port table: a name read from a file
  // never becomes a path of its own.
  std::string name = base::upper(base::trim(run.pr.PR_PORT));
  if (!run::known_port(name)) name = "LPT1";
  run.pr.PR_PORT = name;
  RetryHook retry = [&run](const std::function<void()>& deliver) { run::with_retry(run, deliver); };
  run.printer.set_port(make_port(name, run.drives.port(name), std::move(retry), pdf_setup(run),
                                 run::journal_dir(run) / kJobRecordFile));
}

void close_port(run::Run& run) {
  run.printer.set_port(nullptr);
}

}  // namespace printer
