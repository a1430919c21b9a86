// What the start does with a journal it cannot finish: the file is set
// aside under a dated name, one line says so, and the start goes on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/recovery.h"
#include "base/files.h"
#include "data/bytes.h"
#include "office/journal.h"
#include "run/failure.h"
#include "support/disk_limits.h"
#include "support/office.h"

namespace {

namespace fs = std::filesystem;

struct Unreadable {
  const char* name;
  std::string text;
  const char* said;
};

class UnreadableJournal : public ::testing::TestWithParam<Unreadable> {};

TEST_P(UnreadableJournal, IsSetAsideWithALineAndTheStartGoesOn) {
  support::TestOffice office;
  std::ofstream(office.dir / run::kJournalFile, std::ios::binary) << GetParam().text;
  // A name already taken by a journal set aside before.
  std::ofstream(office.dir / "LAWDESK-20261222.JNL") << "an earlier one\n";
  office.db.close_all();
  std::vector<std::string> said;
  ASSERT_NO_THROW(said = app::finish_interrupted(office.run));
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0], GetParam().said);
  EXPECT_LE(said[0].size(), 78u);
  EXPECT_FALSE(base::file_exists(office.dir, run::kJournalFile));
  EXPECT_EQ(base::read_file(office.dir / "LAWDESK-20261222-2.JNL"), GetParam().text);
  EXPECT_EQ(base::read_file(office.dir / "LAWDESK-20261222.JNL"), "an earlier one\n");
}

INSTANTIATE_TEST_SUITE_P(
    Start, UnreadableJournal,
    ::testing::Values(
        Unreadable{"Garbage", std::string("\x01\x02garbage\n", 10),
                   "LAWDESK.JNL (no journal) kept as LAWDESK-20261222-2.JNL; check the last step"},
        Unreadable{
            "AStepOfNoKnownName", "STEP NOSUCH\nkey value\n",
            "LAWDESK.JNL (step NOSUCH) kept as LAWDESK-20261222-2.JNL; check the last step"}),
    [](const auto& info) { return std::string(info.param.name); });

// A step the start finishes that meets a write that fails (a size limit,
// as a full disk refuses it) asks the retry question: N ends the start
// saying that the step is left for the next start, which finishes it.
TEST(Start, AFinishingThatCannotBeWrittenAsksAndNLeavesItForTheNextStart) {
  support::TestOffice office;
  office.open_clients();
  office.add_current("140001", "BAKER AL");
  office.add_service("140001", "10/20/26", "SER", "99.00");  // appended by the restore
  office.db.close_all();
  office.db.use("CODEFIVE");
  for (int i = 0; i < 60; ++i) {
    office.db.current().append_blank();
    office.db.current().replace("FILE_NMBR", i == 0 ? "140001" : "180002");
  }
  office.db.close_all();
  std::ofstream(office.dir / run::kJournalFile)
      << "STEP RESTORE\ncasefile 140001\nservice 0\nbalance kept\nDONE appended\n";
  std::string question;
  auto ask = [&](const ui::Screen&) {
    if (question.empty() && office.row(0).find("Retry?") != std::string::npos)
      question = office.row(0);
  };
  {
    support::FileSizeLimit limit(fs::file_size(office.dir / "CODEFIVE.DBF") / 2);
    office.terminal.on_present = ask;
    office.type("N");
    try {
      app::finish_interrupted(office.run);
      FAIL() << "the start went on";
    } catch (const run::WriteAbandoned& e) {
      EXPECT_NE(e.message.find("write error CODEFIVE.DBF (27) file too large - the restore of "
                               "carried entries the last run left is not finished: the next "
                               "start finishes it"),
                std::string::npos)
          << e.message;
    }
  }
  EXPECT_EQ(question.substr(0, 33), "Proc ADDCODEF line 2, write error");
  EXPECT_TRUE(base::file_exists(office.dir, run::kJournalFile));
  office.db.close_all();
  EXPECT_EQ(app::finish_interrupted(office.run),
            std::vector<std::string>{
                "The restore of casefile 140001's carried entries has been finished"});
  EXPECT_FALSE(base::file_exists(office.dir, run::kJournalFile));
}

// A memo file whose header names a next free block past its end, its
// header damaged or the file cut short, is told by the start in one line
// and its header mended; the table opens, and a memo written then goes at
// the file's real end.  A sound header is left alone and says nothing.
TEST(Start, AMemoFileWhoseHeaderPassesItsEndIsToldAndMended) {
  struct Case {
    const char* what;
    std::function<void(std::string&)> spoil;
    const char* said;  // "" for none
  };
  const Case cases[] = {
      {"sound", [](std::string&) {}, ""},
      {"next free block damaged", [](std::string& m) { data::bytes::put32(m, 0, 0xFFFFFFFF); },
       "CURRENT.DBT damaged or cut short: next free block 4294967295 set to 3"},
      {"cut short", [](std::string& m) { m.resize(2 * 512); },
       "CURRENT.DBT damaged or cut short: next free block 3 set to 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    support::TestOffice office;
    office.open_clients();
    office.add_current("100001", "SMITH JOHN");
    office.add_current("100002", "JONES MARY");
    data::Area& current = office.db["CURRENT"];
    for (const char* number : {"100001", "100002"}) {
      ASSERT_TRUE(current.seek(number));
      current.replace("OPA_MEMO", std::string(300, 'm'));  // a block each
    }
    office.db.close_all();
    const fs::path dbt = office.dir / "CURRENT.DBT";
    std::string memo = base::read_file(dbt);
    ASSERT_EQ(data::bytes::get32(memo, 0), 3u);
    c.spoil(memo);
    base::write_file_atomic(dbt, memo);
    const std::vector<std::string> said = app::mend_memo_headers(office.run);
    EXPECT_EQ(said, std::string(c.said).empty() ? std::vector<std::string>{}
                                                : std::vector<std::string>{c.said});
    const uint32_t next = data::bytes::get32(base::read_file(dbt), 0);
    EXPECT_EQ(next, (fs::file_size(dbt) + 511) / 512);
    office.open_clients();
    ASSERT_TRUE(office.db["CURRENT"].seek("100001"));
    office.db["CURRENT"].replace("OPA_MEMO", "written after");
    office.db.close_all();
    office.open_clients();
    ASSERT_TRUE(office.db["CURRENT"].seek("100001"));
    EXPECT_EQ(office.db["CURRENT"].str("OPA_MEMO"), "written after");
    EXPECT_EQ(fs::file_size(dbt), next * 512 + 512u) << "the new memo went at the file's end";
    office.db.close_all();
  }
}

// A record's or a journal's new file left unrenamed by a kill goes at the
// next start.
TEST(Start, ANewJobRecordOrJournalLeftUnrenamedIsRemoved) {
  support::TestOffice office;
  for (const char* left : {"PRINTJOB.JNL.tmp", "LAWDESK.JNL.tmp"})
    std::ofstream(office.dir / left) << "FILE /office/LPT1.PRN\nSTA";
  office.db.close_all();
  EXPECT_TRUE(app::finish_interrupted(office.run).empty());
  EXPECT_FALSE(fs::exists(office.dir / "PRINTJOB.JNL.tmp"));
  EXPECT_FALSE(fs::exists(office.dir / "LAWDESK.JNL.tmp"));
}

}  // namespace
