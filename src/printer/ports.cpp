#include "printer/ports.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "base/commands.h"
#include "base/error.h"
#include "base/files.h"

extern char** environ;

namespace printer {

namespace {

std::string reason(int err) {
  return std::strerror(err);
}

[[noreturn]] void not_ready(const std::string& port, const std::string& what, int err) {
  throw base::PrinterError(port + ": " + what + ": " + reason(err));
}

// A port file that could not take a job (a full disk, a size limit, a
// read-only folder) is a file not written, told by its name and reason
// like any other; a device that refuses is a printer not ready.
[[noreturn]] void not_written(const std::string& port, const std::string& path, int err,
                              bool regular) {
  if (regular || err == ENOSPC || err == EDQUOT || err == EFBIG || err == EROFS)
    throw base::FileError(std::filesystem::path(path).filename().string(), err,
                          "cannot write " + path);
  not_ready(port, path, err);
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

using base::Fd;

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
  // The job's buffer is emptied however the delivery ends, and kept for the
  // next job.
  OnExit done([this] {
    job_.clear();
    job_ended();
  });
  send_job(job_);
}

void BufferedPort::begin_batch() {
  in_batch_ = true;
}

void BufferedPort::end_batch() {
  if (!in_batch_) return;
  if (in_job_) end_job();
  in_batch_ = false;
  run_retried([this] { batch_ended(); });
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

// ---- The print-job record

// PRINTJOB.JNL: "FILE path", "START length", "BATCH" for a batch, and for
// each job written, "JOB from to" (where it begins and where it ends).  The
// first lines are written whole and synced before the file is touched; the
// job lines are appended before each job's bytes.
namespace {

class JobRecord {
 public:
  explicit JobRecord(std::filesystem::path file) : file_(std::move(file)) {}

  // A single job is recorded whole at once (its end is known).
  void begin(const std::string& port_file, off_t start, std::optional<off_t> end = {}) {
    if (file_.empty()) return;
    std::string text = "FILE " + port_file + "\nSTART " + std::to_string(start) + "\n";
    if (!end) text += "BATCH\n";  // its jobs are recorded one by one
    if (end) text += "JOB " + std::to_string(start) + " " + std::to_string(*end) + "\n";
    base::write_file_atomic(file_, text);
  }
  // The places of jobs about to be written, appended in one write to the
  // record, which `fd` keeps open for the next ones (the caller closes it).
  void jobs(const std::vector<std::pair<off_t, off_t>>& places, int& fd) {
    if (file_.empty() || places.empty()) return;
    std::string lines;
    for (const auto& [from, to] : places)
      lines += "JOB " + std::to_string(from) + " " + std::to_string(to) + "\n";
    if (fd < 0) fd = ::open(file_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0 || !write_all(fd, lines))
      throw base::FileError(file_.filename().string(), errno, "cannot write " + file_.string());
  }
  // The record goes, durably: what the start does with the port file
  // depends on whether it is there.
  void end() {
    if (file_.empty() || ::unlink(file_.c_str()) != 0) return;
    base::sync_dir(file_.parent_path());
  }

 private:
  std::filesystem::path file_;
};

}  // namespace

namespace {

// What the start did with the port file of a job or a batch cut short.
std::string recovered_text(const std::string& port_file, bool batch, off_t taken_out) {
  const std::string file = std::filesystem::path(port_file).filename().string() + ": ";
  if (!batch)
    return file + (taken_out > 0 ? "the print job cut short was taken out (" +
                                       std::to_string(taken_out) + " bytes)"
                                 : "the print job under way when the last run ended is whole");
  // A batch is a run of documents (the bill run's bills), whole in the
  // file or not at all: the user reruns it.
  if (taken_out > 0)
    return file + "print run cut short: taken out whole (" + std::to_string(taken_out) +
           " bytes); rerun it";
  return file + "print run cut short before its first job; rerun it";
}

}  // namespace

std::optional<std::string> recover_print_job(const std::filesystem::path& record) {
  std::ifstream in(record, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream all;
  all << in.rdbuf();
  in.close();
  std::string text = all.str();
  // A line the kill (or a power failure) cut off before its end is not read.
  text.resize(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
  std::string key, port_file;
  off_t cut = -1;
  bool batch = false;
  std::vector<std::pair<off_t, off_t>> jobs;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    words >> key;
    if (key == "FILE") {
      port_file = line.substr(5);
    } else if (key == "START") {
      words >> cut;
    } else if (key == "BATCH") {
      batch = true;
    } else if (key == "JOB") {
      off_t from = 0, to = 0;
      if (words >> from >> to) jobs.emplace_back(from, to);
    }
  }
  std::optional<std::string> said;
  struct stat st {};
  if (!port_file.empty() && cut >= 0 && ::stat(port_file.c_str(), &st) == 0 &&
      S_ISREG(st.st_mode)) {
    // The jobs that reached the file whole stay; a job cut short, and
    // anything after it, goes.
    for (const auto& [from, to] : jobs) {
      if (batch || from != cut || to < from || to > st.st_size) break;
      cut = to;
    }
    if (st.st_size > cut && ::truncate(port_file.c_str(), cut) != 0)
      throw base::PrinterError("cannot cut back " + port_file + ": " + reason(errno));
    said = recovered_text(port_file, batch, st.st_size > cut ? st.st_size - cut : 0);
  }
  ::unlink(record.c_str());
  return said;
}

// ---- FilePort

FilePort::FilePort(std::string name, std::string path, RetryHook retry,
                   std::filesystem::path job_record)
    : BufferedPort(std::move(name), std::move(retry)),
      path_(std::move(path)),
      record_(std::move(job_record)) {}

FilePort::~FilePort() {
  deliver_abandoned();
  close_batch();
}

void FilePort::deliver(std::string_view job) {
  if (in_batch())
    deliver_in_batch(job);
  else
    deliver_alone(job);
}

void FilePort::deliver_alone(std::string_view job) {
  Fd fd(::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
  if (fd.get() < 0) not_written(name(), path_, errno, false);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) not_ready(name(), path_, errno);
  const bool regular = S_ISREG(st.st_mode);
  JobRecord record(regular ? record_ : std::filesystem::path());
  record.begin(path_, st.st_size, st.st_size + static_cast<off_t>(job.size()));
  // A job that did not go in whole is taken out again, so the file holds
  // whole jobs only and a retry does not print half a job twice.
  // Only a regular file is synced: a device file (/dev/null) or a pipe cannot
  // be, and would otherwise never take a job.
  if (!write_all(fd.get(), job) || (regular && ::fsync(fd.get()) != 0)) {
    const int err = errno;
    if (regular) {
      [[maybe_unused]] int ignored = ::ftruncate(fd.get(), st.st_size);
    }
    record.end();
    not_written(name(), path_, err, regular);
  }
  if (::close(fd.release()) != 0) not_written(name(), path_, errno, regular);
  record.end();
}

// In a batch the file stays open; the jobs are gathered and written some
// at a time (kBatchWrite bytes or more), without a sync, after their
// places in the file are recorded.  A write that fails takes out what it
// wrote and keeps the jobs gathered, so that a retry writes them again;
// the job that was being delivered is left to the retry.
void FilePort::deliver_in_batch(std::string_view job) {
  if (batch_fd_ < 0) {
    Fd fd(::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
    if (fd.get() < 0) not_written(name(), path_, errno, false);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) not_ready(name(), path_, errno);
    batch_regular_ = S_ISREG(st.st_mode);
    if (batch_regular_) JobRecord(record_).begin(path_, st.st_size);
    batch_fd_ = fd.release();
    batch_start_ = written_to_ = st.st_size;
  }
  const off_t from = written_to_ + static_cast<off_t>(pending_.size());
  pending_.append(job);
  places_.emplace_back(from, from + static_cast<off_t>(job.size()));
  if (pending_.size() < kBatchWrite) return;
  try {
    write_pending();
  } catch (...) {
    pending_.resize(pending_.size() - job.size());
    places_.pop_back();
    throw;
  }
}

void FilePort::write_pending() {
  if (pending_.empty()) return;
  if (batch_regular_) JobRecord(record_).jobs(places_, record_fd_);
  if (!write_all(batch_fd_, pending_)) {
    const int err = errno;
    if (batch_regular_) {
      [[maybe_unused]] int ignored = ::ftruncate(batch_fd_, written_to_);
    }
    not_written(name(), path_, err, batch_regular_);
  }
  // The disk starts on these bytes now, while the run goes on, so that the
  // sync at the batch's end has little left to wait for.
  if (batch_regular_)
    ::sync_file_range(batch_fd_, written_to_, static_cast<off_t>(pending_.size()),
                      SYNC_FILE_RANGE_WRITE);
  written_to_ += static_cast<off_t>(pending_.size());
  pending_.clear();
  places_.clear();
}

void FilePort::batch_ended() {
  if (batch_fd_ < 0) return;
  write_pending();
  if (batch_regular_ && ::fsync(batch_fd_) != 0) not_written(name(), path_, errno, true);
  close_batch();
}

void FilePort::end_batch() {
  try {
    BufferedPort::end_batch();
  } catch (...) {
    take_out_batch();
    throw;
  }
}

void FilePort::abandon_batch() {
  forget_batch();
  take_out_batch();
}

// Nothing of the batch stays in the file, durably.
void FilePort::take_out_batch() noexcept {
  pending_.clear();
  places_.clear();
  if (batch_fd_ >= 0 && batch_regular_) {
    [[maybe_unused]] int ignored = ::ftruncate(batch_fd_, batch_start_);
    ::fsync(batch_fd_);
  }
  close_batch();
}

void FilePort::close_batch() noexcept {
  if (batch_fd_ < 0) return;
  // The jobs still gathered (the port going away in the middle of a batch)
  // are written as they are.
  try {
    write_pending();
  } catch (...) {
  }
  pending_.clear();
  places_.clear();
  ::close(batch_fd_);
  batch_fd_ = -1;
  if (record_fd_ >= 0) ::close(record_fd_);
  record_fd_ = -1;
  // Every job of the batch is whole in the file (a sync failed or not, a
  // kill now would leave them whole too).
  if (batch_regular_) JobRecord(record_).end();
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
  if (!in_batch()) close_device();
}

void DevicePort::batch_ended() {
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

// ---- Spool

Spool::~Spool() {
  clear();
}

bool Spool::append(std::string_view bytes) {
  if (fd_ < 0) {
    fd_ = ::open(std::filesystem::temp_directory_path().c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC,
                 0600);
    if (fd_ < 0) return false;
  }
  if (::lseek(fd_, size_, SEEK_SET) != size_) return false;
  if (!write_all(fd_, bytes)) {
    const int err = errno;
    [[maybe_unused]] int ignored = ::ftruncate(fd_, size_);
    errno = err;
    return false;
  }
  size_ += static_cast<off_t>(bytes.size());
  return true;
}

bool Spool::read(off_t at, size_t size, std::string& out) const {
  out.resize(size);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd_, out.data() + done, size - done, at + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

int Spool::rewound() {
  return fd_ >= 0 && ::lseek(fd_, 0, SEEK_SET) == 0 ? fd_ : -1;
}

void Spool::clear() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  size_ = 0;
}

// ---- QueuePort

QueuePort::QueuePort(std::string name, std::string queue, RetryHook retry)
    : BufferedPort(std::move(name), std::move(retry)), queue_(std::move(queue)) {}

QueuePort::~QueuePort() {
  deliver_abandoned();
}

void QueuePort::deliver(std::string_view job) {
  if (!in_batch()) {
    send_to_lp(name(), queue_, {"-o", "raw"}, job);
    return;
  }
  // The batch is spooled and handed to lp at its end.
  if (!batch_.append(job)) not_ready(name(), "spool file", errno);
}

void QueuePort::batch_ended() {
  if (batch_.empty()) return;
  const int fd = batch_.rewound();
  if (fd < 0) not_ready(name(), "spool file", errno);
  send_to_lp(name(), queue_, {"-o", "raw"}, {}, fd);
  batch_.clear();
}

// ---- lp

void send_to_lp(const std::string& port, const std::string& queue,
                const std::vector<std::string>& options, std::string_view document, int input_fd) {
  if (!run::valid_queue(queue))
    throw base::PrinterError(port + ": bad queue name \"" + queue + "\"");
  // lp as the system keeps it: never one planted in the office (base/commands.h).
  const auto lp = base::system_command("lp");
  if (!lp) throw base::PrinterError(port + ": the lp command is not installed");
  SigpipeIgnored no_sigpipe;

  int p[2] = {-1, -1};
  if (input_fd < 0 && ::pipe2(p, O_CLOEXEC) != 0) not_ready(port, "lp", errno);
  Fd read_end(p[0]);
  Fd write_end(p[1]);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input_fd >= 0 ? input_fd : read_end.get(), 0);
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
  const int rc = posix_spawn(&pid, lp->c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  read_end.reset();
  if (rc != 0) not_ready(port, what, rc);

  const bool written = input_fd >= 0 || write_all(write_end.get(), document);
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

}  // namespace printer
