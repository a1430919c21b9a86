// The failures the services raise.  The run reports them on row 0 as
// "Proc <procedure> line <n>, <description>" (see run/failure.h).
#pragma once
#include <stdexcept>
#include <string>

namespace base {

// A file that cannot be opened, created or written.
class FileError : public std::runtime_error {
 public:
  FileError(std::string file, int sys_errno, const std::string& what)
      : std::runtime_error(what), file_(std::move(file)), errno_(sys_errno) {}
  const std::string& file() const { return file_; }
  int sys_errno() const { return errno_; }

 private:
  std::string file_;
  int errno_;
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
