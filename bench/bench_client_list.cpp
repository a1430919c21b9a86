// The client pick list over a large office: opening it over 50,000 client
// lines, a letter jump in it, and adding a casefile to the client array and
// NAME.ARR with 50,000 casefiles in CURRENT.  Each reports its time and the
// counter "of_limit": its time over the limit it must stay under (5 ms for
// opening and for a letter jump, 20 ms for adding a casefile), so below 1 is
// within the limit.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "base/clock.h"
#include "big_office.h"
#include "data/workspace.h"
#include "office/drives.h"
#include "run/run.h"
#include "ui/keyboard.h"
#include "ui/keys.h"
#include "ui/picklist.h"
#include "ui/print_device.h"
#include "ui/screen.h"
#include "ui/terminal.h"
#include "upkeep/lookup.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kCasefiles = 50000;

fs::path scratch_dir() {
  std::string t = (fs::temp_directory_path() / "lawdesk-bench-XXXXXX").string();
  if (mkdtemp(t.data()) == nullptr) throw std::runtime_error("no scratch directory");
  return fs::path(t) / "office";
}

// A run over a large office made once for the whole program: CURRENT with
// 50,000 casefiles, and A1 read from NAME.ARR as start-up reads it.
struct LargeOffice {
  fs::path dir = scratch_dir();
  base::FixedClock clock{*base::Date::from_ymd(2026, 12, 22)};
  ui::Screen screen;
  ui::ScriptedTerminal terminal{&clock};
  ui::Keyboard keys{terminal, screen, clock};
  data::Workspace db{make(dir)};
  ui::PrintDevice printer;
  run::Drives drives{dir};
  run::Run run{screen, keys, db, printer, clock, drives};

  LargeOffice() { run::load_arrays(run); }
  ~LargeOffice() {
    db.close_all();
    std::error_code ec;
    fs::remove_all(dir.parent_path(), ec);
  }

  static fs::path make(const fs::path& dir) {
    bigoffice::Plan plan;
    plan.casefiles = kCasefiles;
    plan.entries = 0;
    plan.docket = 0;
    plan.settings = true;
    plan.arrays = true;
    bigoffice::make(dir, plan);
    return dir;
  }
};

LargeOffice& office() {
  static LargeOffice o;
  return o;
}

void of_limit(benchmark::State& state, double seconds, double limit_ms) {
  state.counters["of_limit"] =
      benchmark::Counter(seconds / (limit_ms / 1000.0), benchmark::Counter::kAvgIterations);
}

double since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// The list opened over every client line, drawn, and left with Esc.
void BM_OpenClientList(benchmark::State& state) {
  LargeOffice& o = office();
  double total = 0;
  for (auto _ : state) {
    o.terminal.key(ui::keys::Esc);
    auto t = Clock::now();
    benchmark::DoNotOptimize(ui::pick_list(o.screen, o.keys, 3, 20, 20, 49, o.run.A1, nullptr));
    total += since(t);
  }
  of_limit(state, total, 5);
  state.counters["lines"] = static_cast<double>(o.run.A1.size());
}
BENCHMARK(BM_OpenClientList)->Unit(benchmark::kMillisecond);

// A letter no line begins with: each jump looks at every line and draws
// the list again (the longest a jump can take).
void BM_LetterJump(benchmark::State& state) {
  LargeOffice& o = office();
  constexpr int kJumps = 20;
  double total = 0;
  for (auto _ : state) {
    for (int i = 0; i < kJumps; ++i) o.terminal.key('X');
    o.terminal.key(ui::keys::Esc);
    auto t = Clock::now();
    benchmark::DoNotOptimize(ui::pick_list(o.screen, o.keys, 3, 20, 20, 49, o.run.A1, nullptr));
    const double jumps = since(t);
    total += jumps / kJumps;
    state.SetIterationTime(jumps / kJumps);
  }
  of_limit(state, total, 5);
}
BENCHMARK(BM_LetterJump)->UseManualTime()->Unit(benchmark::kMillisecond);

// A casefile appended to CURRENT (not timed), then its line put into A1 at
// its place and NAME.ARR written (timed), as the add screen does.
void BM_AddCasefileToTheArray(benchmark::State& state) {
  LargeOffice& o = office();
  o.db.select(1);
  o.db.use("CURRENT", {"CURRNMBR", "CURRNAME"});
  data::Area& current = o.db.current();
  current.go_top();
  run::client_changed(o.run, current);  // the first change after start-up reads the table
  int n = 0;
  double total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    current.append_blank();
    current.replace("FILE_NMBR", std::to_string(900000 + n));
    current.replace("CLIENTNAME", "MILLER " + std::to_string(n++));
    state.ResumeTiming();
    auto t = Clock::now();
    run::client_added(o.run, current);
    total += since(t);
  }
  of_limit(state, total, 20);
  o.db.close_all();
}
BENCHMARK(BM_AddCasefileToTheArray)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
