// The table engine against SQLite on the same work in the same run:
// appending 10,000 entries with the casefile-and-date index open, and
// seeking casefile numbers in that index.  Each benchmark reports the time
// of the engine and the ratio engine / SQLite ("ratio" counter).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/date.h"
#include "base/decimal.h"
#include "data/schema.h"
#include "data/workspace.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRecords = 10000;

struct Scratch {
  fs::path dir;
  Scratch() {
    std::string t = (fs::temp_directory_path() / "lawdesk-bench-XXXXXX").string();
    if (mkdtemp(t.data()) == nullptr) throw std::runtime_error("no scratch directory");
    dir = t;
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

// Scattered but repeatable casefile numbers: 7919 leaves 940 modulo 997, so 0, 1, 2 give 000000,
// 000940, 000883. 997 is prime, so the numbers repeat only after 997 steps, and 10,000 records
// hold each one ten or eleven times. The product needs the wide type: engine_seek and Sqlite::seek
// pass up to 309,969, which times 7919 is about 2.45 billion, past a 32-bit int.
std::string nmbr(int i) {
  char b[8];
  std::snprintf(b, sizeof b, "%06lld", static_cast<long long>(i) * 7919 % 997);
  return b;
}

// Month and day advance together, and the day stops at 28 so that every date exists: 0 gives
// 20260101, 11 gives 20261212 and 12 gives 20260113.
std::string dtos(int i) {
  char b[9];
  std::snprintf(b, sizeof b, "2026%02d%02d", 1 + i % 12, 1 + i % 28);
  return b;
}

void exec(sqlite3* db, const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    // The message belongs to SQLite, so it is copied before it is freed and thrown only after
    // that.
    std::string e = err ? err : "sqlite error";
    sqlite3_free(err);
    throw std::runtime_error(e);
  }
}

// SQLite with the same durability as the engine's appends: every insert
// its own statement and transaction, written but not synced.
struct Sqlite {
  sqlite3* db = nullptr;
  explicit Sqlite(const fs::path& file) {
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) throw std::runtime_error("sqlite open");
    exec(db, "PRAGMA synchronous=OFF");
    exec(db,
         "CREATE TABLE service(file_nmbr TEXT, date TEXT, kind TEXT, second TEXT, "
         "hourlyrate INTEGER, hours INTEGER, amount INTEGER)");
    exec(db, "CREATE INDEX sfile_nmbr ON service(file_nmbr, date)");
  }
  ~Sqlite() { sqlite3_close(db); }
  void append(int n) {
    sqlite3_stmt* st = nullptr;
    // Prepared once for the whole run, so parsing the SQL is not paid for on each row. The
    // constants match what engine_append stores: 150 an hour for 1.25 hours is 187.50, the last
    // two kept here in hundredths.
    sqlite3_prepare_v2(db,
                       "INSERT INTO service(file_nmbr, date, kind, second, hourlyrate, hours, "
                       "amount) VALUES(?, ?, 'SER', 'Conference with client', 150, 125, 18750)",
                       -1, &st, nullptr);
    for (int i = 0; i < n; ++i) {
      std::string f = nmbr(i), d = dtos(i);
      // SQLITE_TRANSIENT makes SQLite take its own copy; the strings end with each pass, while the
      // binding stays on the statement.
      sqlite3_bind_text(st, 1, f.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 2, d.c_str(), -1, SQLITE_TRANSIENT);
      if (sqlite3_step(st) != SQLITE_DONE) throw std::runtime_error("sqlite insert");
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
  }
  // The engine's seek: the first entry in index order whose casefile
  // number begins with the text, found only when it does.
  int seek(int n) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT rowid, file_nmbr FROM service WHERE file_nmbr >= ? "
                       "ORDER BY file_nmbr, date, rowid LIMIT 1",
                       -1, &st, nullptr);
    int found = 0;
    for (int i = 0; i < n; ++i) {
      // The step of 31 jumps about the index instead of following the order of insertion. It
      // shares no factor with 997, so the seeks reach every number, and each of them is in the
      // table after a full append. engine_seek must use the same step.
      std::string f = nmbr(i * 31);
      sqlite3_bind_text(st, 1, f.c_str(), -1, SQLITE_TRANSIENT);
      if (sqlite3_step(st) == SQLITE_ROW) {
        auto got = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        // The query gives the next higher number when the wanted one is missing, so a row alone is
        // not a hit.
        if (got != nullptr && std::string_view(got).substr(0, f.size()) == f) ++found;
      }
      // A statement that has returned a row must be reset before it can be bound again.
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    return found;
  }
  int count() {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM service", -1, &st, nullptr);
    // A failed count gives -1, which can never pass for the expected number of records.
    int n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
    sqlite3_finalize(st);
    return n;
  }
};

// Works on the current area, so the caller must have opened SERVICE, with its index, beforehand.
// The values must stay equal to those in Sqlite::append, or the two sides do different work.
void engine_append(data::Workspace& db, int n) {
  auto& a = db.current();
  for (int i = 0; i < n; ++i) {
    a.append_blank();
    a.replace("FILE_NMBR", nmbr(i));
    a.replace("DATE", base::Date::from_dtos(dtos(i)));
    a.replace("KIND", "SER");
    a.replace("SECOND", "Conference with client");
    a.replace("HOURLYRATE", base::Decimal::from_int(150));
    a.replace("HOURS", base::Decimal::from_cents(125));
    a.replace("AMOUNT", base::Decimal::from_cents(18750));
  }
}

int engine_seek(data::Workspace& db, int n) {
  int found = 0;
  for (int i = 0; i < n; ++i)
    if (db.current().seek(nmbr(i * 31))) ++found;
  return found;
}

double seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

void BM_AppendWithIndex(benchmark::State& state) {
  double engine = 0, peer = 0;
  for (auto _ : state) {
    // A new directory for each pass, so that both sides begin with empty tables every time.
    Scratch s;
    data::create_office(s.dir);
    data::Workspace db(s.dir);
    db.use("SERVICE", {"SFILE_NMBR"});
    auto t0 = Clock::now();
    engine_append(db, kRecords);
    auto t1 = Clock::now();
    Sqlite lite(s.dir / "bench.sqlite");
    // Read again after the SQLite side is set up, so that creating its table and index is not
    // charged to the appends.
    auto t2 = Clock::now();
    lite.append(kRecords);
    auto t3 = Clock::now();
    // The same rows on both sides, or the ratio means nothing.
    if (db.current().reccount() != static_cast<uint32_t>(kRecords) || lite.count() != kRecords) {
      state.SkipWithError("the two sides did not append the same records");
      return;
    }
    double e = seconds(t1 - t0), p = seconds(t3 - t2);
    engine += e;
    peer += p;
    state.SetIterationTime(e);
  }
  state.counters["ratio"] = engine / peer;
  state.counters["records"] = kRecords;
}
BENCHMARK(BM_AppendWithIndex)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The tables are filled once, outside the loop, because seeking leaves them as they were. Each
// pass times both sides one after the other on the same 10,000 keys.
void BM_SeekInIndex(benchmark::State& state) {
  Scratch s;
  data::create_office(s.dir);
  data::Workspace db(s.dir);
  db.use("SERVICE", {"SFILE_NMBR"});
  engine_append(db, kRecords);
  Sqlite lite(s.dir / "bench.sqlite");
  lite.append(kRecords);
  double engine = 0, peer = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    int a = engine_seek(db, kRecords);
    auto t1 = Clock::now();
    int b = lite.seek(kRecords);
    auto t2 = Clock::now();
    // Equal numbers of hits are required; a side that missed keys could look fast for the wrong
    // reason.
    if (a != b) {
      state.SkipWithError("the two sides did not find the same keys");
      return;
    }
    // Keeps the compiler from dropping searches whose results are otherwise hardly used.
    benchmark::DoNotOptimize(a + b);
    engine += seconds(t1 - t0);
    peer += seconds(t2 - t1);
    state.SetIterationTime(seconds(t1 - t0));
  }
  state.counters["ratio"] = engine / peer;
}
BENCHMARK(BM_SeekInIndex)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
