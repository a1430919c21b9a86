#include "printer/ports.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

#include "base/error.h"
#include "base/text.h"
#include "printer/pdf_port.h"

extern char** environ;

namespace printer {

namespace {

std::string reason(int err) {
  return std::strerror(err);
}

[[noreturn]] void not_ready(const std::string& port, const std::string& what, int err) {
  throw base::PrinterError(port + ": " + what + ": " + reason(err));
}

// A queue name reaches lp as one argument; it is letters, digits, "_", "."
// and "-", and never begins with "-".
bool valid_queue(std::string_view q) {
  if (q.empty() || q.front() == '-') return false;
  for (char c : q) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '.' && c != '-')
      return false;
  }
  return true;
}

// While a job goes down the pipe to lp, a broken pipe is an error return,
// not the end of the program.
class SigpipeIgnored {
 public:
  SigpipeIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &old_);
  }
  ~SigpipeIgnored() { sigaction(SIGPIPE, &old_, nullptr); }
  SigpipeIgnored(const SigpipeIgnored&) = delete;
  SigpipeIgnored& operator=(const SigpipeIgnored&) = delete;

 private:
  struct sigaction old_ {};
};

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
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// Calls job_ended() however the end of a job is left.
template <typename F>
class OnExit {
 public:
  explicit OnExit(F f) : f_(std::move(f)) {}
  ~OnExit() { f_(); }
  OnExit(const OnExit&) = delete;
  OnExit& operator=(const OnExit&) = delete;

 private:
  F f_;
};

}  // namespace

bool write_all(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = EIO;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

bool known_port(std::string_view name) {
  const std::string p = base::upper(base::trim(name));
  return p == "LPT1" || p == "LPT2" || p == "LPT3" || p == "COM1" || p == "COM2";
}

// ---- BufferedPort

BufferedPort::BufferedPort(std::string name, RetryHook retry)
    : name_(std::move(name)), retry_(std::move(retry)) {}

BufferedPort::~BufferedPort() = default;

void BufferedPort::run_retried(const std::function<void()>& op) {
  if (retry_) {
    retry_(op);
  } else {
    op();
  }
}

void BufferedPort::begin_job() {
  if (in_job_) return;
  job_.clear();
  job_started();
  in_job_ = true;
}

void BufferedPort::write(std::string_view bytes) {
  if (in_job_) {
    job_.append(bytes);
    return;
  }
  // Outside a job (a code sent from a menu): a job of its own.
  OnExit done([this] { job_ended(); });
  const std::string job(bytes);
  send_job(job);
}

void BufferedPort::end_job() {
  if (!in_job_) return;
  in_job_ = false;
  const std::string job = std::move(job_);
  job_.clear();
  OnExit done([this] { job_ended(); });
  send_job(job);
}

void BufferedPort::send_job(const std::string& job) {
  if (job.empty()) return;
  run_retried([&] { deliver(job); });
}

void BufferedPort::deliver_abandoned() noexcept {
  if (!in_job_ || job_.empty()) return;
  in_job_ = false;
  try {
    deliver(job_);
  } catch (...) {
    // The program is ending; nobody is left to ask.
  }
  job_.clear();
}

// ---- FilePort

FilePort::FilePort(std::string name, std::string path, RetryHook retry)
    : BufferedPort(std::move(name), std::move(retry)), path_(std::move(path)) {}

FilePort::~FilePort() {
  deliver_abandoned();
}

void FilePort::deliver(std::string_view job) {
  Fd fd(::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
  if (fd.get() < 0) not_ready(name(), path_, errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) not_ready(name(), path_, errno);
  // A job that did not go in whole is taken out again, so the file holds
  // whole jobs only and a retry does not print half a job twice.
  // Only a regular file is synced: a device file (/dev/null) or a pipe cannot
  // be, and would otherwise never take a job.
  if (!write_all(fd.get(), job) || (S_ISREG(st.st_mode) && ::fsync(fd.get()) != 0)) {
    const int err = errno;
    if (S_ISREG(st.st_mode)) {
      [[maybe_unused]] int ignored = ::ftruncate(fd.get(), st.st_size);
    }
    not_ready(name(), path_, err);
  }
  if (::close(fd.release()) != 0) not_ready(name(), path_, errno);
}

// ---- DevicePort

DevicePort::DevicePort(std::string name, std::string path, RetryHook retry)
    : BufferedPort(std::move(name), std::move(retry)), path_(std::move(path)) {}

DevicePort::~DevicePort() {
  deliver_abandoned();
  close_device();
}

void DevicePort::open_device() {
  if (fd_ >= 0) return;
  // The device must be there: it is never created.
  fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0) not_ready(name(), path_, errno);
}

void DevicePort::close_device() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void DevicePort::job_started() {
  run_retried([this] { open_device(); });
}

void DevicePort::job_ended() {
  close_device();
}

void DevicePort::deliver(std::string_view job) {
  open_device();
  if (!write_all(fd_, job)) {
    const int err = errno;
    close_device();
    not_ready(name(), path_, err);
  }
}

// ---- QueuePort

QueuePort::QueuePort(std::string name, std::string queue, RetryHook retry)
    : BufferedPort(std::move(name), std::move(retry)), queue_(std::move(queue)) {}

QueuePort::~QueuePort() {
  deliver_abandoned();
}

void QueuePort::deliver(std::string_view job) {
  send_to_lp(name(), queue_, {"-o", "raw"}, job);
}

// ---- lp

void send_to_lp(const std::string& port, const std::string& queue,
                const std::vector<std::string>& options, std::string_view document) {
  if (!valid_queue(queue)) throw base::PrinterError(port + ": bad queue name \"" + queue + "\"");
  SigpipeIgnored no_sigpipe;

  int p[2];
  if (::pipe2(p, O_CLOEXEC) != 0) not_ready(port, "lp", errno);
  Fd read_end(p[0]);
  Fd write_end(p[1]);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, read_end.get(), 0);
  // lp's own messages ("request id is ...") would land on the screen.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);

  std::vector<std::string> args{"lp", "-d", queue};
  args.insert(args.end(), options.begin(), options.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string what = "lp -d " + queue;
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, "lp", &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  read_end.reset();
  if (rc != 0) not_ready(port, what, rc);

  const bool written = write_all(write_end.get(), document);
  const int write_err = errno;
  write_end.reset();
  int status = 0;
  pid_t w;
  do {
    w = ::waitpid(pid, &status, 0);
  } while (w < 0 && errno == EINTR);
  if (w < 0) not_ready(port, what, errno);
  if (!written) not_ready(port, what, write_err);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw base::PrinterError(port + ": " + what + " failed (status " +
                             std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")");
  }
}

// ----

std::unique_ptr<ui::PrinterPort> make_port(const std::string& name,
                                           const run::PortDestination& dest, RetryHook retry,
                                           PdfSetup pdf) {
  using Kind = run::PortDestination::Kind;
  switch (dest.kind) {
    case Kind::Device:
      return std::make_unique<DevicePort>(name, dest.target, std::move(retry));
    case Kind::Queue:
      return std::make_unique<QueuePort>(name, dest.target, std::move(retry));
    case Kind::Pdf: {
      auto folder = pdf_folder(pdf.program_dir, dest.target);
      return std::make_unique<PdfPort>(name, std::move(folder), std::move(pdf), std::move(retry));
    }
    case Kind::PdfQueue:
      return std::make_unique<PdfQueuePort>(name, dest.target, std::move(pdf), std::move(retry));
    case Kind::File:
      break;
  }
  return std::make_unique<FilePort>(name, dest.target, std::move(retry));
}

}  // namespace printer
