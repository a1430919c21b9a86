// The run: the shared values every procedure reads and writes by name, and
// the services (screen, keyboard, tables, printer, clock).  A procedure is
// a free function taking Run& first.
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "data/memfile.h"
#include "data/workspace.h"
#include "office/drives.h"
#include "office/lock.h"
#include "ui/form.h"
#include "ui/keyboard.h"
#include "ui/print_device.h"
#include "ui/screen.h"

namespace run {

// The settings file SCREEN.SYS: every value whose name begins with "SCR".
struct Settings {
  std::string SCRDATA = "C:";
  std::string SCRPROG = "C:";
  bool SCRSYS = true;
  bool SCRHELP = true;
  double SCRPAUSE = 100;
  data::MemVars others;  // the other SCR values, kept and written back
  void read(const data::MemVars& vars);
  data::MemVars write() const;
};

// The firm file VARO.MEM: the values whose names begin with "M_".
struct Firm {
  std::string M_NAME8, M_STREE8, M_STATE8, M_PHONE8;
  data::MemVars others;
  void read(const data::MemVars& vars);
  data::MemVars write() const;
};

// PRINTER.SYS: the values whose names begin with "PR_".  Code values are
// byte strings.
struct PrinterSettings {
  bool loaded = false;  // false until a printer was selected or PRINTER.SYS read
  std::string PR_PTR_DES, PR_6_LI_PE, PR_8_LI_PE, PR_ONBOLD, PR_OFFBOLD, PR_ONUNDER, PR_OFFUNDE,
      PR_ONITAL, PR_OFFITAL, PR_FORM_FE, PR_PICA, PR_ELITE, PR_COMPRES, PR_LT_QUAL, PR_DRAFT,
      PR_ONWIDE, PR_OFFWIDE, PR_ONMARGI, PR_OFFMARG, PR_RESET;
  // Copied from the printer table as they are stored there: a number for a
  // numeric field, a text for a character field.
  data::MemValue PR_PATH = std::string(), PR_PAGE_LE = std::string(), PR_MARGIN = std::string();
  std::string PR_PORT = "LPT1";
  data::MemVars others;
  void read(const data::MemVars& vars);
  data::MemVars write() const;
};

struct ColorStrings {
  std::string COLORNORM = "W/B,B/W,W/B,W/B";
  std::string COLORINVE = "N/BG,BG+/R+,W/B,W/B";
  std::string COLORHELP = "BG+/R+";
  std::string REVI = "B/WW/B";
};

// The colour strings of a colour display or of a monochrome one; REVI is
// formed from COLORNORM: its characters 5 to 7, then 1 to 3.
ColorStrings colour_strings(bool colour_display);
std::string form_revi(std::string_view colornorm);

struct Run;
// Writes the tables' record changes, with the retry question when a write
// fails (run/failure.h).
void store_changes(Run& run);

struct Run {
  Run(ui::Screen& s, ui::Keyboard& k, data::Workspace& d, ui::PrintDevice& p, base::Clock& c,
      Drives& drv)
      : screen(s), keys(k), db(d), printer(p), clock(c), drives(drv) {
    watch_keys();
  }
  // What the screens stored is written before the program waits for a key,
  // and on an office shared with other desks the step ends there (no lock
  // is held while the user thinks); the next one begins after the key.
  void watch_keys() {
    keys.set_before_wait([this] {
      store_changes(*this);
      db.end_step(false);
    });
    keys.set_after_wait([this] { db.begin_step(); });
  }

  ui::Screen& screen;
  ui::Keyboard& keys;
  data::Workspace& db;
  ui::PrintDevice& printer;
  base::Clock& clock;
  Drives& drives;

  Settings settings;
  Firm firm;
  PrinterSettings pr;
  ColorStrings colors;
  ui::FormSettings forms;      // READEXIT, CONFIRM and the rest, for every form
  bool colour_display = true;  // the terminal shows colours (the colour-display test)
  bool wrap = false;           // SET WRAP: light-bar menus wrap at the ends (start-up turns it on)
  // The office cannot be written and the user chose to work read-only:
  // the menus that only read work, and every write says why it is not made.
  bool read_only = false;
  bool storing_changes = false;  // store_changes() is asking about a failed write

  // Frame strings: a double-line frame with light shade fill, the same
  // without the fill, and nine medium shades.
  std::string FRAME = "\xC9\xCD\xBB\xBA\xBC\xCD\xC8\xBA\xB0";
  std::string FRAME1 = "\xC9\xCD\xBB\xBA\xBC\xCD\xC8\xBA";
  std::string BACK_GROUN = std::string(9, '\xB1');

  std::vector<std::string> A1, A2, A3;  // client, first-code, second-code lines
  // What places each line of A1 in client name order: the casefile's
  // CLIENTNAME and record number (kept by upkeep/lookup.h; empty until needed).
  struct ClientKey {
    std::string name;
    uint32_t recno = 0;
  };
  std::vector<ClientKey> a1_keys;

  ui::Image SCR_DOS, SCR_BACK_G, SCR_LOGO, SCR_SHOW;
  ui::Image PRINTF_UNDER;  // what the message box covers (run/dialogs.h)
  int LEVEL1 = 1;
  int II = 0;
  int16_t X = 0, Y = 0;
  std::array<std::string, 6> MENU_ARR{"      ", "      ", "      ", "      ", "      ", "      "};
  std::string MFILE_NMBR = "      ";

  // Set by the docket print menu while its reports run: TCODE2 true and
  // MAPD one blank; MGO is set by a tickler list that printed a page.
  bool TCODE2 = false;
  std::string MAPD;
  bool MGO = false;

  // The lock on the office, held from start-up to the end of the run
  // (office/lock.h); none in a run that did not start up.
  std::unique_ptr<OfficeLock> lock;

  // The procedures running, innermost last, with their line numbers (run/failure.h).
  std::vector<std::pair<std::string, int>> procs;
  // Where the failure now leaving the procedures was raised ("Proc NAME line
  // N"), kept while they unwind, with how many procedures were running then.
  std::string failed_at;
  size_t failed_depth = 0;

  // The default directory as the host path, and the DOS-style setting it
  // came from.  Changing it moves the table engine's directory too.
  void set_default_dir(std::string_view dos_dir);
  void use_data_dir() { set_default_dir(settings.SCRDATA); }
  void use_prog_dir() { set_default_dir(settings.SCRPROG); }
  std::filesystem::path default_dir() const { return db.directory(); }
};

// The data directory of the run, where the journal of a step lives
// (office/journal.h).
std::filesystem::path journal_dir(const Run& run);

// Makes a directory the default for a scope and puts the previous one back.
class DirGuard {
 public:
  DirGuard(Run& r, std::string_view dos_dir) : r_(r), old_(r.db.directory()) {
    r_.set_default_dir(dos_dir);
  }
  ~DirGuard() { r_.db.set_directory(old_); }
  DirGuard(const DirGuard&) = delete;
  DirGuard& operator=(const DirGuard&) = delete;

 private:
  Run& r_;
  std::filesystem::path old_;
};

}  // namespace run
