// The large office the tests and benchmarks make: consistent tables and
// indexes, every kind of entry, unique casefile numbers.
#include <gtest/gtest.h>

#include <set>

#include "big_office.h"
#include "data/tmpdir.h"
#include "data/workspace.h"

namespace {

TEST(BigOffice, TablesAndIndexesAgree) {
  datatest::TempDir dir;
  bigoffice::Plan plan;
  plan.casefiles = 400;
  plan.entries = 3000;
  plan.docket = 600;
  plan.settings = true;
  plan.arrays = true;
  bigoffice::make(dir.path / "office", plan);
  data::Workspace db(dir.path / "office");

  // CURRNMBR is listed first, so it is the order the walk and the seeks below follow; CURRNAME is
  // only opened beside it.
  db.use("CURRENT", {"CURRNMBR", "CURRNAME"});
  auto& cur = db.current();
  ASSERT_EQ(cur.reccount(), 400u);
  std::set<std::string> numbers;
  int carried = 0;
  std::string last;
  for (cur.go_top(); !cur.eof(); cur.skip()) {
    std::string n = cur.str("FILE_NMBR");
    // Strictly less, so this catches a repeated number as well as one out of order; the empty
    // starting value sorts before any number.
    EXPECT_LT(last, n);
    last = n;
    numbers.insert(n);
    // The second character marks a casefile with carried entries: "140000" adds one.
    carried += n[1] == '4' || n[1] == '8';
  }
  EXPECT_EQ(numbers.size(), 400u);
  EXPECT_GT(carried, 20);
  EXPECT_LT(carried, 80);
  // Record numbers start at 1 and plan positions at 0, so position 17 must be found at record 18;
  // 0 and 399 try both ends of the table.
  for (int i : {0, 17, 399}) {
    ASSERT_TRUE(cur.seek(bigoffice::casefile_number(plan, i))) << i;
    EXPECT_EQ(cur.recno(), static_cast<uint32_t>(i + 1));
  }

  struct Walk {
    const char* table;
    std::vector<std::string> indexes;
    uint32_t records;
  };
  // 3000 and 600 repeat the plan's entries and docket and must change with them; 60 and 40 are not
  // set in this plan.
  for (const Walk& w : {Walk{"SERVICE", {"SFILE_NMBR"}, 3000},
                        Walk{"REMCAL", {"REMCAL", "FILENMBR", "CRITICAL"}, 600},
                        Walk{"CODEFIVE", {"CODEFIVE"}, 60}, Walk{"CLOSED", {"CLOSNMBR"}, 40}}) {
    db.use(w.table, w.indexes);
    auto& a = db.current();
    ASSERT_EQ(a.reccount(), w.records) << w.table;
    // Orders count from 1 in the list's sequence. An index lacking a record's key would end its
    // walk short of the record count.
    for (int order = 1; order <= static_cast<int>(w.indexes.size()); ++order) {
      a.set_order(order);
      uint32_t seen = 0;
      for (a.go_top(); !a.eof(); a.skip()) ++seen;
      EXPECT_EQ(seen, w.records) << w.table << " " << order;
    }
  }
  db.use("SERVICE");
  std::set<std::string> kinds;
  auto& s = db.current();
  for (s.go_top(); !s.eof(); s.skip()) {
    kinds.insert(s.str("KIND"));
    // The numbers gathered from CURRENT are used here, so an entry without a casefile stops the
    // test.
    ASSERT_TRUE(numbers.count(s.str("FILE_NMBR"))) << s.recno();
  }
  // Comparing whole sets fails on a missing kind and on an unexpected one.
  EXPECT_EQ(kinds, (std::set<std::string>{"EXP", "PAY", "SER"}));
  db.use("CODEFIVE");
  for (db.current().go_top(); !db.current().eof(); db.current().skip()) {
    char second = db.current().str("FILE_NMBR")[1];
    EXPECT_TRUE(second == '4' || second == '8');
  }
  db.close_all();
  for (const char* f : {"SCREEN.SYS", "VARO.MEM", "PRINTER.SYS", "NAME.ARR", "CODE1.ARR",
                        "CODE2.ARR", "CODE1.NTX", "CODEFIVE.NTX", "CURRNAME.NTX"})
    EXPECT_TRUE(db.file_exists(f)) << f;
}

// Every casefile number of the largest office is six characters, none
// twice, none of CLOSED's (a first "0"), and its second character tells
// whether its entries are carried; the numbers of the first 90,000 are
// those offices were always made with.
TEST(BigOffice, NumbersUpToTheMost) {
  bigoffice::Plan plan;
  plan.casefiles = bigoffice::kMostCasefiles;
  std::set<std::string> numbers;
  for (int i = 0; i < plan.casefiles; ++i) {
    const std::string n = bigoffice::casefile_number(plan, i);
    // The length is asserted first because the checks below read the first two characters.
    ASSERT_EQ(n.size(), 6u) << i;
    ASSERT_NE(n[0], '0') << n;
    ASSERT_EQ(bigoffice::carried(plan, i), n[1] == '4' || n[1] == '8') << n;
    ASSERT_TRUE(numbers.insert(n).second) << n << " twice";
  }
  EXPECT_EQ(bigoffice::casefile_number(plan, 0), "140000");
  EXPECT_EQ(bigoffice::casefile_number(plan, 89999), "992081");
  // Position 90000 is the first past the all-digit numbers, and its last four characters start
  // with a letter.
  EXPECT_EQ(bigoffice::casefile_number(plan, 90000).substr(2), "A000");

  datatest::TempDir dir;
  // One casefile over the limit must be refused with an exception.
  plan.casefiles = bigoffice::kMostCasefiles + 1;
  EXPECT_THROW(bigoffice::make(dir.path / "office", plan), std::invalid_argument);
}

}  // namespace
