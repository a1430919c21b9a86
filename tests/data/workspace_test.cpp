/*
 * Checks that a record written to a table is read back correctly after the table is closed and
 * opened again. The fixture gives each test its own temporary directory with a workspace on it. A
 * test creates the table and selects it with use before calling add_service, which appends to
 * whichever area is current.
 */
#include "data/workspace.h"

#include <gtest/gtest.h>

#include "base/error.h"
#include "base/files.h"
#include "tmpdir.h"

namespace {

using base::Decimal;
using data::FieldDef;
using data::FieldType;

data::TableDef service_def() {
  return {"SERVICE",
          {{"FILE_NMBR", FieldType::Character, 6},
           {"DATE", FieldType::Date, 8},
           {"KIND", FieldType::Character, 3},
           {"SECOND", FieldType::Character, 41},
           {"HOURLYRATE", FieldType::Numeric, 3},
           {"HOURS", FieldType::Numeric, 5, 2},
           {"AMOUNT", FieldType::Numeric, 8, 2}}};
}

struct Fixture : ::testing::Test {
  // Declared before db, so it is destroyed after it: the workspace goes first, then the directory
  // under it is removed.
  datatest::TempDir dir;
  data::Workspace db{dir.path};

  void add_service(std::string_view nmbr, std::string_view dtos, const char* amount = "1.00") {
    auto& a = db.current();
    a.append_blank();
    a.replace("FILE_NMBR", nmbr);
    a.replace("DATE", base::Date::from_dtos(dtos));
    a.replace("AMOUNT", *Decimal::parse(amount));
  }
  std::vector<uint32_t> walk() {
    std::vector<uint32_t> out;
    for (db.current().go_top(); !db.current().eof(); db.current().skip())
      out.push_back(db.current().recno());
    return out;
  }
};

TEST_F(Fixture, AppendReplaceAndReadBackAfterReopen) {
  db.create_table(service_def());
  db.use("service");
  add_service("100001", "20261201", "312.50");
  db.current().replace("SECOND", "Conference with client about the settlement offer and more text");
  db.close();
  db.use("SERVICE");
  auto& a = db.current();
  ASSERT_EQ(a.reccount(), 1u);
  EXPECT_EQ(a.str("file_nmbr"), "100001");
  EXPECT_EQ(a.num("AMOUNT"), Decimal::from_cents(31250));
  EXPECT_EQ(a.str("AMOUNT"), "  312.50");
  EXPECT_EQ(a.date("DATE").dtos(), "20261201");
  // SECOND is 41 wide, so the longer text was cut after "settleme" without an error.
  EXPECT_EQ(a.str("SECOND"), "Conference with client about the settleme");
}

}  // namespace
