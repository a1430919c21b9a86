// What a PDF port needs of the run: at the start of each job the selected
// printer's codes, the report running and the time (see pdf_port.h).
#pragma once
#include <filesystem>
#include <functional>
#include <string>

#include "base/date.h"
#include "printer/pdf_layout.h"

namespace printer {

// What a PDF port learns from the run when a job begins.
struct PdfJob {
  PrintCodes codes;
  std::string report = "PRINT";
  base::Date date;
  int seconds = 0;  // the time of day, seconds since midnight
};

// How PDF ports reach the run; an empty `job` gives a job without codes,
// named PRINT, at the system's date and time.
struct PdfSetup {
  std::filesystem::path program_dir;  // a relative folder is taken from here
  std::function<PdfJob()> job;
};

}  // namespace printer
