// desk-post: one desk of several on an office, posting through the real
// screens with a scripted keyboard, for the two-desk kill tests
// (tests/crash/test_two_desks_kill.py).
//
//   desk-post DIR DESK COUNT [FROM]   start up as lawdesk does (the lock
//                                     beside the other desks, what a killed
//                                     desk left, the indexes, the arrays),
//                                     then posts COUNT items from FROM
//                                     (1: all)
//
// Item i of desk d is a payment of d*1000 + i/100 dollars and i%100 cents
// to casefile 100001 (i below 100000),
// every fifth a docket entry "DESK d ITEM i" in its place.  With
// LAWDESK_STOP_FILE the desk posts until that file is there (COUNT is then
// the most it posts).  "done N" goes to the descriptor named by
// LAWDESK_PROGRESS_FD after each item.  The item that may have been under
// way when the desk was killed is passed over when it is found in the
// files already.  Exit codes as crash-month's: 0 done, 1 the office had
// alone by another, 3 a failure, 4 a screen that did not take its keys.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "app/startup.h"
#include "base/clock.h"
#include "base/decimal.h"
#include "base/error.h"
#include "base/text.h"
#include "data/workspace.h"
#include "docket/m_da.h"
#include "entry/pb1.h"
#include "office/drives.h"
#include "office/lock.h"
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

struct Desk {
  explicit Desk(const fs::path& dir)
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

  void answer(std::initializer_list<std::string_view> fields) {
    for (std::string_view f : fields) {
      terminal.type(f);
      terminal.key(keys::Enter);
    }
  }

  // A screen over the keys given; a screen left waiting is a script gone
  // astray.
  void play(const std::function<void()>& screen_run) {
    try {
      screen_run();
    } catch (const ui::ScriptEnded&) {
      std::cerr << "desk-post: a screen did not take its keys\n";
      std::exit(4);
    }
    if (terminal.pending() != 0) {
      std::cerr << "desk-post: keys were left over\n";
      std::exit(4);
    }
  }
};

bool docket_item(int i) {
  return i % 5 == 0;
}

std::string docket_text(int desk, int i) {
  return "DESK " + std::to_string(desk) + " ITEM " + std::to_string(i);
}

// Dollars and cents, one amount of every item of every desk below 100000.
std::string amount(int desk, int i) {
  const int cents = i % 100;
  return std::to_string(desk * 1000 + i / 100) + (cents < 10 ? ".0" : ".") + std::to_string(cents);
}

// Whether item i of the desk is in the files.
bool posted(Desk& d, int desk, int i) {
  d.db.close_all();
  if (docket_item(i)) {
    d.db.use("REMCAL");
    data::Area& r = d.db.current();
    for (r.go_top(); !r.eof(); r.skip())
      if (base::rtrim(r.str("EVENT1")) == docket_text(desk, i)) return true;
    return false;
  }
  d.db.use("SERVICE");
  data::Area& s = d.db.current();
  const std::string want = amount(desk, i);
  for (s.go_top(); !s.eof(); s.skip())
    if (s.str("KIND") == "PAY" && s.num("AMOUNT").to_string() == want) return true;
  return false;
}

void post(Desk& d, int desk, int i) {
  d.db.close_all();
  if (docket_item(i)) {
    d.db.use("REMCAL", {"REMCAL", "FILENMBR", "CRITICAL"});
    d.db.current().go_top();
    d.terminal.type("010627");
    d.terminal.type("100001");
    d.terminal.type("0930");
    d.answer({"", docket_text(desk, i), ""});
    d.terminal.type("y1");
    d.terminal.key(keys::Esc);
    d.play([&] { docket::M_DA(d.run); });
    return;
  }
  support::open_clients(d.db);
  d.answer({"120326", "100001", amount(desk, i), "Y"});
  d.terminal.key(keys::Esc);  // the next date: the screen is left
  d.play([&] { entry::PB1(d.run, {"Return", "Service", "Expenses ", "Payments"}, 4); });
}

void tell_done(int item) {
  const char* fd = std::getenv("LAWDESK_PROGRESS_FD");
  if (fd == nullptr) return;
  const std::string line = "done " + std::to_string(item) + "\n";
  [[maybe_unused]] ssize_t ignored = ::write(std::atoi(fd), line.data(), line.size());
}

int post_items(const fs::path& dir, int desk, int count, int from) {
  Desk d(dir);
  const char* stop = std::getenv("LAWDESK_STOP_FILE");
  try {
    app::start_up(d.run);
    app::build_main_screen(d.run);
    d.run.use_data_dir();
    for (int i = from; i <= count; ++i) {
      if (stop != nullptr && fs::exists(stop)) break;
      if (i != from || !posted(d, desk, i)) post(d, desk, i);
      d.db.close_all();
      tell_done(i);
    }
  } catch (const run::ProgramExit& e) {
    std::cerr << e.message << "\n";
    return e.code;
  } catch (const ui::ScriptEnded&) {
    std::cerr << "desk-post: a screen asked a question:\n";
    for (int row = 0; row < 25; ++row) {
      const std::string text = base::rtrim(d.screen.row_text(row));
      if (!text.empty()) std::cerr << "  " << text << "\n";
    }
    return 4;
  } catch (const std::exception& e) {
    std::cerr << run::where_failed(d.run) << ", " << e.what() << "\n";
    return 3;
  }
  d.db.close_all();
  d.run.lock->end_cleanly();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: desk-post DIR DESK COUNT [FROM]\n";
    return 2;
  }
  return post_items(fs::absolute(argv[1]), std::atoi(argv[2]), std::atoi(argv[3]),
                    argc > 4 ? std::atoi(argv[4]) : 1);
}
