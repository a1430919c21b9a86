#include "data/bytes.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "base/error.h"

namespace data::bytes {

OpenFile::OpenFile(const std::filesystem::path& path) : path_(path) {
  fd_ = ::open(path.c_str(), O_RDWR);
  if (fd_ < 0) fd_ = ::open(path.c_str(), O_RDONLY);
  if (fd_ < 0)
    throw base::FileError(path.filename().string(), errno, "cannot open " + path.string());
}

OpenFile::~OpenFile() {
  if (fd_ >= 0) ::close(fd_);
}

OpenFile& OpenFile::operator=(OpenFile&& o) noexcept {
  if (this != &o) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = o.fd_;
    path_ = std::move(o.path_);
    o.fd_ = -1;
  }
  return *this;
}

std::string OpenFile::read_all() const {
  std::string out;
  char buf[65536];
  uint64_t at = 0;
  for (;;) {
    ssize_t n = ::pread(fd_, buf, sizeof buf, static_cast<off_t>(at));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw base::FileError(path_.filename().string(), errno, "cannot read " + path_.string());
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
    at += static_cast<uint64_t>(n);
  }
  return out;
}

void OpenFile::write_at(uint64_t offset, std::string_view data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n =
        ::pwrite(fd_, data.data() + done, data.size() - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw base::FileError(path_.filename().string(), errno, "cannot write " + path_.string());
    }
    done += static_cast<size_t>(n);
  }
}

void OpenFile::sync() {
  if (fd_ >= 0 && ::fsync(fd_) != 0)
    throw base::FileError(path_.filename().string(), errno, "cannot write " + path_.string());
}

}  // namespace data::bytes
