// Several processes on one office at once, each a desk posting entries,
// adding casefiles and docket entries through the engine: afterwards every
// record is there once and every index equals a rebuild of it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/text.h"
#include "data/desks.h"
#include "data/ntx.h"
#include "data/schema.h"
#include "data/workspace.h"
#include "tmpdir.h"

namespace {

namespace fs = std::filesystem;

constexpr int kDesks = 4;
constexpr int kSteps = 150;

// One desk's work: a step per record, as the screens store them.
void desk(const fs::path& dir, int n) {
  data::OfficeDesks desks(dir / "LAWDESK.LCK", false);
  if (!desks.join()) _exit(3);
  data::Workspace db(dir);
  db.share(&desks);
  db.use("SERVICE", {"SFILE_NMBR"});
  db.select(2);
  db.use("CURRENT", {"CURRNMBR", "CURRNAME"});
  db.select(3);
  db.use("REMCAL", {"REMCAL", "CRITICAL", "FILENMBR"});
  db.end_step();
  for (int i = 0; i < kSteps; ++i) {
    db.begin_step();
    const std::string file = std::to_string(100000 + n * 1000 + i / 10);
    if (i % 10 == 0) {
      db.select("CURRENT");
      auto& c = db.current();
      c.append_blank();
      c.replace("FILE_NMBR", file);
      c.replace("CLIENTNAME", "CLIENT " + std::to_string(n) + "-" + std::to_string(i));
    } else if (i % 10 == 5) {
      db.select("REMCAL");
      auto& r = db.current();
      r.append_blank();
      r.replace("DAY", base::Date::from_dtos("202612" + std::to_string(10 + i % 19)));
      r.replace("TIME", "09:00");
      r.replace("FILE_NMBR", file);
      r.replace("EVENT1", "DOCKET " + std::to_string(n) + "-" + std::to_string(i));
    } else {
      db.select("SERVICE");
      auto& s = db.current();
      s.append_blank();
      s.replace("FILE_NMBR", file);
      s.replace("DATE", base::Date::from_dtos("202612" + std::to_string(10 + i % 19)));
      s.replace("SECOND", "ENTRY " + std::to_string(n) + "-" + std::to_string(i));
    }
    db.end_step();
  }
  db.close_all();
  _exit(0);
}

// The entries of every office index of `dir`, by file.
std::map<std::string, std::vector<data::IndexEntry>> indexes_of(const fs::path& dir) {
  std::map<std::string, std::vector<data::IndexEntry>> out;
  for (const data::IndexDef& ix : data::office_indexes()) {
    const fs::path p = dir / (ix.file + ".NTX");
    if (fs::exists(p)) out[ix.file] = data::parse_ntx(base::read_file(p), ix.file).entries;
  }
  return out;
}

TEST(SharedOfficeStress, DesksInProcessesOfTheirOwnLoseAndDoubleNothing) {
  datatest::TempDir dir;
  data::create_office(dir.path);
  std::vector<pid_t> children;
  for (int n = 0; n < kDesks; ++n) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) desk(dir.path, n);
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  // Every record once, by the text each desk gave it.
  data::Workspace db(dir.path);
  std::map<std::string, int> seen;
  for (auto [table, field] : {std::pair{"SERVICE", "SECOND"}, std::pair{"CURRENT", "CLIENTNAME"},
                              std::pair{"REMCAL", "EVENT1"}}) {
    db.use(table);
    for (uint32_t r = 1; r <= db.current().reccount(); ++r) {
      db.current().go_to(r);
      ++seen[base::trim(db.current().str(field))];
    }
  }
  db.close_all();
  EXPECT_EQ(seen.size(), static_cast<size_t>(kDesks * kSteps));
  for (const auto& [text, times] : seen) EXPECT_EQ(times, 1) << text;
  // Every index as a rebuild over the same records makes it.
  datatest::TempDir copy;
  for (const auto& e : fs::directory_iterator(dir.path))
    fs::copy_file(e.path(), copy.path / e.path().filename(), fs::copy_options::overwrite_existing);
  {
    data::Workspace again(copy.path);
    for (const data::IndexDef& ix : data::office_indexes()) {
      if (!fs::exists(copy.path / (ix.file + ".NTX"))) continue;
      again.use(ix.table);
      again.current().create_index(ix.file, ix.key);
      again.close();
    }
  }
  const auto shared = indexes_of(dir.path), rebuilt = indexes_of(copy.path);
  ASSERT_EQ(shared.size(), rebuilt.size());
  for (const auto& [file, entries] : rebuilt) EXPECT_EQ(shared.at(file), entries) << file;
}

}  // namespace
