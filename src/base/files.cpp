/*
 * Finds files whatever the case of their names, and writes and reads whole files through POSIX
 * calls. The lookup in find_file underlies the existence test, the choice of a path to write and
 * the removal, so they agree on which entry a name means. Writing goes to a temporary file first,
 * which takes the target's name only once the bytes are written. Failed writes and reads throw
 * FileError with the system's errno, while lookups and directory syncing report no error.
 */
#include "base/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "base/error.h"
#include "base/text.h"

namespace base {
namespace fs = std::filesystem;

std::optional<fs::path> find_file(const fs::path& dir, std::string_view name) {
  std::error_code ec;
  fs::path exact = dir / std::string(name);
  if (fs::exists(exact, ec)) return exact;
  std::string want = upper(name);
  // A directory that cannot be read ends the loop through ec instead of throwing, and counts as
  // holding no match.
  for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    if (upper(it->path().filename().string()) == want) return it->path();
  }
  return std::nullopt;
}

bool file_exists(const fs::path& dir, std::string_view name) {
  return find_file(dir, name).has_value();
}

fs::path path_for_write(const fs::path& dir, std::string_view name) {
  // Reusing the entry found keeps a second file, differing only in case, from appearing beside it.
  if (auto p = find_file(dir, name)) return *p;
  return dir / upper(name);
}

bool erase_file(const fs::path& dir, std::string_view name) {
  auto p = find_file(dir, name);
  if (!p) return false;
  std::error_code ec;
  return fs::remove(*p, ec);
}

void write_file_atomic(const fs::path& target, std::string_view bytes, bool sync) {
  fs::path tmp = target;
  tmp += ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) throw FileError(target.string(), errno, "cannot create " + tmp.string());
  size_t done = 0;
  // write may take fewer bytes than asked, so the loop goes on from done.
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Kept now, since close and unlink may overwrite errno.
      int e = errno;
      ::close(fd);
      ::unlink(tmp.c_str());
      throw FileError(target.string(), e, "cannot write " + tmp.string());
    }
    done += static_cast<size_t>(n);
  }
  if ((sync && ::fsync(fd) != 0) || ::close(fd) != 0) {
    int e = errno;
    ::unlink(tmp.c_str());
    throw FileError(target.string(), e, "cannot write " + tmp.string());
  }
  if (::rename(tmp.c_str(), target.c_str()) != 0) {
    int e = errno;
    ::unlink(tmp.c_str());
    throw FileError(target.string(), e, "cannot replace " + target.string());
  }
  if (!sync) return;
  // The rename itself is made durable by syncing the directory that holds it.
  sync_dir(target.parent_path());
}

void Fd::reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

int Fd::close() {
  const int r = ::close(fd_);
  // Cleared even when close fails, so the destructor does not close the same number again.
  fd_ = -1;
  return r;
}

void sync_dir(const fs::path& dir) {
  const int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return;
  ::fsync(dfd);
  ::close(dfd);
}

// The file read in one piece of its size (a lookup array file is read at
// every start: 12 MB at 200,000 casefiles), then to its end should it have
// grown meanwhile.
std::string read_file(const fs::path& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) throw FileError(path.string(), errno, "cannot open " + path.string());
  struct stat st {};
  std::string out;
  if (::fstat(fd.get(), &st) == 0 && st.st_size > 0) out.resize(static_cast<size_t>(st.st_size));
  size_t have = 0;
  for (;;) {
    // A full buffer still has to grow, as only a read returning 0 proves the end: for a
    // 10,000-byte file it grows to 20,000, the next read gives 0 and the text is cut back below.
    if (have == out.size()) out.resize(std::max<size_t>(4096, out.size() * 2));
    const ssize_t n = ::read(fd.get(), out.data() + have, out.size() - have);
    if (n < 0 && errno == EINTR) continue;
    // A folder reads as nothing, as a stream over it did.
    if (n < 0 && errno == EISDIR) break;
    if (n < 0) throw FileError(path.string(), errno, "cannot read " + path.string());
    if (n == 0) break;
    have += static_cast<size_t>(n);
  }
  out.resize(have);
  return out;
}

}  // namespace base
