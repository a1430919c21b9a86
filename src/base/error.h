// The failures the services raise.  The run reports them on row 0 as
// "Proc <procedure> line <n>, <description>" (see run/failure.h).
#pragma once
#include <stdexcept>
#include <string>
#include <string_view>

namespace base {

// A file that cannot be opened, created or written.  writing() tells a
// failure to store something (a file that could not be created, written,
// synced or put in place: a full disk, a read-only office, an I/O error)
// from a file that could not be opened or read.  Unless the thrower says
// which, the message tells: "cannot write ...", "cannot create ...",
// "cannot replace ..." and "cannot make ..." are failures to store.
class FileError : public std::runtime_error {
 public:
  enum class Action { Open, Write };
  FileError(std::string file, int sys_errno, const std::string& what)
      : FileError(std::move(file), sys_errno, what, action_of(what)) {}
  FileError(std::string file, int sys_errno, const std::string& what, Action action)
      : std::runtime_error(what), file_(std::move(file)), errno_(sys_errno), action_(action) {}
  const std::string& file() const { return file_; }
  int sys_errno() const { return errno_; }
  bool writing() const { return action_ == Action::Write; }

  static Action action_of(std::string_view what) {
    for (std::string_view verb : {"cannot write", "cannot create", "cannot replace", "cannot make"})
      if (what.substr(0, verb.size()) == verb) return Action::Write;
    return Action::Open;
  }

 private:
  std::string file_;
  int errno_;
  Action action_;
};

// A table, index, memo or memory-variable file that is short or malformed,
// or an operation the table engine cannot do.
class DataError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A printer port that cannot be opened or written.
class PrinterError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace base
