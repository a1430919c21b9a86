// The printer ports on Linux.  Each of LPT1, LPT2, LPT3, COM1 and COM2 goes
// to the destination LAWDESK.CFG gives it (office/drives.h):
//
//   - a file: every print job is kept until its end and then appended whole,
//     with one write and an fsync, so a job is in the file entire or not at
//     all.  The default is LPT1.PRN etc. in the start directory (which is the
//     program directory as long as drive C is not mapped elsewhere; the
//     start directory is the one place that never depends on a setting);
//   - a device path: opened for writing when the job starts, the job
//     written to it at its end;
//   - a print queue: the system's lp command (found as base/commands.h
//     says, never in the office), run without a shell as
//     lp -d QUEUE -o raw, with the job on its standard input; one job per
//     document;
//   - a PDF file per job in a folder, or each job as a PDF document to a
//     print queue (printer/pdf_port.h).
//
// Bytes written outside a job (a reset code sent from a menu) are a job of
// their own.  A destination that cannot be opened or written raises
// base::PrinterError; the retry hook, when one is given, wraps every
// delivery, so answering "Retry" sends the whole job again.
//
// A batch (the bill run's bills) is delivered as one: a file port writes
// its jobs a few at a time, each whole, and syncs once at the end of the
// batch, a device stays open for the whole batch, and a queue gets the
// whole batch as one lp job (spooled to an unnamed temporary file first).
//
// A job in a file is whole or absent, and so is a batch, even after a kill
// or a power failure: before a job (or a batch) the port writes the file's
// length to the print-job record PRINTJOB.JNL in the data directory, and
// each job of a batch where it begins and ends; the record goes when the
// job (or the batch) is synced.  The next start cuts the file back to its
// length before the job or the batch (recover_print_job).  A batch given
// up (abandon_batch: its delivery refused, or the run left by an error) is
// taken out of the file at once.
#pragma once
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "office/drives.h"
#include "printer/pdf_job.h"
#include "ui/print_device.h"

namespace printer {

// Runs a delivery, asking again after a failure as the run's retry
// question does; without one a failure is thrown to the caller.
using RetryHook = std::function<void(const std::function<void()>& deliver)>;

// A port that keeps each job and hands it to deliver() at its end.
class BufferedPort : public ui::PrinterPort {
 public:
  BufferedPort(std::string name, RetryHook retry);
  ~BufferedPort() override;
  void begin_job() override;
  void write(std::string_view bytes) override;
  void end_job() override;
  void begin_batch() override;
  // Ends a job still open, then the batch (retried like a delivery).
  void end_batch() override;
  std::string name() const override { return name_; }
  std::string* job_buffer() override { return in_job_ ? &job_ : nullptr; }
  bool in_job() const { return in_job_; }
  bool in_batch() const { return in_batch_; }

 protected:
  // The job and the batch under way forgotten, nothing delivered.
  void forget_batch() {
    in_job_ = false;
    in_batch_ = false;
    job_.clear();
  }

 protected:
  // Sends one whole job (in a batch: one job of it); throws
  // base::PrinterError when it cannot.
  virtual void deliver(std::string_view job) = 0;
  virtual void job_started() {}
  virtual void job_ended() {}
  // The batch over: what its jobs were written to made durable or handed on.
  virtual void batch_ended() {}
  void run_retried(const std::function<void()>& op);
  // A job still open when the port goes away is delivered once, without
  // asking; every port's destructor calls this.
  void deliver_abandoned() noexcept;

 private:
  void send_job(const std::string& job);
  std::string name_;
  RetryHook retry_;
  bool in_job_ = false;
  bool in_batch_ = false;
  std::string job_;
};

// Appends each job to a file.  `job_record`: the print-job record to keep
// while a job is written (none: the job is not recorded).
class FilePort : public BufferedPort {
 public:
  FilePort(std::string name, std::string path, RetryHook retry = {},
           std::filesystem::path job_record = {});
  ~FilePort() override;
  const std::string& path() const { return path_; }
  // A batch whose delivery fails for good is taken out of the file whole.
  void end_batch() override;
  void abandon_batch() override;

 protected:
  void deliver(std::string_view job) override;
  void batch_ended() override;

 private:
  void take_out_batch() noexcept;
  void deliver_alone(std::string_view job);
  void deliver_in_batch(std::string_view job);
  void write_pending();
  void close_batch() noexcept;
  static constexpr size_t kBatchWrite = size_t{256} << 10;
  std::string path_;
  std::filesystem::path record_;
  int batch_fd_ = -1;
  int record_fd_ = -1;  // the print-job record, open while a batch writes
  bool batch_regular_ = false;
  off_t batch_start_ = 0;                        // the file's length before the batch
  off_t written_to_ = 0;                         // the file's length with the jobs written
  std::string pending_;                          // jobs of the batch not written yet
  std::vector<std::pair<off_t, off_t>> places_;  // where each of them goes
};

// Writes each job to a device, opened at the start of the job (of the
// batch) and closed at its end.
class DevicePort : public BufferedPort {
 public:
  DevicePort(std::string name, std::string path, RetryHook retry = {});
  ~DevicePort() override;

 protected:
  void deliver(std::string_view job) override;
  void job_started() override;
  void job_ended() override;
  void batch_ended() override;

 private:
  void open_device();
  void close_device();
  std::string path_;
  int fd_ = -1;
};

// A temporary file without a name, made at the first append: nothing is
// left behind however the program ends.  A batch waits in one until it is
// handed on.
class Spool {
 public:
  Spool() = default;
  ~Spool();
  Spool(const Spool&) = delete;
  Spool& operator=(const Spool&) = delete;
  bool empty() const { return size_ == 0; }
  off_t size() const { return size_; }
  // Appends all of `bytes`; false (with errno set) when they did not all go
  // in, and then none of them is kept.
  bool append(std::string_view bytes);
  // The `size` bytes from `at` into `out`; false (with errno set) when they
  // cannot be read.
  bool read(off_t at, size_t size, std::string& out) const;
  // The file's descriptor at its beginning; -1 (with errno set) when it
  // cannot be rewound.
  int rewound();
  void clear();

 private:
  int fd_ = -1;
  off_t size_ = 0;
};

// Hands each job to the lp command for a print queue; a batch is one lp job.
class QueuePort : public BufferedPort {
 public:
  QueuePort(std::string name, std::string queue, RetryHook retry = {});
  ~QueuePort() override;

 protected:
  void deliver(std::string_view job) override;
  void batch_ended() override;

 private:
  std::string queue_;
  Spool batch_;  // the batch so far
};

inline constexpr const char* kJobRecordFile = "PRINTJOB.JNL";

// After a kill or a power failure: the file of the print-job record cut
// back to its last whole job and the record removed.  Gives the line that
// says what was taken out, none when the file was whole.
std::optional<std::string> recover_print_job(const std::filesystem::path& job_record);

// Writes all of `bytes`; false (with errno set) when the descriptor refuses.
bool write_all(int fd, std::string_view bytes);

// Hands a document to a print queue through the system's lp command (found
// as base/commands.h says: never in the office, nor through ".", an empty
// or a relative PATH entry), run without a shell as lp -d QUEUE
// OPTIONS..., the document on its standard input.  Throws
// base::PrinterError, naming `port`, for a queue name that could be taken
// for an option (it is letters, digits, "_", "." and "-", never "-"
// first), no lp installed, an lp that cannot be started or that stops
// reading, or lp failing.
// With `input_fd` lp reads the document from that descriptor instead (from
// where it stands) and `document` is not used.
void send_to_lp(const std::string& port, const std::string& queue,
                const std::vector<std::string>& options, std::string_view document,
                int input_fd = -1);

}  // namespace printer
