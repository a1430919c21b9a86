// What keeping the closed months costs, on offices the benchmark makes
// itself (bigoffice):
//
//   CloseKeepingMonths/50000/0 (and 10,000 and 200,000 casefiles; /12)
//            the month-end close of 50,000 casefiles and 1,000,000 entries
//            (HISTORY and BILLS empty, and holding 12 closed months of a
//            bill and an entry per casefile), against the same close
//            keeping nothing ("ratio", to stay within 1.3), five times
//            each (the median);
//   Aging/50000
//            lawdesk-table report aging over 24 closed months of 50,000
//            casefiles (1,200,000 bills), against its limits of 2 s
//            ("of_limit") and 64 MiB of peak memory ("of_memory_limit").
//
// Every measured piece runs in a process of its own (this program started
// again with --measure), so that its peak resident memory ("peak_MiB") is
// its own.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/startup.h"
#include "base/clock.h"
#include "bench_offices.h"
#include "big_office.h"
#include "billing/close.h"
#include "billing/history.h"
#include "data/workspace.h"
#include "office/drives.h"
#include "printer/ports.h"
#include "run/run.h"
#include "tabletool/commands.h"
#include "ui/keyboard.h"
#include "ui/keys.h"
#include "ui/print_device.h"
#include "ui/screen.h"
#include "ui/terminal.h"

// Times the month-end close and the aging report by calling the program's own code, with no
// terminal or menus between. The parent makes and copies offices in a scratch folder and hands a
// piece's name and an office folder to a child, which prints its seconds and peak MiB on standard
// output for the parent to turn into counters. Offices are cached for the whole run, so a step
// that changes one must work on a copy. The program's own path has to be set before the first
// measurement, since spawning needs it.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Set by main in the parent only; a measuring child leaves it empty.
std::string g_self;

double since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

const fs::path& scratch_root() {
  return bench::scratch_root("lawdesk-bench-history");
}

struct Cleanup {
  ~Cleanup() {
    std::error_code ec;
    // Errors go into ec and are dropped, because an exception leaving a destructor would end the
    // program.
    if (!g_self.empty()) fs::remove_all(scratch_root(), ec);
  }
};

// The office of that size and that many closed months, made once.
const fs::path& office(int casefiles, int entries, int months) {
  // References into a std::map stay valid when more offices are added, so callers may keep the
  // returned path.
  static std::map<std::tuple<int, int, int>, fs::path> made;
  auto key = std::make_tuple(casefiles, entries, months);
  auto it = made.find(key);
  if (it != made.end()) return it->second;
  fs::path dir = scratch_root() / ("office-" + std::to_string(casefiles) + "-" +
                                   std::to_string(entries) + "-" + std::to_string(months));
  bigoffice::Plan p;
  p.casefiles = casefiles;
  p.entries = entries;
  p.docket = 100;
  p.history_months = months;
  p.settings = true;
  p.arrays = true;
  bigoffice::make(dir, p);
  return made.emplace(key, dir).first->second;
}

// A copy with every file's time kept, so that the copy's tables are the
// program's own as the office's were.
fs::path copy_of(const fs::path& from) {
  // The counter gives each copy a folder name not used before in this run.
  static int n = 0;
  fs::path to = scratch_root() / ("copy-" + std::to_string(++n));
  bench::copy_keeping_times(from, to);
  return to;
}

struct Measured {
  double seconds = 0;
  double peak_mib = 0;
};

// Spawns the child with its standard output on a pipe, reads that to the end, then collects the
// exit status. Throws if the child cannot be started, is killed or exits with anything but 0.
Measured measure(const std::vector<std::string>& args) {
  std::vector<std::string> all{g_self, "--measure"};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of `all`, which must not change or go away before the
  // spawn.
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
  posix_spawn_file_actions_addclose(&fa, fds[0]);
  pid_t pid = 0;
  if (posix_spawn(&pid, g_self.c_str(), &fa, nullptr, argv.data(), environ) != 0)
    throw std::runtime_error("cannot start the measuring process");
  posix_spawn_file_actions_destroy(&fa);
  // The parent's write end has to be closed here, or the read loop would wait for ever for the end
  // of the pipe.
  close(fds[1]);
  std::string out;
  char buf[256];
  // Reading comes before waitpid, since a child blocked on a full pipe would never exit.
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("measuring process failed: " + out);
  Measured m;
  std::istringstream in(out);
  in >> m.seconds >> m.peak_mib;
  return m;
}

// Reads the kernel's high-water mark of resident memory, given in kB: a line of 65536 kB gives
// 64.0. Returns 0 if there is no such line.
double peak_mib() {
  std::ifstream st("/proc/self/status");
  std::string line;
  while (std::getline(st, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

// ---- the pieces measured ----

struct Program {
  // A fixed date keeps the work the same whatever day the benchmark runs. Members are built in the
  // order declared, so those that keys and run are given must stay above them.
  base::FixedClock clock{*base::Date::from_ymd(2026, 12, 22)};
  ui::Screen screen;
  ui::ScriptedTerminal terminal;
  ui::Keyboard keys{terminal, screen, clock};
  data::Workspace db;
  ui::PrintDevice printer;
  run::Drives drives;
  run::Run run;
  explicit Program(const fs::path& dir)
      : db(dir), drives(dir), run(screen, keys, db, printer, clock, drives) {
    printer.set_port(std::make_unique<printer::FilePort>("LPT1", (dir / "LPT1.PRN").string()));
    run.colors = run::colour_strings(true);
  }
};

// Opens the tables and types the confirmation before the clock starts; the timed part is ZB1 and
// the closing of all tables.
double month_end_close(const fs::path& dir, bool keeping) {
  Program p(dir);
  p.run.use_data_dir();
  app::build_main_screen(p.run);
  // Opened from area 4 down to 1, so that CURRENT's area is the last one selected when the close
  // starts.
  const std::pair<int, std::pair<const char*, std::vector<std::string>>> opens[] = {
      {4, {"CLOSED", {"CLOSNMBR", "CLOSNAME"}}},
      {3, {"TWO", {"CODE"}}},
      {2, {"SERVICE", {"SFILE_NMBR"}}},
      {1, {"CURRENT", {"CURRNMBR", "CURRNAME"}}}};
  for (const auto& [area, open] : opens) {
    p.db.select(area);
    p.db.use(open.first, open.second);
  }
  p.terminal.type("ZERO");
  // When filled, it lives until the function returns, and so covers both ZB1 and close_all.
  std::optional<billing::HistoryPaused> paused;
  if (!keeping) paused.emplace();
  auto t0 = Clock::now();
  // Running out of scripted keys is an accepted end of the close, and the time is still taken.
  try {
    billing::ZB1(p.run);
  } catch (const ui::ScriptEnded&) {
  }
  p.db.close_all();
  return since(t0);
}

double aging(const fs::path& dir) {
  std::ostringstream out, err;
  auto t0 = Clock::now();
  // The report's own output is held in memory; the CSV goes into the office folder.
  const int rc = tabletool::dispatch({"report", "aging", "--to", "2026-12-22", "--csv",
                                      (dir / "AGING.CSV").string(), "--office", dir.string()},
                                     out, err);
  const double s = since(t0);
  if (rc != 0) throw std::runtime_error("aging: " + err.str());
  return s;
}

// Takes the piece's name from argv[2] and the office folder from argv[3]; at() throws if either is
// missing, which the parent sees as a failed child.
int measured_main(int argc, char** argv) {
  std::vector<std::string> a(argv + 2, argv + argc);
  const std::string& what = a.at(0);
  const fs::path dir = a.at(1);
  double s = 0;
  if (what == "close-keeping")
    s = month_end_close(dir, true);
  else if (what == "close-not-keeping")
    s = month_end_close(dir, false);
  else if (what == "aging")
    s = aging(dir);
  // The peak is read after the piece has run and covers the child's whole life, set-up included.
  // measure() parses these two numbers in this order.
  std::printf("%.9f %.3f\n", s, peak_mib());
  return 0;
}

// ---- the benchmarks ----

void BM_CloseKeepingMonths(benchmark::State& state) {
  const int casefiles = static_cast<int>(state.range(0));
  const int months = static_cast<int>(state.range(1));
  for (auto _ : state) {
    const fs::path& made = office(casefiles, casefiles * 20, months);
    // The close changes its office, so each side starts from a fresh copy of the same one, removed
    // before the next is made.
    fs::path with = copy_of(made);
    Measured ours = measure({"close-keeping", with.string()});
    fs::remove_all(with);
    fs::path without = copy_of(made);
    Measured peer = measure({"close-not-keeping", without.string()});
    fs::remove_all(without);
    // Only the child's own seconds count; copying offices and starting processes stay out of the
    // result.
    state.SetIterationTime(ours.seconds);
    // For example, 2.6 s keeping against 2.0 s not keeping gives 1.3.
    state.counters["ratio"] = ours.seconds / peer.seconds;
    state.counters["without_s"] = peer.seconds;
    state.counters["peak_MiB"] = ours.peak_mib;
  }
}

void BM_Aging(benchmark::State& state) {
  const int casefiles = static_cast<int>(state.range(0));
  for (auto _ : state) {
    const fs::path& made = office(casefiles, 1000, 24);
    Measured ours = measure({"aging", made.string()});
    state.SetIterationTime(ours.seconds);
    // A run of 1.5 s gives 0.75; above 1 the limit is exceeded.
    state.counters["of_limit"] = ours.seconds / 2.0;
    state.counters["peak_MiB"] = ours.peak_mib;
    state.counters["of_memory_limit"] = ours.peak_mib / 64.0;
  }
}

// Each pair is casefiles, then closed months.
BENCHMARK(BM_CloseKeepingMonths)
    ->Args({10000, 0})
    ->Args({10000, 12})
    ->Args({50000, 0})
    ->Args({50000, 12})
    ->Args({200000, 0})
    ->Args({200000, 12})
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Aging)->Arg(50000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Checked first, so that a child neither makes a Cleanup nor hands its arguments to the
  // benchmark library.
  if (argc >= 2 && std::string(argv[1]) == "--measure") return measured_main(argc, argv);
  // Resolved to a full path, so the spawn does not depend on how the program was called.
  g_self = fs::canonical("/proc/self/exe").string();
  Cleanup cleanup;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
