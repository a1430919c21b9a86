// The printer ports on Linux.  Each of LPT1, LPT2, LPT3, COM1 and COM2 goes
// to the destination LAWDESK.CFG gives it (run/drives.h):
//
//   - a file: every print job is kept until its end and then appended whole,
//     with one write and an fsync, so a job is in the file entire or not at
//     all.  The default is LPT1.PRN etc. in the start directory (which is the
//     program directory as long as drive C is not mapped elsewhere; the
//     start directory is the one place that never depends on a setting);
//   - a device path: opened for writing when the job starts, the job
//     written to it at its end;
//   - a print queue: the system's lp command, run without a shell as
//     lp -d QUEUE -o raw, with the job on its standard input; one job per
//     document;
//   - a PDF file per job in a folder, or each job as a PDF document to a
//     print queue (printer/pdf_port.h).
//
// Bytes written outside a job (a reset code sent from a menu) are a job of
// their own.  A destination that cannot be opened or written raises
// base::PrinterError; the retry hook, when one is given, wraps every
// delivery, so answering "Retry" sends the whole job again.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "printer/pdf_job.h"
#include "run/drives.h"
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
  std::string name() const override { return name_; }
  bool in_job() const { return in_job_; }

 protected:
  // Sends one whole job; throws base::PrinterError when it cannot.
  virtual void deliver(std::string_view job) = 0;
  virtual void job_started() {}
  virtual void job_ended() {}
  void run_retried(const std::function<void()>& op);
  // A job still open when the port goes away is delivered once, without
  // asking; every port's destructor calls this.
  void deliver_abandoned() noexcept;

 private:
  void send_job(const std::string& job);
  std::string name_;
  RetryHook retry_;
  bool in_job_ = false;
  std::string job_;
};

// Appends each job to a file.
class FilePort : public BufferedPort {
 public:
  FilePort(std::string name, std::string path, RetryHook retry = {});
  ~FilePort() override;
  const std::string& path() const { return path_; }

 protected:
  void deliver(std::string_view job) override;

 private:
  std::string path_;
};

// Writes each job to a device, opened at the start of the job.
class DevicePort : public BufferedPort {
 public:
  DevicePort(std::string name, std::string path, RetryHook retry = {});
  ~DevicePort() override;

 protected:
  void deliver(std::string_view job) override;
  void job_started() override;
  void job_ended() override;

 private:
  void open_device();
  void close_device();
  std::string path_;
  int fd_ = -1;
};

// Hands each job to the lp command for a print queue.
class QueuePort : public BufferedPort {
 public:
  QueuePort(std::string name, std::string queue, RetryHook retry = {});
  ~QueuePort() override;

 protected:
  void deliver(std::string_view job) override;

 private:
  std::string queue_;
};

// The port for a destination; the PDF destinations reach the run through
// `pdf`.
std::unique_ptr<ui::PrinterPort> make_port(const std::string& name,
                                           const run::PortDestination& dest, RetryHook retry = {},
                                           PdfSetup pdf = {});

// True for the five port names the program knows ("LPT1" ... "COM2").
bool known_port(std::string_view name);

// Writes all of `bytes`; false (with errno set) when the descriptor refuses.
bool write_all(int fd, std::string_view bytes);

// Hands a document to a print queue through the system's lp command, run
// without a shell as lp -d QUEUE OPTIONS..., the document on its standard
// input.  Throws base::PrinterError, naming `port`, for a queue name that
// could be taken for an option (it is letters, digits, "_", "." and "-",
// never "-" first), an lp that cannot be started or that stops reading, or
// lp failing.
void send_to_lp(const std::string& port, const std::string& queue,
                const std::vector<std::string>& options, std::string_view document);

}  // namespace printer
