// The monthly docket printouts on a large docket: 50,000 entries over two
// years (a year before today to a year after).  Each benchmark times one
// run of the monthly docket through its dialog, three months from today,
// and in the same iteration one sequential read of REMCAL in date order
// (every field of every entry) plus the writing of as many bytes as the run
// printed.  The "ratio" counter is the run over that baseline; the limit is 3.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/startup.h"
#include "base/clock.h"
#include "big_office.h"
#include "data/workspace.h"
#include "docket/m_dpd.h"
#include "office/drives.h"
#include "run/run.h"
#include "ui/keyboard.h"
#include "ui/keys.h"
#include "ui/print_device.h"
#include "ui/screen.h"
#include "ui/terminal.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kDocket = 50000;

// The large office, made once for the whole program.
const fs::path& office() {
  static struct Office {
    fs::path dir;
    Office() {
      std::string t = (fs::temp_directory_path() / "lawdesk-bench-docket-XXXXXX").string();
      if (mkdtemp(t.data()) == nullptr) throw std::runtime_error("no scratch directory");
      dir = t;
      bigoffice::Plan plan;
      plan.casefiles = 2000;
      plan.entries = 1000;
      plan.docket = kDocket;
      plan.settings = true;
      bigoffice::make(dir / "office", plan);
    }
    ~Office() {
      std::error_code ec;
      fs::remove_all(dir, ec);
    }
  } o;
  static const fs::path path = o.dir / "office";
  return path;
}

// A run of the program on the office, the docket open as the Docket menu
// opens it, printing into memory.
struct Desk {
  base::FixedClock clock{*base::Date::from_ymd(2026, 12, 22)};
  ui::Screen screen;
  ui::ScriptedTerminal terminal{&clock};
  ui::Keyboard keys{terminal, screen, clock};
  data::Workspace db{office()};
  ui::PrintDevice printer;
  ui::MemoryPort* port;
  run::Drives drives{office()};
  run::Run run{screen, keys, db, printer, clock, drives};
  Desk() {
    auto p = std::make_unique<ui::MemoryPort>();
    port = p.get();
    printer.set_port(std::move(p));
    run.firm.M_NAME8 = "BIG OFFICE LAW FIRM";
    app::build_main_screen(run);
    db.use("REMCAL", {"REMCAL", "FILENMBR", "CRITICAL"});
  }
};

// Every field of every entry in date order.
size_t read_docket(data::Area& remcal) {
  size_t n = 0;
  for (remcal.go_top(); !remcal.eof(); remcal.skip()) {
    n += remcal.date("DAY").day() + remcal.str("TIME").size() + remcal.str("FILE_NMBR").size() +
         remcal.str("EVENT1").size() + remcal.str("EVENT2").size() + remcal.str("CRITICAL").size() +
         static_cast<size_t>(remcal.num("LENGTH").cents());
  }
  return n;
}

void monthly_docket(benchmark::State& state, const char* form) {
  Desk desk;
  double run_s = 0, base_s = 0;
  size_t printed = 0;
  for (auto _ : state) {
    desk.port->clear();
    desk.terminal.type("122226");  // today, three months, the form, the printer
    desk.terminal.type("3");
    desk.terminal.type(form);
    desk.terminal.key(ui::keys::Enter);
    desk.terminal.key(ui::keys::Esc);
    desk.run.TCODE2 = true;
    const auto t0 = Clock::now();
    docket::M_DPD(desk.run);
    const auto t1 = Clock::now();
    printed = desk.port->bytes().size();

    ui::MemoryPort out;
    const auto t2 = Clock::now();
    benchmark::DoNotOptimize(read_docket(desk.db.current()));
    out.write(std::string(printed, ' '));
    benchmark::DoNotOptimize(out.bytes().data());
    const auto t3 = Clock::now();
    run_s += std::chrono::duration<double>(t1 - t0).count();
    base_s += std::chrono::duration<double>(t3 - t2).count();
  }
  state.counters["ratio"] = run_s / base_s;
  state.counters["limit"] = 3;
  state.counters["run_ms"] = benchmark::Counter(run_s * 1000, benchmark::Counter::kAvgIterations);
  state.counters["read_ms"] = benchmark::Counter(base_s * 1000, benchmark::Counter::kAvgIterations);
  state.counters["printed_kb"] = static_cast<double>(printed) / 1024;
}

void BM_AttorneyThreeMonths(benchmark::State& state) {
  monthly_docket(state, "A");
}
void BM_SecretaryThreeMonths(benchmark::State& state) {
  monthly_docket(state, "S");
}
BENCHMARK(BM_AttorneyThreeMonths)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SecretaryThreeMonths)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
