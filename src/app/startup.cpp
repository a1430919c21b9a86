#include "app/startup.h"

#include <cerrno>
#include <optional>

#include "app/recovery.h"
#include "base/date.h"
#include "base/error.h"
#include "base/files.h"
#include "base/text.h"
#include "data/memfile.h"
#include "data/workspace.h"
#include "office/journal.h"
#include "office/lock.h"
#include "printer/printer_setup.h"
#include "run/desks.h"
#include "run/dialogs.h"
#include "run/failure.h"
#include "session/main_screen.h"
#include "session/nameinfo.h"
#include "tools/hotkeys.h"
#include "ui/form.h"
#include "ui/mouse.h"
#include "ui/terminal.h"
#include "upkeep/lookup.h"
#include "upkeep/outside.h"
#include "upkeep/rindex.h"

namespace app {

namespace {

bool drive_letter_ok(const std::string& d) {
  return d.size() == 1 && d[0] >= 'A' && d[0] <= 'M';
}

// One drive letter at row 12, column 10, for the setting `name`, valid by
// `ok`.  A letter that is not valid is never left behind, whatever key ends
// the field.
std::string ask_drive(run::Run& run, std::string_view prompt, std::string_view name,
                      const std::string& start, const std::function<bool(const std::string&)>& ok) {
  std::string letter = start.substr(0, 1);
  do {
    run.screen.say(12, 10, prompt);
    ui::Form form(run.screen, run.keys, run.forms);
    form.add(ui::field(12, 10 + static_cast<int>(prompt.size()), std::string(name), &letter)
                 .picture("!")
                 .valid([&] { return ok(letter); }));
    form.read();
  } while (!ok(letter));
  return letter;
}

void clear_row12(run::Run& run) {
  run.screen.clear(12, 10, 12, 59);
}

char first(const std::string& s) {
  return s.empty() ? ' ' : s[0];
}

// This desk comes in beside the others on the office in the data
// directory, for the whole run, and shares its tables with them.  While
// another program has the office alone (a close, a reindex, an import),
// the start says so on row 0 and waits for it, looking again every half
// second; Esc ends the run (exit code 1) with the line that says who has
// it, without touching a file.  True when a desk that changed the tables
// ended uncleanly.  A run read-only changes no table: it comes in as a
// reader, and an office that cannot be written and has no lock file yet
// has no program to keep off.
bool take_office(run::Run& run) {
  // A lock file that cannot be made or written for want of room (a full
  // disk, a size limit, a read-only folder) asks the retry question of a
  // file not written; any other failure ends the start.
  std::optional<base::FileError> failed;
  bool told = false;
  for (;;) {
    try {
      run::with_retry(run, [&] {
        try {
          run.lock =
              std::make_unique<run::OfficeLock>(run::journal_dir(run), "lawdesk", !run.read_only);
        } catch (const base::FileError& e) {
          const int err = e.sys_errno();
          const bool no_room = err == ENOSPC || err == EDQUOT || err == EFBIG || err == EROFS;
          if (run.read_only || !no_room) {
            failed = e;
            return;
          }
          throw base::FileError(e.file(), err, e.what(), base::FileError::Action::Write);
        }
      });
      break;
    } catch (const run::OfficeInUse& e) {
      const std::string line = std::string("lawdesk: ") + e.what();
      if (!told) {
        run.screen.clear_eol(0, 0);
        run.screen.say(0, 0, "The office is had alone by another program - waiting (Esc gives up)");
        told = true;
      }
      if (run.keys.inkey(0.5) == 27) throw run::ProgramExit{run::kExitRetryRefused, line};
    }
  }
  if (failed) {
    if (run.read_only && failed->sys_errno() == ENOENT) return false;
    run::fail(run, run::open_error(failed->file(), failed->sys_errno()));
  }
  if (told) run.screen.clear_eol(0, 0);
  run::share_office(run);
  return run.lock->unclean_before();
}

// What the start did for an interrupted run, one line each under the
// loading notice, left standing for three seconds (a key goes on at once),
// then cleared.
void tell(run::Run& run, const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  int row = 15;
  for (const std::string& line : lines) run.screen.say(row++, 2, base::substr(line, 1, 78));
  // Keys typed while the program loaded are kept for the first screen.
  run.keys.inkey_new(3);
  // The lines go with their wait: the screens that follow (the firm screen
  // of a first run) do not cover every column of them.
  run.screen.clear(15, 0, row - 1, 79);
}

}  // namespace

bool SETUP(run::Run& run) {
  if (run.settings.SCRHELP) tools::bind_hot_keys(run);
  return true;
}

void first_run(run::Run& run) {
  run::Proc proc(run, "MAIN");
  auto& s = run.settings;
  s = run::Settings{};
  run.screen.clear_eos(0, 0);
  run.screen.say(10, 10, "Is this a Hard-Disk System? ");
  proc.line(110);
  if (run::VERIFY(run)) {
    s.SCRSYS = true;
    s.SCRDATA = s.SCRPROG = "C:";
  } else {
    s.SCRSYS = false;
    s.SCRPROG = "A:";
    s.SCRDATA = "B:";
  }
  proc.line(120);
  s.SCRPROG = ask_drive(run, "Enter Program Drive => ", "SCRPROG", s.SCRPROG, drive_letter_ok);
  if (!s.SCRSYS && first(s.SCRPROG) == first(s.SCRDATA)) {
    clear_row12(run);
    run.screen.say(14, 10, "Data Drive and Program Drive NOT EQUAL for Floppy System");
    s.SCRDATA = ask_drive(
        run, "Enter Data Drive: ", "SCRDATA", s.SCRDATA,
        [&](const std::string& d) { return drive_letter_ok(d) && d[0] != first(s.SCRPROG); });
  }
  proc.line(130);
  clear_row12(run);
  s.SCRDATA = ask_drive(run, "Enter Data Drive: ", "SCRDATA", s.SCRDATA, drive_letter_ok);
  if (!s.SCRSYS && first(s.SCRPROG) == first(s.SCRDATA)) {
    clear_row12(run);
    run.screen.say(14, 10, "Program Drive and Data Drive NOT EQUAL for Floppy System");
    s.SCRPROG = ask_drive(
        run, "Enter Program Drive: ", "SCRPROG", s.SCRPROG,
        [&](const std::string& d) { return drive_letter_ok(d) && d[0] != first(s.SCRDATA); });
  }
  proc.line(140);
  run.use_prog_dir();
  run::with_retry(run, [&] {
    data::save_mem(base::path_for_write(run.default_dir(), kSettingsFile), s.write());
  });
  // The questions go, so that the messages of the start-up that follow
  // (the array rebuilds on row 12) stand on an empty row.
  run.screen.clear(10, 0, 14, 79);
}

void MAIN(run::Run& run, MainMenu menu) {
  start_up(run);
  run.use_data_dir();
  START(run, menu);
}

void start_up(run::Run& run) {
  run::Proc proc(run, "MAIN");
  run::watch_outside_changes(run);
  proc.line(10);
  // The colour strings follow the display from the start, so that the
  // first-run questions and the firm screen use them too; the loading
  // notice is in the terminal's plain white on black.
  run.colors = run::colour_strings(run.colour_display);
  run.screen.set_color("W/N");
  run.screen.clear_all();
  const char* const loading[] = {"               The program is now loading and building the",
                                 "               look up arrays that it will use.",
                                 "               If you have trouble finding files, you might",
                                 "               try to reindex the files (see the utility menu)."};
  int row = 0;
  for (const char* line : loading) {
    run.screen.say(row, 0, line);
    row += 2;
  }
  run.screen.set_cursor(row, 0);

  proc.line(20);
  if (run.db.file_exists("Screen.sys")) {
    data::MemVars vars;
    run::with_retry(run, [&] {
      vars = data::restore_mem(base::path_for_write(run.default_dir(), kSettingsFile));
    });
    run.settings.read(vars);
  } else {
    first_run(run);
  }

  proc.line(30);
  SETUP(run);

  proc.line(40);
  run.use_data_dir();
  const bool unclean = take_office(run);
  // After an unclean end the indexes, which such an end can leave out of
  // step with their tables, are rebuilt first; then whatever the last run
  // left under way is finished (and the indexes rebuilt again over what
  // that changed), before anything else reads the tables.
  // A record an append left past the header's count goes first.
  // Beside other desks this is one write step: none of them has an append
  // half done while the tails are cut, nor reads while the indexes are
  // made again.
  std::optional<data::Workspace::WriteStep> repairs(run.db);
  std::vector<std::string> cut = mend_memo_headers(run);
  if (unclean) {
    std::vector<std::string> tails = cut_uncounted_tails(run);
    cut.insert(cut.end(), tails.begin(), tails.end());
  }
  if (unclean) rebuild_every_index(run);
  std::vector<std::string> said = finish_interrupted(run);
  if (!said.empty()) rebuild_every_index(run);
  said.insert(said.begin(), cut.begin(), cut.end());
  if (unclean) said.push_back("The last run did not end cleanly: every index has been rebuilt");
  if (!unclean && said.empty() && !run.db.file_exists("CURRNAME.NTX")) run::RINDEX(run);
  repairs.reset();
  tell(run, said);

  proc.line(50);
  run.use_prog_dir();
  if (run.db.file_exists("varo.mem")) {
    session::restore_firm(run);
  } else {
    session::NAMEINFO(run);
    session::restore_firm(run);
  }

  proc.line(60);
  std::vector<std::string> rebuilt;
  run::load_arrays(run, unclean, &rebuilt);
  tell(run, rebuilt);
  // What an unclean end can leave stale is made again from the tables.
  if (run.lock) run.lock->repaired();

  proc.line(70);
  run.use_prog_dir();
  if (run.db.file_exists(kPrinterFile)) {
    printer::start_printer(run);
  } else {
    std::string ask = "No printer selected - do you want to select one (Y/N)";
    {
      run::ColorGuard color(run.screen, run.colors.COLORINVE);
      run.screen.say(22, base::CENTER(ask), ask);
    }
    proc.line(75);
    if (run::VERIFY(run)) {
      printer::PTR_LOOK_U(run);
      printer::start_printer(run);
    } else {
      // No printer values: the reports print plain text to LPT1.
      proc.line(77);
      run::with_retry(run, [&] { printer::open_port(run); });
    }
  }

  proc.line(80);
  run.use_data_dir();
}

void build_main_screen(run::Run& run) {
  SETUP(run);
  session::draw_main_screen(run);
}

Outcome run_program(run::Run& run, MainMenu menu) {
  try {
    try {
      MAIN(run, menu);
    } catch (const run::ProgramExit&) {
      throw;
    } catch (const ui::ScriptEnded&) {
      throw;
    } catch (const ui::WindowClosed&) {
      throw;
    } catch (const run::WriteAbandoned& e) {
      // A write at start-up, before any menu, that was not made (nothing
      // of it is stored).
      throw run::ProgramExit{run::kExitRetryRefused, e.message, true};
    } catch (const ui::MouseMissing&) {
      // The program's entry answers it once the terminal is put back.
      run.db.close_all();
      if (run.lock) run.lock->end_deliberately();
      throw;
    } catch (const base::FileError& e) {
      run::fail(run, e.writing() ? run::write_error(run, e.file(), e.sys_errno())
                                 : run::open_error(e.file(), e.sys_errno()));
    } catch (const std::exception& e) {
      run::fail(run, e.what());
    }
  } catch (const run::ProgramExit& e) {
    run.db.close_all();
    // The Quit menu and "[Exit]" are a clean end, and so is an end the user
    // chose with N to a retry question once every table is closed; a
    // failure leaves the office marked, and the next start rebuilds its
    // indexes.
    if (run.lock && e.code == 0) run.lock->end_cleanly();
    if (run.lock && e.code != 0 && e.deliberate) run.lock->end_deliberately();
    return Outcome{e.code, e.message};
  } catch (const ui::WindowClosed&) {
    // The window closed, or the program was asked to end, at a wait: the
    // end Quit makes, once every table is closed.
    try {
      run.db.close_all();
    } catch (const base::FileError&) {
      return Outcome{run::kExitRetryRefused, ""};  // the office stays marked
    }
    if (run.lock) run.lock->end_cleanly();
    return Outcome{};
  }
  return Outcome{};
}

void START(run::Run& run, MainMenu menu) {
  // The menus run under this procedure: a failure in their own code, outside
  // every screen, is named by the main menu's place.
  run::Proc proc(run, "START");
  proc.line(10);
  build_main_screen(run);
  proc.line(100);
  for (;;) menu(run);
}

}  // namespace app
