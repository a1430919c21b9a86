// Large amounts: a new office's N 12,2 balance fields take them whole; an
// office whose balance fields are narrower skips the casefile whose figure
// does not fit, leaves its record as it was and goes on with the others.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/text.h"
#include "billing/bill.h"
#include "billing/bill_run.h"
#include "billing/close.h"
#include "data/schema.h"
#include "support/office.h"
#include "support/screen_steps.h"
#include "ui/keys.h"

namespace {

namespace keys = ui::keys;
using Numbers = std::vector<std::string>;

// CURRENT made again with its balance fields N 8,2, as an older office has them.
void narrow_balances(support::TestOffice& o) {
  o.db.close_all();
  base::erase_file(o.dir, "CURRENT.DBF");
  base::erase_file(o.dir, "CURRENT.DBT");
  data::TableDef def = data::table_def("CURRENT");
  for (data::FieldDef& f : def.fields)
    if (f.type == data::FieldType::Numeric) f.width = 8;
  o.db.create_table(def);
  for (const data::IndexDef& ix : data::office_indexes()) {
    if (ix.table != "CURRENT") continue;
    o.db.use("CURRENT");
    o.db.current().create_index(ix.file, ix.key);
  }
  o.db.close_all();
}

// The bytes of record `recno` of CURRENT.DBF, as another program reads them.
std::string record_bytes(support::TestOffice& o, uint32_t recno) {
  const std::string file = base::read_file(*base::find_file(o.dir, "CURRENT.DBF"));
  auto u16 = [&](size_t at) {
    return static_cast<size_t>(static_cast<unsigned char>(file[at])) |
           static_cast<size_t>(static_cast<unsigned char>(file[at + 1])) << 8;
  };
  const size_t header = u16(8), length = u16(10);
  return file.substr(header + (recno - 1) * length, length);
}

// The casefile numbers of the printed statements, in order.
Numbers printed(const support::TestOffice& o) {
  Numbers out;
  for (const auto& page : o.pages())
    if (page.size() > 10 && page[10].size() >= 71 && page[10].substr(51, 14) == "File number - ")
      out.push_back(page[10].substr(65, 6));
  return out;
}

// Three casefiles in name order; the middle one owes 99,999.00 brought
// forward and has a service of 99,890.01.
void fill(support::TestOffice& o) {
  o.open_clients();
  o.add_current("100001", "ADAMS", {{"PREV_BAL", "10.00"}});
  o.add_current("100002", "BIG CLAIM", {{"PREV_BAL", "99999.00"}, {"TPREV_BAL", "99999.00"}});
  o.add_current("100003", "CLARK", {{"PREV_BAL", "20.00"}});
  o.add_service("100001", "12/01/26", "SER", "100.00");
  o.add_service("100002", "12/02/26", "SER", "99890.01");
  o.add_service("100003", "12/03/26", "EXP", "5.00");
  o.run.A1 = {"ADAMS      -            100001", "BIG CLAIM  -            100002",
              "CLARK      -            100003"};
  o.db.select("CURRENT");
}

base::Decimal field(support::TestOffice& o, const char* number, const char* name) {
  data::Area& a = o.db["CURRENT"];
  EXPECT_TRUE(a.seek(number));
  return a.num(name);
}

TEST(BalanceWidths, ANewOfficeBillsALargeAmountWhole) {
  support::TestOffice o;
  fill(o);
  support::answer(o, {"R"});  // print all
  o.key(keys::Esc);
  EXPECT_TRUE(o.play([&] { billing::BB(o.run, false); }));
  EXPECT_EQ(printed(o), (Numbers{"100001", "100002", "100003"}));
  EXPECT_EQ(field(o, "100002", "TPREV_BAL").to_string(), "199889.01");
  EXPECT_EQ(field(o, "100002", "SER_BAL").to_string(), "99890.01");
  std::string due;
  const support::Pages pages = o.pages();
  ASSERT_EQ(pages.size(), 3u);
  for (const std::string& line : pages[1])
    if (line.find("AMOUNT DUE") != std::string::npos) due = base::rtrim(line);
  EXPECT_EQ(due, support::layout({{50, "AMOUNT DUE"}, {65, "$199889.01"}}));
}

TEST(BalanceWidths, ANarrowOfficeSkipsTheCasefileThatDoesNotFit) {
  support::TestOffice o;
  narrow_balances(o);
  fill(o);
  const std::string before = record_bytes(o, 2);
  std::vector<std::string> report;
  std::function<void()> look = [&] {
    for (int r = 16; r <= 20; ++r) report.push_back(base::rtrim(o.text(r, 10, 64)));
  };
  support::answer(o, {"R"});  // print all
  o.at_next_wait(look);       // on the report at the end of the run
  o.key(keys::Enter);
  o.key(keys::Esc);
  EXPECT_TRUE(o.play([&] { billing::BB(o.run, false); }));

  EXPECT_EQ(printed(o), (Numbers{"100001", "100003"}));
  EXPECT_EQ(report,
            (std::vector<std::string>{"1 not printed, a figure too wide for its field:",
                                      "100002 not printed: 199889.01 does not fit field TPREV_BAL",
                                      "", "", "hit any key"}));
  EXPECT_EQ(record_bytes(o, 2), before);
  EXPECT_EQ(field(o, "100001", "TPREV_BAL").to_string(), "110.00");
  EXPECT_EQ(field(o, "100003", "TPREV_BAL").to_string(), "25.00");
}

TEST(BalanceWidths, ANarrowOfficeDoesNotCloseAMonthItCannotHold) {
  support::TestOffice o;
  narrow_balances(o);
  fill(o);
  const std::vector<std::string> before = {record_bytes(o, 1), record_bytes(o, 2),
                                           record_bytes(o, 3)};
  std::string shown;
  std::function<void()> look = [&] { shown = base::rtrim(o.text(17, 10, 64)); };
  o.type("ZERO");  // the full field ends the read
  o.at_next_wait(look);
  o.key(keys::Enter);
  EXPECT_TRUE(o.play([&] { billing::ZB1(o.run); }));
  EXPECT_EQ(shown, "100002: 199889.01 does not fit field PREV_BAL");
  EXPECT_EQ((std::vector<std::string>{record_bytes(o, 1), record_bytes(o, 2), record_bytes(o, 3)}),
            before);
  EXPECT_EQ(o.db["SERVICE"].reccount(), 3u);
  EXPECT_FALSE(base::file_exists(o.dir, "BACKUP"));
}

// Every casefile whose balance does not fit is named, three to a page.
TEST(BalanceWidths, ANarrowOfficeNamesEveryCasefileItCannotClose) {
  support::TestOffice o;
  narrow_balances(o);
  o.open_clients();
  o.add_current("100001", "ADAMS", {{"PREV_BAL", "10.00"}});
  for (const char* n : {"100002", "100003", "100004", "100005"}) {
    o.add_current(n, "BIG", {{"PREV_BAL", "99999.00"}});
    o.add_service(n, "12/02/26", "SER", "1.00");
  }
  o.db.select("CURRENT");
  std::vector<std::vector<std::string>> shown;
  std::function<void()> look = [&] {
    shown.emplace_back();
    for (int r = 16; r <= 20; ++r) shown.back().push_back(base::rtrim(o.text(r, 10, 64)));
  };
  o.type("ZERO");
  o.at_next_wait(look);
  o.key(keys::Enter);  // the next page
  o.at_next_wait(look);
  o.key(keys::Enter);
  EXPECT_TRUE(o.play([&] { billing::ZB1(o.run); }));
  EXPECT_EQ(shown, (std::vector<std::vector<std::string>>{
                       {"4 casefiles' balances do not fit their fields:",
                        "100002: 100000.00 does not fit field PREV_BAL",
                        "100003: 100000.00 does not fit field PREV_BAL",
                        "100004: 100000.00 does not fit field PREV_BAL",
                        "page 1 of 2 - hit any key for the next, ESC to stop"},
                       {"4 casefiles' balances do not fit their fields:",
                        "100005: 100000.00 does not fit field PREV_BAL", "", "",
                        "Not closed: lawdesk-table widen makes room - hit any key"}}));
  EXPECT_EQ(o.db["SERVICE"].reccount(), 4u);
  EXPECT_FALSE(base::file_exists(o.dir, "BACKUP"));
}

// A credit as the amount due: the amount ends in column 73 and "CR" stands
// in column 75 however wide the credit is; "$" goes before the amount.
TEST(BalanceWidths, ACreditOfAnyWidthKeepsItsColumnsAndItsCr) {
  struct Case {
    const char* prev_bal;
    size_t dollar;
    const char* shown;
  } const cases[] = {
      {"-9999.99", 65, "$-9999.99"},         {"-10000.00", 64, "$-10000.00"},
      {"-98326.05", 64, "$-98326.05"},       {"-100000.00", 63, "$-100000.00"},
      {"-99999999.99", 61, "$-99999999.99"}, {"-5.00", 65, "$   -5.00"},
  };
  for (const Case& c : cases) {
    support::TestOffice o;
    o.open_clients();
    o.add_current("100001", "ADAMS", {{"PREV_BAL", c.prev_bal}});
    o.run.MFILE_NMBR = "100001";
    o.db.select("CURRENT");
    billing::BILL(o.run);
    std::string due;
    const support::Pages pages = o.pages();
    ASSERT_FALSE(pages.empty());
    for (const std::string& line : pages[0])
      if (line.find("AMOUNT DUE") != std::string::npos) due = base::rtrim(line);
    EXPECT_EQ(due, support::layout({{50, "AMOUNT DUE"}, {c.dollar, c.shown}, {75, "CR"}}))
        << c.prev_bal;
  }
}

}  // namespace
