// lawdesk: the program entry.  No arguments beyond --help and --version.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>

#include "app/startup.h"
#include "base/clock.h"
#include "data/workspace.h"
#include "menus/tree.h"
#include "office/drives.h"
#include "run/run.h"
#include "ui/curses_terminal.h"
#include "ui/keyboard.h"
#include "ui/mouse.h"
#include "ui/print_device.h"
#include "ui/screen.h"
#include "upkeep/office_check.h"

namespace {

// Serves both the help text on standard output and the complaint about bad arguments on standard
// error.
constexpr const char* kUsage = "usage: lawdesk [--help | -h | --version]";

void help() {
  std::cout << kUsage << "\n\n"
            << "lawdesk - casefiles, billing and docket for a small law office.\n"
               "Start it in the office directory (lawdesk-newoffice DIR makes one): SCREEN.SYS\n"
               "there holds the data and program drives (asked for on the first run);\n"
               "LAWDESK.CFG there may map drive letters and printer ports (see README.md).\n"
               "\n"
               "Keys:\n"
               "  Left, Right, Enter  move along a menu bar and choose (or type an item's\n"
               "                      first letter); Esc goes back one menu\n"
               "  Enter               finish a field and go to the next one\n"
               "  Esc                 leave the field, the screen or the menu\n"
               "  Up or Down          on a casefile number, billing code or date field: the\n"
               "                      pick list or the calendar (Enter picks, Esc leaves it)\n"
               "  Down                on a billing code field: type a description of your\n"
               "                      own instead of a code\n"
               "  Ctrl-W              save a memo (casefile notes) or an edit in a grid\n"
               "  Y, N                answer a question (Right arrow is yes, Left arrow no)\n"
               "  F1                  help for the screen and field\n"
               "  Alt-F1              edit that help; Alt-P phone directory; Alt-A calculator\n"
               "  Quit, Yes           end the program\n";
}

int run_lawdesk() {
  namespace fs = std::filesystem;
  fs::path start = fs::current_path();
  run::Drives drives(start);
  try {
    drives.load_config();
  } catch (const std::exception& e) {
    std::cerr << "lawdesk: " << e.what() << "\n";
    return 2;
  }
  // Destinations that cannot be used and an office that cannot be written
  // are named before the screen opens.
  const run::StartChoice choice = run::check_office(drives, std::cin, std::cerr, isatty(0) != 0);
  if (!choice.start) return choice.exit_code;
  app::Outcome outcome;
  bool mouse_missing = false;
  try {
    base::SystemClock clock;
    ui::Screen screen;
    ui::CursesTerminal terminal;
    ui::Keyboard keys(terminal, screen, clock);
    // SCREEN.SYS and the files that follow it are read in the office's
    // folder (LAWDESK.CFG's "office =", else the start directory).
    data::Workspace db(drives.office_dir());
    ui::PrintDevice printer;
    run::Run run(screen, keys, db, printer, clock, drives);
    run.colour_display = terminal.has_colors();
    run.read_only = choice.read_only;
    try {
      outcome = app::run_program(run, menus::M_);
    } catch (const ui::MouseMissing&) {
      mouse_missing = true;
      outcome.code = 1;
    }
  } catch (const ui::TerminalRefused& e) {  // nothing drawn: no terminal it can draw on
    std::cerr << "lawdesk: " << e.what() << "\n";
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "lawdesk: " << e.what() << "\n";
    return 3;
  }  // the terminal is put back before anything is written below
  if (mouse_missing) std::cout << "No mouse installed\n";
  if (!outcome.message.empty()) std::cerr << outcome.message << "\n";
  return outcome.code;
}

}  // namespace

int main(int argc, char** argv) {
  // A file-size limit makes a write fail with "file too large", which the
  // retry question shows, instead of ending the program.
  std::signal(SIGXFSZ, SIG_IGN);
  if (argc > 1) {
    std::string_view a = argv[1];
    if (argc == 2 && (a == "--help" || a == "-h")) {
      help();
      return 0;
    }
    if (argc == 2 && a == "--version") {
      std::cout << "lawdesk 0.1.0\n";
      return 0;
    }
    std::cerr << kUsage << "\n";
    return 2;
  }
  return run_lawdesk();
}
