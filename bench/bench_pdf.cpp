// The PDF port against the file port on the same print job in the same run:
// a bill run of 200 statement pages (letterhead, address block, bold
// headings, 40 entry lines each) delivered whole.  The "ratio" counter is
// the PDF port's time over the file port's; "pages_per_s" is the PDF port's
// pace.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "printer/pdf_port.h"
#include "printer/ports.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kPages = 200;

// mkdtemp fills in the X's of the string it is given, so the path is built in a writable
// std::string and read back from it afterwards.
struct Scratch {
  fs::path dir;
  Scratch() {
    std::string t = (fs::temp_directory_path() / "lawdesk-bench-XXXXXX").string();
    if (mkdtemp(t.data()) == nullptr) throw std::runtime_error("no scratch directory");
    dir = t;
  }
  ~Scratch() {
    // With an error code remove_all reports a failed removal without throwing, which would end the
    // program from a destructor.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

// Each code is two literals because E and F are hex digits: written as one literal, "\x1bE" would
// be read as a single, longer hex escape.
const std::string kBoldOn =
                      "\x1b"
                      "E",
                  kBoldOff =
                      "\x1b"
                      "F";

std::string bill_run_job(int pages = kPages) {
  std::string job;
  char line[128];
  for (int p = 0; p < pages; ++p) {
    job += "\r\n" + std::string(33, ' ') + "BAKER & HALE, P.C.\r\n" + std::string(34, ' ') +
           "100 MAIN STREET\r\n\r\n\r\n\r\n\r\n\r\n\r\n";
    // The empty string under %36s comes out as 36 spaces, which sets the two numbers apart.
    std::snprintf(line, sizeof line, "    CLIENT %06d%36sFile number - %06d\r\n", p, "", p);
    job += line;
    job += "\r\n\r\n" + kBoldOn + "PREVIOUS MONTH'S BALANCE" + std::string(41, ' ') + "$  100.00" +
           kBoldOff + "\r\n\r\n";
    for (int e = 0; e < 40; ++e) {
      // The day stays within 01 to 28: entry 27 gets 28, entry 28 starts again at 01 and the last,
      // entry 39, gets 12.
      std::snprintf(line, sizeof line,
                    "12/%02d/26 - CONFERENCE WITH CLIENT ABOUT THE CLAIM %21s$ %7d.00\r\n",
                    1 + e % 28, "", 125 + e);
      job += line;
    }
    job += std::string(50, ' ') + kBoldOn + "AMOUNT DUE     $ 5100.00" + kBoldOff + "\r\n\f";
  }
  return job;
}

double seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// A template, so that both ports are timed through the same three calls. The clock stops after
// end_job, so work a port puts off until the job ends is counted too.
template <typename Port>
double deliver(Port& port, const std::string& job) {
  const auto t0 = Clock::now();
  port.begin_job();
  port.write(job);
  port.end_job();
  return seconds(Clock::now() - t0);
}

void BM_PdfPortAgainstFilePort(benchmark::State& state) {
  const std::string job = bill_run_job();
  printer::PdfSetup setup;
  // The codes named here must be the ones bill_run_job writes around its headings.
  setup.job = [] {
    printer::PdfJob j;
    j.codes.bold_on = kBoldOn;
    j.codes.bold_off = kBoldOff;
    j.report = "BILL";
    return j;
  };
  double pdf = 0, file = 0;
  // Each pass gets new ports in an empty directory; making them and removing the files stay
  // outside the measured time.
  for (auto _ : state) {
    Scratch s;
    printer::PdfPort to_pdf("LPT1", s.dir / "PDF", setup);
    printer::FilePort to_file("LPT2", (s.dir / "LPT2.PRN").string());
    const double p = deliver(to_pdf, job);
    const double f = deliver(to_file, job);
    pdf += p;
    file += f;
    state.SetIterationTime(p);
  }
  state.counters["ratio"] = pdf / file;
  // Pages of all passes over their summed seconds: five passes taking 2 s together give 200 * 5 /
  // 2 = 500.
  state.counters["pages_per_s"] = kPages * static_cast<double>(state.iterations()) / pdf;
}
BENCHMARK(BM_PdfPortAgainstFilePort)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// A bill run that makes one job per bill: 200 one-page documents.
void BM_PdfPortOneJobABill(benchmark::State& state) {
  const std::string job = bill_run_job(1);
  printer::PdfSetup setup;
  setup.job = [] {
    printer::PdfJob j;
    j.codes.bold_on = kBoldOn;
    j.codes.bold_off = kBoldOff;
    j.report = "BILL";
    return j;
  };
  double pdf = 0, file = 0;
  for (auto _ : state) {
    Scratch s;
    printer::PdfPort to_pdf("LPT1", s.dir / "PDF", setup);
    printer::FilePort to_file("LPT2", (s.dir / "LPT2.PRN").string());
    double p = 0, f = 0;
    // The same two ports take all 200 jobs, so the sums hold the cost of beginning and ending a
    // job 200 times, but not that of making a port.
    for (int i = 0; i < kPages; ++i) {
      p += deliver(to_pdf, job);
      f += deliver(to_file, job);
    }
    pdf += p;
    file += f;
    state.SetIterationTime(p);
  }
  state.counters["ratio"] = pdf / file;
  state.counters["pages_per_s"] = kPages * static_cast<double>(state.iterations()) / pdf;
}
BENCHMARK(BM_PdfPortOneJobABill)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
