// Workspaces of several desks on one office: each sees what the others
// wrote at its next step, appends never collide, and a desk killed in a
// write step is seen to by the next.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/files.h"
#include "data/desks.h"
#include "data/ntx.h"
#include "data/schema.h"
#include "data/workspace.h"
#include "tmpdir.h"

namespace {

namespace fs = std::filesystem;

struct Desk {
  std::unique_ptr<data::OfficeDesks> desks;
  data::Workspace db;
  std::vector<std::string> told;
  explicit Desk(const fs::path& dir) : db(dir) {
    desks = std::make_unique<data::OfficeDesks>(dir / "LAWDESK.LCK", false);
    EXPECT_TRUE(desks->join());
    db.share(desks.get());
    db.on_desk_change([this](data::Workspace&, const std::string& t) { told.push_back(t); });
  }
  // An entry posted as a screen posts it, in one step.
  void post(const std::string& file, const std::string& date, const std::string& what) {
    db.begin_step();
    db.select("SERVICE");
    auto& a = db.current();
    a.append_blank();
    a.replace("FILE_NMBR", file);
    a.replace("DATE", base::Date::from_dtos(date));
    a.replace("SECOND", what);
    db.end_step();
  }
};

// The index file's entries as its bytes hold them, against the entries a
// rebuild from the table's records gives.
void expect_index_whole(const fs::path& dir, const std::string& ntx, const std::string& table,
                        const std::function<std::string(const data::Area&)>& key) {
  data::NtxContents c = data::parse_ntx(base::read_file(dir / (ntx + ".NTX")), ntx);
  data::Workspace fresh(dir);
  fresh.use(table);
  std::vector<data::IndexEntry> want;
  for (uint32_t r = 1; r <= fresh.current().reccount(); ++r) {
    fresh.current().go_to(r);
    want.push_back({key(fresh.current()), r});
  }
  std::sort(want.begin(), want.end());
  EXPECT_EQ(c.entries, want) << ntx;
}

TEST(SharedOffice, EachDeskSeesTheOthersEntriesAtItsNextStepAndAppendsNeverCollide) {
  datatest::TempDir dir;
  data::create_office(dir.path);
  Desk a(dir.path), b(dir.path);
  for (Desk* d : {&a, &b}) {
    d->db.use("SERVICE", {"SFILE_NMBR"});
    d->db.end_step();
  }
  // Each desk posts in turn, each from what it held before the other's post.
  for (int i = 0; i < 40; ++i) {
    Desk& d = i % 2 == 0 ? a : b;
    d.post(std::to_string(100000 + i % 7), "2026120" + std::to_string(1 + i % 9),
           "ENTRY " + std::to_string(i));
  }
  for (Desk* d : {&a, &b}) {
    d->db.begin_step();
    auto& s = d->db["SERVICE"];
    EXPECT_EQ(s.reccount(), 40u);
    int seen = 0;
    for (s.go_top(); !s.eof(); s.skip()) ++seen;
    EXPECT_EQ(seen, 40);
    EXPECT_TRUE(s.seek("100006"));
    d->db.end_step();
  }
  EXPECT_NE(std::find(a.told.begin(), a.told.end(), "SERVICE"), a.told.end());
  a.db.close_all();
  b.db.close_all();
  // Every entry once, in record order as posted.
  data::Workspace fresh(dir.path);
  fresh.use("SERVICE");
  for (uint32_t r = 1; r <= 40; ++r) {
    fresh.current().go_to(r);
    EXPECT_EQ(fresh.current().str("SECOND").substr(0, 9),
              ("ENTRY " + std::to_string(r - 1) + "   ").substr(0, 9));
  }
  fresh.close_all();
  expect_index_whole(dir.path, "SFILE_NMBR", "SERVICE",
                     [](const data::Area& s) { return s.str("FILE_NMBR") + s.str("DATE"); });
}

TEST(SharedOffice, ARecordChangedByAnotherDeskIsReadAgainAndItsIndexEntryMoved) {
  datatest::TempDir dir;
  data::create_office(dir.path);
  Desk a(dir.path), b(dir.path);
  a.db.use("CURRENT", {"CURRNMBR", "CURRNAME"});
  a.db.current().append_blank();
  a.db.current().replace("FILE_NMBR", "100001");
  a.db.current().replace("CLIENTNAME", "ADAMS");
  a.db.end_step();
  b.db.begin_step();
  b.db.use("CURRENT", {"CURRNMBR", "CURRNAME"});
  ASSERT_TRUE(b.db.current().seek("100001"));
  b.db.end_step();
  // A renames the client; B, holding the record and its pages, sees the
  // new name and finds it by it, then changes it again itself.
  a.db.begin_step();
  a.db.current().go_top();
  a.db.current().replace("CLIENTNAME", "BAKER");
  a.db.end_step();
  b.db.begin_step();
  EXPECT_NE(std::find(b.told.begin(), b.told.end(), "CURRENT"), b.told.end());
  auto& cur = b.db["CURRENT"];
  cur.go_top();
  EXPECT_EQ(cur.str("CLIENTNAME").substr(0, 5), "BAKER");
  cur.set_order(2);
  EXPECT_TRUE(cur.seek("BAKER"));
  EXPECT_FALSE(cur.seek("ADAMS"));
  cur.replace("CLIENTNAME", "CARTER");
  b.db.end_step();
  a.db.close_all();
  b.db.close_all();
  expect_index_whole(dir.path, "CURRNAME", "CURRENT",
                     [](const data::Area& c) { return c.str("CLIENTNAME"); });
  expect_index_whole(dir.path, "CURRNMBR", "CURRENT",
                     [](const data::Area& c) { return c.str("FILE_NMBR"); });
}

TEST(SharedOffice, TheTablesOfADeskKilledInAWriteStepAreSeenToByTheNext) {
  datatest::TempDir dir;
  data::create_office(dir.path);
  Desk b(dir.path);
  b.db.use("SERVICE", {"SFILE_NMBR"});
  b.db.end_step();
  {
    // A desk begins a write step beside B and is killed half-way: its
    // record is in the table, its index entry never written.
    data::OfficeDesks killed(dir.path / "LAWDESK.LCK", false);
    ASSERT_TRUE(killed.join());
    killed.begin(data::OfficeDesks::Hold::Write);
    killed.mark_step({"SERVICE"});
    data::Workspace half(dir.path);
    half.use("SERVICE");
    half.current().append_blank();
    half.current().replace("FILE_NMBR", "100009");
    half.current().replace("DATE", base::Date::from_dtos("20261201"));
    half.close_all();
  }  // the kernel lets its locks go
  b.db.begin_step();
  auto& s = b.db["SERVICE"];
  ASSERT_EQ(s.order(), 1);
  EXPECT_TRUE(s.seek("100009"));
  b.db.end_step();
  EXPECT_FALSE(b.desks->step_mark().has_value());
  b.post("100010", "20261202", "AFTER");
  b.db.close_all();
  expect_index_whole(dir.path, "SFILE_NMBR", "SERVICE",
                     [](const data::Area& s) { return s.str("FILE_NMBR") + s.str("DATE"); });
}

// Work no other desk may come between (the start's repairs) is one write
// step however often it closes its tables: the other desk's post waits
// until it ends, and then sees the rebuilt index.
TEST(SharedOffice, AWriteStepLastsThroughClosingTheTables) {
  datatest::TempDir dir;
  data::create_office(dir.path);
  Desk a(dir.path), b(dir.path);
  {
    data::Workspace::WriteStep step(a.db);
    a.db.use("SERVICE");
    a.db.current().create_index("SFILE_NMBR", "file_nmbr+DTOS(DATE)");
    a.db.close_all();
    EXPECT_EQ(a.desks->hold(), data::OfficeDesks::Hold::Write);
    a.db.use("CURRENT");
    a.db.close_all();
    EXPECT_EQ(a.desks->hold(), data::OfficeDesks::Hold::Write);
    data::OfficeDesks::Counters now;
    b.desks->read_counters(now);
    EXPECT_EQ(now, data::OfficeDesks::Counters{});  // nothing told yet
  }
  EXPECT_EQ(a.desks->hold(), data::OfficeDesks::Hold::None);
  b.db.use("SERVICE", {"SFILE_NMBR"});
  b.post("100001", "20261201", "AFTER THE REPAIR");
  b.db.close_all();
  expect_index_whole(dir.path, "SFILE_NMBR", "SERVICE",
                     [](const data::Area& s) { return s.str("FILE_NMBR") + s.str("DATE"); });
}

// A workspace opened beside the run's main one leaves the files half
// written beside their tables alone: another desk may be writing one now
// (its lookup array under the files' lock).  The main one's first touch
// removes them, as leftovers of a kill.
TEST(SharedOffice, AWorkspaceBesideAnotherRemovesNoHalfWrittenFile) {
  datatest::TempDir dir;
  data::create_office(dir.path);
  const fs::path half = dir.path / "NAME.ARR.tmp";
  {
    std::FILE* f = std::fopen(half.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  }
  {
    data::Workspace beside(dir.path);
    beside.beside_another();
    beside.use("CURRENT");
    beside.close_all();
  }
  EXPECT_TRUE(fs::exists(half));
  {
    data::Workspace main_one(dir.path);
    main_one.use("CURRENT");
    main_one.close_all();
  }
  EXPECT_FALSE(fs::exists(half));
}

}  // namespace
