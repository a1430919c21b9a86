// The test office: a temporary office directory with fresh, empty tables
// and settings files (SCREEN.SYS, VARO.MEM) so that start-up asks nothing,
// and a run::Run wired to a scripted terminal, a fixed clock and a print
// port captured in memory.
//
//   #include "support/office.h"
//   support::TestOffice office;              // today is December 22nd, 2026
//   office.open_clients();                   // as the Clients menu opens them
//   office.add_current("100001", "SMITH JOHN");
//   office.type("S");  office.key(ui::keys::Enter);
//   size_t n = office.snapshot();            // the screen at the next key wait
//   entry::PB1(office.run, items, 2);        // runs until the script ends
//   EXPECT_TRUE(support::screen_is(office.shot(n), R"(...25 rows...)"));
//   EXPECT_EQ(office.row(24).substr(0, 11), "Menu is -> ");
//   auto pages = office.pages();             // printed lines, cut at form feeds
//
// A wait that finds the key script empty throws ui::ScriptEnded; run a
// procedure to the end of its script with office.play([&] { ... }).
#pragma once
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/date.h"
#include "data/workspace.h"
#include "office/drives.h"
#include "paper.h"
#include "run/run.h"
#include "screen.h"
#include "ui/keyboard.h"
#include "ui/print_device.h"
#include "ui/screen.h"
#include "ui/terminal.h"

namespace support {

// Field values by name, as text: numbers "150.00", dates "12/01/26" or
// "20261201", logicals "T"/"F" (or "Y"/"N").
using Values = std::initializer_list<std::pair<std::string_view, std::string_view>>;

struct TestOfficeOptions {
  base::Date today = *base::Date::from_ymd(2026, 12, 22);
  bool mouse = false;          // the terminal reports mouse clicks
  bool settings_files = true;  // write SCREEN.SYS and VARO.MEM
  bool main_screen = true;     // build SCR_DOS, SCR_BACK_G and SCR_LOGO as start-up does
  bool colour = true;          // colour strings (false: monochrome)
};

// The captured port of a test office that also notes a piece of the
// screen (row, col, len; trailing blanks dropped) each time it has changed
// when the printer takes bytes: a report's progress line as it printed.
class WatchPort : public ui::MemoryPort {
 public:
  WatchPort(const ui::Screen& screen, int row, int col, int len)
      : screen_(screen), row_(row), col_(col), len_(len) {}
  void write(std::string_view bytes) override;
  std::vector<std::string> seen;  // each change once, in order

 private:
  const ui::Screen& screen_;
  int row_, col_, len_;
};

// Opens the tables as the Clients menu does (see TestOffice::open_clients).
void open_clients(data::Workspace& db);

class TestOffice {
 public:
  TestOffice() : TestOffice(TestOfficeOptions{}) {}
  explicit TestOffice(TestOfficeOptions options);
  ~TestOffice();  // closes every table and removes the directory
  TestOffice(const TestOffice&) = delete;
  TestOffice& operator=(const TestOffice&) = delete;

  // The office directory: drive C, program and data directory alike
  // (SCRDATA and SCRPROG are "C:").
  std::filesystem::path dir;

  base::FixedClock clock;
  ui::Screen screen;
  ui::ScriptedTerminal terminal;
  ui::Keyboard keys;
  data::Workspace db;
  ui::PrintDevice printer;
  ui::MemoryPort* port = nullptr;  // owned by `printer`
  run::Drives drives;
  run::Run run;

  // The key script: text (each character one key), single codes, clicks.
  void type(std::string_view text) { terminal.type(text); }
  void key(int code) { terminal.key(code); }
  void click(int row, int col) { terminal.click(row, col); }
  // Runs `body` until it returns or the key script runs out; true when it
  // returned by itself.
  bool play(const std::function<void()>& body);

  // Opens the tables as the Clients menu does: area 4 CLOSED (CLOSNMBR,
  // CLOSNAME), 3 TWO (CODE), 2 SERVICE (SFILE_NMBR), 1 CURRENT (CURRNMBR,
  // CURRNAME), each on its first record, area 1 selected.
  void open_clients();
  // Opens REMCAL as the Docket menu does (REMCAL, FILENMBR, CRITICAL).
  void open_docket();

  // Appends a record with the given fields to a table, keeping its indexes
  // current.  When the table is open in some area it is used there (and the
  // selected area is put back); otherwise it is opened alone with its
  // indexes for the append and closed again.
  void add(std::string_view table, Values values);
  void add_current(std::string_view file_nmbr, std::string_view clientname, Values more = {});
  void add_two(std::string_view code, std::string_view descript);
  // kind "SER", "EXP" or "PAY"; date "mm/dd/yy".
  void add_service(std::string_view file_nmbr, std::string_view date, std::string_view kind,
                   std::string_view amount, Values more = {});

  // A snapshot of the screen when the program next takes a key after the
  // keys typed so far (no key is typed for it); its number for shot().
  size_t snapshot();
  // Runs `then` at that moment instead (to look at the tables while the
  // screen waits, say).
  void at_next_wait(std::function<void()> then);
  // Snapshot `n`; fails the test (and throws) when it was never taken.
  const Shot& shot(size_t n) const;
  // How many of the snapshots asked for were taken.
  size_t shots_taken() const;
  // The screen now.
  Shot shot_now() const { return shot_of(screen); }

  // A screen row as UTF-8 text (CP437 drawn as Unicode), or its CP437 bytes.
  std::string row(int r) const;
  std::string row_cp437(int r) const { return screen.row_text(r); }
  // The text of `len` cells from row, col (UTF-8).
  std::string text(int r, int c, int len) const;

  // Everything printed so far, cut into pages at form feeds and each page
  // into lines (CR dropped).  Control codes stay in the text.
  std::vector<std::vector<std::string>> pages() const;
  // Everything printed so far, as the paper shows it (support/paper.h).
  Paper paper() const { return Paper(port->bytes()); }
  const std::string& printed() const { return port->bytes(); }
  // Prints from now on into a WatchPort of this screen's piece (what was
  // printed before is left behind).
  WatchPort& watch_screen(int row, int col, int len);

  // Writes PRINTER.SYS (port LPT1, no codes unless given) so start-up loads it.
  void write_printer_sys(Values values = {});

 private:
  std::vector<std::function<void()>> at_waits_;
  std::vector<std::optional<Shot>> shots_;
  using FieldList = std::vector<std::pair<std::string_view, std::string_view>>;
  void append(std::string_view table, const FieldList& values);
};

}  // namespace support
