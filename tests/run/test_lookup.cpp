/*
 * Tests the array files, the lookup lines built into A1, A2 and A3, and the rebuild of the
 * indexes. The array tests call data::SAVEARRAY directly and read the bytes it left. The others
 * put records into CURRENT or TWO through the office helpers, run a procedure on office.run, and
 * look at its arrays, its files or the screen.
 */
#include <gtest/gtest.h>

#include "base/error.h"
#include "base/files.h"
#include "data/arrays.h"
#include "run/lookup.h"
#include "run/rindex.h"
#include "support/office.h"

namespace {

support::TestOfficeOptions bare() {
  support::TestOfficeOptions o;
  o.main_screen = false;
  return o;
}

}  // namespace

TEST(ArrayFiles, TwelveElementsStoredInNameOrderAndReadBack) {
  support::TestOffice office(bare());
  std::vector<std::string> a;
  for (int i = 1; i <= 12; ++i) a.push_back("line " + std::to_string(i));
  data::SAVEARRAY(office.dir, "Name", a);
  std::string bytes = base::read_file(office.dir / "NAME.ARR");
  // The count is part of the first name in the file: AAAA and then 12, closed by a NUL. The length
  // 7 keeps that NUL in the expected string.
  EXPECT_EQ(bytes.substr(0, 7), std::string("AAAA12\0", 7));
  EXPECT_EQ(bytes.back(), '\x1A');
  // AAAB10..12 come between AAAB1 and AAAB2.
  auto at = [&](const std::string& n) { return bytes.find(std::string(n + '\0')); };
  // Since at() looks for the name with its NUL, AAAB1 cannot match the start of AAAB10.
  EXPECT_LT(at("AAAB1"), at("AAAB10"));
  EXPECT_LT(at("AAAB12"), at("AAAB2"));
  EXPECT_EQ(data::DEC_ARRAY(office.dir, "name"), 12);
  std::vector<std::string> back(12);
  data::RESTARRAY(office.dir, "NAME.ARR", back);
  EXPECT_EQ(back, a);
  EXPECT_EQ(data::DEC_ARRAY(office.dir, "CODE9"), 0);
}

TEST(ArrayFiles, AFileShorterThanItsCountIsRefused) {
  support::TestOffice office(bare());
  data::SAVEARRAY(office.dir, "Code1", {"a", "b", "c"});
  std::string bytes = base::read_file(office.dir / "CODE1.ARR");
  // The count at the front still says three, but the last 40 bytes, the end mark among them, are
  // gone.
  base::write_file_atomic(office.dir / "CODE1.ARR", bytes.substr(0, bytes.size() - 40));
  std::vector<std::string> back(3);
  EXPECT_THROW(data::RESTARRAY(office.dir, "Code1", back), base::DataError);
}

TEST(Lookup, ClientLinesInNameOrderWithTheTestRecordForAnEmptyTable) {
  support::TestOffice office(bare());
  run::MAKE_NAME(office.run);
  ASSERT_EQ(office.run.A1.size(), 1u);
  EXPECT_EQ(office.run.A1[0], "Test       -            123456");
  // The record added is in both indexes of CURRENT.
  for (const char* index : {"CURRNMBR", "CURRNAME"}) {
    office.db.use("CURRENT", {index});
    EXPECT_TRUE(office.db.current().seek(index == std::string("CURRNMBR") ? "123456" : "Test"))
        << index;
  }
  // CURRENT is still open with CURRNAME alone, and add_current would append through that area;
  // once closed, it is opened again with both indexes.
  office.db.close_all();

  office.add_current("100002", "ZEBRA HOLDINGS LIMITED", {{"REFERENCE", "CLAIM 4471-B"}});
  office.add_current("100001", "ABLE", {{"REFERENCE", "R1"}});
  run::RINDEX(office.run);
  run::MAKE_NAME(office.run);
  ASSERT_EQ(office.run.A1.size(), 3u);
  EXPECT_EQ(office.run.A1[0], "ABLE       - R1         100001");
  // Name and reference are cut or padded to 10: 10 + 3 for the dash + 10 + 1 blank + 6 for the
  // number makes 30.
  EXPECT_EQ(office.run.A1[2], "ZEBRA HOLD - CLAIM 4471 100002");
  EXPECT_EQ(office.run.A1[0].size(), 30u);
  EXPECT_EQ(office.db.directory(), office.dir);
  EXPECT_EQ(data::DEC_ARRAY(office.dir, "NAME"), 3);
}

// A digit in front sends a code to A2 (1A and 20), a letter or a blank to A3 (A1 and blank 1).
TEST(Lookup, CodesSplitByTheirFirstCharacter) {
  support::TestOffice office(bare());
  office.add_two("1A", "conference");
  office.add_two("A1", "Client");
  office.add_two(" 1", "blank first");
  office.add_two("20", "Letter");
  run::MAKE_1CODE(office.run);
  run::MAKE_2CODE(office.run);
  ASSERT_EQ(office.run.A2.size(), 2u);
  EXPECT_EQ(office.run.A2[0], "conference           - 1A  ");
  EXPECT_EQ(office.run.A2[1], "Letter               - 20  ");
  ASSERT_EQ(office.run.A3.size(), 2u);
  EXPECT_EQ(office.run.A3[0], "blank first          -  1  ");
  EXPECT_EQ(office.run.A3[1], "Client               - A1  ");
  EXPECT_EQ(data::DEC_ARRAY(office.dir, "CODE2"), 2);
}

TEST(Rindex, RebuildsEveryIndexAndLeavesTablesClosed) {
  support::TestOffice office(bare());
  for (const char* f : {"CURRNMBR.NTX", "CURRNAME.NTX", "CLOSNMBR.NTX", "CLOSNAME.NTX",
                        "SFILE_NMBR.NTX", "CODE.NTX", "REMCAL.NTX", "CRITICAL.NTX", "FILENMBR.NTX"})
    base::erase_file(office.dir, f);
  // With the index files erased the record is appended without an index, so the seek below can
  // find it only through what RINDEX builds.
  office.add_current("100001", "SMITH");
  office.db.use("CURRENT");
  office.db.current().delete_record();
  office.db.close();
  run::RINDEX(office.run);
  for (const char* f : {"CURRNMBR.NTX", "CURRNAME.NTX", "CLOSNMBR.NTX", "CLOSNAME.NTX",
                        "SFILE_NMBR.NTX", "CODE.NTX", "REMCAL.NTX", "CRITICAL.NTX", "FILENMBR.NTX"})
    EXPECT_TRUE(base::file_exists(office.dir, f)) << f;
  EXPECT_FALSE(office.db.area(1).used());
  // The deleted record is in the rebuilt index.
  office.db.use("CURRENT", {"CURRNMBR"});
  EXPECT_TRUE(office.db.current().seek("100001"));
  EXPECT_EQ(office.text(11, 26, 18), "Rebuilding indexes");
}
