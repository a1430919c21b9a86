// A table changed by another program: noticed when it is opened, its
// indexes and the lookup arrays made from it rebuilt; a damaged index
// answered with the reindex question.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "base/files.h"
#include "data/arrays.h"
#include "data/workspace.h"
#include "menus/tree.h"
#include "run/lookup.h"
#include "run/outside.h"
#include "support/office.h"

namespace {

// A part of a line is enough, so a test can leave out the padding and the other columns.
bool has(const std::vector<std::string>& lines, const std::string& text) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

// Starts each test with indexes and arrays that agree with the tables: two clients and one code
// are added, the tables closed, and the three lookups made.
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
    // A second workspace on the same directory, so o.db takes no part in the change and has to
    // notice it when it opens the tables.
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
    // Record 2 is BAKER, the second client SetUp added.
    db.current().go_to(2);
    db.current().replace("CLIENTNAME", "ZZTOP");
  });
  menus::open_clients(o.run);
  data::Area& two = o.db["TWO"];
  EXPECT_TRUE(two.seek("97"));
  EXPECT_EQ(two.str("DESCRIPT"), "PYDBF CODE          ");
  data::Area& current = o.db["CURRENT"];
  // Order 2 is CURRNAME, the index by client name. Finding ZZTOP and no longer BAKER shows that
  // the old key went too.
  current.set_order(2);
  EXPECT_TRUE(current.seek("ZZTOP"));
  EXPECT_FALSE(current.seek("BAKER"));
  EXPECT_TRUE(has(o.run.A2, "PYDBF CODE           - 97"));
  EXPECT_TRUE(has(o.run.A1, "ZZTOP      -"));
  EXPECT_FALSE(has(o.run.A1, "BAKER"));
  EXPECT_EQ(o.db.selected(), 1);
  EXPECT_EQ(o.db.current().alias(), "CURRENT");
}
}  // namespace
