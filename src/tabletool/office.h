// The office a table subcommand works on: its data and program directories
// found as lawdesk finds them (SCREEN.SYS and LAWDESK.CFG of the office
// directory), and a run without a terminal for the program's own
// procedures that the subcommands call (the reindex, the lookup rebuilds).
#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "data/workspace.h"
#include "office/drives.h"
#include "office/lock.h"
#include "run/run.h"
#include "ui/keyboard.h"
#include "ui/print_device.h"
#include "ui/screen.h"
#include "ui/terminal.h"

namespace tabletool {

// A failure a subcommand reports in one line and ends with exit code 1.
class Refused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Office {
 public:
  // The office in `dir` for the subcommand's run, come in beside the
  // desks as lawdesk comes in.  `writes`: the subcommand changes tables,
  // so it has the office alone, and from begin_writing() on the office
  // counts as in use until done(); one that only reads does so in one
  // step beside the desks that are in.  std::runtime_error for a
  // malformed LAWDESK.CFG or SCREEN.SYS, run::OfficeInUse (saying who is
  // in) while another has the office alone (or, for `writes`, while
  // anyone else is in), Refused when the data directory is not there.
  Office(const std::filesystem::path& dir, bool writes);
  ~Office();
  Office(const Office&) = delete;
  Office& operator=(const Office&) = delete;

  const std::filesystem::path& data_dir() const { return data_dir_; }
  const std::filesystem::path& prog_dir() const { return prog_dir_; }
  run::Drives& drives() { return drives_; }

  // The run over the office's tables: its default directory the data
  // directory, no keys to read.  A step of the program that would ask the
  // retry question (a file that cannot be opened or written) raises Refused
  // with the failure line instead.
  run::Run& run() { return *run_; }
  void in_run(const std::function<void()>& step);

  // Before the subcommand's first write: the office is marked in use (a
  // subcommand refused before it wrote anything leaves no mark).
  void begin_writing() {
    if (writes_) lock_->mark_in_use();
  }
  // The tables are as the subcommand leaves them: the office is no longer
  // in use (a subcommand cut short leaves it marked, and the next start of
  // lawdesk rebuilds what such an end can leave stale).
  void done() { lock_->end_cleanly(); }

  // "YYYYMMDD-HHMMSS" of the local time, for a dated backup.
  static std::string stamp();

 private:
  std::filesystem::path data_dir_, prog_dir_;
  bool writes_ = false;
  run::Drives drives_;
  std::unique_ptr<run::OfficeLock> lock_;
  base::SystemClock clock_;
  ui::Screen screen_;
  ui::ScriptedTerminal terminal_;
  std::unique_ptr<ui::Keyboard> keys_;
  std::unique_ptr<data::Workspace> db_;
  ui::PrintDevice printer_;
  std::unique_ptr<run::Run> run_;
};

// The office's kept table a command line names (any case; ".DBF" may
// follow), as the office's table definitions name it.  A name that is none
// of them (TEMP, which lawdesk makes and erases within one step, is none)
// is a bad command line: told on `err` with the tables there are and the
// command's usage, and nullopt.
std::optional<std::string> office_table(std::string_view command, std::string_view name,
                                        std::string_view usage, std::ostream& err);

}  // namespace tabletool
