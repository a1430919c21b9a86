// What the start does with a journal it cannot finish: the file is set
// aside under a dated name, one line says so, and the start goes on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/recovery.h"
#include "base/files.h"
#include "office/journal.h"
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

}  // namespace
