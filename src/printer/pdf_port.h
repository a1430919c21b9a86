// The PDF ports.  Each print job is laid out as the selected printer would
// print it (pdf_layout.h) and becomes a PDF document (pdf_render.h):
//
//   - port LPT1 = pdf [FOLDER]: one file per job in FOLDER (default PDF;
//     relative: from the program directory, made when missing), named by the
//     date and time the job began and the report it is, as in
//     20261222-090000-BILL.PDF (-2, -3 ... when that name is taken).  The
//     file appears whole or not at all.
//   - port LPT1 = pdf-queue QUEUE: the document goes to the system's lp
//     command for the queue (lp -d QUEUE -t TITLE, no shell, the document on
//     its standard input), so CUPS prints it on whatever printer the queue
//     is, one that speaks neither ESC/P nor PCL included.  A batch (the bill
//     run's bills) is one document, each job beginning on a page of its
//     own, and one lp job, as a raw queue gets it: a long run does not fill
//     the queue with jobs (CUPS takes 500 at a time).
//
// The report is the procedure running when the job began (BILL, BILL2,
// BB6 ...), taken from the run's procedure stack.  A job that prints nothing
// (a reset sent from a menu) makes no document.  A folder or queue that
// cannot take the document raises base::PrinterError, and with the run's
// retry hook the "printer not ready" question.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "printer/pdf_job.h"
#include "printer/ports.h"

namespace run {
struct Run;
struct PrinterSettings;
}  // namespace run

namespace printer {

// The setup of the run's PDF ports: its program directory, and at each job
// the selected printer's codes, the report running and the run's clock.
PdfSetup pdf_setup(run::Run& run);

// The control codes of the selected printer, from its PR_ settings.
PrintCodes print_codes(const run::PrinterSettings& pr);

// The report a job is: the innermost procedure running other than the one
// that sends codes, in letters, digits and "_" only; "PRINT" when none.
std::string report_name(const run::Run& run);

// "20261222-090000-BILL": the date, the time and the report.
std::string pdf_name(const PdfJob& job);

// The folder of a "pdf" destination: the target (default PDF), a relative
// one taken from the program directory, its name found without regard to
// case when it is there.
std::filesystem::path pdf_folder(const std::filesystem::path& program_dir,
                                 const std::string& target);

// What both PDF ports share: the job's facts, taken when it begins.
class PdfJobPort : public BufferedPort {
 protected:
  PdfJobPort(std::string name, PdfSetup setup, RetryHook retry);
  void job_started() override;
  void job_ended() override;
  // A job that prints something goes to deliver_pdf with its facts.
  void deliver(std::string_view job) final;
  virtual void deliver_pdf(std::string_view job, const PdfJob& info) = 0;

 private:
  // The facts of the job being delivered (of now, for bytes sent outside
  // a job).
  PdfJob job_info() const;
  PdfSetup setup_;
  std::optional<PdfJob> job_;
};

// One PDF file per job in a folder.
class PdfPort : public PdfJobPort {
 public:
  PdfPort(std::string name, std::filesystem::path folder, PdfSetup setup, RetryHook retry = {});
  ~PdfPort() override;
  const std::filesystem::path& folder() const { return folder_; }
  // The file the last job became (empty before the first).
  const std::filesystem::path& last_file() const { return last_file_; }

 protected:
  void deliver_pdf(std::string_view job, const PdfJob& info) override;

 private:
  std::filesystem::path folder_;
  std::filesystem::path last_file_;
};

// Each job as a PDF document to a print queue through lp; a batch as one.
class PdfQueuePort : public PdfJobPort {
 public:
  PdfQueuePort(std::string name, std::string queue, PdfSetup setup, RetryHook retry = {});
  ~PdfQueuePort() override;

 protected:
  void deliver_pdf(std::string_view job, const PdfJob& info) override;
  void batch_ended() override;

 private:
  // A job of the batch: where it stands in the spool, and its facts.
  struct Part {
    off_t at;
    size_t size;
    PdfJob info;
  };
  std::string queue_;
  Spool batch_;  // the batch's jobs as they were printed
  std::vector<Part> parts_;
};

}  // namespace printer
