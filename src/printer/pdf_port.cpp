/*
 * Turns a print job's bytes into a PDF document and delivers it, as a file in a folder or through
 * lp to a print queue. The facts of a job (codes, report, date, time) are fixed when it starts,
 * and deliver hands them to the port's deliver_pdf with the bytes. The folder port writes a
 * temporary file, syncs it and only then gives it its name. The queue port sends a single job at
 * once but spools a batch, which batch_ended makes into one document. Failures on the way go
 * through not_ready, which raises base::PrinterError.
 */
#include "printer/pdf_port.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/clock.h"
#include "base/error.h"
#include "base/files.h"
#include "printer/pdf_render.h"
#include "run/run.h"

namespace printer {

namespace fs = std::filesystem;

namespace {

// Must match the name PRINTCODES gives its run::Proc; otherwise a job opened by sending codes
// would be named after that procedure, not its report.
constexpr const char* kCodesProcedure = "PRINTCODES";
constexpr size_t kWriteSize = 1 << 16;

std::string two(int n) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", n % 100);
  return buf;
}

std::string ymd(const base::Date& d) {
  return d.empty() ? std::string("00000000") : d.dtos();
}

// 33303 seconds give 09:15:03. Without a date, `created` keeps its default.
PdfInfo info_of(const PdfJob& job) {
  const int h = job.seconds / 3600, m = job.seconds / 60 % 60, s = job.seconds % 60;
  PdfInfo info;
  info.title = job.report + " " + job.date.mdy() + " " + two(h) + ":" + two(m);
  if (!job.date.empty()) {
    const std::string d = job.date.dtos();
    info.created = d.substr(0, 4) + "-" + d.substr(4, 2) + "-" + d.substr(6, 2) + "T" + two(h) +
                   ":" + two(m) + ":" + two(s);
  }
  return info;
}

[[noreturn]] void not_ready(const std::string& port, const std::string& what, int err) {
  throw base::PrinterError(port + ": " + what + ": " + std::strerror(err));
}

// Gathers what cairo hands over in small pieces and writes it in large
// ones; the first failure's errno is kept.
class Gathered {
 public:
  explicit Gathered(std::function<bool(std::string_view)> write) : write_(std::move(write)) {}
  PdfSink sink() {
    // The sink holds `this`, so the Gathered must outlive it. Bytes short of kWriteSize stay
    // pending until the caller's own flush() at the end.
    return [this](std::string_view bytes) {
      pending_.append(bytes);
      return pending_.size() < kWriteSize || flush();
    };
  }
  bool flush() {
    const bool ok = write_(pending_);
    // errno is read straight after the write, before another call can change it.
    if (!ok && err_ == 0) err_ = errno != 0 ? errno : EIO;
    pending_.clear();
    return ok;
  }
  // EIO also covers a document that failed without a failed write here, so the message has an
  // error to name.
  int error() const { return err_ != 0 ? err_ : EIO; }

 private:
  std::function<bool(std::string_view)> write_;
  std::string pending_;
  int err_ = 0;
};

// A temporary file in the folder, removed unless it was given its name.
class TempFile {
 public:
  TempFile(const fs::path& folder, const std::string& port) {
    // The file is made in the target folder because neither a hard link nor a rename can cross
    // file systems. mkostemp puts the real name into path_.
    path_ = (folder / ".PDFJOB-XXXXXX").string();
    fd_ = ::mkostemp(path_.data(), O_CLOEXEC);
    if (fd_ < 0) not_ready(port, folder.string(), errno);
    // Readable by all, as the other files the program makes (umask kept).
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // mkostemp gives the owner alone access; with a umask of 027 the file ends as 0640.
    [[maybe_unused]] const int ignored = ::fchmod(fd_, 0644 & ~mask);
  }
  // After a link this removes only the second name and the document stays; after a rename there is
  // nothing left under the temporary name.
  ~TempFile() {
    close();
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  bool close() {
    if (fd_ < 0) return true;
    const int fd = fd_;
    // Cleared before closing, so the destructor cannot close the same number again after a
    // failure.
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  std::string path_;
  int fd_ = -1;
};

// Gives the finished file its name: the first of NAME.PDF, NAME-2.PDF ...
// that is not taken.  A hard link claims a name only when it is free; on a
// file system without hard links the free name is taken by renaming.
fs::path claim_name(const TempFile& tmp, const fs::path& folder, const std::string& stem,
                    const std::string& port) {
  for (int n = 1; n < 10000; ++n) {
    const fs::path target = folder / (stem + (n > 1 ? "-" + std::to_string(n) : "") + ".PDF");
    if (::link(tmp.path().c_str(), target.c_str()) == 0) return target;
    if (errno == EEXIST) continue;
    // Kept because the calls below may change errno; the message then tells why the link failed.
    const int err = errno;
    std::error_code ec;
    // A rename would replace a file already there, so a taken name moves on to the next number.
    if (fs::exists(target, ec)) continue;
    if (::rename(tmp.path().c_str(), target.c_str()) == 0) return target;
    not_ready(port, target.string(), err);
  }
  not_ready(port, (folder / stem).string() + "*.PDF", EEXIST);
}

}  // namespace

PrintCodes print_codes(const run::PrinterSettings& pr) {
  PrintCodes c;
  c.bold_on = pr.PR_ONBOLD;
  c.bold_off = pr.PR_OFFBOLD;
  c.wide_on = pr.PR_ONWIDE;
  c.wide_off = pr.PR_OFFWIDE;
  c.underline_on = pr.PR_ONUNDER;
  c.underline_off = pr.PR_OFFUNDE;
  c.italic_on = pr.PR_ONITAL;
  c.italic_off = pr.PR_OFFITAL;
  c.compressed = pr.PR_COMPRES;
  c.elite = pr.PR_ELITE;
  c.pica = pr.PR_PICA;
  c.reset = pr.PR_RESET;
  c.form_feed = pr.PR_FORM_FE;
  // These must be known to the layout although they do nothing: of an unknown code only the
  // control bytes are dropped, and its printable bytes would appear as text.
  c.ignored = {pr.PR_6_LI_PE, pr.PR_8_LI_PE, pr.PR_LT_QUAL,
               pr.PR_DRAFT,   pr.PR_ONMARGI, pr.PR_OFFMARG};
  return c;
}

std::string report_name(const run::Run& run) {
  for (auto it = run.procs.rbegin(); it != run.procs.rend(); ++it) {
    if (it->first == kCodesProcedure) continue;
    std::string name;
    for (char c : it->first) {
      // Keeps separators such as "/" out of the file name; "bill-2" becomes "BILL2". A name with
      // nothing left passes the search to the next procedure out.
      if (std::isalnum(static_cast<unsigned char>(c)) || c == '_')
        name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    if (!name.empty()) return name.substr(0, 32);
  }
  return "PRINT";
}

std::string pdf_name(const PdfJob& job) {
  const int s = job.seconds;
  return ymd(job.date) + "-" + two(s / 3600) + two(s / 60 % 60) + two(s % 60) + "-" + job.report;
}

fs::path pdf_folder(const fs::path& program_dir, const std::string& target) {
  const fs::path t(target.empty() ? std::string("PDF") : target);
  if (t.is_absolute()) return t;
  // A target with a folder part, as "out/pdf", is joined as it stands; only a bare name goes
  // through path_for_write.
  if (t.has_parent_path()) return program_dir / t;
  return base::path_for_write(program_dir.empty() ? fs::path(".") : program_dir, t.string());
}

PdfSetup pdf_setup(run::Run& run) {
  PdfSetup setup;
  setup.program_dir = run.drives.resolve(run.settings.SCRPROG);
  // Reads the run at each call, so a printer selected later counts from the next job. The run must
  // outlive the ports.
  setup.job = [&run] {
    PdfJob job;
    job.codes = print_codes(run.pr);
    job.report = report_name(run);
    job.date = run.clock.today();
    job.seconds = run.clock.seconds_of_day();
    return job;
  };
  return setup;
}

// ---- PdfJobPort

PdfJobPort::PdfJobPort(std::string name, PdfSetup setup, RetryHook retry)
    : BufferedPort(std::move(name), std::move(retry)), setup_(std::move(setup)) {}

void PdfJobPort::job_started() {
  job_ = job_info();
}

void PdfJobPort::job_ended() {
  // Without this reset job_info() would give the next job the old facts, as it prefers job_ when
  // set.
  job_.reset();
}

void PdfJobPort::deliver(std::string_view job) {
  const PdfJob info = job_info();
  // The codes are needed here so that their printable bytes do not count as print.
  if (prints_anything(job, info.codes)) deliver_pdf(job, info);
}

PdfJob PdfJobPort::job_info() const {
  if (job_) return *job_;
  if (setup_.job) return setup_.job();
  base::SystemClock clock;
  PdfJob job;
  job.date = clock.today();
  job.seconds = clock.seconds_of_day();
  return job;
}

// ---- PdfPort

PdfPort::PdfPort(std::string name, fs::path folder, PdfSetup setup, RetryHook retry)
    : PdfJobPort(std::move(name), std::move(setup), std::move(retry)), folder_(std::move(folder)) {}

PdfPort::~PdfPort() {
  // Called here and not in a base destructor, where folder_ would be gone and deliver_pdf no
  // longer reach this class.
  deliver_abandoned();
}

void PdfPort::deliver_pdf(std::string_view job, const PdfJob& info) {
  std::error_code ec;
  fs::create_directories(folder_, ec);
  if (!fs::is_directory(folder_)) not_ready(name(), folder_.string(), ec ? ec.value() : ENOTDIR);

  // The document is written under a temporary name and named when whole.
  TempFile tmp(folder_, name());
  Gathered out([&tmp](std::string_view bytes) { return write_all(tmp.fd(), bytes); });
  if (!write_pdf(job, info.codes, info_of(info), out.sink()) || !out.flush())
    not_ready(name(), tmp.path(), out.error());
  // Synced before it is named, so a power failure cannot leave the final name on a half-written
  // document. Closing is checked too, as some file systems report write errors only then.
  if (::fsync(tmp.fd()) != 0 || !tmp.close()) not_ready(name(), tmp.path(), errno);
  last_file_ = claim_name(tmp, folder_, pdf_name(info), name());
  base::sync_dir(folder_);
}

// ---- PdfQueuePort

PdfQueuePort::PdfQueuePort(std::string name, std::string queue, PdfSetup setup, RetryHook retry)
    : PdfJobPort(std::move(name), std::move(setup), std::move(retry)), queue_(std::move(queue)) {}

PdfQueuePort::~PdfQueuePort() {
  deliver_abandoned();
}

void PdfQueuePort::deliver_pdf(std::string_view job, const PdfJob& info) {
  if (in_batch()) {
    // The jobs of a batch are kept as they were printed and become one
    // document at its end.
    const off_t at = batch_.size();
    if (!batch_.append(job)) not_ready(name(), "spool file", errno);
    // Recorded only once its bytes are spooled. Jobs of 500 and 300 bytes in an empty spool stand
    // at 0 and 500.
    parts_.push_back({at, job.size(), info});
    return;
  }
  // The whole document is made before lp starts, so the queue never gets
  // half of one.
  std::string document;
  write_pdf(job, info.codes, info_of(info), [&document](std::string_view bytes) {
    document.append(bytes);
    return true;
  });
  send_to_lp(name(), queue_, {"-t", pdf_name(info)}, document);
}

// The batch's document is made from its spool each time it is sent, so a
// retry after lp failed sends it whole again.
void PdfQueuePort::batch_ended() {
  if (parts_.empty()) return;
  Spool document;
  Gathered out([&document](std::string_view bytes) { return document.append(bytes); });
  {
    // The first job's facts title the whole document, while each part is laid out with its own
    // codes.
    PdfDocument pdf(info_of(parts_.front().info), out.sink());
    std::string job;
    for (const Part& part : parts_) {
      if (!batch_.read(part.at, part.size, job)) not_ready(name(), "spool file", errno);
      pdf.add(job, part.info.codes);
    }
    if (!pdf.finish() || !out.flush()) not_ready(name(), "spool file", out.error());
  }
  const int fd = document.rewound();
  if (fd < 0) not_ready(name(), "spool file", errno);
  send_to_lp(name(), queue_, {"-t", pdf_name(parts_.front().info)}, {}, fd);
  // Reached only when lp took the document; an exception above leaves spool and parts for the
  // retry.
  batch_.clear();
  parts_.clear();
}

}  // namespace printer
