// lawdesk-table report on offices whose months were billed and closed
// through the program's own steps, and the closed months' tables in
// check, export and restore.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/text.h"
#include "billing/bill.h"
#include "billing/close.h"
#include "casefiles/closedc.h"
#include "office/backup.h"
#include "support/office.h"
#include "tabletool/commands.h"
#include "tabletool/csvfile.h"

namespace {

namespace fs = std::filesystem;
using Rows = std::vector<std::vector<std::string>>;

struct Result {
  int rc = 0;
  std::string out, err;
};

Result tool(const tabletool::Args& args) {
  std::ostringstream out, err;
  Result r;
  r.rc = tabletool::dispatch(args, out, err);
  r.out = out.str();
  r.err = err.str();
  return r;
}

// The rows of a report's CSV, its header row first.
Rows csv(const std::string& text) {
  Rows rows;
  tabletool::read_csv(text, [&](int, const std::vector<tabletool::CsvField>& fields) {
    std::vector<std::string> row;
    for (const auto& f : fields) row.push_back(f.text);
    rows.push_back(row);
    return true;
  });
  return rows;
}

Rows report(support::TestOffice& o, tabletool::Args args) {
  o.db.close_all();
  args.insert(args.begin(), "report");
  for (const char* a : {"--csv", "-", "--office"}) args.push_back(a);
  args.push_back(o.dir.string());
  const Result r = tool(args);
  EXPECT_EQ(r.rc, 0) << r.err;
  o.open_clients();
  return csv(r.out);
}

void close_month(support::TestOffice& o) {
  o.type("ZERO");
  ASSERT_TRUE(o.play([&] { billing::ZB1(o.run); }));
}

// Prints the casefile's bill and gives the amount due it printed.
std::string print_bill(support::TestOffice& o, std::string_view number) {
  o.port->clear();
  o.db.select("CURRENT");
  o.run.MFILE_NMBR = std::string(number);
  billing::BILL(o.run);
  for (const auto& page : o.pages())
    for (const std::string& line : page)
      if (line.find("AMOUNT DUE") != std::string::npos) return base::trim(line.substr(66, 8));
  return "";
}

// A month posted, billed and closed, then the next month the same: the
// ledger gives the amounts due of the two printed bills, with each entry
// once between them.
TEST(Reports, TheLedgerGivesTheAmountsDueOfThePrintedBills) {
  support::TestOffice o;
  o.open_clients();
  o.add_current("100001", "SMITH JOHN", {{"PREV_BAL", "10.00"}, {"TPREV_BAL", "10.00"}});
  o.add_current("100002", "JONES MARY");
  o.add_service("100001", "12/02/26", "SER", "150.00", {{"HOURS", "1.50"}, {"SECOND", "Call"}});
  o.add_service("100001", "12/03/26", "EXP", "20.00");
  o.add_service("100002", "12/04/26", "SER", "99.00");
  std::vector<std::string> printed{print_bill(o, "100001")};
  print_bill(o, "100002");
  o.clock.set_today(*base::Date::from_ymd(2026, 12, 31));
  close_month(o);
  o.clock.set_today(*base::Date::from_ymd(2027, 1, 29));
  o.add_service("100001", "01/05/27", "PAY", "200.00");
  o.add_service("100001", "01/06/27", "SER", "45.50");
  printed.push_back(print_bill(o, "100001"));
  close_month(o);
  ASSERT_EQ(printed, (std::vector<std::string>{"180.00", "25.50"}));

  const Rows ledger = report(o, {"ledger", "--casefile", "100001"});
  EXPECT_EQ(ledger,
            (Rows{{"FILE_NMBR", "DATE", "ITEM", "DESCRIPTION", "HOURS", "AMOUNT", "BALANCE"},
                  {"100001", "2026-12-31", "Brought forward", "", "", "", "10.00"},
                  {"100001", "2026-12-02", "Service", "Call", "1.50", "150.00", "160.00"},
                  {"100001", "2026-12-03", "Expense", "", "", "20.00", "180.00"},
                  {"100001", "2026-12-31", "Bill", "Amount due", "", "180.00", "180.00"},
                  {"100001", "2027-01-05", "Payment", "", "", "200.00", "-20.00"},
                  {"100001", "2027-01-06", "Service", "", "0.00", "45.50", "25.50"},
                  {"100001", "2027-01-29", "Bill", "Amount due", "", "25.50", "25.50"}}));
  // The second bill alone starts from the first one's amount due.
  const Rows january = report(o, {"ledger", "--casefile", "100001", "--from", "2027-01-01"});
  ASSERT_GE(january.size(), 2u);
  EXPECT_EQ(january[1], (std::vector<std::string>{"100001", "2026-12-31", "Balance forward", "", "",
                                                  "", "180.00"}));
  EXPECT_EQ(january.back()[5], "25.50");

  // Every casefile's ledger ends on its last amount due.
  std::map<std::string, std::string> last;
  for (const auto& row : report(o, {"ledger"}))
    if (row[2] == "Bill") last[row[0]] = row[5];
  EXPECT_EQ(last, (std::map<std::string, std::string>{{"100001", "25.50"}, {"100002", "99.00"}}));

  // Closed, the casefile keeps its history, under its name in CLOSED.
  o.db.select("CURRENT");
  ASSERT_TRUE(o.db.current().seek("100001"));
  o.db.current().delete_record();
  casefiles::closing::finish_move(o.run, casefiles::closing::copy_marked(o.run));
  EXPECT_EQ(report(o, {"ledger", "--casefile", "100001"}), ledger);
  const Rows time = report(o, {"time", "--casefile", "100001"});
  ASSERT_GE(time.size(), 2u);
  EXPECT_EQ(time[1][1], "SMITH JOHN");
}

// The time report: services by casefile, month of the work and first
// code (the code whose description the entry's begins with).
TEST(Reports, TimeByCasefileMonthAndFirstCode) {
  support::TestOffice o;
  o.open_clients();
  o.add_two("10", "Conference with");
  o.add_two("1", "Conference");  // a shorter description of another code
  o.add_two("CL", "client");
  o.add_current("100001", "SMITH JOHN");
  o.add_current("100002", "JONES MARY");
  auto ser = [&](const char* n, const char* date, const char* second, const char* hours,
                 const char* amount) {
    o.add_service(n, date, "SER", amount, {{"SECOND", second}, {"HOURS", hours}});
  };
  ser("100001", "11/28/26", "Conference with client", "1.00", "100.00");
  ser("100001", "12/02/26", "Conference with client", "2.00", "200.00");
  ser("100001", "12/09/26", "Conference with client", "0.50", "50.00");
  ser("100001", "12/10/26", "Conference call", "0.25", "25.00");
  ser("100002", "12/11/26", "Drafted a letter", "1.00", "150.00");
  o.add_service("100002", "12/12/26", "EXP", "9.00");  // no time
  close_month(o);
  EXPECT_EQ(report(o, {"time"}),
            (Rows{{"FILE_NMBR", "CLIENT", "MONTH", "CODE", "ACTIVITY", "HOURS", "AMOUNT"},
                  {"100001", "SMITH JOHN", "2026-11", "10", "Conference with", "1.00", "100.00"},
                  {"100001", "SMITH JOHN", "2026-12", "1", "Conference", "0.25", "25.00"},
                  {"100001", "SMITH JOHN", "2026-12", "10", "Conference with", "2.50", "250.00"},
                  {"100001", "Total", "", "", "", "3.75", "375.00"},
                  {"100002", "JONES MARY", "2026-12", "", "(no first code)", "1.00", "150.00"},
                  {"100002", "Total", "", "", "", "1.00", "150.00"},
                  {"", "All casefiles", "", "", "", "4.75", "525.00"}}));
  const Rows december = report(o, {"time", "--from", "2026-12-01", "--casefile", "100001"});
  EXPECT_EQ(december.back(),
            (std::vector<std::string>{"", "All casefiles", "", "", "", "2.75", "275.00"}));
}

TEST(Reports, UnbilledListsTheMonthUnderWayAndWhatABillWouldMakeOfIt) {
  support::TestOffice o;
  o.open_clients();
  o.add_current("100001", "HELD", {{"HOLD", "T"}, {"PREV_BAL", "40.00"}});
  o.add_service("100001", "12/03/26", "SER", "100.00", {{"SECOND", "Call"}, {"HOURS", "1.00"}});
  o.add_service("100001", "12/02/26", "EXP", "7.50", {{"SECOND", "Copies"}});
  o.add_service("100001", "12/04/26", "PAY", "30.00", {{"SECOND", "Payment"}});
  EXPECT_EQ(
      report(o, {"unbilled"}),
      (Rows{{"FILE_NMBR", "CLIENT", "DATE", "KIND", "DESCRIPTION", "HOURS", "AMOUNT", "WAITING"},
            {"100001", "HELD", "2026-12-02", "EXP", "Copies", "", "7.50", ""},
            {"100001", "HELD", "2026-12-03", "SER", "Call", "1.00", "100.00", ""},
            {"100001", "HELD", "2026-12-04", "PAY", "Payment", "", "30.00", ""},
            {"100001", "Services", "", "", "", "", "100.00", ""},
            {"100001", "Expenses", "", "", "", "", "7.50", ""},
            {"100001", "Payments", "", "", "", "", "30.00", ""},
            // on hold: the services stay out of the amount due
            {"100001", "Due if billed now", "", "", "", "", "17.50", ""},
            {"", "All services", "", "", "", "", "100.00", ""},
            {"", "All expenses", "", "", "", "", "7.50", ""},
            {"", "All payments", "", "", "", "", "30.00", ""}}));
}

// A carried casefile's entries of earlier months that no bill took wait
// in CODEFIVE: they are unbilled too, listed as "carried" and summed
// apart; those a bill of the whole history took (HISTORY holds them) are
// not, matched one for one (an entry posted again the same is waiting).
TEST(Reports, UnbilledListsTheCarriedEntriesNoBillHasTaken) {
  support::TestOffice o;
  o.open_clients();
  o.add_current("140001", "CARRIED", {{"BEGIN_BAL", "5.00"}, {"PREV_BAL", "5.00"}});
  o.add_service("140001", "12/02/26", "SER", "300.00", {{"SECOND", "Draft"}, {"HOURS", "3.00"}});
  o.clock.set_today(*base::Date::from_ymd(2026, 12, 22));
  close_month(o);  // not billed: waits in CODEFIVE

  o.clock.set_today(*base::Date::from_ymd(2027, 1, 22));
  o.add_service("140001", "01/04/27", "SER", "50.00", {{"SECOND", "Call"}, {"HOURS", "0.50"}});
  o.add_service("140001", "01/04/27", "SER", "50.00", {{"SECOND", "Call"}, {"HOURS", "0.50"}});
  o.run.MFILE_NMBR = "140001";
  billing::restore_whole_history(o.run);
  print_bill(o, "140001");
  close_month(o);  // all three billed and kept; CODEFIVE holds them again

  o.clock.set_today(*base::Date::from_ymd(2027, 2, 22));
  o.add_service("140001", "02/03/27", "PAY", "100.00", {{"SECOND", "Check"}});
  o.add_service("140001", "01/04/27", "SER", "50.00", {{"SECOND", "Call"}, {"HOURS", "0.50"}});
  close_month(o);  // not billed: both wait

  o.add_current("100001", "PLAIN");
  o.add_service("100001", "03/01/27", "EXP", "9.00", {{"SECOND", "Copies"}});
  o.add_service("140001", "03/02/27", "SER", "20.00", {{"SECOND", "Letter"}, {"HOURS", "0.20"}});
  EXPECT_EQ(
      report(o, {"unbilled"}),
      (Rows{{"FILE_NMBR", "CLIENT", "DATE", "KIND", "DESCRIPTION", "HOURS", "AMOUNT", "WAITING"},
            {"100001", "PLAIN", "2027-03-01", "EXP", "Copies", "", "9.00", ""},
            {"100001", "Services", "", "", "", "", "0.00", ""},
            {"100001", "Expenses", "", "", "", "", "9.00", ""},
            {"100001", "Payments", "", "", "", "", "0.00", ""},
            {"100001", "Due if billed now", "", "", "", "", "9.00", ""},
            {"140001", "CARRIED", "2027-01-04", "SER", "Call", "0.50", "50.00", "carried"},
            {"140001", "CARRIED", "2027-02-03", "PAY", "Check", "", "100.00", "carried"},
            {"140001", "CARRIED", "2027-03-02", "SER", "Letter", "0.20", "20.00", ""},
            {"140001", "Services", "", "", "", "", "20.00", ""},
            {"140001", "Expenses", "", "", "", "", "0.00", ""},
            {"140001", "Payments", "", "", "", "", "0.00", ""},
            // a bill of this month's entries: January's amount due and the letter
            {"140001", "Due if billed now", "", "", "", "", "425.00", ""},
            {"140001", "Carried services", "", "", "", "", "50.00", "carried"},
            {"140001", "Carried expenses", "", "", "", "", "0.00", "carried"},
            {"140001", "Carried payments", "", "", "", "", "100.00", "carried"},
            {"", "All services", "", "", "", "", "20.00", ""},
            {"", "All expenses", "", "", "", "", "9.00", ""},
            {"", "All payments", "", "", "", "", "0.00", ""},
            {"", "All carried services", "", "", "", "", "50.00", "carried"},
            {"", "All carried expenses", "", "", "", "", "0.00", "carried"},
            {"", "All carried payments", "", "", "", "", "100.00", "carried"}}));
  // one casefile, and a range that leaves the carried entries out
  const Rows march = report(o, {"unbilled", "--casefile", "140001", "--from", "2027-03-01"});
  EXPECT_EQ(march[1], (std::vector<std::string>{"140001", "CARRIED", "2027-03-02", "SER", "Letter",
                                                "0.20", "20.00", ""}));
  EXPECT_EQ(march.back()[1], "All payments");
}

// Aging on an office whose bills span five months, as of June 30th: each
// casefile's bills (date, what they charged, what they credited) and the
// columns its balance falls into.
TEST(Reports, AgingPutsEachBalanceInTheColumnOfItsBills) {
  struct Bill {
    const char* date;
    const char* charges;
    const char* credits;
  };
  struct Case {
    const char* number;
    const char* opening;  // brought forward to the first bill
    std::vector<Bill> bills;
    std::vector<std::string> columns;  // current, 31-60, 61-90, over 90, balance
  };
  const std::vector<Case> cases = {
      {"100001", "0", {{"20270630", "100", "0"}}, {"100.00", "0.00", "0.00", "0.00", "100.00"}},
      {"100002", "0", {{"20270531", "100", "0"}}, {"100.00", "0.00", "0.00", "0.00", "100.00"}},
      {"100003", "0", {{"20270530", "100", "0"}}, {"0.00", "100.00", "0.00", "0.00", "100.00"}},
      {"100004", "0", {{"20270430", "100", "0"}}, {"0.00", "0.00", "100.00", "0.00", "100.00"}},
      {"100005", "0", {{"20270331", "100", "0"}}, {"0.00", "0.00", "0.00", "100.00", "100.00"}},
      // five months of bills, a payment taken off the oldest first
      {"100006",
       "0",
       {{"20270228", "100", "0"},
        {"20270331", "100", "0"},
        {"20270430", "100", "0"},
        {"20270531", "100", "0"},
        {"20270630", "100", "150"}},
       {"200.00", "0.00", "100.00", "50.00", "350.00"}},
      // paid in full, then some: a credit balance stands as current
      {"100007",
       "0",
       {{"20270430", "100", "0"}, {"20270630", "0", "250"}},
       {"-150.00", "0.00", "0.00", "0.00", "-150.00"}},
      // the balance brought forward to the first bill is as old as it
      {"100008",
       "80",
       {{"20270131", "0", "0"}, {"20270630", "20", "0"}},
       {"20.00", "0.00", "0.00", "80.00", "100.00"}},
      // a payment larger than the oldest bill reaches the next ones
      {"100009",
       "0",
       {{"20270301", "50", "0"}, {"20270415", "60", "0"}, {"20270520", "70", "90"}},
       {"0.00", "70.00", "20.00", "0.00", "90.00"}},
      // a bill after the day of the report is not there yet
      {"100010",
       "0",
       {{"20270601", "100", "0"}, {"20270715", "999", "0"}},
       {"100.00", "0.00", "0.00", "0.00", "100.00"}},
      // paid up: no line
      {"100011", "0", {{"20270301", "50", "0"}, {"20270415", "0", "50"}}, {}},
  };
  support::TestOffice o;
  o.open_clients();
  for (const Case& c : cases) {
    o.add_current(c.number, std::string("CLIENT ") + c.number);
    base::Decimal due = *base::Decimal::parse(c.opening);
    for (const Bill& b : c.bills) {
      const base::Decimal prev = due;
      due = due + *base::Decimal::parse(b.charges) - *base::Decimal::parse(b.credits);
      o.add("BILLS", {{"FILE_NMBR", c.number},
                      {"BILL_DATE", b.date},
                      {"PREV_BAL", prev.to_string()},
                      {"AMOUNT_DUE", due.to_string()},
                      {"CHARGES", b.charges},
                      {"CREDITS", b.credits}});
    }
  }
  const Rows aging = report(o, {"aging", "--to", "2027-06-30"});
  std::map<std::string, std::vector<std::string>> got;
  for (size_t i = 1; i + 1 < aging.size(); ++i)
    got[aging[i][0]] = std::vector<std::string>(aging[i].begin() + 2, aging[i].end());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    if (c.columns.empty())
      EXPECT_EQ(got.count(c.number), 0u);
    else
      EXPECT_EQ(got[c.number], c.columns);
  }
  EXPECT_EQ(aging.back(), (std::vector<std::string>{"", "Total", "370.00", "170.00", "220.00",
                                                    "230.00", "990.00"}));
  EXPECT_EQ(aging[0], (std::vector<std::string>{"FILE_NMBR", "CLIENT", "CURRENT", "31-60", "61-90",
                                                "OVER 90", "BALANCE"}));
}

TEST(Reports, PrintedAsPagesForThePrinterPort) {
  support::TestOffice o;
  o.open_clients();
  o.add_current("100001", "SMITH JOHN");
  for (int i = 0; i < 70; ++i)
    o.add_service("100001", "12/02/26", "SER", "1.00", {{"SECOND", "Call " + std::to_string(i)}});
  o.db.close_all();
  const Result r = tool({"report", "unbilled", "--office", o.dir.string()});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out, "lawdesk-table report: unbilled: 2 pages printed to LPT1\n");
  const std::string printed = base::read_file(o.dir / "LPT1.PRN");
  EXPECT_EQ(std::count(printed.begin(), printed.end(), '\f'), 2);
  EXPECT_NE(printed.find("ENTRIES NOT YET BILLED"), std::string::npos);
  EXPECT_NE(printed.find("Call 69"), std::string::npos);
  // a total's label longer than its column runs on over the empty ones
  EXPECT_NE(printed.find("\n       All services                      "), std::string::npos);
  EXPECT_NE(printed.find("\n100001 Due if billed now                 "), std::string::npos);
}

TEST(Reports, BadCommandLines) {
  for (const tabletool::Args& args :
       std::vector<tabletool::Args>{{"report"},
                                    {"report", "sales"},
                                    {"report", "aging", "--to", "2027-02-30"},
                                    {"report", "aging", "--casefile", "1234567"},
                                    {"report", "aging", "--frobnicate"},
                                    {"report", "aging", "--from"}}) {
    const Result r = tool(args);
    EXPECT_EQ(r.rc, tabletool::kBadLine) << args.back();
    EXPECT_NE(r.err.find("usage: lawdesk-table report"), std::string::npos);
  }
}

// The closed months in check, export and the close's backup put back.
TEST(Reports, TheClosedMonthsInCheckExportAndRestore) {
  support::TestOffice o;
  o.open_clients();
  o.add_current("100001", "M\x9aLLER ANNA");
  o.add_service("100001", "12/02/26", "SER", "150.00", {{"SECOND", "Call"}});
  close_month(o);
  o.db.close_all();
  const Result check = tool({"check", o.dir.string()});
  EXPECT_EQ(check.rc, 0) << check.out;
  EXPECT_NE(check.out.find("HISTORY.DBF: ok"), std::string::npos) << check.out;
  EXPECT_NE(check.out.find("BILLNMBR.NTX: ok"), std::string::npos) << check.out;
  const Result history = tool({"export", "HISTORY", "--office", o.dir.string()});
  EXPECT_EQ(history.out,
            "FILE_NMBR,DATE,KIND,SECOND,HOURLYRATE,HOURS,AMOUNT,MONTH,BILL_DATE,CHARGED,"
            "AMOUNT_DUE\r\n100001,2026-12-02,SER,Call,0,0.00,150.00,2026-12,2026-12-22,150.00,"
            "150.00\r\n");

  const auto backups = run::list_backups(o.dir);
  ASSERT_EQ(backups.size(), 1u);
  std::istringstream yes("y\n");
  std::ostringstream out, err;
  ASSERT_EQ(tabletool::restore_from({backups[0].string()}, yes, out, err), tabletool::kDone)
      << err.str();
  // The files it put back, not the backup's own list of how it keeps them.
  EXPECT_EQ(out.str().find("BACKUP.LST"), std::string::npos) << out.str();
  const Result after = tool({"export", "HISTORY", "--office", o.dir.string()});
  EXPECT_EQ(after.out,
            "FILE_NMBR,DATE,KIND,SECOND,HOURLYRATE,HOURS,AMOUNT,MONTH,BILL_DATE,CHARGED,"
            "AMOUNT_DUE\r\n");

  // An office older than the closed months' tables is sound without them.
  for (const char* f :
       {"HISTORY.DBF", "BILLS.DBF", "HISTNMBR.NTX", "HISTDATE.NTX", "BILLNMBR.NTX", "BILLDATE.NTX"})
    fs::remove(o.dir / f);
  const Result older = tool({"check", o.dir.string()});
  EXPECT_EQ(older.rc, 0) << older.out;
  EXPECT_NE(older.out.find("HISTORY.DBF: ok, not made yet"), std::string::npos) << older.out;
  const Result none = tool({"report", "aging", "--office", o.dir.string()});
  EXPECT_EQ(none.rc, tabletool::kFailed);
  EXPECT_NE(none.err.find("keeps no closed months yet"), std::string::npos) << none.err;
}

}  // namespace
