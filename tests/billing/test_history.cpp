// The closed months kept by the month-end close in HISTORY and BILLS.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/text.h"
#include "billing/bill.h"
#include "billing/close.h"
#include "billing/history.h"
#include "support/disk_limits.h"
#include "support/office.h"
#include "support/screen_steps.h"

namespace {

using Lines = std::vector<std::string>;

// Every record of a table in record order, the named fields joined by
// blanks (character fields without their padding).
Lines rows(support::TestOffice& o, std::string_view table, const std::vector<std::string>& fields) {
  const int was = o.db.selected();
  o.db.select(o.db.next_free_area());
  const int area = o.db.selected();
  o.db.use(table);
  data::Area& a = o.db.current();
  Lines out;
  for (a.go_top(); !a.eof(); a.skip()) {
    std::string line;
    for (const std::string& f : fields) {
      if (!line.empty()) line += ' ';
      const data::FieldDef* def = nullptr;
      for (const data::FieldDef& d : a.fields())
        if (d.name == f) def = &d;
      if (def && def->type == data::FieldType::Numeric)
        line += a.num(f).to_string();
      else if (def && def->type == data::FieldType::Date)
        line += a.date(f).mdy();
      else
        line += base::rtrim(a.str(f));
    }
    out.push_back(line);
  }
  o.db.select(area);
  o.db.close();
  o.db.select(was);
  return out;
}

Lines history(support::TestOffice& o) {
  return rows(
      o, "HISTORY",
      {"FILE_NMBR", "DATE", "KIND", "AMOUNT", "MONTH", "BILL_DATE", "CHARGED", "AMOUNT_DUE"});
}

Lines bills(support::TestOffice& o) {
  return rows(o, "BILLS",
              {"FILE_NMBR", "BILL_DATE", "MONTH", "PREV_BAL", "SER_BAL", "EXP_BAL", "PAY_BAL",
               "AMOUNT_DUE", "CHARGES", "CREDITS"});
}

void close_month(support::TestOffice& o) {
  o.type("ZERO");  // a full field ends without Enter
  ASSERT_TRUE(o.play([&] { billing::ZB1(o.run); }));
}

void print_bill(support::TestOffice& o, std::string_view number) {
  o.db.select("CURRENT");
  o.run.MFILE_NMBR = std::string(number);
  billing::BILL(o.run);
}

TEST(History, TwoMonthsPostedBilledAndClosedAreKeptOnceEach) {
  support::TestOffice o;
  o.open_clients();
  o.add_current("100001", "SMITH JOHN", {{"PREV_BAL", "10.00"}, {"TPREV_BAL", "10.00"}});
  o.add_current("100002", "JONES MARY");
  o.add_current("100003", "IDLE INC");  // no entries, no balance: no bill
  o.add_service("100001", "12/02/26", "SER", "150.00");
  o.add_service("100001", "12/03/26", "EXP", "20.00");
  o.add_service("100002", "12/04/26", "PAY", "30.00");
  print_bill(o, "100001");
  print_bill(o, "100002");
  o.clock.set_today(*base::Date::from_ymd(2026, 12, 31));
  close_month(o);

  o.clock.set_today(*base::Date::from_ymd(2027, 1, 20));
  o.add_service("100001", "01/05/27", "PAY", "100.00");
  o.add_service("100002", "01/06/27", "SER", "45.50");
  print_bill(o, "100001");
  print_bill(o, "100002");
  o.clock.set_today(*base::Date::from_ymd(2027, 1, 31));
  close_month(o);

  EXPECT_EQ(history(o), (Lines{"100001 12/02/26 SER 150.00 2026-12 12/31/26 150.00 180.00",
                               "100001 12/03/26 EXP 20.00 2026-12 12/31/26 20.00 180.00",
                               "100002 12/04/26 PAY 30.00 2026-12 12/31/26 -30.00 -30.00",
                               "100001 01/05/27 PAY 100.00 2027-01 01/31/27 -100.00 80.00",
                               "100002 01/06/27 SER 45.50 2027-01 01/31/27 45.50 15.50"}));
  EXPECT_EQ(bills(o), (Lines{"100001 12/31/26 2026-12 10.00 150.00 20.00 0.00 180.00 170.00 0.00",
                             "100002 12/31/26 2026-12 0.00 0.00 0.00 30.00 -30.00 0.00 30.00",
                             "100001 01/31/27 2027-01 180.00 0.00 0.00 100.00 80.00 0.00 100.00",
                             "100002 01/31/27 2027-01 -30.00 45.50 0.00 0.00 15.50 45.50 0.00"}));

  // A close run again on the emptied month keeps nothing more.
  const Lines kept = history(o), billed = bills(o);
  close_month(o);
  EXPECT_EQ(history(o), kept);
  EXPECT_EQ(bills(o), billed);
}

// A write of HISTORY that fails asks the retry question; Y, once there is
// room, keeps the month as a close that met no failure keeps it: what the
// failed try appended cut back, the month's entries read again, each kept
// once, every balance brought forward once.
TEST(History, AFailedWriteOfTheMonthRetriedKeepsItOnce) {
  auto month = [](support::TestOffice& o) {
    o.open_clients();
    o.add_current("100001", "SMITH JOHN", {{"PREV_BAL", "10.00"}});
    o.add_current("140001", "CARRIED CO", {{"PREV_BAL", "5.00"}, {"TPREV_BAL", "105.00"}});
    for (int i = 0; i < 300; ++i)
      o.add_service(i % 3 ? "100001" : "140001", "12/02/26", "SER", "1.00",
                    {{"SECOND", "Entry " + std::to_string(i)}});
    o.clock.set_today(*base::Date::from_ymd(2026, 12, 31));
  };
  support::TestOffice plain;
  month(plain);
  close_month(plain);

  support::TestOffice o;
  month(o);
  // Room for every file the close writes before HISTORY, whose records
  // are the longest: its append stops part way.
  const uintmax_t service = std::filesystem::file_size(o.dir / "SERVICE.DBF");
  std::string question;
  {
    support::FileSizeLimit limit(service + 4096);
    o.terminal.on_present = [&](const ui::Screen&) {
      if (!question.empty() || o.row(0).find("Retry?") == std::string::npos) return;
      question = o.row(0);
      limit.lift();
    };
    o.type("ZERO");
    o.type("Y");
    ASSERT_TRUE(o.play([&] { billing::ZB1(o.run); }));
    o.terminal.on_present = nullptr;
  }
  EXPECT_NE(question.find("HISTORY.DBF (27) file too large"), std::string::npos) << question;
  EXPECT_EQ(history(o), history(plain));
  EXPECT_EQ(history(o).size(), 300u);
  EXPECT_EQ(bills(o), bills(plain));
  auto balances = [](support::TestOffice& t) {
    data::Area& c = t.db["CURRENT"];
    Lines out;
    for (c.go_top(); !c.eof(); c.skip())
      out.push_back(c.str("FILE_NMBR") + " " + c.num("PREV_BAL").to_string() + " " +
                    c.num("TPREV_BAL").to_string());
    return out;
  };
  EXPECT_EQ(balances(o), balances(plain));
  EXPECT_EQ(balances(o), (Lines{"100001 210.00 210.00", "140001 105.00 105.00"}));
}

// A casefile on hold or of code "5" keeps its services in HISTORY; what
// they add to the amount due is nothing.
TEST(History, ServicesNotChargedAddNothing) {
  support::TestOffice o;
  o.open_clients();
  o.add_current("100001", "HELD", {{"HOLD", "T"}});
  o.add_current("100005", "FIVE", {{"CODE", "5"}});
  o.add_service("100001", "12/02/26", "SER", "150.00");
  o.add_service("100005", "12/02/26", "SER", "70.00");
  o.add_service("100005", "12/03/26", "EXP", "5.00");
  close_month(o);
  EXPECT_EQ(history(o), (Lines{"100001 12/02/26 SER 150.00 2026-12 12/22/26 0.00 0.00",
                               "100005 12/02/26 SER 70.00 2026-12 12/22/26 0.00 5.00",
                               "100005 12/03/26 EXP 5.00 2026-12 12/22/26 5.00 5.00"}));
  EXPECT_EQ(bills(o), (Lines{"100001 12/22/26 2026-12 0.00 150.00 0.00 0.00 0.00 0.00 0.00",
                             "100005 12/22/26 2026-12 0.00 0.00 5.00 0.00 5.00 5.00 0.00"}));
}

// A carried casefile's entries reach HISTORY when it is billed, each once,
// however often a bill of its whole history brings them back.
TEST(History, CarriedEntriesAreKeptWhenBilledAndOnlyOnce) {
  support::TestOffice o;
  o.open_clients();
  o.add_current("140001", "BAKER AL", {{"BEGIN_BAL", "5.00"}, {"PREV_BAL", "5.00"}});
  o.add_service("140001", "12/02/26", "SER", "300.00");
  close_month(o);  // not billed: the entry waits in CODEFIVE
  EXPECT_EQ(history(o), Lines{});
  EXPECT_EQ(bills(o), Lines{});

  o.clock.set_today(*base::Date::from_ymd(2027, 1, 22));
  o.add_service("140001", "01/04/27", "SER", "50.00");
  o.add_service("140001", "01/04/27", "SER", "50.00");  // the same twice: both kept
  o.run.MFILE_NMBR = "140001";
  billing::restore_whole_history(o.run);
  print_bill(o, "140001");
  close_month(o);

  o.clock.set_today(*base::Date::from_ymd(2027, 2, 22));
  o.add_service("140001", "02/03/27", "PAY", "100.00");
  o.run.MFILE_NMBR = "140001";
  billing::restore_whole_history(o.run);
  print_bill(o, "140001");
  close_month(o);

  EXPECT_EQ(history(o), (Lines{"140001 01/04/27 SER 50.00 2027-01 01/22/27 50.00 405.00",
                               "140001 01/04/27 SER 50.00 2027-01 01/22/27 50.00 405.00",
                               "140001 12/02/26 SER 300.00 2027-01 01/22/27 300.00 405.00",
                               "140001 02/03/27 PAY 100.00 2027-02 02/22/27 -100.00 305.00"}));
  EXPECT_EQ(bills(o),
            (Lines{"140001 01/22/27 2027-01 5.00 400.00 0.00 0.00 405.00 400.00 0.00",
                   "140001 02/22/27 2027-02 5.00 400.00 0.00 100.00 305.00 0.00 100.00"}));
}

// An office made before the closed months were kept gets the tables at
// its next close, with the month in them.
TEST(History, AnOlderOfficeGetsTheTablesAtItsClose) {
  support::TestOffice o;
  for (const char* f :
       {"HISTORY.DBF", "BILLS.DBF", "HISTNMBR.NTX", "HISTDATE.NTX", "BILLNMBR.NTX", "BILLDATE.NTX"})
    ASSERT_TRUE(o.db.erase(f)) << f;
  o.open_clients();
  o.add_current("100001", "SMITH JOHN");
  o.add_service("100001", "12/02/26", "SER", "150.00");
  close_month(o);
  EXPECT_EQ(history(o), Lines{"100001 12/02/26 SER 150.00 2026-12 12/22/26 150.00 150.00"});
  for (const char* f : {"HISTNMBR", "HISTDATE", "BILLNMBR", "BILLDATE"})
    EXPECT_TRUE(o.db.file_exists(std::string(f) + ".NTX")) << f;
  o.db.select(o.db.next_free_area());
  o.db.use("HISTORY", {"HISTNMBR", "HISTDATE"});
  EXPECT_TRUE(o.db.current().seek("10000120261202"));
  o.db.close();
}

TEST(History, TheMonthClosedIsTheLatestEntrysUpToTheClose) {
  const base::Date close = *base::Date::from_ymd(2027, 1, 4);
  EXPECT_EQ(billing::month_closed(*base::Date::from_ymd(2026, 12, 30), close), "2026-12");
  EXPECT_EQ(billing::month_closed(base::Date(), close), "2027-01");
}

}  // namespace
