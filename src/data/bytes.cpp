/*
 * Wraps POSIX file calls so that short transfers and interrupted calls are dealt with in one place
 * and failures surface as base::FileError. OpenFile works at explicit offsets on an existing file,
 * while Writer collects appended bytes in a buffer and drains them to a new one. A replacement
 * file is written under a temporary name, finished, synced, and then renamed over its target. The
 * directory is synced last, as the rename itself is not durable before that.
 */
#include "data/bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/error.h"
#include "base/files.h"

namespace data::bytes {

OpenFile::OpenFile(const std::filesystem::path& path) : path_(path) {
  fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  // Only a refusal of write access leads to a second try for reading; a missing file fails at
  // once. The first errno is kept so that a later write can report why it is refused.
  if (fd_ < 0 && (errno == EROFS || errno == EACCES || errno == EPERM)) {
    read_only_errno_ = errno;
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  }
  if (fd_ < 0) throw base::FileError(name(), errno, "cannot open " + path.string());
}

OpenFile::~OpenFile() {
  if (fd_ >= 0) ::close(fd_);
}

OpenFile& OpenFile::operator=(OpenFile&& o) noexcept {
  if (this != &o) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = o.fd_;
    read_only_errno_ = o.read_only_errno_;
    path_ = std::move(o.path_);
    // The source gives up the descriptor, or its destructor would close the one now held here.
    o.fd_ = -1;
  }
  return *this;
}

uint64_t OpenFile::size() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) throw base::FileError(name(), errno, "cannot read " + path_.string());
  return static_cast<uint64_t>(st.st_size);
}

bool OpenFile::replaced() const {
  struct stat held {
  }, now{};
  // Device and inode together identify a file. If either lookup fails, for instance because the
  // path is gone, the answer is also true.
  if (::fstat(fd_, &held) != 0 || ::stat(path_.c_str(), &now) != 0) return true;
  return held.st_ino != now.st_ino || held.st_dev != now.st_dev;
}

size_t OpenFile::read_at(uint64_t offset, char* out, size_t n) const {
  size_t done = 0;
  while (done < n) {
    // pread may give fewer bytes than asked before the end of the file, so only a result of 0 ends
    // the loop early.
    ssize_t r = ::pread(fd_, out + done, n - done, static_cast<off_t>(offset + done));
    if (r < 0) {
      if (errno == EINTR) continue;
      throw base::FileError(name(), errno, "cannot read " + path_.string());
    }
    if (r == 0) break;
    done += static_cast<size_t>(r);
  }
  return done;
}

std::string OpenFile::read_all() const {
  std::string out;
  char buf[65536];
  uint64_t at = 0;
  // Reads until nothing comes back instead of trusting a size taken beforehand.
  for (;;) {
    size_t n = read_at(at, buf, sizeof buf);
    if (n == 0) break;
    out.append(buf, n);
    at += n;
  }
  return out;
}

void OpenFile::write_at(uint64_t offset, std::string_view data) {
  if (read_only_errno_ != 0)
    throw base::FileError(name(), read_only_errno_, "cannot write " + path_.string());
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n =
        ::pwrite(fd_, data.data() + done, data.size() - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw base::FileError(name(), errno, "cannot write " + path_.string());
    }
    done += static_cast<size_t>(n);
  }
}

void OpenFile::truncate(uint64_t size) {
  if (read_only_errno_ != 0)
    throw base::FileError(name(), read_only_errno_, "cannot write " + path_.string());
  while (::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
    if (errno != EINTR) throw base::FileError(name(), errno, "cannot write " + path_.string());
  }
}

void OpenFile::sync() {
  if (fd_ >= 0 && read_only_errno_ == 0 && ::fsync(fd_) != 0)
    throw base::FileError(name(), errno, "cannot write " + path_.string());
}

Writer::Writer(const std::filesystem::path& path) : path_(path) {
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd_ < 0) fail(errno);
  buf_.reserve(1 << 16);
}

Writer::~Writer() {
  if (fd_ >= 0) ::close(fd_);
  if (!done_) ::unlink(path_.c_str());
}

void Writer::put(std::string_view b) {
  buf_.append(b);
  // A put is never split: 100,000 bytes are appended whole, then drained at once, so the buffer
  // can pass 65,536 for a moment.
  if (buf_.size() >= (1u << 16)) drain();
}

void Writer::drain() {
  size_t done = 0;
  while (done < buf_.size()) {
    ssize_t n = ::write(fd_, buf_.data() + done, buf_.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(errno);
    }
    done += static_cast<size_t>(n);
  }
  // Moves on only once the whole buffer is out; written() adds the two, so its sum is the same
  // before and after a drain.
  at_ += buf_.size();
  buf_.clear();
}

void Writer::patch(uint64_t offset, std::string_view b) {
  // The bytes to patch may still be in the buffer. pwrite leaves the file position alone, so later
  // puts still go on at the end.
  drain();
  size_t done = 0;
  while (done < b.size()) {
    ssize_t n = ::pwrite(fd_, b.data() + done, b.size() - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(errno);
    }
    done += static_cast<size_t>(n);
  }
}

void Writer::finish(bool sync) {
  drain();
  if (sync && ::fsync(fd_) != 0) fail(errno);
  // Not synced here: its writing to the disk started now, so that the
  // caller's sync later finds it done or under way.
  if (!sync) ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
  int fd = fd_;
  // Cleared before the close so that the destructor cannot close the descriptor again if this
  // fails. done_ is set last, so any earlier failure still removes the file.
  fd_ = -1;
  if (::close(fd) != 0) fail(errno);
  done_ = true;
}

void Writer::fail(int err) {
  throw base::FileError(path_.filename().string(), err, "cannot write " + path_.string());
}

void sync_file(const std::filesystem::path& path) {
  base::Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0 || ::fsync(fd.get()) != 0)
    throw base::FileError(path.filename().string(), errno, "cannot write " + path.string());
}

void rename_unsynced(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0)
    throw base::FileError(to.filename().string(), errno, "cannot replace " + to.string());
}

void rename_synced(const std::filesystem::path& from, const std::filesystem::path& to) {
  rename_unsynced(from, to);
  base::sync_dir(to.parent_path());
}

std::filesystem::path temp_beside(const std::filesystem::path& target) {
  std::filesystem::path t = target;
  // Appended to the full name, so "A.DBF" gives "A.DBF.tmp" in the same directory, as rename
  // cannot cross file systems.
  t += ".tmp";
  return t;
}

}  // namespace data::bytes
