#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "big_office.h"
#include "data/workspace.h"

namespace {

// An index built over a whole table tells its progress now and then and
// once at the end, with the table's name.
TEST(WorkspaceProgress, AnIndexBuildTellsHowFarItIs) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("lawdesk-progress-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  bigoffice::Plan plan;
  plan.casefiles = 100;
  plan.entries = 10000;
  plan.docket = 10;
  bigoffice::make_tables(dir, plan);
  {
    data::Workspace db(dir);
    std::vector<std::pair<std::string, uint32_t>> told;
    uint32_t total = 0;
    db.set_progress([&](std::string_view table, uint32_t done, uint32_t all) {
      told.emplace_back(std::string(table), done);
      total = all;
    });
    db.use("SERVICE");
    db.current().create_index("SFILE_NMBR", "file_nmbr+DTOS(DATE)");
    ASSERT_GE(told.size(), 3u);
    EXPECT_EQ(told.front().first, "SERVICE");
    EXPECT_EQ(told.back().second, 10000u);
    EXPECT_EQ(total, 10000u);
    for (size_t i = 1; i < told.size(); ++i) EXPECT_GT(told[i].second, told[i - 1].second);
    db.close_all();
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
