// The office's desks.  Each program (each lawdesk desk and each companion
// command) comes in beside the others for its whole run, through byte-range
// locks on LAWDESK.LCK in the data directory (data/desks.h): any number of
// desks at once, on one machine or on several through a shared folder.  A
// step that needs the office alone (the month-end close, a reindex, an
// import ...) takes it alone while no one else is in, and keeps every
// other program out until it is done.  The locks belong to the open file,
// not to the process's other descriptors: closing another descriptor of
// the same file never drops them, and they hold whatever path or drive
// mapping leads to the directory.
//
// Each desk's place in the file tells who it is (program, host, process,
// since when) and whether it is in use by a program that changes the
// tables: that mark is set before such a program writes and cleared only
// at its clean end, so a later start knows when a desk ended uncleanly
// (killed, power gone) and rebuilds what such an end can leave stale.  The
// marks are a desk's own: the clean end of one desk does not hide
// another's unclean end.  A program that ends without writing (a command
// refused) leaves no mark.
#pragma once
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "data/desks.h"

namespace run {

inline constexpr const char* kLockFile = "LAWDESK.LCK";

// Another program has the office alone: what() is the one line that says
// who ("the office in /srv/law is in use by lawdesk on host pc1, process
// 4711, since 2026-12-22 09:14:03").
class OfficeInUse : public std::runtime_error {
 public:
  explicit OfficeInUse(const std::string& line) : std::runtime_error(line) {}
};

class OfficeLock {
 public:
  // Comes in beside the other desks of the office in `data_dir` for
  // `program`.  `writes`: the program changes the tables from its start,
  // so its place is marked in use at once, until end_cleanly().
  // OfficeInUse when another has the office alone; base::FileError when
  // the lock file cannot be made.
  OfficeLock(const std::filesystem::path& data_dir, std::string_view program, bool writes);
  ~OfficeLock();  // every lock is let go (the in-use mark stays unless ended cleanly)
  OfficeLock(const OfficeLock&) = delete;
  OfficeLock& operator=(const OfficeLock&) = delete;

  // True when a desk's place was still marked in use when this one came
  // in: a program that changed the tables did not end cleanly.
  bool unclean_before() const { return unclean_before_; }

  // For a program that came in without `writes` and is about to change
  // the office: its place is marked in use from now on, until
  // end_cleanly().  base::FileError when the lock file cannot be written
  // (an office this program may only read).
  void mark_in_use();

  // A clean end: this desk's mark is cleared, and the marks of the desks
  // that ended uncleanly before it came in (its start saw to them).
  void end_cleanly();

  // The start has rebuilt what an unclean end before it can leave stale:
  // the marks of the desks that ended so are cleared.
  void repaired();
  // An end the user chose other than the Quit menu (N to a retry question),
  // with every table closed: a clean end, except while the mark of an
  // unclean end before this run still stands for a rebuild not yet done.
  void end_deliberately();

  // The office alone: true once no one else is in (nothing else comes in
  // until end_alone()); false while others are (others() names them).
  bool try_alone();
  void end_alone();
  bool alone() const { return desks_->alone(); }
  // The other desks and companions in now.
  std::vector<data::DeskInfo> others() const;
  // "the office in DIR is in use by WHO" for `who`.
  std::string in_use_line(const std::vector<data::DeskInfo>& who) const;

  // The locks the workspace's steps take (data::Workspace::share).
  data::OfficeDesks& desks() { return *desks_; }

 private:
  static std::string state_text(const data::DeskInfo& d, bool in_use);
  void write_state(bool in_use);
  std::filesystem::path dir_;
  std::string program_;
  std::unique_ptr<data::OfficeDesks> desks_;
  bool writes_ = false;
  bool read_only_ = false;  // a reader's lock on a file it may not write
  bool unclean_before_ = false;
  bool repaired_ = false;
  std::vector<data::DeskInfo> dead_;  // desks that ended uncleanly before this one came in
};

}  // namespace run
