// One copy at a time on an office.  The program (and each companion
// command) holds an exclusive lock on LAWDESK.LCK in the data directory for
// its whole run.  The lock belongs to the open file, not to the process's
// other descriptors: closing another descriptor of the same file (a second
// open of the office's files) never drops it, and it holds whatever path
// or drive mapping leads to the directory.
//
// The file also tells who holds it (program, host, process, since when) and
// whether the office is in use by a program that changes its tables: that
// mark is set before such a program writes and cleared only at a clean end,
// so the next start knows when the last run ended uncleanly (killed, power
// gone) and rebuilds what such an end can leave stale.  A program that
// ends without writing (a command refused) leaves no mark.
#pragma once
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace run {

inline constexpr const char* kLockFile = "LAWDESK.LCK";

// Another program holds the office: what() is the one line that says who
// ("the office in /srv/law is in use by lawdesk on host pc1, process 4711,
// since 2026-12-22 09:14:03").
class OfficeInUse : public std::runtime_error {
 public:
  explicit OfficeInUse(const std::string& line) : std::runtime_error(line) {}
};

class OfficeLock {
 public:
  // Takes the lock on the office in `data_dir` for `program`.  `writes`:
  // the program changes the tables from its start, so the office is marked
  // in use at once, until end_cleanly().  OfficeInUse when another holds
  // it; base::FileError when the lock file cannot be made.
  OfficeLock(const std::filesystem::path& data_dir, std::string_view program, bool writes);
  ~OfficeLock();  // the lock is let go (the in-use mark stays unless ended cleanly)
  OfficeLock(const OfficeLock&) = delete;
  OfficeLock& operator=(const OfficeLock&) = delete;

  // True when the office was still marked in use when the lock was taken:
  // the last program that changed the tables did not end cleanly.
  bool unclean_before() const { return unclean_before_; }

  // For a program that took the lock without `writes` and is about to
  // change the office: the office is marked in use from now on, until
  // end_cleanly().  base::FileError when the lock file cannot be written
  // (an office this program may only read).
  void mark_in_use();

  // A clean end: the in-use mark is cleared (the lock is still held).
  void end_cleanly();

  // The start has rebuilt what an unclean end before it can leave stale.
  void repaired() { repaired_ = true; }
  // An end the user chose other than the Quit menu (N to a retry question),
  // with every table closed: a clean end, except while the mark of an
  // unclean end before this run still stands for a rebuild not yet done.
  void end_deliberately();

 private:
  void write_state(bool in_use);
  std::filesystem::path path_;
  std::string program_;
  int fd_ = -1;
  bool writes_ = false;
  bool read_only_ = false;  // a reader's lock on a file it may not write
  bool unclean_before_ = false;
  bool repaired_ = false;
};

}  // namespace run
