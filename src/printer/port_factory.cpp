/*
 * Picks the port class from the destination's kind and builds it, handing over the retry hook and,
 * for the PDF kinds, the setup; the caller owns the port.
 */
#include "printer/port_factory.h"

#include <utility>

#include "printer/pdf_port.h"

namespace printer {

std::unique_ptr<ui::PrinterPort> make_port(const std::string& name,
                                           const run::PortDestination& dest, RetryHook retry,
                                           PdfSetup pdf, const std::filesystem::path& job_record) {
  using Kind = run::PortDestination::Kind;
  switch (dest.kind) {
    case Kind::Device:
      return std::make_unique<DevicePort>(name, dest.target, std::move(retry));
    case Kind::Queue:
      return std::make_unique<QueuePort>(name, dest.target, std::move(retry));
    case Kind::Pdf: {
      // Worked out first, while `pdf` still holds its program_dir: the next line gives `pdf` away.
      auto folder = pdf_folder(pdf.program_dir, dest.target);
      return std::make_unique<PdfPort>(name, std::move(folder), std::move(pdf), std::move(retry));
    }
    case Kind::PdfQueue:
      return std::make_unique<PdfQueuePort>(name, dest.target, std::move(pdf), std::move(retry));
    // Files share the return after the switch, so a kind matching no case also gets a file port
    // instead of running off the end.
    case Kind::File:
      break;
  }
  return std::make_unique<FilePort>(name, dest.target, std::move(retry), job_record);
}

}  // namespace printer
