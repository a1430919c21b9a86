// The month-end close and the carried entries, read back from the tables.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/recovery.h"
#include "base/error.h"
#include "base/files.h"
#include "base/text.h"
#include "billing/bill.h"
#include "billing/close.h"
#include "office/backup.h"
#include "run/failure.h"
#include "support/disk_limits.h"
#include "support/office.h"
#include "support/screen_steps.h"
#include "ui/keys.h"

namespace {

namespace k = ui::keys;
namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Every record of a table in stored order as "FILE_NMBR DATE KIND AMOUNT",
// a deletion mark shown as "*" in front.
Lines entries(support::TestOffice& o, std::string_view table) {
  // The selection and, for a table already open, its order and record are put back at the end, so
  // a test can read a table halfway through without disturbing what it checks next.
  const int was = o.db.selected();
  int area = 0;
  // A table the office already has open is read in its own work area, whatever the letter case of
  // its alias. One that is not open, as CODEFIVE may be, goes into a free area for the length of
  // this call. `area` stays 0 when no alias matches.
  for (int n = 1; n <= 255 && area == 0; ++n)
    if (o.db.area(n).used() && base::iequals(o.db.area(n).alias(), table)) area = n;
  const bool opened = area == 0;
  if (opened) {
    area = o.db.next_free_area();
    o.db.select(area);
    o.db.use(table);
  }
  data::Area& a = o.db.area(area);
  const int order = a.order();
  const uint32_t recno = a.recno();
  // Order 0 walks the records as stored and not by the index, so expected lists follow the order
  // of posting. The walk ends past the last record, which is why the old record number is needed
  // afterwards.
  a.set_order(0);
  Lines out;
  for (a.go_top(); !a.eof(); a.skip())
    out.push_back((a.deleted() ? "*" : "") + a.str("FILE_NMBR") + " " + a.date("DATE").mdy() + " " +
                  a.str("KIND") + " " + a.num("AMOUNT").to_string());
  a.set_order(order);
  // Only an area opened here is closed; closing one the office was using would take the table from
  // the code under test.
  if (opened) {
    o.db.select(area);
    o.db.close();
  } else {
    a.go_to(recno);
  }
  o.db.select(was);
  return out;
}

// "FILE_NMBR PREV_BAL TPREV_BAL" of every casefile in number order.
Lines balances(support::TestOffice& o) {
  // Number order comes from the index in force on CURRENT, which is not set here. The record
  // pointer is left at the end of the table, so callers must seek or go to the top before reading
  // a record.
  data::Area& a = o.db["CURRENT"];
  Lines out;
  for (a.go_top(); !a.eof(); a.skip())
    out.push_back(a.str("FILE_NMBR") + " " + a.num("PREV_BAL").to_string() + " " +
                  a.num("TPREV_BAL").to_string());
  return out;
}

// Keeps an entry carried from an earlier month in CODEFIVE.
void add_carried(support::TestOffice& o, std::string_view number, std::string_view date,
                 std::string_view kind, std::string_view amount) {
  o.add("CODEFIVE", {{"FILE_NMBR", number}, {"DATE", date}, {"KIND", kind}, {"AMOUNT", amount}});
}

// Casefiles 140001 and 180002 are carried; 104444 is not (its "4"s stand
// elsewhere).  180002 was opened with a beginning balance and never billed.
// CODEFIVE holds one entry of 140001 from an earlier month.
void fill(support::TestOffice& o) {
  o.open_clients();
  // The old TPREV_BAL values differ from the sums expected after the close, so copying them would
  // show. 100001 must come to 10.00 + 20.00 = 30.00, not 120.00, and 104444 to 5.00 - 30.00 =
  // -25.00, not -30.00. For the carried 140001 it is the other way round: its TPREV_BAL of 50.00
  // stands and its entries are not added. 180002 has no TPREV_BAL, so it ends at 0.00 in spite of
  // its opening 75.00.
  o.add_current("100001", "SMITH JOHN", {{"PREV_BAL", "10.00"}, {"TPREV_BAL", "120.00"}});
  o.add_current("104444", "JONES MARY", {{"PREV_BAL", "5.00"}, {"TPREV_BAL", "-30.00"}});
  o.add_current("140001", "BAKER AL", {{"PREV_BAL", "0.00"}, {"TPREV_BAL", "50.00"}});
  o.add_current("180002", "ADAMS SUE", {{"BEGIN_BAL", "75.00"}, {"PREV_BAL", "75.00"}});
  o.add_service("140001", "12/01/26", "SER", "312.50");
  o.add_service("100001", "12/02/26", "EXP", "20.00");
  o.add_service("104444", "12/03/26", "PAY", "30.00");
  o.add_service("180002", "12/04/26", "SER", "40.00");
  o.add_service("140001", "12/05/26", "PAY", "25.00");
  add_carried(o, "140001", "11/20/26", "SER", "99.00");
}

// The parameter is the confirming word as typed; every spelling must close the month with the same
// results.
class ZeroTyped : public ::testing::TestWithParam<const char*> {};

TEST_P(ZeroTyped, ClosesTheMonth) {
  support::TestOffice o;
  fill(o);
  support::answer(o, {GetParam()});
  ASSERT_TRUE(o.play([&] { billing::ZB1(o.run); }));

  EXPECT_TRUE(entries(o, "SERVICE").empty());
  // Brought forward with the month's entries; carried casefiles keep the
  // amount due of their last bill.
  EXPECT_EQ(balances(o), (Lines{"100001 30.00 30.00", "104444 -25.00 -25.00", "140001 50.00 50.00",
                                "180002 0.00 0.00"}));
  // The entry already in CODEFIVE stays first and the month's carried entries follow in the order
  // they were posted, so 180002 stands between the two of 140001. Entries of 100001 and 104444
  // live on only in their balances.
  EXPECT_EQ(entries(o, "CODEFIVE"),
            (Lines{"140001 11/20/26 SER 99.00", "140001 12/01/26 SER 312.50",
                   "180002 12/04/26 SER 40.00", "140001 12/05/26 PAY 25.00"}));

  // The four work areas of the casefile menus again, CURRENT current.
  EXPECT_EQ(o.db.selected(), 1);
  EXPECT_EQ(o.db.area(1).alias(), "CURRENT");
  EXPECT_EQ(o.db.area(2).alias(), "SERVICE");
  EXPECT_EQ(o.db.area(3).alias(), "TWO");
  EXPECT_EQ(o.db.area(4).alias(), "CLOSED");
  // Order 1 means an index is in force again; seeks by casefile number and the walk in balances()
  // depend on it.
  EXPECT_EQ(o.db.area(1).order(), 1);
  EXPECT_EQ(o.db.area(2).order(), 1);
  EXPECT_EQ(o.screen.save(0, 0, 23, 79).cells, o.run.SCR_LOGO.cells);

  // SERVICE takes the next month's entries in index order.
  o.add_service("200002", "01/04/27", "SER", "1.00");
  // 200002 is posted before 100001 on purpose: in stored order it would come first, so finding
  // 100001 at the top shows that the index is both in force and kept up to date.
  o.add_service("100001", "01/05/27", "SER", "2.00");
  data::Area& service = o.db["SERVICE"];
  service.go_top();
  EXPECT_EQ(service.str("FILE_NMBR"), "100001");
}

INSTANTIATE_TEST_SUITE_P(Cases, ZeroTyped, ::testing::Values("zero", "ZERO", "ZeRo"));

// The parameter is a list of key codes and not a text, because some answers end with Enter or Esc.
class OtherAnswer : public ::testing::TestWithParam<std::vector<int>> {};

TEST_P(OtherAnswer, ChangesNothing) {
  support::TestOffice o;
  fill(o);
  // The tables are read before the dialogue and compared whole afterwards, so an entry moved,
  // added or dropped shows as well as a changed balance.
  const Lines service = entries(o, "SERVICE"), codefive = entries(o, "CODEFIVE"),
              before = balances(o);
  for (int key : GetParam()) o.key(key);
  // The dialogue must also end by itself on each of these answers, not wait for more keys.
  ASSERT_TRUE(o.play([&] { billing::ZB1(o.run); }));
  EXPECT_EQ(entries(o, "SERVICE"), service);
  EXPECT_EQ(entries(o, "CODEFIVE"), codefive);
  EXPECT_EQ(balances(o), before);
  EXPECT_EQ(o.db.selected(), 1);
  EXPECT_EQ(o.screen.save(0, 0, 23, 79).cells, o.run.SCR_LOGO.cells);
}

// In turn: the word cut short, an empty field, Esc after three right letters, and four characters
// with the last one wrong. The last has no Enter, since the fourth character completes the field.
INSTANTIATE_TEST_SUITE_P(Cases, OtherAnswer,
                         ::testing::Values(std::vector<int>{'Z', 'E', 'R', k::Enter},
                                           std::vector<int>{k::Enter},
                                           std::vector<int>{'z', 'e', 'r', k::Esc},
                                           std::vector<int>{'Z', 'E', 'R', 'X'}));

// What the close brings forward, casefile by casefile: no entry leaves
// SERVICE without reaching a balance, whether it was billed or not.
TEST(ZB1, BringsEveryEntryIntoTheBalance) {
  struct Entry {
    const char* kind;
    const char* amount;
  };
  // `what` serves both as the client name and as the trace text of a failure. `brought_forward` is
  // expected in PREV_BAL and TPREV_BAL alike.
  struct Case {
    const char* what;
    const char* number;
    support::Values fields;
    std::vector<Entry> entries;
    bool billed;  // a bill printed after these entries
    std::vector<Entry> after_the_bill;
    const char* brought_forward;
  };
  // Services and expenses add, payments subtract: the first case gives 10.00 + 100.00 + 5.00 -
  // 30.00 = 85.00, the second 50.00 + 7.00 = 57.00, the third 20.00 + 40.00 - 10.00 = 50.00. On
  // hold, the service of 100.00 is left out and only the expense of 10.00 counts; with code 5 the
  // service is left out too, and 5.00 stays.
  const Case cases[] = {
      {"billed after its last entry",
       "100001",
       {{"PREV_BAL", "10.00"}},
       {{"SER", "100.00"}, {"EXP", "5.00"}, {"PAY", "30.00"}},
       true,
       {},
       "85.00"},
      {"entries posted after its bill",
       "100002",
       {},
       {{"SER", "50.00"}},
       true,
       {{"EXP", "7.00"}},
       "57.00"},
      {"never billed",
       "100003",
       {{"PREV_BAL", "20.00"}},
       {{"SER", "40.00"}, {"PAY", "10.00"}},
       false,
       {},
       "50.00"},
      {"billing on hold",
       "100004",
       {{"HOLD", "T"}},
       {{"SER", "100.00"}, {"EXP", "10.00"}},
       false,
       {},
       "10.00"},
      {"code 5",
       "100005",
       {{"CODE", "5"}, {"PREV_BAL", "5.00"}},
       {{"SER", "100.00"}},
       false,
       {},
       "5.00"},
      {"carried: the amount due of its last bill",
       "140006",
       {{"PREV_BAL", "1.00"}, {"TPREV_BAL", "33.00"}},
       {{"SER", "100.00"}},
       false,
       {},
       "33.00"},
      {"opened with a balance, no entries",
       "100007",
       {{"BEGIN_BAL", "75.00"}, {"PREV_BAL", "75.00"}, {"TPREV_BAL", "75.00"}},
       {},
       false,
       {},
       "75.00"},
  };
  // All cases share one office and one close, so a casefile that picked up its neighbour's entries
  // would fail as well.
  support::TestOffice o;
  o.open_clients();
  for (const Case& c : cases) {
    o.add_current(c.number, c.what, c.fields);
    for (const Entry& e : c.entries) o.add_service(c.number, "12/01/26", e.kind, e.amount);
  }
  // Bills are printed only after the first loop has posted everything. BILL takes its casefile
  // from MFILE_NMBR, and CURRENT is selected before each call.
  for (const Case& c : cases) {
    if (!c.billed) continue;
    o.run.MFILE_NMBR = c.number;
    o.db.select("CURRENT");
    billing::BILL(o.run);
    for (const Entry& e : c.after_the_bill) o.add_service(c.number, "12/20/26", e.kind, e.amount);
  }
  o.type("ZERO");
  ASSERT_TRUE(o.play([&] { billing::ZB1(o.run); }));
  data::Area& current = o.db["CURRENT"];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(current.seek(c.number));
    EXPECT_EQ(current.num("PREV_BAL").to_string(), c.brought_forward);
    EXPECT_EQ(current.num("TPREV_BAL").to_string(), c.brought_forward);
  }
  EXPECT_EQ(o.db["SERVICE"].reccount(), 0u);
  // The tables as they were before the close are kept in a dated backup.
  ASSERT_EQ(run::list_backups(o.dir).size(), 1u);
  EXPECT_TRUE(base::file_exists(run::list_backups(o.dir)[0], "SERVICE.DBF"));
}

TEST(ZB1, ShowsTheWarningAndTheField) {
  support::TestOffice o;
  fill(o);
  EXPECT_FALSE(o.play([&] { billing::ZB1(o.run); }));
  EXPECT_TRUE(support::screen_is(o.shot_now(), R"(
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒┌─────────────────────────────────────────────────────────────┐▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒│                                                             │▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒│ THIS PROGRAM ZEROS ACCOUNTS IN ANTICIPATION OF              │▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒│ NEXT MONTHS BILLING                                         │▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒│                                                             │▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒│ ALL BILLING SHOULD BE COMPLETED BEFORE THIS PROGRAM         │▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒│ IS RUN                                                      │▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒│                                                             │▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒│ TYPE -ZERO- ANY THING ELSE WILL ABORT PROGRAM               │▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒│                                                             │▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒│                                                             │▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒│                                                             │▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒└─────────────────────────────────────────────────────────────┘▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
                                                           December 22nd, 2026
)"));
  EXPECT_EQ(o.screen.cursor_row(), 11);
  EXPECT_EQ(o.screen.cursor_col(), 46);
}

TEST(ADDCODEF, BringsBackOneCasefilesCarriedEntries) {
  support::TestOffice o;
  o.open_clients();
  o.add_current("140001", "BAKER AL");
  o.add_service("140001", "12/10/26", "SER", "10.00");
  add_carried(o, "140001", "10/20/26", "SER", "99.00");
  add_carried(o, "180002", "10/21/26", "EXP", "7.00");
  add_carried(o, "140001", "11/20/26", "PAY", "50.00");
  o.run.MFILE_NMBR = "140001";
  billing::ADDCODEF(o.run);

  // The entries come back behind the one already there, in the order CODEFIVE held them. They are
  // moved, not copied: the next check finds only the other casefile's entry left, so a second call
  // could not bring them in twice.
  EXPECT_EQ(entries(o, "SERVICE"), (Lines{"140001 12/10/26 SER 10.00", "140001 10/20/26 SER 99.00",
                                          "140001 11/20/26 PAY 50.00"}));
  EXPECT_EQ(entries(o, "CODEFIVE"), (Lines{"180002 10/21/26 EXP 7.00"}));
  EXPECT_EQ(o.db.current().alias(), "CURRENT");
  // The index of SERVICE knows the new entries: date order within the casefile.
  data::Area& service = o.db["SERVICE"];
  // The entry of 12/10/26 was stored first, so October at the top can only come from the index.
  service.go_top();
  EXPECT_EQ(service.date("DATE").mdy(), "10/20/26");
}

TEST(ADDCODEF, WithoutCarriedEntriesAppendsNothing) {
  // A blank casefile number takes nothing either, not even blank-numbered entries.
  for (const char* number : {"100001", "      ", ""}) {
    SCOPED_TRACE(std::string("'") + number + "'");
    // A new office for each number keeps one pass from hiding what another did.
    support::TestOffice o;
    o.open_clients();
    o.add_service("100001", "12/10/26", "SER", "10.00");
    add_carried(o, "180002", "10/21/26", "EXP", "7.00");
    o.db.select("SERVICE");  // whatever was selected, CURRENT is on return
    o.run.MFILE_NMBR = number;
    billing::ADDCODEF(o.run);
    EXPECT_EQ(entries(o, "SERVICE"), (Lines{"100001 12/10/26 SER 10.00"}));
    EXPECT_EQ(entries(o, "CODEFIVE"), (Lines{"180002 10/21/26 EXP 7.00"}));
    EXPECT_EQ(o.db.current().alias(), "CURRENT");
  }
}

// A carried entry marked deleted is an entry as the others are: the bill
// counts it, and restoring another casefile's entries leaves it in
// CODEFIVE with its mark, so each casefile's whole history bills the same
// whichever casefile was restored first.
TEST(ADDCODEF, LeavesOtherCasefilesMarkedEntriesSoEveryOrderBillsTheSame) {
  for (const std::vector<std::string>& order : {std::vector<std::string>{"140001", "180002"},
                                                std::vector<std::string>{"180002", "140001"}}) {
    SCOPED_TRACE(order[0] + " first");
    support::TestOffice o;
    o.open_clients();
    support::set_firm(o);
    o.add_current("140001", "BAKER AL");
    o.add_current("180002", "ADAMS SUE");
    add_carried(o, "140001", "10/20/26", "SER", "99.00");
    add_carried(o, "180002", "10/21/26", "EXP", "7.00");
    add_carried(o, "180002", "10/22/26", "SER", "40.00");
    {
      const int was = o.db.selected();
      o.db.select(o.db.next_free_area());
      o.db.use("CODEFIVE");
      o.db.current().go_to(2);
      o.db.current().delete_record();
      o.db.close();
      o.db.select(was);
    }
    std::vector<std::string> due;
    for (const std::string& number : order) {
      o.run.MFILE_NMBR = number;
      billing::restore_whole_history(o.run);
      if (number == "140001") {
        EXPECT_EQ(entries(o, "CODEFIVE"),
                  order[0] == "140001"
                      ? (Lines{"*180002 10/21/26 EXP 7.00", "180002 10/22/26 SER 40.00"})
                      : Lines{});
      }
      o.db.select("CURRENT");
      billing::BILL(o.run);
      data::Area& cur = o.db["CURRENT"];
      ASSERT_TRUE(cur.seek(number));
      due.push_back(number + " " + cur.num("TPREV_BAL").to_string());
    }
    std::sort(due.begin(), due.end());
    EXPECT_EQ(due, (std::vector<std::string>{"140001 99.00", "180002 47.00"}));
  }
}

// A whole-history bill of carried casefile 140001 whose restore meets a
// write that fails (a file-size limit, as a full disk refuses a write):
// SERVICE, CODEFIVE or CURRENT is made larger than the limit, so that the
// write of that table is the one refused.
struct FullRestore {
  const char* name;
  const char* table;  // the table made large
  const char* file;   // the file the question names
  const char* line;   // the restore's line
  char answer;
};

void fill_large(support::TestOffice& o, std::string_view large) {
  auto is_large = [&](std::string_view t) { return large.find(t) != std::string_view::npos; };
  o.open_clients();
  support::set_firm(o);
  for (int i = 0; i < (is_large("CURRENT") ? 60 : 1); ++i)
    o.add_current(std::to_string(100001 + i), "FILLER " + std::to_string(i));
  o.add_current("140001", "BAKER AL",
                {{"BEGIN_BAL", "75.00"}, {"PREV_BAL", "0.00"}, {"TPREV_BAL", "50.00"}});
  o.add_service("140001", "12/01/26", "SER", "312.50");
  for (int i = 0; is_large("SERVICE") && i < 60; ++i)
    o.add_service("100001", "12/02/26", "EXP", "1.00");
  add_carried(o, "140001", "10/20/26", "SER", "99.00");
  add_carried(o, "140001", "11/20/26", "PAY", "40.00");
  for (int i = 0; is_large("CODEFIVE") && i < (is_large("CURRENT") ? 600 : 60); ++i)
    add_carried(o, "180002", "10/21/26", "EXP", "7.00");
}

// The whole-history bill; false when the user gave it up (`given_up`
// takes the failure line).
bool bill_history(support::TestOffice& o, std::string* given_up = nullptr) {
  o.run.MFILE_NMBR = "140001";
  try {
    billing::restore_whole_history(o.run);
  } catch (const run::WriteAbandoned& e) {
    if (given_up) *given_up = e.message;
    return false;
  }
  o.db.select("CURRENT");
  billing::BILL(o.run);
  return true;
}

// Every entry and balance, and whether a journal or a file written
// beside a table is left.
Lines state(support::TestOffice& o) {
  Lines out = entries(o, "SERVICE");
  for (std::string& line : entries(o, "CODEFIVE")) out.push_back("CODEFIVE " + line);
  for (std::string& line : balances(o)) out.push_back(line);
  for (const auto& f : std::filesystem::directory_iterator(o.dir)) {
    const std::string name = f.path().filename().string();
    if (name == run::kJournalFile || name.ends_with(".tmp")) out.push_back("left: " + name);
  }
  return out;
}

// The limit that lets every write through but the large table's.
uintmax_t limit_for(support::TestOffice& o, std::string_view large) {
  const std::string head = base::read_file(o.dir / (std::string(large) + ".DBF")).substr(0, 12);
  auto le = [&](size_t at, size_t n) {
    uintmax_t v = 0;
    for (size_t i = n; i-- > 0;) v = v << 8 | static_cast<unsigned char>(head[at + i]);
    return v;
  };
  const uintmax_t count = le(4, 4), header = le(8, 2), record = le(10, 2);
  const uintmax_t end = header + count * record;
  if (std::string_view(large) == "CODEFIVE") return end / 2;      // its copy without 140001's
  if (std::string_view(large) == "CURRENT") return end - record;  // 140001's record, the last
  return end + 1;                                                 // no entry more
}

class RestoreOnAFullDisk : public ::testing::TestWithParam<FullRestore> {};

TEST_P(RestoreOnAFullDisk, AsksNamingTheFileNPutsTheCasefileBackYGivesTheUninterruptedBill) {
  const FullRestore& c = GetParam();
  // (the line is cut at the question's column 65: the reason is read from
  // the failure line the screen was left with)
  support::TestOffice plain;
  fill_large(plain, c.table);
  ASSERT_TRUE(bill_history(plain));
  const Lines billed = state(plain);

  support::TestOffice o;
  fill_large(o, c.table);
  const Lines before = state(o);
  std::string question, given_up;
  {
    support::FileSizeLimit limit(limit_for(o, c.table));
    o.terminal.on_present = [&](const ui::Screen&) {
      if (!question.empty() || o.row(0).find("Retry?") == std::string::npos) return;
      question = o.row(0);
      if (c.answer == 'Y') limit.lift();
    };
    o.type(std::string(1, c.answer));
    EXPECT_EQ(bill_history(o, &given_up), c.answer == 'Y');
  }
  EXPECT_EQ(question.substr(0, 65), (std::string("Proc ADDCODEF line ") + c.line +
                                     ", write error " + c.file + " (27) file too large")
                                        .substr(0, 65));
  EXPECT_EQ(question.substr(65, 12), "Retry? (Y/N)");
  if (c.answer == 'N') {
    EXPECT_NE(given_up.find(std::string(c.file) + " (27) file too large"), std::string::npos)
        << given_up;
  }
  if (c.answer == 'Y') {
    EXPECT_EQ(state(o), billed);
    return;
  }
  EXPECT_EQ(state(o), before);
  // Billed again in the same run, once there is room: the amount due of
  // the uninterrupted bill, never the carried entries counted twice.
  o.terminal.on_present = nullptr;
  ASSERT_TRUE(bill_history(o));
  EXPECT_EQ(state(o), billed);
}

INSTANTIATE_TEST_SUITE_P(
    ADDCODEF, RestoreOnAFullDisk,
    ::testing::Values(FullRestore{"ServiceNPutsBack", "SERVICE", "SERVICE.DBF", "1", 'N'},
                      FullRestore{"ServiceYGoesOn", "SERVICE", "SERVICE.DBF", "1", 'Y'},
                      FullRestore{"BalanceNPutsBack", "CURRENT", "CURRENT.DBF", "3", 'N'},
                      FullRestore{"BalanceYGoesOn", "CURRENT", "CURRENT.DBF", "3", 'Y'},
                      FullRestore{"CodefiveNPutsBack", "CODEFIVE", "CODEFIVE.DBF", "2", 'N'},
                      FullRestore{"CodefiveYGoesOn", "CODEFIVE", "CODEFIVE.DBF", "2", 'Y'}),
    [](const auto& info) { return std::string(info.param.name); });

// N to the failing write of CODEFIVE, when the balance the restore set
// cannot be written back either: the program ends saying so, and the next
// start puts the casefile back as it was before the bill.
TEST(ADDCODEF, APutBackThatCannotBeWrittenIsFinishedByTheNextStart) {
  support::TestOffice o;
  fill_large(o, "CURRENT CODEFIVE");
  const Lines before = state(o);
  const uintmax_t codefive_limit = limit_for(o, "CODEFIVE");
  ASSERT_LT(std::filesystem::file_size(o.dir / "CURRENT.DBF"), codefive_limit);
  std::string ended;
  {
    support::FileSizeLimit limit(codefive_limit);
    std::optional<support::FileSizeLimit> tighter;
    o.terminal.on_present = [&](const ui::Screen&) {
      if (!tighter && o.row(0).find("Retry?") != std::string::npos)
        tighter.emplace(limit_for(o, "CURRENT"));
    };
    o.type("N");
    o.run.MFILE_NMBR = "140001";
    try {
      billing::restore_whole_history(o.run);
    } catch (const run::ProgramExit& e) {
      ended = e.message;
    }
    o.terminal.on_present = nullptr;  // it looks at `tighter`, which ends here
  }
  EXPECT_NE(ended.find("write error CURRENT.DBF (27) file too large: casefile 140001 is put right "
                       "at the next start"),
            std::string::npos)
      << ended;
  o.db.close_all();
  EXPECT_EQ(
      app::finish_interrupted(o.run),
      (Lines{"Casefile 140001's carried entries are carried as before (its bill not printed)"}));
  app::rebuild_every_index(o.run);  // as the start does after finishing a step
  o.open_clients();
  EXPECT_EQ(state(o), before);
}

// The files of the close's tables, by name, with their bytes.
std::map<std::string, std::string> close_files(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const char* t : {"CURRENT", "SERVICE", "CODEFIVE", "HISTORY", "BILLS"})
    for (const fs::path& f : run::table_files(dir, t))
      out[f.filename().string()] = base::read_file(f);
  return out;
}

// The names whose bytes differ (or that one side lacks).
std::vector<std::string> differing(const std::map<std::string, std::string>& a,
                                   const std::map<std::string, std::string>& b) {
  std::vector<std::string> out;
  for (const auto& [name, bytes] : a)
    if (!b.count(name) || b.at(name) != bytes) out.push_back(name);
  for (const auto& [name, bytes] : b)
    if (!a.count(name)) out.push_back(name);
  return out;
}

ino_t inode(const fs::path& f) {
  struct stat st {};
  return ::stat(f.c_str(), &st) == 0 ? st.st_ino : 0;
}

// A casefile's notes on the other attorney, written through its memo.
void note(support::TestOffice& o, std::string_view number, std::string_view text) {
  data::Area& cur = o.db["CURRENT"];
  ASSERT_TRUE(cur.seek(number));
  cur.replace("OPA_MEMO", text);
  cur.commit();
}

void close_month(support::TestOffice& o) {
  support::answer(o, {"ZERO"});
  ASSERT_TRUE(o.play([&] { billing::ZB1(o.run); }));
  o.db.close_all();
}

// The backup copies nothing the close replaces: the old CURRENT and
// SERVICE are the backup's own files (the same inodes: the close renamed
// new ones over them), CODEFIVE is linked and kept by length; the restore gives the office before
// the close byte for byte, HISTORY and BILLS included.
TEST(ZB1, TheBackupMovesWhatTheCloseReplacesAndARestoreGivesTheOfficeBeforeIt) {
  support::TestOffice o;
  fill(o);
  note(o, "100001", "Opposing counsel: Lee");
  o.db.close_all();
  const auto before = close_files(o.dir);
  const ino_t current = inode(o.dir / "CURRENT.DBF"), service = inode(o.dir / "SERVICE.DBF");
  o.open_clients();
  close_month(o);
  ASSERT_EQ(run::list_backups(o.dir).size(), 1u);
  const fs::path backup = run::list_backups(o.dir)[0];
  EXPECT_EQ(inode(backup / "CURRENT.DBF"), current);
  EXPECT_EQ(inode(backup / "SERVICE.DBF"), service);
  EXPECT_EQ(inode(backup / "CODEFIVE.DBF"), inode(o.dir / "CODEFIVE.DBF"));
  EXPECT_FALSE(differing(close_files(o.dir), before).empty());

  run::restore_backup(o.dir, backup, "20261222-110000");
  EXPECT_EQ(differing(close_files(o.dir), before), std::vector<std::string>{});
}

// What the office did after the close (a new casefile, notes written, a
// carried entry set aside) changed files the backup keeps by link: the
// restore still gives the tables as they were before the close, and
// builds anew the index files the office changed since.
TEST(ZB1, ARestoreAfterTheOfficeWentOnGivesTheTablesBeforeTheClose) {
  support::TestOffice o;
  fill(o);
  o.db.close_all();
  const auto before = close_files(o.dir);
  o.open_clients();
  close_month(o);
  o.open_clients();
  o.add_current("100009", "NEW CLIENT");
  note(o, "100009", "a note written after the close");
  add_carried(o, "140001", "01/02/27", "SER", "7.00");
  o.db.close_all();

  run::restore_backup(o.dir, run::list_backups(o.dir)[0], "20270102-090000");
  std::vector<std::string> tables;
  for (const std::string& name : differing(close_files(o.dir), before))
    if (name.find(".NTX") == std::string::npos) tables.push_back(name);
  EXPECT_EQ(tables, std::vector<std::string>{});
  o.open_clients();
  data::Area& cur = o.db["CURRENT"];
  EXPECT_TRUE(cur.seek("100001"));
  EXPECT_FALSE(cur.seek("100009"));
  EXPECT_EQ(entries(o, "CODEFIVE"), (Lines{"140001 11/20/26 SER 99.00"}));
}

// A file the backup keeps by length that was changed in place since, and
// the backup of a close not finished yet, are never restored: the office
// stays as it is.
TEST(ZB1, ABackupThatNoLongerHoldsTheOfficeBeforeTheCloseIsNotRestored) {
  for (const char* what : {"changed in place", "close not finished"}) {
    support::TestOffice o;
    fill(o);
    for (int day = 10; day < 20; ++day)
      add_carried(o, "180002", "11/" + std::to_string(day) + "/26", "EXP", "1.00");
    close_month(o);
    const fs::path backup = run::list_backups(o.dir)[0];
    if (std::string(what) == "changed in place") {
      // The first record's number, far from the bytes the backup keeps.
      std::fstream f(o.dir / "CODEFIVE.DBF", std::ios::in | std::ios::out | std::ios::binary);
      f.seekp(static_cast<std::streamoff>(32 * 8 + 2));
      f.put('9');
    } else {
      // Its journal is still there (the program ended before it finished).
      std::ofstream(o.dir / "LAWDESK.JNL")
          << "STEP CLOSE\nbackup " << backup.filename().string() << "\nDONE backup\n";
    }
    const auto now = close_files(o.dir);
    EXPECT_THROW(run::restore_backup(o.dir, backup, "20261222-110000"), base::DataError) << what;
    EXPECT_EQ(differing(close_files(o.dir), now), std::vector<std::string>{}) << what;
  }
}

// A backup that cannot be written (a full disk), given up with N: the
// close is not begun, and no journal or half-made backup is left for the
// next step to trip over.
TEST(ZB1, ABackupGivenUpLeavesNoCloseUnderWay) {
  support::TestOffice o;
  fill(o);
  for (int i = 0; i < 20; ++i) o.add_current(std::to_string(100100 + i), "FILLER");
  o.db.close_all();
  const auto before = close_files(o.dir);
  o.open_clients();
  support::answer(o, {"ZERO"});
  o.type("N");
  bool given_up = false;
  {
    support::FileSizeLimit limit(fs::file_size(o.dir / "CURRENT.DBF") - 1);  // its new copy fails
    try {
      billing::ZB1(o.run);
    } catch (const run::WriteAbandoned&) {
      given_up = true;
    }
  }
  EXPECT_TRUE(given_up);
  o.db.close_all();
  EXPECT_FALSE(fs::exists(o.dir / "LAWDESK.JNL"));
  EXPECT_TRUE(run::list_backups(o.dir).empty());
  EXPECT_EQ(differing(close_files(o.dir), before), std::vector<std::string>{});
}

// 104444 has its "4"s only from the third character on. A number of one character or none has no
// second character and must give false.
TEST(IsCarried, TheSecondCharacterDecides) {
  EXPECT_TRUE(billing::is_carried("140001"));
  EXPECT_TRUE(billing::is_carried("180002"));
  EXPECT_FALSE(billing::is_carried("104444"));
  EXPECT_FALSE(billing::is_carried("4"));
  EXPECT_FALSE(billing::is_carried(""));
}

}  // namespace
