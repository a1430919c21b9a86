// crash-month: a month of an office run through the real screens with a
// scripted keyboard, for the kill tests (tests/crash/test_crash_month.py).
//
//   crash-month setup DIR          a small office in DIR, started up once
//   crash-month run DIR [FROM [TO]]  start up as lawdesk does (the lock,
//                                  what an interrupted run left, the
//                                  indexes, the arrays, the printer), then
//                                  the steps of the month from step FROM
//                                  (1: all) to step TO (the last)
//   crash-month recover DIR        start up only
//   crash-month steps DIR          the names of the month's steps, one a line
//   crash-month restore DIR        the newest backup of the month-end close
//                                  put back (the office closed)
//
// The run writes "done N" to the descriptor named by LAWDESK_PROGRESS_FD, when one is, after each
// step it finished (with the kill shim's count of write calls so far), and ends as Quit ends the
// program.  A step that may have been under way when the last run was killed is done again when it
// is done again safely, and passed over when it is found done already (an entry, a closed casefile,
// a docket entry).  Exit codes: 0 done, 1 the office is in use, 3 a failure (the failure line on
// standard error), 4 a screen that did not take its keys.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include "app/startup.h"
#include "base/clock.h"
#include "base/decimal.h"
#include "base/error.h"
#include "base/files.h"
#include "base/text.h"
#include "billing/bill_run.h"
#include "billing/close.h"
#include "casefiles/closedc.h"
#include "data/memfile.h"
#include "data/schema.h"
#include "data/workspace.h"
#include "docket/clear.h"
#include "docket/m_da.h"
#include "entry/pb1.h"
#include "office/backup.h"
#include "office/drives.h"
#include "run/failure.h"
#include "run/run.h"
#include "support/office.h"
#include "ui/keyboard.h"
#include "ui/keys.h"
#include "ui/print_device.h"
#include "ui/screen.h"
#include "ui/terminal.h"

namespace {

namespace fs = std::filesystem;
namespace keys = ui::keys;

struct Office {
  explicit Office(const fs::path& dir)
      : db(dir), drives(dir), run(screen, keyboard, db, printer, clock, drives) {
    drives.load_config();
  }
  base::FixedClock clock{*base::Date::from_ymd(2026, 12, 22)};
  ui::Screen screen;
  ui::ScriptedTerminal terminal{&clock};
  ui::Keyboard keyboard{terminal, screen, clock};
  data::Workspace db;
  ui::PrintDevice printer;
  run::Drives drives;
  run::Run run;

  // Each text one Enter after it; an empty text Enter alone.
  void answer(std::initializer_list<std::string_view> fields) {
    for (std::string_view f : fields) {
      terminal.type(f);
      terminal.key(keys::Enter);
    }
  }
  void type(std::string_view text) { terminal.type(text); }
  void key(int k) { terminal.key(k); }

  // Runs a screen over the keys given; a screen left waiting for more is a
  // script gone astray.
  void play(const std::function<void()>& screen_run) {
    try {
      screen_run();
    } catch (const ui::ScriptEnded&) {
      std::cerr << "crash-month: a screen did not take its keys\n";
      std::exit(4);
    }
    if (terminal.pending() != 0) {
      std::cerr << "crash-month: keys were left over\n";
      std::exit(4);
    }
  }

  void open_clients() { support::open_clients(db); }
};

// ---------------------------------------------------------------- the office

void add(data::Area& a, std::initializer_list<std::pair<const char*, std::string>> values) {
  a.append_blank();
  for (const auto& [field, value] : values) {
    bool numeric = false;
    for (const data::FieldDef& f : a.fields())
      if (base::iequals(f.name, field)) numeric = f.type == data::FieldType::Numeric;
    if (std::string_view(field) == "DATE" || std::string_view(field) == "DAY")
      a.replace(field, base::Date::from_dtos(value));
    else if (numeric)
      a.replace(field, *base::Decimal::parse(value));
    else if (std::string_view(field) == "HOLD")
      a.replace(field, value == "T");
    else
      a.replace(field, value);
  }
}

// Six casefiles: 140003 and 180005 are carried, 120002 is on hold, 150004
// has code "5"; 190006 is closed during the month.
void setup(const fs::path& dir) {
  fs::create_directories(dir);
  data::create_office(dir);
  {
    data::Workspace db(dir);
    db.use("CURRENT", {"CURRNMBR", "CURRNAME"});
    data::Area& c = db.current();
    const char* zero = "0.00";
    auto casefile = [&](const char* n, const char* name, const char* prev, const char* code,
                        const char* hold) {
      add(c, {{"FILE_NMBR", n},
              {"CLIENTNAME", name},
              {"REFERENCE", "REF " + std::string(n)},
              {"CODE", code},
              {"HOLD", hold},
              {"BEGIN_BAL", "50.00"},
              {"PREV_BAL", prev},
              {"SER_BAL", zero},
              {"EXP_BAL", zero},
              {"PAY_BAL", zero},
              {"TPREV_BAL", prev}});
    };
    casefile("100001", "ADAMS ANN", "100.00", "1", "F");
    casefile("120002", "BAKER BOB", "0.00", "1", "T");
    casefile("140003", "CARRIED CO", "75.00", "1", "F");
    casefile("150004", "DUNN DAN", "10.00", "5", "F");
    casefile("180005", "EVANS EVE", "20.00", "1", "F");
    casefile("190006", "FOX FRED", "30.00", "1", "F");
    db.use("SERVICE", {"SFILE_NMBR"});
    data::Area& s = db.current();
    auto entry = [&](const char* n, const char* date, const char* kind, const char* amount) {
      add(s, {{"FILE_NMBR", n},
              {"DATE", date},
              {"KIND", kind},
              {"SECOND", "EARLIER " + std::string(kind)},
              {"AMOUNT", amount}});
    };
    entry("100001", "20261125", "SER", "200.00");
    entry("150004", "20261126", "SER", "80.00");
    entry("180005", "20261127", "EXP", "15.00");
    entry("190006", "20261128", "PAY", "5.00");
    entry("120002", "20261129", "EXP", "9.99");
    db.use("CODEFIVE", {"CODEFIVE"});
    data::Area& five = db.current();
    add(five,
        {{"FILE_NMBR", "140003"}, {"DATE", "20261020"}, {"KIND", "SER"}, {"AMOUNT", "99.00"}});
    add(five,
        {{"FILE_NMBR", "140003"}, {"DATE", "20261021"}, {"KIND", "PAY"}, {"AMOUNT", "40.00"}});
    add(five, {{"FILE_NMBR", "180005"}, {"DATE", "20261022"}, {"KIND", "EXP"}, {"AMOUNT", "7.00"}});
    db.use("TWO", {"CODE", "CODE1"});
    for (const auto& [code, desc] : {std::pair{"1", "TELEPHONE CALL WITH"},
                                     {"10", "LETTER TO"},
                                     {"CL", "CLIENT"},
                                     {"OC", "OPPOSING COUNSEL"}})
      add(db.current(), {{"CODE", code}, {"DESCRIPT", desc}});
    db.use("REMCAL", {"REMCAL", "FILENMBR", "CRITICAL"});
    add(db.current(), {{"DAY", "20261228"},
                       {"TIME", "09:00"},
                       {"FILE_NMBR", "100001"},
                       {"EVENT1", "HEARING"},
                       {"CRITICAL", "3"}});
    add(db.current(), {{"DAY", "20261201"},
                       {"TIME", "REM  "},
                       {"FILE_NMBR", "120002"},
                       {"EVENT1", "OLD REMINDER"},
                       {"CRITICAL", "1"}});
    db.close_all();
  }
  data::save_mem(dir / "SCREEN.SYS", run::Settings{}.write());
  run::Firm firm;
  firm.M_NAME8 = "CRASH AND BURN";
  firm.M_STREE8 = "1 MAIN STREET";
  firm.M_STATE8 = "AUSTIN TX 78701";
  firm.M_PHONE8 = "512-555-0100";
  data::save_mem(dir / "VARO.MEM", firm.write());
  data::save_mem(dir / "PRINTER.SYS", run::PrinterSettings{}.write());
}

// ---------------------------------------------------------------- the month

const std::vector<std::string> kEntryItems = {"Return", "Service", "Expenses ", "Payments"};
constexpr int kService = 2, kExpense = 3, kPayment = 4;

// Whether SERVICE holds the whole entry (its kind is written last).
bool has_entry(Office& o, const std::string& number, const std::string& dtos,
               const std::string& kind, const std::string& amount) {
  data::Area& s = o.db["SERVICE"];
  s.set_order(0);
  for (s.go_top(); !s.eof(); s.skip())
    if (s.str("FILE_NMBR") == number && s.date("DATE").dtos() == dtos && s.str("KIND") == kind &&
        s.num("AMOUNT").to_string() == amount)
      return true;
  return false;
}

// Whether the port file holds a whole statement of casefile `number` (a
// bill run's batch is there whole or not at all).
bool billed(Office& o, const std::string& number) {
  std::error_code ec;
  const fs::path port = o.drives.resolve("C:") / "LPT1.PRN";
  if (!fs::exists(port, ec)) return false;
  const std::string text = base::read_file(port);
  const size_t at = text.find("File number - " + number);
  return at != std::string::npos && text.find("AMOUNT DUE", at) != std::string::npos;
}

struct Step {
  const char* what;
  // True when the step is found done (a step that is safe to do again
  // never is).
  std::function<bool(Office&)> done;
  std::function<void(Office&)> perform;
};

std::vector<Step> month() {
  auto entry_done = [](std::string n, std::string dtos, std::string kind, std::string amount) {
    return [=](Office& o) { return has_entry(o, n, dtos, kind, amount); };
  };
  auto entry_screen = [](int choice, std::initializer_list<std::string_view> fields) {
    std::vector<std::string> keep(fields.begin(), fields.end());
    return [choice, keep](Office& o) {
      for (const std::string& f : keep) o.answer({f});
      o.key(keys::Esc);  // the next date: the screen is left
      o.play([&] { entry::PB1(o.run, kEntryItems, choice); });
    };
  };
  auto never = [](Office&) { return false; };
  return {
      {"a service", entry_done("100001", "20261201", "SER", "312.50"),
       entry_screen(kService, {"120126", "125", "100001", "1", "CL", "2.5", "Y"})},
      {"an expense of a carried casefile", entry_done("140003", "20261202", "EXP", "45.10"),
       entry_screen(kExpense, {"120226", "140003", "10", "OC", "45.10", "y"})},
      {"a payment", entry_done("100001", "20261203", "PAY", "50.00"),
       entry_screen(kPayment, {"120326", "100001", "50", "Y"})},
      {"a service on hold", entry_done("120002", "20261204", "SER", "300.00"),
       entry_screen(kService, {"120426", "200", "120002", "1", "CL", "1.5", "Y"})},
      {"a carried casefile billed with its whole history",
       [](Office& o) { return billed(o, "140003"); },
       [](Office& o) {
         o.type("S140003N");  // its number, then No: every carried entry too
         o.key(keys::Enter);  // POSITION PRINTER AND HIT RETURN
         o.key(keys::Esc);    // the next pass
         o.play([&] { billing::BB(o.run, false); });
       }},
      {"the bills of every casefile", [](Office& o) { return billed(o, "100001"); },
       [](Office& o) {
         o.type("R");
         o.key(keys::Enter);  // no beginning number: all of them
         o.key(keys::Esc);
         o.play([&] { billing::BB(o.run, false); });
       }},
      {"an expense after the bills", entry_done("100001", "20261215", "EXP", "12.34"),
       entry_screen(kExpense, {"121526", "100001", "10", "CL", "12.34", "y"})},
      {"the month-end close", never,
       [](Office& o) {
         o.type("ZERO");
         o.play([&] { billing::ZB1(o.run); });
       }},
      {"a payment of the next month", entry_done("120002", "20270105", "PAY", "20.00"),
       entry_screen(kPayment, {"010527", "120002", "20", "Y"})},
      {"a casefile closed",
       [](Office& o) {
         data::Area& c = o.db["CURRENT"];
         c.set_order(1);
         return !c.seek("190006");
       },
       [](Office& o) {
         o.answer({"FOX FRED"});
         o.type("Y");
         o.key(' ');  // ends the pause of "1 case(s) closed"
         o.key(keys::Esc);
         o.play([&] { casefiles::CLOSEDC(o.run, "currname", "currnmbr"); });
       }},
      {"a docket entry",
       [](Office& o) {
         o.db.close_all();
         o.db.use("REMCAL");
         data::Area& r = o.db.current();
         for (r.go_top(); !r.eof(); r.skip())
           if (base::rtrim(r.str("EVENT1")) == "CALL THE CLERK" && r.str("CRITICAL") == "1")
             return true;
         return false;
       },
       [](Office& o) {
         o.db.close_all();
         o.db.use("REMCAL", {"REMCAL", "FILENMBR", "CRITICAL"});
         o.db.current().go_top();
         o.type("010627");
         o.type("100001");
         o.type("0930");
         o.answer({"", "CALL THE CLERK", ""});
         o.type("y1");
         o.key(keys::Esc);
         o.play([&] { docket::M_DA(o.run); });
       }},
      {"the past docket entries cleared", never,
       [](Office& o) {
         o.db.close_all();
         o.db.use("REMCAL", {"REMCAL", "FILENMBR", "CRITICAL"});
         o.db.current().go_top();
         o.play([&] { docket::M_DCA(o.run); });
       }},
  };
}

// Start-up as lawdesk does it; a failure ends the program as lawdesk's does.
void start(Office& o) {
  try {
    app::start_up(o.run);
    app::build_main_screen(o.run);
  } catch (const run::ProgramExit& e) {
    std::cerr << e.message << "\n";
    std::exit(e.code);
  } catch (const ui::ScriptEnded&) {
    std::cerr << "crash-month: start-up asked a question: " << base::rtrim(o.screen.row_text(0))
              << "\n";
    std::exit(4);
  } catch (const std::exception& e) {
    std::cerr << run::where_failed(o.run) << ", " << e.what() << "\n";
    std::exit(3);
  }
}

// "done N", and with the kill shim preloaded the write calls counted so
// far ("done N CALLS"): the test tells which points belong to which step.
void tell_done(size_t step) {
  const char* fd = std::getenv("LAWDESK_PROGRESS_FD");
  if (fd == nullptr) return;
  std::string line = "done " + std::to_string(step);
  using Calls = long (*)();
  if (void* f = ::dlsym(RTLD_DEFAULT, "lawdesk_kill_shim_calls"))
    line += " " + std::to_string(reinterpret_cast<Calls>(f)());
  line += "\n";
  [[maybe_unused]] ssize_t ignored = ::write(std::atoi(fd), line.data(), line.size());
}

int run_month(const fs::path& dir, size_t from, size_t to) {
  Office o(dir);
  start(o);
  const std::vector<Step> steps = month();
  try {
    for (size_t i = from; i <= std::min(to, steps.size()); ++i) {
      const Step& s = steps[i - 1];
      o.db.close_all();
      o.run.use_data_dir();
      o.open_clients();
      if (i != from || !s.done(o)) {
        o.db.close_all();
        o.open_clients();
        s.perform(o);
      }
      o.db.close_all();
      tell_done(i);
    }
  } catch (const run::ProgramExit& e) {
    std::cerr << e.message << "\n";
    return e.code;
  } catch (const std::exception& e) {
    std::cerr << run::where_failed(o.run) << ", " << e.what() << "\n";
    return 3;
  }
  o.db.close_all();
  o.run.lock->end_cleanly();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: crash-month setup|run|recover|steps|restore DIR [FROM [TO]]\n";
    return 2;
  }
  const std::string what = argv[1];
  const fs::path dir = fs::absolute(argv[2]);
  if (what == "setup") {
    setup(dir);
    Office o(dir);
    start(o);
    o.run.lock->end_cleanly();
    return 0;
  }
  if (what == "recover") {
    Office o(dir);
    start(o);
    o.run.lock->end_cleanly();
    return 0;
  }
  if (what == "run")
    return run_month(dir, argc > 3 ? std::stoul(argv[3]) : 1,
                     argc > 4 ? std::stoul(argv[4]) : std::numeric_limits<size_t>::max());
  if (what == "steps") {  // the steps' names, one a line, for the test's figures
    for (const Step& s : month()) std::cout << s.what << "\n";
    return 0;
  }
  if (what == "restore") {
    fs::path newest;
    for (const fs::path& b : run::list_backups(dir))
      if (run::backup_step(b) == "CLOSE") newest = b;
    if (newest.empty()) {
      std::cerr << "crash-month: no backup of the month-end close\n";
      return 3;
    }
    try {
      run::restore_backup(dir, newest, "20261222-235959");
    } catch (const std::exception& e) {
      std::cerr << "crash-month: " << e.what() << "\n";
      return 3;
    }
    return 0;
  }
  std::cerr << "crash-month: no command " << what << "\n";
  return 2;
}
