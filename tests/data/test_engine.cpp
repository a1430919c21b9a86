// The engine with damaged, foreign and half-written files: damage refused
// by the file's name and never a loop, writes that fail leave the files as
// they were, changes of another program noticed, code page marks, and a
// replacement of several files finished after a kill.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>

#include "base/error.h"
#include "base/files.h"
#include "base/text.h"
#include "data/arrays.h"
#include "data/bytes.h"
#include "data/recovery.h"
#include "data/schema.h"
#include "data/workspace.h"
#include "foreign_ntx.h"
#include "support/disk_limits.h"
#include "tmpdir.h"

namespace {

using datatest::foreign_ntx;

struct Engine : ::testing::Test {
  datatest::TempDir dir;
  data::Workspace db{dir.path};
  void SetUp() override { data::create_office(dir.path); }

  void add_codes(std::initializer_list<const char*> codes) {
    db.use("TWO", {"CODE"});
    for (const char* c : codes) {
      db.current().append_blank();
      db.current().replace("CODE", c);
    }
    db.close();
  }
  std::string read(const char* f) { return base::read_file(dir.path / f); }
  void write(const char* f, const std::string& b) { base::write_file_atomic(dir.path / f, b); }
};

// TWO holds A2, B, A1, C (records 1 to 4); each CODE.NTX is damaged its own
// way.  Opening, walking both ways and seeking end in IndexDamaged naming
// the file, within a bounded number of steps.
TEST_F(Engine, DamagedIndexesAreRefusedByNameWithoutLooping) {
  add_codes({"A2", "B", "A1", "C"});
  struct Case {
    const char* what;
    std::string ntx;
  };
  const Case cases[] = {
      {"a record twice",
       foreign_ntx("code", 4, 6, 1024,
                   {{{{3, "A1  "}, {1, "A2  "}, {1, "A2  "}, {2, "B   "}, {4, "C   "}},
                     {0, 0, 0, 0, 0, 0}}})},
      {"keys out of order in a page",
       foreign_ntx("code", 4, 6, 1024, {{{{1, "A2  "}, {3, "A1  "}, {2, "B   "}}, {0, 0, 0, 0}}})},
      {"a page out of order with the page above it",
       foreign_ntx("code", 4, 3, 3072,
                   {{{{4, "C   "}}, {0, 0}},
                    {{{3, "A1  "}, {1, "A2  "}}, {0, 0, 0}},
                    {{{2, "B   "}}, {1024, 2048}}})},
      {"a record past the end", foreign_ntx("code", 4, 6, 1024, {{{{5, "A1  "}}, {0, 0}}})},
      {"a page linked three times",
       foreign_ntx("code", 4, 3, 2048,
                   {{{{2, "A   "}, {3, "A   "}}, {0, 0, 0}},
                    {{{1, "A   "}, {4, "A   "}}, {1024, 1024, 1024}}})},
  };
  for (const Case& c : cases) {
    write("CODE.NTX", c.ntx);
    std::vector<std::function<void(data::Area&)>> walks = {
        [](data::Area& a) {
          for (int i = 0; i < 100 && !a.eof(); ++i) a.skip();
        },
        [](data::Area& a) {
          a.go_bottom();
          for (int i = 0; i < 100 && !a.bof(); ++i) a.skip(-1);
        },
        [](data::Area& a) {
          a.seek("A");
          for (int i = 0; i < 100 && !a.eof(); ++i) a.skip();
        }};
    for (auto& walk : walks) {
      try {
        db.use("TWO", {"CODE"});
        walk(db.current());
        ADD_FAILURE() << c.what;
      } catch (const data::IndexDamaged& e) {
        EXPECT_EQ(e.file(), "CODE.NTX") << c.what;
        EXPECT_NE(std::string(e.what()).find("CODE.NTX"), std::string::npos) << c.what;
      }
      db.close();
    }
  }
}

// A file may grow no further than a limit the test sets (the disk full):
// the write that fails raises FileError with the system's error number and
// stores nothing; the same commit succeeds once there is room, or the
// change is dropped and the files read as before.
TEST_F(Engine, AWriteThatFailsStoresNothingAndCanBeTriedAgain) {
  std::vector<std::string> codes;
  for (int i = 0; i < 72; ++i) codes.push_back("A" + std::to_string(10 + i));  // one full page
  db.use("TWO", {"CODE"});
  for (const auto& c : codes) {
    db.current().append_blank();
    db.current().replace("CODE", c);
  }
  db.close();
  ASSERT_EQ(read("CODE.NTX").size(), 2048u);
  struct rlimit old {};
  getrlimit(RLIMIT_FSIZE, &old);
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  auto limit = [&](rlim_t n) {
    struct rlimit r = old;
    r.rlim_cur = n;
    setrlimit(RLIMIT_FSIZE, &r);
  };

  for (bool retry : {true, false}) {
    const std::string ntx = read("CODE.NTX");
    db.use("TWO", {"CODE"});
    auto& a = db.current();
    limit(2048);  // the table may grow by a record; the index not by a page
    a.append_blank();
    a.replace("CODE", "B00");  // a new record's index entry waits for its commit
    try {
      a.commit();  // the full page splits into new pages
      ADD_FAILURE() << "the index grew";
    } catch (const base::FileError& e) {
      EXPECT_EQ(e.sys_errno(), EFBIG);
      EXPECT_EQ(e.file(), "CODE.NTX");
    }
    EXPECT_EQ(read("CODE.NTX"), ntx);
    EXPECT_THROW(a.commit(), base::FileError);
    limit(old.rlim_cur);
    if (retry) {
      a.commit();
      EXPECT_EQ(a.reccount(), 73u);
      EXPECT_TRUE(a.seek("B00"));
      EXPECT_EQ(a.recno(), 73u);
      a.go_to(73);
      a.delete_record();
      a.pack();
    } else {
      a.drop_changes();
      EXPECT_EQ(a.reccount(), 72u);
    }
    db.close();
    db.use("TWO", {"CODE"});
    std::vector<std::string> seen;
    for (auto& b = db.current(); !b.eof(); b.skip()) seen.push_back(base::trim(b.str("CODE")));
    EXPECT_EQ(seen, codes) << retry;
    db.close();
  }
  // A memo that does not fit leaves the memo file and the record as they were.
  db.use("CURRENT");
  db.current().append_blank();
  db.close();
  const std::string memo = read("CURRENT.DBT");
  db.use("CURRENT");
  limit(memo.size());
  EXPECT_THROW(db.current().replace("OPA_MEMO", "a text for a new block"), base::FileError);
  limit(old.rlim_cur);
  db.close();
  EXPECT_EQ(read("CURRENT.DBT"), memo);
  std::signal(SIGXFSZ, old_handler);
}

// A second program on the office that opens TWO while a new record is
// being filled sees the table as it was (the files untouched, so a kill
// there leaves nothing of it); once committed, the record is there whole,
// in the table and in both indexes.
TEST_F(Engine, ANewRecordReachesOtherReadersOnlyWhole) {
  add_codes({"A1"});
  const std::string dbf = read("TWO.DBF"), code = read("CODE.NTX"), code1 = read("CODE1.NTX");
  db.use("TWO", {"CODE", "CODE1"});
  auto& a = db.current();
  a.append_blank();
  a.replace("CODE", "B2");
  a.replace("DESCRIPT", "billed");
  EXPECT_EQ(a.recno(), 2u);  // the area's own record at once
  EXPECT_EQ(a.reccount(), 2u);
  EXPECT_EQ(a.str("CODE"), "B2  ");
  EXPECT_TRUE(read("TWO.DBF") == dbf && read("CODE.NTX") == code && read("CODE1.NTX") == code1)
      << "the files changed before the commit";
  auto others_see = [&](const char* sought) {
    data::Workspace other{dir.path};
    other.on_outside_change([](data::Workspace&, const std::string&) {});  // indexes as written
    other.use("TWO", {"CODE", "CODE1"});
    auto& b = other.current();
    std::string seen = std::to_string(b.reccount());
    if (b.seek(sought)) seen += " " + b.str("CODE") + "|" + base::trim(b.str("DESCRIPT"));
    b.set_order(2);
    if (b.seek("BILLED")) seen += " " + std::to_string(b.recno());
    return seen;
  };
  EXPECT_EQ(others_see("B2"), "1");
  a.commit();
  EXPECT_EQ(others_see("B2"), "2 B2  |billed 2");
  db.close();
}

// Records added to TWO by another program: the next open rebuilds its
// index before using it (or hands the table to the run's handler); the
// program's own changes never count as another's.
TEST_F(Engine, ATableChangedByAnotherProgramIsNoticedWhenOpened) {
  add_codes({"B", "A"});
  auto append_elsewhere = [&](const std::string& code) {
    std::string b = read("TWO.DBF");
    uint32_t n = data::bytes::get32(b, 4);
    b.insert(b.size() - 1, " " + base::pad(code, 4) + base::pad("added elsewhere", 20));
    data::bytes::put32(b, 4, n + 1);
    write("TWO.DBF", b);
  };
  append_elsewhere("ZZ");
  db.use("TWO", {"CODE"});
  EXPECT_TRUE(db.current().seek("ZZ"));
  EXPECT_EQ(db.current().recno(), 3u);
  db.close();

  std::vector<std::string> told;
  db.on_outside_change([&](data::Workspace&, const std::string& t) { told.push_back(t); });
  append_elsewhere("YY");
  db.use("TWO", {"CODE"});
  db.use("TWO", {"CODE"});
  EXPECT_EQ(told, std::vector<std::string>{"TWO"});
  db.current().append_blank();
  db.current().replace("CODE", "XX");
  db.close();
  db.use("TWO", {"CODE"});
  db.close();
  EXPECT_EQ(told, std::vector<std::string>{"TWO"});
}

// The program's own table copied or put back (another inode and time, the
// same bytes) is not taken for another program's change; other bytes of
// the same size, saved as a new file, are; so are the same bytes written
// again in place (a new time on the same inode).
TEST_F(Engine, ACopyOfAnOwnTableIsNotTakenForAChange) {
  add_codes({"B", "A"});
  db.use("TWO", {"CODE"});
  db.close();
  std::vector<std::string> told;
  db.on_outside_change([&](data::Workspace&, const std::string& t) { told.push_back(t); });
  auto saved_as_new_file = [&](const std::string& bytes) { write("TWO.DBF", bytes); };
  const std::string own = read("TWO.DBF");
  saved_as_new_file(own);
  db.use("TWO", {"CODE"});
  db.close();
  EXPECT_TRUE(told.empty());
  std::string other = own;
  other[other.size() - 2] = other[other.size() - 2] == 'x' ? 'y' : 'x';  // the last record's text
  saved_as_new_file(other);
  db.use("TWO", {"CODE"});
  db.close();
  EXPECT_EQ(told, std::vector<std::string>{"TWO"});
  {
    const std::string same = read("TWO.DBF");
    std::fstream in_place(dir.path / "TWO.DBF", std::ios::in | std::ios::out | std::ios::binary);
    in_place.write(same.data(), static_cast<std::streamsize>(same.size()));
  }
  // (a later time than the file had, whatever the clock's tick)
  const auto two = dir.path / "TWO.DBF";
  std::filesystem::last_write_time(two,
                                   std::filesystem::last_write_time(two) + std::chrono::seconds(1));
  db.use("TWO", {"CODE"});
  db.close();
  EXPECT_EQ(told, (std::vector<std::string>{"TWO", "TWO"}));
}

// A table too large to be checked whole: a copy that kept its time is the
// program's own; another program's save of the same size with a change
// between the checked pieces, at a new time, is a change.
TEST_F(Engine, ALargeTableSavedAnewWithAChangeBetweenItsCheckedPiecesIsTold) {
  db.use("TWO", {"CODE"});
  for (int i = 0; i < 6000; ++i) {
    db.current().append_blank();
    db.current().replace("CODE", std::to_string(i % 100));
  }
  db.close();
  std::vector<std::string> told;
  db.on_outside_change([&](data::Workspace&, const std::string& t) { told.push_back(t); });
  const auto two = dir.path / "TWO.DBF";
  const std::string own = read("TWO.DBF");
  ASSERT_GT(own.size(), 141u * 1024);
  const auto time = std::filesystem::last_write_time(two);
  auto saved_as_new_file = [&](const std::string& bytes, std::filesystem::file_time_type at) {
    write("TWO.DBF", bytes);
    std::filesystem::last_write_time(two, at);
  };
  saved_as_new_file(own, time);
  db.use("TWO", {"CODE"});
  db.close();
  EXPECT_TRUE(told.empty());
  // A byte half-way between the 15th and 16th checked pieces of 4 KiB.
  const size_t span = own.size() - 2 * 4096;
  const size_t between = 4096 + span * 15 / 31 + 4096 + (span / 31 - 4096) / 2;
  std::string other = read("TWO.DBF");
  other[between] = other[between] == 'x' ? 'y' : 'x';
  saved_as_new_file(other, std::filesystem::last_write_time(two) + std::chrono::seconds(1));
  db.use("TWO", {"CODE"});
  db.close();
  EXPECT_EQ(told, std::vector<std::string>{"TWO"});
}

TEST_F(Engine, CodePageMarks) {
  EXPECT_EQ(read("TWO.DBF")[29], 0x01);  // a new table
  add_codes({"A"});
  std::string b = read("TWO.DBF");
  const size_t rec = data::bytes::get16(b, 8);
  b[29] = 0;  // an older table without a mark is marked once written
  write("TWO.DBF", b);
  db.use("TWO");
  db.current().replace("DESCRIPT", "x");
  db.close();
  EXPECT_EQ(read("TWO.DBF")[29], 0x01);

  // Windows code page 1252, as a spreadsheet saves it: read and written in it.
  b = read("TWO.DBF");
  b[29] = 0x57;
  b.replace(rec + 5, 6, "M\xDCLLER");  // Ü
  write("TWO.DBF", b);
  db.use("TWO");
  EXPECT_EQ(db.current().str("DESCRIPT").substr(0, 6), "M\x9ALLER");  // Ü in code page 437
  db.current().replace("DESCRIPT", "M\x81LLER");                      // ü
  db.close();
  b = read("TWO.DBF");
  EXPECT_EQ(b[29], 0x57);
  EXPECT_EQ(b.substr(rec + 5, 6), "M\xFCLLER");

  b[29] = 0x65;  // a code page this program does not know
  write("TWO.DBF", b);
  try {
    db.use("TWO");
    ADD_FAILURE();
  } catch (const base::DataError& e) {
    EXPECT_NE(std::string(e.what()).find("TWO.DBF"), std::string::npos);
  }
}

// A pack killed after the new table was renamed into place and before its
// index was: the next start finishes the renames from their list, and
// removes what half-written files a kill left, never a file of the user's.
TEST_F(Engine, AReplacementOfSeveralFilesIsFinishedAtTheNextStart) {
  db.use("CURRENT", {"CURRNMBR"});
  for (const char* n : {"3", "1", "2"}) {
    db.current().append_blank();
    db.current().replace("FILE_NMBR", n);
    db.current().replace("OPA_MEMO", std::string("memo ") + n);
  }
  db.current().go_to(1);
  db.current().delete_record();
  db.close();
  const std::string dbf = read("CURRENT.DBF"), ntx = read("CURRNMBR.NTX");
  db.use("CURRENT", {"CURRNMBR"});
  db.current().pack();
  db.close();
  const std::string packed_dbf = read("CURRENT.DBF"), packed_ntx = read("CURRNMBR.NTX");
  write("CURRNMBR.NTX", ntx);
  write("CURRNMBR.NTX.tmp", packed_ntx);
  write("LAWDESK.RNM", "CURRENT.DBF.tmp\tCURRENT.DBF\nCURRNMBR.NTX.tmp\tCURRNMBR.NTX\n");
  write("SERVICE.DBF.tmp", "half a table");
  write("NOTES.tmp", "the user's own");

  data::Workspace after(dir.path);
  EXPECT_TRUE(after.file_exists("CURRNAME.NTX"));
  EXPECT_EQ(read("CURRNMBR.NTX"), packed_ntx);
  EXPECT_EQ(read("CURRENT.DBF"), packed_dbf);
  for (const char* gone : {"LAWDESK.RNM", "CURRNMBR.NTX.tmp", "SERVICE.DBF.tmp"})
    EXPECT_FALSE(base::file_exists(dir.path, gone)) << gone;
  EXPECT_TRUE(base::file_exists(dir.path, "NOTES.tmp"));
  after.use("CURRENT", {"CURRNMBR"});
  auto& a = after.current();
  std::vector<std::string> memos;
  for (; !a.eof(); a.skip()) memos.push_back(a.str("OPA_MEMO"));
  EXPECT_EQ(memos, (std::vector<std::string>{"memo 1", "memo 2"}));
  EXPECT_NE(dbf, packed_dbf);
}

// Every index file stands whole at every step of the rebuild, and
// CURRNAME.NTX is the old file until the last step.
TEST_F(Engine, TheRebuildReplacesEachIndexOnlyWithItsWholeNewFile) {
  auto inode = [&](const char* f) {
    struct stat st {};
    stat((dir.path / f).c_str(), &st);
    return st.st_ino;
  };
  const auto currname = inode("CURRNAME.NTX");
  std::vector<std::string> files;
  for (const auto& ix : data::office_indexes())
    if (base::file_exists(dir.path, ix.file + ".NTX")) files.push_back(ix.file + ".NTX");
  ASSERT_GE(files.size(), 9u);
  int steps = 0;
  data::rebuild_indexes(db, [&](const std::string& m) {
    ++steps;
    for (const auto& f : files) EXPECT_TRUE(base::file_exists(dir.path, f)) << m << " " << f;
    EXPECT_EQ(inode("CURRNAME.NTX"), currname) << m;
  });
  EXPECT_GT(steps, 10);
  EXPECT_NE(inode("CURRNAME.NTX"), currname);
  EXPECT_FALSE(base::file_exists(dir.path, "CURRNAME.NTX.tmp"));
}

// Counts in headers beyond what the file holds: a memo file whose next free
// block lies far past its end, an array file counting more elements than
// it has bytes.
TEST_F(Engine, HeaderCountsBeyondTheFileAreNotTakenOnTrust) {
  db.use("CURRENT");
  db.current().append_blank();
  db.close();
  std::string m = read("CURRENT.DBT");
  data::bytes::put32(m, 0, 0x00400000);
  write("CURRENT.DBT", m);
  db.use("CURRENT");
  db.current().replace("OPA_MEMO", "after a damaged header");
  EXPECT_EQ(db.current().str("OPA_MEMO"), "after a damaged header");
  db.close();
  EXPECT_LE(read("CURRENT.DBT").size(), 2048u);

  data::SAVEARRAY(dir.path, "Name", {"one", "two"});
  std::string arr = read("NAME.ARR");
  arr.replace(4, 1, "9999999");
  write("NAME.ARR", arr);
  try {
    data::DEC_ARRAY(dir.path, "Name");
    ADD_FAILURE();
  } catch (const base::DataError& e) {
    EXPECT_NE(std::string(e.what()).find("NAME.ARR"), std::string::npos);
  }
}

// Records appended and then taken back together (a group of new records
// that could not all be written) leave the table and both indexes as they
// were, a new record not yet written included; a taking back cut short by
// an index write that fails is finished by the next call.
TEST_F(Engine, AppendedRecordsAreTakenBackWithTheirIndexEntries) {
  db.use("CURRENT", {"CURRNMBR", "CURRNAME"});
  data::Area& a = db.current();
  auto add = [&](const char* nmbr, const char* name) {
    a.append_blank();
    a.replace("FILE_NMBR", nmbr);
    a.replace("CLIENTNAME", name);
  };
  auto walk = [&](int order) {
    a.set_order(order);
    std::vector<std::string> seen;
    for (a.go_top(); !a.eof(); a.skip()) seen.push_back(a.str("FILE_NMBR"));
    return seen;
  };
  add("100002", "BAKER");
  add("100001", "ADAMS");
  a.commit();
  const auto by_number = walk(1), by_name = walk(2);
  for (bool cut_short : {false, true}) {
    add("100003", "ABLE");
    add("100000", "ZED");
    add("100009", "BAKER");
    a.commit();
    add("100004", "AARON");  // not written yet
    if (cut_short) {
      support::FileSizeLimit limit(1024);  // no index page can be written
      EXPECT_THROW(a.drop_appended(2), base::FileError);
    }
    a.drop_appended(2);
    EXPECT_TRUE(a.eof());
    EXPECT_EQ(a.reccount(), 2u);
    // Out of the file too, the end mark behind the last record: a reader
    // that reads to the end mark reads no record taken back.
    const std::string bytes = read("CURRENT.DBF");
    const size_t end = data::bytes::get16(bytes, 8) + 2u * data::bytes::get16(bytes, 10);
    EXPECT_EQ(bytes.size(), end + 1) << cut_short;
    EXPECT_EQ(bytes.back(), '\x1A') << cut_short;
    db.close();
    db.use("CURRENT", {"CURRNMBR", "CURRNAME"});
    EXPECT_EQ(walk(1), by_number) << cut_short;
    EXPECT_EQ(walk(2), by_name) << cut_short;
    a.set_order(1);
    EXPECT_FALSE(a.seek("100009"));
  }
}

}  // namespace

namespace {

// A write of this program's own that fails half-way (a full disk) has
// changed the table file; giving the change up leaves a table that the next
// open takes as this program's own, not as changed elsewhere (whose index
// rebuild would fail on the full disk again).
TEST_F(Engine, AnOwnWriteThatFailedIsNotTakenForAChangeMadeElsewhere) {
  std::vector<std::string> told;
  db.on_outside_change([&](data::Workspace&, const std::string& t) { told.push_back(t); });
  db.use("CURRENT", {"CURRNMBR", "CURRNAME"});
  data::Area& a = db.current();
  a.append_blank();
  a.replace("FILE_NMBR", "100001");
  db.close();
  db.use("CURRENT", {"CURRNMBR", "CURRNAME"});  // nothing written since it was opened
  const auto size = std::filesystem::file_size(dir.path / "CURRENT.DBF");
  {
    support::FileSizeLimit limit(size + 7);  // part of the next record fits
    a.append_blank();
    a.replace("FILE_NMBR", "100002");
    EXPECT_THROW(a.commit(), base::FileError);
  }
  a.drop_changes();
  db.close();
  db.use("CURRENT", {"CURRNMBR", "CURRNAME"});
  EXPECT_EQ(told, std::vector<std::string>{});
  EXPECT_EQ(db.current().reccount(), 1u);
  EXPECT_TRUE(db.current().seek("100001"));
}

}  // namespace
