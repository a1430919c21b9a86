// The printer port for a destination of LAWDESK.CFG: a device, a print
// queue, a file, a PDF folder or a PDF print queue (printer/ports.h,
// printer/pdf_port.h).
#pragma once
#include <filesystem>
#include <memory>
#include <string>

#include "office/drives.h"
#include "printer/pdf_job.h"
#include "printer/ports.h"
#include "ui/print_device.h"

namespace printer {

// The port for a destination; the PDF destinations reach the run through
// `pdf`, and a file port keeps its jobs in `job_record`.
std::unique_ptr<ui::PrinterPort> make_port(const std::string& name,
                                           const run::PortDestination& dest, RetryHook retry = {},
                                           PdfSetup pdf = {},
                                           const std::filesystem::path& job_record = {});

}  // namespace printer
