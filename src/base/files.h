// Files looked up without regard to case, as the office's DOS-era names
// were; new files are made in upper case.
#pragma once
#include <filesystem>
#include <optional>
#include <string_view>

namespace base {

// The entry of `dir` whose name equals `name` ignoring ASCII case; an exact
// match wins over others.
std::optional<std::filesystem::path> find_file(const std::filesystem::path& dir,
                                               std::string_view name);
bool file_exists(const std::filesystem::path& dir, std::string_view name);
// The path to write `name` in `dir`: the existing entry of any case, or the
// name in upper case.
std::filesystem::path path_for_write(const std::filesystem::path& dir, std::string_view name);
// Removes the file of any case; false when there was none.
bool erase_file(const std::filesystem::path& dir, std::string_view name);

// Writes `bytes` to a temporary file beside `target`, syncs it and renames
// it over `target`, so a crash leaves either the old file or the new one.
// Without `sync` the file and the rename are left to the system to write
// out (for a file that can be made again from others after a power
// failure).
void write_file_atomic(const std::filesystem::path& target, std::string_view bytes,
                       bool sync = true);
// An open file descriptor, closed however the scope is left.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() {
    const int f = fd_;
    fd_ = -1;
    return f;
  }
  void reset(int fd = -1);
  // Closes now, so that a failing close is seen.
  int close();

 private:
  int fd_;
};

// Makes the names in `dir` durable (a rename, a new or removed file) by
// syncing the directory; an empty path is the current directory.  A
// directory that cannot be opened is left as it is.
void sync_dir(const std::filesystem::path& dir);
// Reads the whole file; throws base::FileError when it cannot be read.
std::string read_file(const std::filesystem::path& path);

}  // namespace base
