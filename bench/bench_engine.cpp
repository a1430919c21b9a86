// The table engine at the size of a busy practice, on offices the benchmark
// makes itself (bigoffice: 10,000 casefiles with 200,000 entries and 50,000
// docket entries; 50,000 with 1,000,000 and 250,000):
//
//   Reindex     the indexes of the reindex utility, against the limit
//               (reading the same records once, sorting their keys in
//               memory, writing the index files' bytes with one fsync) and
//               against SQLite building the same indexes in memory;
//   Append, KeyReplace, Seek
//               one entry at a time in SERVICE with its index open, against
//               SQLite in WAL mode with synchronous=OFF, and (Synced) the
//               engine syncing every change against synchronous=FULL;
//   Startup     start-up to the main menu with the array files present;
//   PrintAll, Close
//               the print-all bill run and the month-end close of the
//               billing code on main, against one sequential read of the
//               tables plus writing as many bytes as the step wrote.
//
// Every measured piece runs in a process of its own (this program started
// again with --measure), so that its peak resident memory ("peak_MiB") is
// its own.  Counters: "ratio" is ours over the peer's (or the floor's) time
// in the same run; "us_per_op" for the one-entry benchmarks; "cpu_s" the
// processor time of a billing step (the rest of its time is spent waiting,
// mostly for the disk).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/startup.h"
#include "base/clock.h"
#include "base/decimal.h"
#include "bench_offices.h"
#include "big_office.h"
#include "billing/bill_run.h"
#include "billing/close.h"
#include "data/dbf.h"
#include "data/keys.h"
#include "data/schema.h"
#include "data/workspace.h"
#include "menus/tree.h"
#include "office/drives.h"
#include "printer/ports.h"
#include "run/run.h"
#include "ui/keyboard.h"
#include "ui/keys.h"
#include "ui/print_device.h"
#include "ui/screen.h"
#include "ui/terminal.h"
#include "upkeep/lookup.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string g_self;  // this program, for the measuring processes

double since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The processor time this process has used (user and system).
double cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return s(u.ru_utime) + s(u.ru_stime);
}
// The processor time of the last billing step measured (its wall time less
// this is mostly waiting for the disk).
double g_step_cpu = 0;

// ---- offices ----

const fs::path& scratch_root() {
  return bench::scratch_root("lawdesk-bench");
}

struct Cleanup {
  ~Cleanup() {
    std::error_code ec;
    if (!g_self.empty()) fs::remove_all(scratch_root(), ec);
  }
};

using bench::plan_for;

// The office of that size, made once for the run; never changed.
const fs::path& office(int casefiles) {
  static std::map<int, fs::path> made;
  auto it = made.find(casefiles);
  if (it != made.end()) return it->second;
  fs::path dir = scratch_root() / ("office-" + std::to_string(casefiles));
  bigoffice::make(dir, plan_for(casefiles));
  return made.emplace(casefiles, dir).first->second;
}

// A copy of the office for a step that changes it.
fs::path copy_of(int casefiles) {
  static int n = 0;
  fs::path to = scratch_root() / ("copy-" + std::to_string(++n));
  fs::copy(office(casefiles), to, fs::copy_options::recursive);
  // The copy reaches the disk before anything is measured, so that its
  // writing back does not fall into the step's time or the floor's.
  ::sync();
  return to;
}

// ---- measuring processes ----

struct Measured {
  double seconds = 0;
  double peak_mib = 0;
  uint64_t written = 0;  // bytes handed to write calls in the measured part
  double extra = 0;
};

// Runs this program with --measure ARGS; it prints "seconds written extra".
Measured measure(const std::vector<std::string>& args) {
  std::vector<std::string> all{g_self, "--measure"};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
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
  close(fds[1]);
  std::string out;
  char buf[256];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  rusage ru{};
  wait4(pid, &status, 0, &ru);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("measuring process failed: " + out);
  Measured m;
  std::istringstream in(out);
  in >> m.seconds >> m.written >> m.extra >> m.peak_mib;
  return m;
}

// The measuring process's own peak resident memory (VmHWM: since its exec).
double peak_mib() {
  std::ifstream st("/proc/self/status");
  std::string line;
  while (std::getline(st, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

uint64_t bytes_written_so_far() {
  std::ifstream io("/proc/self/io");
  std::string k;
  uint64_t v = 0;
  while (io >> k >> v)
    if (k == "wchar:") return v;
  return 0;
}

// ---- the pieces measured ----

// The indexes of the reindex utility: file, table, key text and SQLite's
// index.  HISTORY's and BILLS' are rebuilt when the office has the tables.
struct ReindexedIndex {
  const char* file;
  const char* table;
  const char* key;
  const char* sql;
};
const std::vector<ReindexedIndex>& reindexed() {
  static const std::vector<ReindexedIndex> n = {
      {"CURRNMBR", "CURRENT", "file_nmbr", "current(file_nmbr)"},
      {"CURRNAME", "CURRENT", "clientname", "current(clientname)"},
      {"CLOSNMBR", "CLOSED", "file_nmbr", "closed(file_nmbr)"},
      {"CLOSNAME", "CLOSED", "SUBSTR(clientname,1,10)", "closed(substr(clientname,1,10))"},
      {"SFILE_NMBR", "SERVICE", "file_nmbr+DTOS(DATE)", "service(file_nmbr, date)"},
      {"CODE", "TWO", "code", "two(code)"},
      {"REMCAL", "REMCAL", "DTOS(DAY)+TIME", "remcal(day, time)"},
      {"CRITICAL", "REMCAL", "critical+DTOS(DAY)+TIME", "remcal(critical, day, time)"},
      {"FILENMBR", "REMCAL", "file_nmbr+DTOS(DAY)+TIME", "remcal(file_nmbr, day, time)"},
      {"HISTNMBR", "HISTORY", "file_nmbr+DTOS(DATE)", "history(file_nmbr, date)"},
      {"HISTDATE", "HISTORY", "DTOS(DATE)", "history(date)"},
      {"BILLNMBR", "BILLS", "file_nmbr+DTOS(BILL_DATE)", "bills(file_nmbr, bill_date)"},
      {"BILLDATE", "BILLS", "DTOS(BILL_DATE)", "bills(bill_date)"}};
  return n;
}
const char* const kReindexTables[] = {"CURRENT", "CLOSED",  "SERVICE", "TWO",
                                      "REMCAL",  "HISTORY", "BILLS"};

// The limit of a reindex: what it must read, sort and write, each once.
// Each table read once in large pieces; each index's keys taken from the
// record bytes and sorted in memory (the first sixteen bytes of a key as
// two numbers, the rest beside them, as fast as a sort of fixed-width keys
// goes); then the bytes of the index files the reindex leaves (their sizes
// in `dir`) written to one new file and synced once.
double reindex_limit(const fs::path& dir) {
  uint64_t index_bytes = 0;
  for (const auto& n : reindexed()) {
    std::error_code ec;
    const uintmax_t size = fs::file_size(dir / (std::string(n.file) + ".NTX"), ec);
    if (!ec) index_bytes += size;
  }
  auto t0 = Clock::now();
  data::BlockCache cache(4096, 16);
  size_t sorted = 0;
  auto word = [](const std::string& key, size_t from) {
    uint64_t h = 0;
    for (size_t i = from; i < from + 8; ++i)
      h = (h << 8) | (i < key.size() ? static_cast<uint8_t>(key[i]) : 0u);
    return h;
  };
  struct Item {
    uint64_t head, head2;
    uint32_t recno;
  };
  for (const char* table : kReindexTables) {
    if (!fs::exists(dir / (std::string(table) + ".DBF"))) continue;
    data::DbfTable t = data::DbfTable::open_records(dir / (std::string(table) + ".DBF"), cache);
    struct Key {
      size_t len;
      std::vector<std::pair<size_t, size_t>> parts;  // offset, length
      std::vector<Item> items;
      std::string tails;
    };
    std::vector<Key> keys;
    for (const auto& n : reindexed()) {
      if (std::string(n.table) != table) continue;
      Key k;
      k.len = static_cast<size_t>(data::find_key(n.key)->length);
      for (const auto& p : *data::key_pieces(n.key)) {
        int f = t.field_index(p.field);
        size_t w = static_cast<size_t>(t.fields()[static_cast<size_t>(f)].width);
        k.parts.emplace_back(t.offset(f) + p.from, std::min(p.length, w - p.from));
      }
      k.items.reserve(t.count());
      keys.push_back(std::move(k));
    }
    std::string key;
    t.scan([&](uint32_t r, const char* rec) {
      for (auto& k : keys) {
        key.clear();
        for (auto [at, len] : k.parts) key.append(rec + at, len);
        key.resize(k.len, ' ');
        k.items.push_back({word(key, 0), word(key, 8), r});
        if (k.len > 16) k.tails.append(key, 16, k.len - 16);
      }
    });
    for (auto& k : keys) {
      size_t rest = k.len > 16 ? k.len - 16 : 0;
      std::sort(k.items.begin(), k.items.end(), [&](const Item& x, const Item& y) {
        if (x.head != y.head) return x.head < y.head;
        if (x.head2 != y.head2) return x.head2 < y.head2;
        int c = rest ? std::memcmp(k.tails.data() + (x.recno - 1) * rest,
                                   k.tails.data() + (y.recno - 1) * rest, rest)
                     : 0;
        return c != 0 ? c < 0 : x.recno < y.recno;
      });
      sorted += k.items.size();
    }
  }
  std::vector<char> buf(1 << 20, 'x');
  const fs::path out = dir / "LIMIT.OUT";
  int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  for (uint64_t done = 0; fd >= 0 && done < index_bytes;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(buf.size(), index_bytes - done));
    const ssize_t w = write(fd, buf.data(), n);
    if (w <= 0) break;
    done += static_cast<uint64_t>(w);
  }
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
  const double s = since(t0);
  fs::remove(out);
  benchmark::DoNotOptimize(sorted);
  return s;
}

void sqlite_exec(sqlite3* db, const std::string& sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::string e = err ? err : "sqlite error";
    sqlite3_free(err);
    throw std::runtime_error(e + ": " + sql);
  }
}

// A table's records copied into SQLite (text columns, as the fields hold them).
void sqlite_load(sqlite3* db, const fs::path& dir, const std::string& table) {
  data::BlockCache cache(4096, 16);
  data::DbfTable t = data::DbfTable::open_records(dir / (table + ".DBF"), cache);
  std::string cols, marks;
  for (const auto& f : t.fields()) {
    cols += (cols.empty() ? "" : ", ") + f.name;
    marks += marks.empty() ? "?" : ", ?";
  }
  sqlite_exec(db, "CREATE TABLE " + table + "(" + cols + ")");
  sqlite_exec(db, "BEGIN");
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, ("INSERT INTO " + table + " VALUES(" + marks + ")").c_str(), -1, &st,
                     nullptr);
  t.scan([&](uint32_t, const char* rec) {
    for (size_t i = 0; i < t.fields().size(); ++i)
      sqlite3_bind_text(st, static_cast<int>(i + 1), rec + t.offset(static_cast<int>(i)),
                        t.fields()[i].width, SQLITE_STATIC);
    sqlite3_step(st);
    sqlite3_reset(st);
  });
  sqlite3_finalize(st);
  sqlite_exec(db, "COMMIT");
}

double sqlite_reindex(const fs::path& dir) {
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  for (const char* table : kReindexTables)
    if (fs::exists(dir / (std::string(table) + ".DBF"))) sqlite_load(db, dir, table);
  auto t0 = Clock::now();
  int i = 0;
  for (const auto& n : reindexed())
    if (fs::exists(dir / (std::string(n.table) + ".DBF")))
      sqlite_exec(db, "CREATE INDEX i" + std::to_string(++i) + " ON " + n.sql);
  double s = since(t0);
  sqlite3_close(db);
  return s;
}

std::string file_number(int casefiles, std::mt19937& rng) {
  return bigoffice::casefile_number(plan_for(casefiles),
                                    static_cast<int>(rng() % static_cast<unsigned>(casefiles)));
}

// One entry at a time in SERVICE with SFILE_NMBR open: appends as the entry
// screen makes them, a casefile number changed, or a casefile sought.
double engine_ops(const fs::path& dir, const std::string& what, int n, int casefiles, bool synced) {
  data::Workspace db(dir);
  db.use("SERVICE", {"SFILE_NMBR"});
  auto& a = db.current();
  std::mt19937 rng(3);
  uint32_t records = a.reccount();
  int found = 0;
  auto t0 = Clock::now();
  for (int i = 0; i < n; ++i) {
    if (what == "append") {
      a.append_blank();
      a.replace("DATE", base::Date::from_dtos("20261205"));
      a.replace("FILE_NMBR", file_number(casefiles, rng));
      a.replace("SECOND", "Conference with Client");
      a.replace("HOURLYRATE", base::Decimal::from_int(150));
      a.replace("HOURS", base::Decimal::from_cents(125));
      a.replace("AMOUNT", base::Decimal::from_cents(18750));
      a.replace("KIND", "SER");
      a.commit();
    } else if (what == "replace") {
      a.go_to(1 + rng() % records);
      a.replace("FILE_NMBR", file_number(casefiles, rng));
      a.commit();
    } else {
      found += a.seek(file_number(casefiles, rng)) ? 1 : 0;
    }
    if (synced) a.flush();
  }
  double s = since(t0);
  benchmark::DoNotOptimize(found);
  return s;
}

// The same on SQLite: SERVICE's records in a database file beside the office
// with the same index, in WAL mode, synced or not.
double sqlite_ops(const fs::path& dir, const std::string& what, int n, int casefiles, bool synced) {
  sqlite3* db = nullptr;
  fs::path file = dir / "service.sqlite";
  fs::remove(file);
  sqlite3_open(file.c_str(), &db);
  sqlite_exec(db, "PRAGMA journal_mode=WAL");
  sqlite_load(db, dir, "SERVICE");
  sqlite_exec(db, "CREATE INDEX sfile_nmbr ON service(file_nmbr, date)");
  sqlite_exec(db, std::string("PRAGMA synchronous=") + (synced ? "FULL" : "OFF"));
  sqlite_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
  sqlite3_stmt* ins = nullptr;
  sqlite3_stmt* upd = nullptr;
  sqlite3_stmt* sel = nullptr;
  sqlite3_prepare_v2(
      db,
      "INSERT INTO service(file_nmbr, date, kind, second, hourlyrate, hours, amount) "
      "VALUES(?, '20261205', 'SER', 'Conference with Client', '150', ' 1.25', "
      "'  187.50')",
      -1, &ins, nullptr);
  sqlite3_prepare_v2(db, "UPDATE service SET file_nmbr = ? WHERE rowid = ?", -1, &upd, nullptr);
  sqlite3_prepare_v2(db,
                     "SELECT rowid, file_nmbr FROM service WHERE file_nmbr >= ? "
                     "ORDER BY file_nmbr, date, rowid LIMIT 1",
                     -1, &sel, nullptr);
  std::mt19937 rng(3);
  int64_t records = plan_for(casefiles).entries;
  int found = 0;
  auto t0 = Clock::now();
  for (int i = 0; i < n; ++i) {
    std::string f = file_number(casefiles, rng);
    if (what == "append") {
      sqlite3_bind_text(ins, 1, f.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_step(ins);
      sqlite3_reset(ins);
    } else if (what == "replace") {
      int64_t row = 1 + static_cast<int64_t>(rng() % static_cast<unsigned>(records));
      f = file_number(casefiles, rng);
      sqlite3_bind_text(upd, 1, f.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int64(upd, 2, row);
      sqlite3_step(upd);
      sqlite3_reset(upd);
    } else {
      sqlite3_bind_text(sel, 1, f.c_str(), -1, SQLITE_TRANSIENT);
      if (sqlite3_step(sel) == SQLITE_ROW) ++found;
      sqlite3_reset(sel);
    }
  }
  double s = since(t0);
  benchmark::DoNotOptimize(found);
  sqlite3_finalize(ins);
  sqlite3_finalize(upd);
  sqlite3_finalize(sel);
  sqlite3_close(db);
  return s;
}

// The program's run on an office, with a scripted keyboard and its bills
// going to a file port in the office.
struct Program {
  base::FixedClock clock{*base::Date::from_ymd(2026, 12, 22)};
  ui::Screen screen;
  ui::ScriptedTerminal terminal{&clock, false};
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
  void open_clients() {
    const std::pair<int, std::pair<const char*, std::vector<std::string>>> opens[] = {
        {4, {"CLOSED", {"CLOSNMBR", "CLOSNAME"}}},
        {3, {"TWO", {"CODE"}}},
        {2, {"SERVICE", {"SFILE_NMBR"}}},
        {1, {"CURRENT", {"CURRNMBR", "CURRNAME"}}}};
    for (const auto& [area, open] : opens) {
      db.select(area);
      db.use(open.first, open.second);
      db.current().go_top();
    }
  }
  void play(const std::function<void()>& body) {
    try {
      body();
    } catch (const ui::ScriptEnded&) {
    }
  }
};

double startup(const fs::path& dir) {
  auto t0 = Clock::now();
  Program p(dir);
  p.play([&] { app::run_program(p.run, menus::M_); });
  return since(t0);
}

double print_all(const fs::path& dir) {
  Program p(dir);
  p.run.use_data_dir();
  app::build_main_screen(p.run);
  run::load_arrays(p.run);
  p.run.use_data_dir();
  p.open_clients();
  p.terminal.type("R");
  p.terminal.key(ui::keys::Enter);
  p.terminal.key(ui::keys::Esc);
  auto t0 = Clock::now();
  const double cpu0 = cpu_seconds();
  p.play([&] { billing::BB(p.run, false); });
  p.db.close_all();
  g_step_cpu = cpu_seconds() - cpu0;
  return since(t0);
}

double month_end_close(const fs::path& dir) {
  Program p(dir);
  p.run.use_data_dir();
  app::build_main_screen(p.run);
  p.open_clients();
  p.terminal.type("ZERO");
  p.terminal.key(ui::keys::Enter);
  auto t0 = Clock::now();
  const double cpu0 = cpu_seconds();
  p.play([&] { billing::ZB1(p.run); });
  p.db.close_all();
  g_step_cpu = cpu_seconds() - cpu0;
  return since(t0);
}

// One sequential read of the files, then `bytes` written to a new file.
double floor_of(const fs::path& dir, const std::vector<std::string>& files, uint64_t bytes) {
  auto t0 = Clock::now();
  std::vector<char> buf(1 << 20);
  uint64_t sum = 0;
  for (const auto& f : files) {
    int fd = open((dir / f).c_str(), O_RDONLY);
    for (ssize_t n; (n = read(fd, buf.data(), buf.size())) > 0;)
      sum += buf[0] + static_cast<uint64_t>(n);
    close(fd);
  }
  int fd = open((dir / "FLOOR.OUT").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  for (uint64_t done = 0; done < bytes;) {
    size_t n = static_cast<size_t>(std::min<uint64_t>(buf.size(), bytes - done));
    done += static_cast<uint64_t>(write(fd, buf.data(), n));
  }
  fsync(fd);
  close(fd);
  benchmark::DoNotOptimize(sum);
  return since(t0);
}

// ---- the measuring process ----

int measured_main(int argc, char** argv) {
  std::vector<std::string> a(argv + 2, argv + argc);
  fs::path dir = a.at(1);
  uint64_t w0 = bytes_written_so_far();
  double s = 0, extra = 0;
  const std::string& what = a.at(0);
  if (what == "reindex") {
    data::Workspace db(dir);
    auto t0 = Clock::now();
    data::rebuild_indexes(db, nullptr);
    s = since(t0);
  } else if (what == "limit") {
    s = reindex_limit(dir);
  } else if (what == "sqlite-reindex") {
    s = sqlite_reindex(dir);
  } else if (what == "ops" || what == "sqlite-ops") {
    int n = std::stoi(a.at(3)), casefiles = std::stoi(a.at(4));
    bool synced = a.at(5) == "synced";
    s = what == "ops" ? engine_ops(dir, a.at(2), n, casefiles, synced)
                      : sqlite_ops(dir, a.at(2), n, casefiles, synced);
  } else if (what == "startup") {
    s = startup(dir);
  } else if (what == "printall") {
    s = print_all(dir);
    extra = g_step_cpu;
  } else if (what == "close") {
    s = month_end_close(dir);
    extra = g_step_cpu;
  } else if (what == "floor") {
    std::vector<std::string> files(a.begin() + 3, a.end());
    s = floor_of(dir, files, std::stoull(a.at(2)));
  }
  std::printf("%.9f %llu %.9f %.3f\n", s,
              static_cast<unsigned long long>(bytes_written_so_far() - w0), extra, peak_mib());
  return 0;
}

// ---- the benchmarks ----

void report(benchmark::State& state, const Measured& ours) {
  state.SetIterationTime(ours.seconds);
  state.counters["peak_MiB"] = ours.peak_mib;
}

void BM_Reindex(benchmark::State& state) {
  int casefiles = static_cast<int>(state.range(0));
  for (auto _ : state) {
    fs::path dir = copy_of(casefiles);
    Measured ours = measure({"reindex", dir.string()});
    Measured limit = measure({"limit", dir.string()});
    Measured lite = measure({"sqlite-reindex", dir.string()});
    report(state, ours);
    state.counters["vs_limit"] = ours.seconds / limit.seconds;
    state.counters["vs_sqlite"] = ours.seconds / lite.seconds;
    state.counters["limit_s"] = limit.seconds;
    state.counters["sqlite_s"] = lite.seconds;
    fs::remove_all(dir);
  }
}

void ops(benchmark::State& state, const std::string& what, bool synced) {
  int casefiles = static_cast<int>(state.range(0));
  int n = synced ? 200 : 20000;
  for (auto _ : state) {
    fs::path dir = copy_of(casefiles);
    std::vector<std::string> args{dir.string(), what, std::to_string(n), std::to_string(casefiles),
                                  synced ? "synced" : "unsynced"};
    std::vector<std::string> mine{"ops"}, peer{"sqlite-ops"};
    mine.insert(mine.end(), args.begin(), args.end());
    peer.insert(peer.end(), args.begin(), args.end());
    Measured ours = measure(mine);
    Measured lite = measure(peer);
    report(state, ours);
    state.counters["us_per_op"] = ours.seconds / n * 1e6;
    state.counters["sqlite_us_per_op"] = lite.seconds / n * 1e6;
    state.counters["ratio"] = ours.seconds / lite.seconds;
    state.counters["entries"] = casefiles * 20;
    fs::remove_all(dir);
  }
}
void BM_Append(benchmark::State& s) {
  ops(s, "append", false);
}
void BM_KeyReplace(benchmark::State& s) {
  ops(s, "replace", false);
}
void BM_Seek(benchmark::State& s) {
  ops(s, "seek", false);
}
void BM_AppendSynced(benchmark::State& s) {
  ops(s, "append", true);
}
void BM_KeyReplaceSynced(benchmark::State& s) {
  ops(s, "replace", true);
}

void BM_Startup(benchmark::State& state) {
  int casefiles = static_cast<int>(state.range(0));
  for (auto _ : state) report(state, measure({"startup", office(casefiles).string()}));
}

// A step of the billing code against one sequential read of the tables it
// reads plus writing as many bytes as it wrote.
void billing_step(benchmark::State& state, const std::string& what) {
  int casefiles = static_cast<int>(state.range(0));
  for (auto _ : state) {
    fs::path dir = copy_of(casefiles);
    Measured ours = measure({what, dir.string()});
    Measured floor = measure({"floor", office(casefiles).string(), std::to_string(ours.written),
                              "CURRENT.DBF", "SERVICE.DBF", "CODEFIVE.DBF"});
    report(state, ours);
    state.counters["ratio"] = ours.seconds / floor.seconds;
    state.counters["cpu_s"] = ours.extra;
    state.counters["written_MiB"] = static_cast<double>(ours.written) / (1 << 20);
    fs::remove_all(dir);
  }
}
void BM_PrintAll(benchmark::State& s) {
  billing_step(s, "printall");
}
void BM_Close(benchmark::State& s) {
  billing_step(s, "close");
}

#define SIZES \
  ->Arg(10000)->Arg(50000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_Reindex) SIZES;
BENCHMARK(BM_Append) SIZES;
BENCHMARK(BM_KeyReplace) SIZES;
BENCHMARK(BM_Seek) SIZES;
BENCHMARK(BM_AppendSynced) SIZES;
BENCHMARK(BM_KeyReplaceSynced) SIZES;
BENCHMARK(BM_Startup) SIZES;
BENCHMARK(BM_PrintAll) SIZES;
BENCHMARK(BM_Close) SIZES;

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == "--measure") return measured_main(argc, argv);
  g_self = fs::canonical("/proc/self/exe").string();
  Cleanup cleanup;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
