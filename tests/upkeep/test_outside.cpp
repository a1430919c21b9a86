// A table changed by another program: noticed when it is opened, its
// indexes and the lookup arrays made from it rebuilt; a damaged index
// answered with the reindex question.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/files.h"
#include "data/arrays.h"
#include "data/workspace.h"
#include "menus/tree.h"
#include "run/failure.h"
#include "support/office.h"
#include "ui/keys.h"
#include "upkeep/lookup.h"
#include "upkeep/outside.h"

namespace {

bool has(const std::vector<std::string>& lines, const std::string& text) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

class OutsideChange : public ::testing::Test {
 protected:
  support::TestOffice o;
  void SetUp() override {
    run::watch_outside_changes(o.run);
    o.open_clients();
    o.add_current("100001", "ADAMS");
    o.add_current("100002", "BAKER");
    o.add_two("10", "Conference with");
    o.db.close_all();
    run::MAKE_NAME(o.run);
    run::MAKE_1CODE(o.run);
    run::MAKE_2CODE(o.run);
    o.run.use_data_dir();
  }
  // Another program's change: the files written without their indexes.
  void elsewhere(const std::function<void(data::Workspace&)>& change) {
    data::Workspace other(o.dir);
    change(other);
  }
};

TEST_F(OutsideChange, TheChangedTablesIndexesAndArraysAreRebuiltWhenTheMenuOpensThem) {
  elsewhere([](data::Workspace& db) {
    db.use("TWO");
    db.current().append_blank();
    db.current().replace("CODE", "97");
    db.current().replace("DESCRIPT", "PYDBF CODE");
    db.use("CURRENT");
    db.current().go_to(2);
    db.current().replace("CLIENTNAME", "ZZTOP");
  });
  menus::open_clients(o.run);
  data::Area& two = o.db["TWO"];
  EXPECT_TRUE(two.seek("97"));
  EXPECT_EQ(two.str("DESCRIPT"), "PYDBF CODE          ");
  data::Area& current = o.db["CURRENT"];
  current.set_order(2);
  EXPECT_TRUE(current.seek("ZZTOP"));
  EXPECT_FALSE(current.seek("BAKER"));
  EXPECT_TRUE(has(o.run.A2, "PYDBF CODE           - 97"));
  EXPECT_TRUE(has(o.run.A1, "ZZTOP      -"));
  EXPECT_FALSE(has(o.run.A1, "BAKER"));
  EXPECT_EQ(o.db.selected(), 1);
  EXPECT_EQ(o.db.current().alias(), "CURRENT");
}

TEST_F(OutsideChange, TheRunsOwnChangesAreNotTakenForAnotherPrograms) {
  menus::open_clients(o.run);
  o.add_two("98", "Added here");  // through the run's own work areas
  o.db.close_all();
  menus::open_clients(o.run);
  // The code arrays are made again only by their own rebuild.
  EXPECT_FALSE(has(o.run.A2, "Added here"));
  EXPECT_TRUE(o.db["TWO"].seek("98"));
}

// Two item offsets of the name index's first page swapped: its keys out of order.
void swap_first_items(const std::filesystem::path& ntx) {
  std::string b = base::read_file(ntx);
  std::swap(b[1026], b[1028]);
  std::swap(b[1027], b[1029]);
  base::write_file_atomic(ntx, b);
}

TEST_F(OutsideChange, ADamagedIndexOffersTheReindexAndYTriesAgain) {
  swap_first_items(o.dir / "CURRNAME.NTX");
  o.type("xY");  // other keys are passed over
  run::with_reindex(o.run, [&] { menus::open_clients(o.run); });
  EXPECT_EQ(o.row(0).find("Reindex?"), std::string::npos);
  data::Area& current = o.db["CURRENT"];
  current.set_order(2);
  current.go_top();
  EXPECT_EQ(current.str("CLIENTNAME").substr(0, 5), "ADAMS");
  current.skip();
  EXPECT_EQ(current.str("CLIENTNAME").substr(0, 5), "BAKER");
}

TEST_F(OutsideChange, NToTheReindexQuestionEndsTheProgramNamingTheFile) {
  swap_first_items(o.dir / "CURRNAME.NTX");
  o.type("n");
  try {
    run::with_reindex(o.run, [&] { menus::open_clients(o.run); });
    FAIL() << "went on with a damaged index";
  } catch (const run::ProgramExit& e) {
    EXPECT_EQ(e.code, 1);
    EXPECT_NE(e.message.find("CURRNAME.NTX"), std::string::npos) << e.message;
  }
  EXPECT_NE(o.row(0).find("Reindex? (Y/N)"), std::string::npos) << o.row(0);
  EXPECT_EQ(o.row(0).substr(0, 5), "Proc ");
}

TEST(DamagedIndex, AScreenThatMeetsOneIsLeftAndTheMenuGoesOnAfterTheReindex) {
  support::TestOffice o;
  o.open_clients();
  for (int i = 0; i < 200; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "NAME%03d", i);
    o.add_current(std::to_string(100000 + i), name);
  }
  o.db.close_all();
  // The page that holds the last name, below the root: its first two items
  // swapped.  The menu's opening reads only the pages down to the first name.
  const std::filesystem::path ntx = o.dir / "CURRNAME.NTX";
  std::string b = base::read_file(ntx);
  const uint32_t root = static_cast<unsigned char>(b[4]) | static_cast<unsigned char>(b[5]) << 8;
  size_t page = b.find("NAME199") / 1024 * 1024;
  ASSERT_NE(page, root);
  std::swap(b[page + 2], b[page + 4]);
  std::swap(b[page + 3], b[page + 5]);
  base::write_file_atomic(ntx, b);

  o.type("ccen");  // Clients, Casefiles, Edit, Name
  o.type("NAME199");
  o.key(ui::keys::Enter);
  o.type("y");
  EXPECT_FALSE(o.play([&] { menus::M_(o.run); }));
  EXPECT_EQ(o.row(0).find("Reindex?"), std::string::npos) << o.row(0);
  EXPECT_EQ(o.row(0).substr(0, 24), "Return Name File# Closed");
  data::Area& current = o.db["CURRENT"];
  current.set_order(2);  // the name index, rebuilt
  EXPECT_TRUE(current.seek("NAME199"));
  EXPECT_EQ(current.str("FILE_NMBR"), "100199");
}

}  // namespace
