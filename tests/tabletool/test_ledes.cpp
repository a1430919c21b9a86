// lawdesk-table ledes: a small office's closed month as LEDES 1998B,
// against a file checked by hand field by field, the invoice totals against
// the bills, and the faults it names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/text.h"
#include "billing/bill.h"
#include "billing/close.h"
#include "support/office.h"
#include "tabletool/commands.h"
#include "tabletool/csvfile.h"

namespace {

namespace fs = std::filesystem;
using Fields = std::vector<std::string>;

struct Result {
  int rc = 0;
  std::string out, err;
};

// Runs the command in this process through dispatch, with string streams for its output, so a test
// can check the exit code and both texts.
Result tool(const tabletool::Args& args) {
  std::ostringstream out, err;
  Result r;
  r.rc = tabletool::dispatch(args, out, err);
  r.out = out.str();
  r.err = err.str();
  return r;
}

// Binary mode keeps each "\r\n" as given on every platform. The temporary stream closes at the end
// of the statement, so the file is complete before a command reads it.
void write(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

// Built from the source directory, so the tests find the map whatever directory they run in.
const fs::path kStarterMap = fs::path(LAWDESK_SOURCE_DIR) / "examples" / "utbms-map.csv";

// Two casefiles billed in December and closed: 100001 with a conference
// and a filing fee (and a payment, which is no line item), 100002 on hold.
class Ledes : public ::testing::Test {
 protected:
  support::TestOffice o;
  // Stays empty if no such line is printed, which then fails the comparison with 260.00.
  std::string printed_total;  // the TOTAL line of 100001's printed bill
  void SetUp() override {
    o.open_clients();
    // The entries' descriptions below are made of these pairs: "Conference with" and "client" give
    // codes 20 and CL, "Filing fee for" and "court" give 80 and CT.
    o.add_two("20", "Conference with");
    o.add_two("80", "Filing fee for");
    o.add_two("50", "Legal research on");
    o.add_two("CL", "client");
    o.add_two("CT", "court");
    o.add_current("100001", "ACME WIDGETS");
    o.add_current("100002", "BETA HOLDINGS", {{"HOLD", "T"}});
    // Posted before the service but dated after it; the expected file has the service of 12/02
    // first, so line items must not simply follow the order of posting.
    o.add_service("100001", "12/05/26", "EXP", "35.00", {{"SECOND", "Filing fee for court"}});
    o.add_service("100001", "12/02/26", "SER", "225.00",
                  {{"SECOND", "Conference with client"}, {"HOURLYRATE", "150"}, {"HOURS", "1.50"}});
    // Must stay out of the invoice total as well as the line items: 225.00 + 35.00 = 260.00, not
    // 210.00.
    o.add_service("100001", "12/10/26", "PAY", "50.00", {{"SECOND", "Payment"}});
    o.add_service("100002", "12/03/26", "SER", "200.00",
                  {{"SECOND", "Conference with client"}, {"HOURLYRATE", "200"}, {"HOURS", "1.00"}});
    // BILL is given its casefile by the selected table and MFILE_NMBR. It runs before the close,
    // while December's entries are still the month under way.
    o.db.select("CURRENT");
    o.run.MFILE_NMBR = "100001";
    billing::BILL(o.run);
    // Takes the line with TOTAL at column 56 and reads its amount from column 66 on; a line that
    // begins with "TOTAL " is passed over.
    for (const auto& page : o.pages())
      for (const std::string& line : page)
        if (line.rfind("TOTAL ", 0) != 0 && line.find("TOTAL") == 56)
          printed_total = base::trim(line.substr(66));
    // The day of the close becomes the bill date, so it shows up in the expected file as
    // INVOICE_DATE 20261231 and as the end of each invoice number.
    o.clock.set_today(*base::Date::from_ymd(2026, 12, 31));
    o.type("ZERO");
    // A failed assertion here keeps the test body from running on an office whose month was not
    // closed.
    ASSERT_TRUE(o.play([&] { billing::ZB1(o.run); }));
    // The command opens the same office by its directory, so the fixture lets go of its tables
    // first.
    o.db.close_all();
    // ledes() passes no --matters, so the command has to find this file in the office directory by
    // itself. The empty CLIENT_MATTER_ID of 100002 tests a record whose last field is blank.
    write(o.dir / "MATTERS.CSV",
          "FILE_NMBR,CLIENT_ID,LAW_FIRM_MATTER_ID,CLIENT_MATTER_ID,LAW_FIRM_ID,TIMEKEEPER_ID,"
          "TIMEKEEPER_NAME,TIMEKEEPER_CLASSIFICATION\r\n"
          "100001,ACME,M-1,CM-9,FIRM1,TK1,JANE ROE,PT\r\n"
          "100002,BETA,M-2,,FIRM1,TK1,JANE ROE,PT\r\n");
  }
  // The "-" sends the file to standard output, where Result.out picks it up; further options go
  // after the fixed ones.
  Result ledes(tabletool::Args more = {}) {
    tabletool::Args args{"ledes", "-", "--office", o.dir.string(), "--codes", kStarterMap.string()};
    args.insert(args.end(), more.begin(), more.end());
    return tool(args);
  }
};

// Splits a LEDES file into records and fields. Each record ends in "[]" and CRLF; getline takes
// the "\n", so the three characters "[]\r" are left to check and cut off.
std::vector<Fields> lines_of(const std::string& file) {
  std::vector<Fields> out;
  std::istringstream in(file);
  for (std::string line; std::getline(in, line);) {
    EXPECT_TRUE(line.size() >= 3 && line.substr(line.size() - 3) == "[]\r") << line;
    line.resize(line.size() - 3);
    Fields f;
    std::string piece;
    std::istringstream fields(line);
    while (std::getline(fields, piece, '|')) f.push_back(piece);
    // getline gives no piece after a final '|', so "a|b|" would yield two fields instead of three.
    // Without this, the record of 100002 would count 23 fields, not 24.
    if (!line.empty() && line.back() == '|') f.push_back("");
    out.push_back(f);
  }
  return out;
}

TEST_F(Ledes, TheMonthAsAHandCheckedFile) {
  const Result r = ledes({"--month", "2026-12"});
  ASSERT_EQ(r.rc, 0) << r.err;
  const std::vector<Fields> lines = lines_of(r.out);
  // The format's name, the column names and three line items.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], Fields{"LEDES1998B"});
  EXPECT_EQ(lines[1], (Fields{"INVOICE_DATE",
                              "INVOICE_NUMBER",
                              "CLIENT_ID",
                              "LAW_FIRM_MATTER_ID",
                              "INVOICE_TOTAL",
                              "BILLING_START_DATE",
                              "BILLING_END_DATE",
                              "INVOICE_DESCRIPTION",
                              "LINE_ITEM_NUMBER",
                              "EXP/FEE/INV_ADJ_TYPE",
                              "LINE_ITEM_NUMBER_OF_UNITS",
                              "LINE_ITEM_ADJUSTMENT_AMOUNT",
                              "LINE_ITEM_TOTAL",
                              "LINE_ITEM_DATE",
                              "LINE_ITEM_TASK_CODE",
                              "LINE_ITEM_EXPENSE_CODE",
                              "LINE_ITEM_ACTIVITY_CODE",
                              "TIMEKEEPER_ID",
                              "LINE_ITEM_DESCRIPTION",
                              "LAW_FIRM_ID",
                              "LINE_ITEM_UNIT_COST",
                              "TIMEKEEPER_NAME",
                              "TIMEKEEPER_CLASSIFICATION",
                              "CLIENT_MATTER_ID"}));
  const std::string month = "Services and expenses of December 2026";
  // The invoice's own fields repeat on each of its line items, so 260.00 stands on both lines of
  // 100001, while the line item number starts again at 1 for 100002.
  const std::vector<Fields> items = {
      // the conference: task and activity of CL (client), the fee 1.5 x 150
      {"20261231",
       "100001-20261231",
       "ACME",
       "M-1",
       "260.00",
       "20261201",
       "20261231",
       month,
       "1",
       "F",
       "1.50",
       "0.00",
       "225.00",
       "20261202",
       "L120",
       "",
       "A106",
       "TK1",
       "Conference with client",
       "FIRM1",
       "150.00",
       "JANE ROE",
       "PT",
       "CM-9"},
      // the filing fee: the expense code of 80, the task of CT (court)
      {"20261231",
       "100001-20261231",
       "ACME",
       "M-1",
       "260.00",
       "20261201",
       "20261231",
       month,
       "2",
       "E",
       "1.00",
       "0.00",
       "35.00",
       "20261205",
       "L450",
       "E112",
       "",
       "",
       "Filing fee for court",
       "FIRM1",
       "35.00",
       "",
       "",
       "CM-9"},
      // on hold: the service adjusted to nothing
      {"20261231",
       "100002-20261231",
       "BETA",
       "M-2",
       "0.00",
       "20261201",
       "20261231",
       month,
       "1",
       "F",
       "1.00",
       "-200.00",
       "0.00",
       "20261203",
       "L120",
       "",
       "A106",
       "TK1",
       "Conference with client",
       "FIRM1",
       "200.00",
       "JANE ROE",
       "PT",
       ""}};
  // Items begin at the third record, hence the 2. The size is asserted before the fields are
  // indexed, and a mismatch is reported under its column's name from the header record.
  for (size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE("line item " + std::to_string(i + 1));
    ASSERT_EQ(lines[2 + i].size(), 24u);
    for (size_t f = 0; f < 24; ++f) EXPECT_EQ(lines[2 + i][f], items[i][f]) << lines[1][f];
  }
  // The invoice total is what the printed bill charged, services and expenses.
  EXPECT_EQ(printed_total, "260.00");
  // The last month closed is the one written without --month.
  EXPECT_EQ(ledes().out, r.out);
  // The two heading records and the single line item of 100002.
  EXPECT_EQ(lines_of(ledes({"--casefile", "100002"}).out).size(), 3u);
}

TEST_F(Ledes, FaultsAreNamedAndNothingIsWritten) {
  struct Case {
    const char* what;
    std::string map, matters;
    std::string told;
  };
  // Complete for these entries: 20 has no task of its own and gets L120 from CL, the second code.
  // The first case drops the CL row to break that; the second gives 20 its own task, so that only
  // the expense of code 80 can fail.
  const std::string map = "CODE,TASK,ACTIVITY,EXPENSE\r\n20,,A108,\r\n80,,,E112\r\nCL,L120,,\r\n";
  const std::string matters =
      "FILE_NMBR,CLIENT_ID,LAW_FIRM_MATTER_ID\r\n100001,A,1\r\n100002,B,2\r\n";
  const std::vector<Case> cases = {
      {"a code without its task", "CODE,TASK,ACTIVITY,EXPENSE\r\n20,,A108,\r\n80,,,E112\r\n",
       matters, "code 20 CL (\"Conference with client\") has no UTBMS task code in MAP.CSV"},
      {"a code without its expense code", "CODE,TASK,ACTIVITY,EXPENSE\r\n20,L1,A1,\r\n", matters,
       "code 80 CT (\"Filing fee for court\") has no UTBMS expense code in MAP.CSV"},
      {"a casefile without its ids", map,
       "FILE_NMBR,CLIENT_ID,LAW_FIRM_MATTER_ID\r\n100001,A,1\r\n",
       "casefile 100002 has no CLIENT_ID and LAW_FIRM_MATTER_ID in M.CSV"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write(o.dir / "MAP.CSV", c.map);
    write(o.dir / "M.CSV", c.matters);
    // A real path instead of "-", so that the test can see that no file was left behind.
    const fs::path file = o.dir / "OUT.LED";
    const Result r = tool({"ledes", file.string(), "--office", o.dir.string(), "--codes",
                           (o.dir / "MAP.CSV").string(), "--matters", (o.dir / "M.CSV").string()});
    EXPECT_EQ(r.rc, tabletool::kFailed);
    EXPECT_NE(r.err.find(c.told), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(file));
  }
  // A month that cannot exist is a bad command line; a valid month without bills is a failed run,
  // with its own message.
  EXPECT_EQ(ledes({"--month", "2026-13"}).rc, tabletool::kBadLine);
  const Result none = ledes({"--month", "2026-11"});
  EXPECT_EQ(none.rc, tabletool::kFailed);
  EXPECT_NE(none.err.find("no bills of 2026-11"), std::string::npos);
}

TEST(LedesStarterMap, MapsEveryStarterCode) {
  std::set<std::string> mapped, starter;
  // Collects the first column of a CSV file, leaving out the header row and rows without fields.
  auto codes = [](const fs::path& file, std::set<std::string>& into) {
    bool head = true;
    tabletool::read_csv(base::read_file(file), [&](int, const std::vector<tabletool::CsvField>& f) {
      if (!head && !f.empty()) into.insert(f[0].text);
      head = false;
      return true;
    });
  };
  codes(kStarterMap, mapped);
  codes(fs::path(LAWDESK_SOURCE_DIR) / "examples" / "billing-codes.csv", starter);
  // Equality works both ways: a starter code without a map row fails, and so does a map row for a
  // code the starter list lacks. Repeated codes go unnoticed, since sets hold each once.
  EXPECT_EQ(mapped, starter);
}

}  // namespace
