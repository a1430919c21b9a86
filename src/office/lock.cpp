#include "office/lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <sstream>

#include "base/error.h"
#include "base/files.h"

namespace run {

namespace {

// The lock file's text: one "key value" line each.
struct Holder {
  std::string program, host, process, since;
  bool in_use = false;
};

std::string read_all(int fd) {
  std::string text;
  char buf[512];
  for (off_t at = 0;;) {
    ssize_t n = ::pread(fd, buf, sizeof buf, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
    at += n;
    if (text.size() > 4096) break;  // not ours: no need to read on
  }
  return text;
}

Holder parse(const std::string& text) {
  Holder h;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    const std::string key = line.substr(0, space), value = line.substr(space + 1);
    if (key == "program") h.program = value;
    if (key == "host") h.host = value;
    if (key == "process") h.process = value;
    if (key == "since") h.since = value;
    if (key == "state") h.in_use = value == "in-use";
  }
  return h;
}

std::string now_text() {
  std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local);
  return buf;
}

std::string host_name() {
  char buf[256] = {};
  if (::gethostname(buf, sizeof buf - 1) != 0) return "unknown";
  return buf;
}

}  // namespace

OfficeLock::OfficeLock(const std::filesystem::path& data_dir, std::string_view program, bool writes)
    : path_(base::path_for_write(data_dir, kLockFile)), program_(program), writes_(writes) {
  // Opening an existing lock file changes nothing in it: a copy that finds
  // the office held leaves every file as it was.
  fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  // A program that only reads may read an office it cannot write to; the
  // lock holds on a file opened for reading as well.
  if (fd_ < 0 && !writes_ && (errno == EACCES || errno == EROFS)) {
    fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    read_only_ = fd_ >= 0;
  }
  if (fd_ < 0) throw base::FileError(kLockFile, errno, "cannot open " + path_.string());
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    const Holder h = parse(read_all(fd_));
    ::close(fd_);
    fd_ = -1;
    if (err != EWOULDBLOCK) throw base::FileError(kLockFile, err, "cannot lock " + path_.string());
    std::string who = h.program.empty() ? "another program" : h.program;
    if (!h.host.empty()) who += " on host " + h.host;
    if (!h.process.empty()) who += ", process " + h.process;
    if (!h.since.empty()) who += ", since " + h.since;
    throw OfficeInUse("the office in " + data_dir.string() + " is in use by " + who);
  }
  const Holder before = parse(read_all(fd_));
  unclean_before_ = before.in_use;
  // A program that only reads keeps a mark left by an unclean end.
  write_state(writes_ || before.in_use);
}

OfficeLock::~OfficeLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the file lets the lock go
}

void OfficeLock::mark_in_use() {
  if (fd_ < 0 || writes_) return;
  if (read_only_) throw base::FileError(kLockFile, EBADF, "cannot write " + path_.string());
  write_state(true);
  writes_ = true;
}

void OfficeLock::end_deliberately() {
  if (!unclean_before_ || repaired_) end_cleanly();
}

void OfficeLock::end_cleanly() {
  if (fd_ < 0 || !writes_) return;
  write_state(false);
  unclean_before_ = false;
}

void OfficeLock::write_state(bool in_use) {
  if (read_only_) return;
  std::ostringstream out;
  out << "program " << program_ << "\nhost " << host_name() << "\nprocess " << ::getpid()
      << "\nsince " << now_text() << "\nstate " << (in_use ? "in-use" : "ended") << "\n";
  const std::string text = out.str();
  // Written over the old text first and cut to length after, so the file
  // is never without a state (a later state line wins when the cut did
  // not happen).  The mark must be on the disk before the tables are
  // written to.
  if (::pwrite(fd_, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size()) ||
      ::ftruncate(fd_, static_cast<off_t>(text.size())) != 0 || ::fsync(fd_) != 0)
    throw base::FileError(kLockFile, errno, "cannot write " + path_.string());
}

}  // namespace run
