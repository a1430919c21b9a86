// Writes that fail as they do on a full disk, for the tests of what the
// program does then.
//
//   support::FileSizeLimit limit(4096);  // no file grows past 4096 bytes (EFBIG)
//   limit.lift();                        // room again (also when it goes)
//
//   support::SmallDisk disk;             // a 2 MB tmpfs for the test offices (root only)
//   if (!disk.mounted()) GTEST_SKIP() << "mounting a small tmpfs needs root";
//   disk.fill();  ...  disk.free_space();
#pragma once
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace support {

// A limit on the size of every file this process writes (RLIMIT_FSIZE):
// a write at or past `bytes` fails with EFBIG instead of the signal.  Works
// without root; the limit is put back when the guard goes.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit r = old_;
    r.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &r);
  }
  ~FileSizeLimit() {
    lift();
    std::signal(SIGXFSZ, old_handler_);
  }
  void lift() { setrlimit(RLIMIT_FSIZE, &old_); }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  struct rlimit old_ {};
  void (*old_handler_)(int) = SIG_DFL;
};

// A small tmpfs that the test offices are made on while it lives (TMPDIR
// points into it).  Mounting needs root: mounted() tells.
class SmallDisk {
 public:
  SmallDisk() {
    std::string t = (std::filesystem::temp_directory_path() / "lawdesk-disk-XXXXXX").string();
    if (mkdtemp(t.data()) == nullptr) return;
    dir_ = t;
    if (::mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=2m") != 0) return;
    mounted_ = true;
    const char* was = std::getenv("TMPDIR");
    if (was) old_tmpdir_ = was;
    had_tmpdir_ = was != nullptr;
    setenv("TMPDIR", dir_.c_str(), 1);
  }
  ~SmallDisk() {
    if (had_tmpdir_)
      setenv("TMPDIR", old_tmpdir_.c_str(), 1);
    else
      unsetenv("TMPDIR");
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove(dir_, ec);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mounted() const { return mounted_; }

  // Takes every free block.
  void fill() {
    int fd = ::open((dir_ / "FILLER").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    std::string block(4096, 'x');
    for (size_t n = block.size(); n > 0; n /= 2) {
      while (::write(fd, block.data(), n) == static_cast<ssize_t>(n)) {
      }
    }
    ::close(fd);
  }
  void free_space() { std::filesystem::remove(dir_ / "FILLER"); }

 private:
  std::filesystem::path dir_;
  bool mounted_ = false;
  bool had_tmpdir_ = false;
  std::string old_tmpdir_;
};

}  // namespace support
