// Several desks posting entries at once: an entry's post (a step of its
// own: the record and its index entry written under the office's lock)
// with 1, 4 and 16 desks, each desk a process of its own, against SQLite in
// WAL mode with as many writer processes (a transaction per entry, an index
// on the same key).  Each run measures all of them on the same machine and
// gives the ratios: per_post(N desks) / per_post(1 desk) and
// per_post(N desks) / per_post(N SQLite writers).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/desks.h"
#include "data/schema.h"
#include "data/workspace.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPosts = 500;            // by each desk
constexpr int kRounds = 5;             // one desk, N desks, N SQLite writers, in turn
constexpr int kEntriesBefore = 20000;  // in the office before the posts

struct TempDir {
  fs::path path;
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "lawdesk-desks-XXXXXX").string();
    path = ::mkdtemp(tmpl.data());
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

std::string file_of(int desk, int i) {
  return std::to_string(100000 + (desk * 7919 + i * 104729) % 900000);
}
std::string date_of(int i) {
  return "202612" + std::to_string(10 + i % 19);
}

// Seconds for `n` processes to run `work(desk)` at once, let go together.
double at_once(int n, const std::function<void(int)>& work) {
  int go[2];
  if (::pipe(go) != 0) std::abort();
  std::vector<pid_t> kids;
  for (int d = 0; d < n; ++d) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(go[1]);
      char c;
      if (::read(go[0], &c, 1) < 0) _exit(2);
      work(d);
      _exit(0);
    }
    kids.push_back(pid);
  }
  ::close(go[0]);
  const auto start = std::chrono::steady_clock::now();
  ::close(go[1]);  // every desk starts now
  for (pid_t pid : kids) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A new office holding kEntriesBefore entries.
void make_office(const fs::path& dir) {
  data::create_office(dir);
  data::Workspace db(dir);
  db.use("SERVICE", {"SFILE_NMBR"});
  for (int i = 0; i < kEntriesBefore; ++i) {
    auto& s = db.current();
    s.append_blank();
    s.replace("FILE_NMBR", file_of(99, i));
    s.replace("DATE", base::Date::from_dtos(date_of(i)));
    s.replace("SECOND", "BEFORE");
  }
  db.close_all();
}

// Per post, in seconds, with `n` desks posting kPosts entries each.
double lawdesk_per_post(int n) {
  TempDir dir;
  make_office(dir.path);
  const double s = at_once(n, [&](int d) {
    data::OfficeDesks desks(dir.path / "LAWDESK.LCK", false);
    if (!desks.join()) _exit(3);
    data::Workspace db(dir.path);
    db.share(&desks);
    db.use("SERVICE", {"SFILE_NMBR"});
    db.end_step();
    for (int i = 0; i < kPosts; ++i) {
      db.begin_step(std::getenv("WRITE_FIRST") != nullptr);
      auto& e = db.current();
      e.append_blank();
      e.replace("FILE_NMBR", file_of(d, i));
      e.replace("DATE", base::Date::from_dtos(date_of(i)));
      e.replace("SECOND", "POSTED");
      db.end_step();
    }
    db.close_all();
  });
  return s / kPosts;
}

void must(int rc, sqlite3* db) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
    std::abort();
  }
}

double sqlite_per_post(int n) {
  TempDir dir;
  const std::string file = (dir.path / "office.db").string();
  {
    sqlite3* db = nullptr;
    must(sqlite3_open(file.c_str(), &db), db);
    must(sqlite3_exec(db,
                      "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                      "CREATE TABLE service(file_nmbr TEXT, date TEXT, second TEXT);"
                      "CREATE INDEX sfile ON service(file_nmbr, date); BEGIN;",
                      nullptr, nullptr, nullptr),
         db);
    sqlite3_stmt* ins = nullptr;
    must(sqlite3_prepare_v2(db, "INSERT INTO service VALUES(?,?,?)", -1, &ins, nullptr), db);
    for (int i = 0; i < kEntriesBefore; ++i) {
      sqlite3_bind_text(ins, 1, file_of(99, i).c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(ins, 2, date_of(i).c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(ins, 3, "BEFORE", -1, SQLITE_STATIC);
      must(sqlite3_step(ins), db);
      sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    must(sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
  }
  const double s = at_once(n, [&](int d) {
    sqlite3* db = nullptr;
    must(sqlite3_open(file.c_str(), &db), db);
    sqlite3_busy_timeout(db, 60000);
    must(sqlite3_exec(db, "PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr), db);
    sqlite3_stmt* ins = nullptr;
    must(sqlite3_prepare_v2(db, "INSERT INTO service VALUES(?,?,?)", -1, &ins, nullptr), db);
    for (int i = 0; i < kPosts; ++i) {
      must(sqlite3_exec(db, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr), db);
      sqlite3_bind_text(ins, 1, file_of(d, i).c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(ins, 2, date_of(i).c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(ins, 3, "POSTED", -1, SQLITE_STATIC);
      must(sqlite3_step(ins), db);
      sqlite3_reset(ins);
      must(sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr), db);
    }
    sqlite3_finalize(ins);
    sqlite3_close(db);
  });
  return s / kPosts;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// One run: N desks against one desk and against N SQLite writers, each
// measured kRounds times in turn (so that a burst of the machine's other
// load falls on all three alike), the medians compared.
void BM_PostWithDesks(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  double one = 0, many = 0, lite = 0;
  for (auto _ : state) {
    std::vector<double> ones, manys, lites;
    for (int r = 0; r < kRounds; ++r) {
      ones.push_back(lawdesk_per_post(1));
      manys.push_back(n == 1 ? ones.back() : lawdesk_per_post(n));
      lites.push_back(sqlite_per_post(n));
    }
    one = median(ones);
    many = median(manys);
    lite = median(lites);
    state.SetIterationTime(many * kPosts);
  }
  // post_us: one desk's time for a post while all N post at once;
  // entry_us: the wall time over every entry posted (N x kPosts).
  state.counters["post_us"] = many * 1e6;
  state.counters["entry_us"] = many * 1e6 / n;
  state.counters["one_desk_entry_us"] = one * 1e6;
  state.counters["sqlite_entry_us"] = lite * 1e6 / n;
  state.counters["entry_ratio_to_one_desk"] = many / n / one;
  state.counters["ratio_to_sqlite_wal"] = many / lite;
}
BENCHMARK(BM_PostWithDesks)
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The cost of another desk's change, without the scheduler's part: desks
// in one process taking turns, each post a step of its own after the
// other's (every step reads again what the other wrote), against the same
// posts by one desk alone on a shared office.
void BM_PostInTurns(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TempDir dir;
  make_office(dir.path);
  std::vector<std::unique_ptr<data::OfficeDesks>> desks;
  std::vector<std::unique_ptr<data::Workspace>> dbs;
  for (int d = 0; d < n; ++d) {
    desks.push_back(std::make_unique<data::OfficeDesks>(dir.path / "LAWDESK.LCK", false));
    if (!desks.back()->join()) std::abort();
    dbs.push_back(std::make_unique<data::Workspace>(dir.path));
    dbs.back()->share(desks.back().get());
    dbs.back()->use("SERVICE", {"SFILE_NMBR"});
    dbs.back()->end_step();
  }
  // Another desk in, who never posts: the counters are written as with
  // several desks.
  data::OfficeDesks watcher(dir.path / "LAWDESK.LCK", false);
  if (!watcher.join()) std::abort();
  int i = 0;
  for (auto _ : state) {
    data::Workspace& db = *dbs[static_cast<size_t>(i % n)];
    db.begin_step();
    auto& e = db.current();
    e.append_blank();
    e.replace("FILE_NMBR", file_of(i % n, i));
    e.replace("DATE", base::Date::from_dtos(date_of(i)));
    e.replace("SECOND", "POSTED");
    db.end_step();
    ++i;
  }
  for (auto& db : dbs) db->close_all();
}
BENCHMARK(BM_PostInTurns)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
