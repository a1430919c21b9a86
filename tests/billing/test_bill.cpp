// The client bill and the office preview, read back from the printed pages:
// every text at its line and column, and the balances left in CURRENT.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/text.h"
#include "billing/bill.h"
#include "support/office.h"
#include "support/screen_steps.h"

namespace {

using support::expect_page;
using support::layout;
using support::line;
using support::Pages;

// "12/dd/26".
std::string december(int day) {
  // Pads days below 10 with a zero, so that december(3) gives "12/03/26" and december(11) gives
  // "12/11/26". The day is not checked against the length of the month.
  return std::string("12/") + (day < 10 ? "0" : "") + std::to_string(day) + "/26";
}

// Pages that carry any text.
size_t pages_with_text(const Pages& pages) {
  size_t n = 0;
  for (const auto& p : pages) {
    // A page counts once, however many lines it fills, and only when some line keeps text after
    // trimming. Empty pages and pages of blanks add nothing.
    bool any = false;
    for (const auto& l : p) any = any || !base::trim(l).empty();
    n += any ? 1 : 0;
  }
  return n;
}

// Gives each test its own office with the client tables open and the firm set. A test adds
// casefiles and entries, calls print(), compares the returned pages and then reads the stored
// balances through field(). BILL and BILL2 take the casefile number from the shared run state, so
// print() sets it before each call.
class BillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    office.open_clients();
    support::set_firm(office);
  }

  // A casefile with one service, one expense and one payment.
  void add_acme(support::Values more = {}) {
    // Fields in `more` go in with the new record; the address, contact and reference are written
    // into it afterwards.
    office.add_current("107256", "ACME TOOLS", more);
    office.db.select("CURRENT");
    data::Area& cur = office.db.current();
    // ASSERT_TRUE needs a void function and returns only from this helper. After a failed seek
    // nothing below is written, but the calling test still goes on.
    ASSERT_TRUE(cur.seek("107256"));
    cur.replace("CSTREET", "12 ELM STREET");
    cur.replace("CCITY_ST", "DALLAS TX 75201");
    cur.replace("CONTACT", "J. DOE");
    cur.replace("REFERENCE", "CLAIM 77");
    // 2 hours at 125 agree with the 250.00 given here. With a previous balance of 100.00 the three
    // entries make 100 + 250 + 20 = 370.00, and less the payment of 50.00 the amount due is
    // 320.00.
    office.add_service("107256", "12/01/26", "SER", "250.00",
                       {{"SECOND", "CONFERENCE CLIENT"}, {"HOURLYRATE", "125"}, {"HOURS", "2"}});
    office.add_service("107256", "12/03/26", "EXP", "20.00", {{"SECOND", "FILING FEE"}});
    office.add_service("107256", "12/05/26", "PAY", "50.00", {{"SECOND", "Payment"}});
  }

  // `client` chooses the document: true prints the client bill with BILL, false the office preview
  // with BILL2.
  Pages print(bool client, const std::string& number) {
    // Drops what an earlier call printed, so that a test printing twice gets only the second
    // document back.
    office.port->clear();
    office.run.MFILE_NMBR = number;
    office.db.select("CURRENT");
    if (client)
      billing::BILL(office.run);
    else
      billing::BILL2(office.run);
    return office.pages();
  }

  // Selects CURRENT and moves its record pointer to `number`. The seek is checked with EXPECT_TRUE
  // because ASSERT_TRUE cannot stand in a function that returns a value; after a miss the test
  // fails but num() is still called.
  base::Decimal field(const std::string& number, const std::string& name) {
    office.db.select("CURRENT");
    data::Area& cur = office.db.current();
    EXPECT_TRUE(cur.seek(number));
    return cur.num(name);
  }

  support::TestOffice office;
};

TEST_F(BillTest, ClientBillPrintsEveryTextInItsPlaceAndStoresTheBalances) {
  add_acme({{"PREV_BAL", "100.00"}});
  Pages pages = print(true, "107256");

  // The keys are line numbers counted from 0, as in pages[0][11]. The statement's lines are added
  // to those of the letterhead; insert() keeps an entry already there, so the two sets must not
  // share a line number.
  auto expected = support::firm_letterhead();
  expected.insert({
      {10, layout({{4, "ACME TOOLS"}, {51, "File number - 107256"}})},
      {11, layout({{4, "12 ELM STREET"}, {51, "Ref: CLAIM 77"}})},
      {12, layout({{4, "DALLAS TX 75201"}, {51, "Billing date: 12/22/26"}})},
      {14, layout({{4, "ATTEN: J. DOE"}})},
      {16, layout({{0, "PREVIOUS MONTH'S BALANCE"}, {65, "$"}, {66, "  100.00"}})},
      {19, layout({{0, "DATE"}, {11, "PROFESSIONAL SERVICES RENDERED"}})},
      {21, "12/01/26 - CONFERENCE CLIENT"},
      {23, layout({{0, "TOTAL FOR THE ABOVE SERVICES"}, {65, "$"}, {66, "  250.00"}})},
      {25, "DATE        OUT OF POCKET EXPENSES"},
      {27, "12/03/26 - FILING FEE"},
      {29, layout({{0, "TOTAL FOR THE ABOVE EXPENSES"}, {65, "$"}, {66, "   20.00"}})},
      {31, layout({{56, "TOTAL"}, {65, "$"}, {66, "  370.00"}})},
      {33, layout({{40, "PAYMENT RECEIVED"}})},
      {35, layout({{40, "12/05/26 - $"}, {53, "   50.00"}})},
      {37, layout({{40, "TOTAL PAYMENTS"}, {65, "$"}, {66, "   50.00"}})},
      {39, layout({{50, "AMOUNT DUE"}, {65, "$"}, {66, "  320.00"}})},
      {59, layout({{15, "NOTE: LEGAL FEES ARE CHARGED AS A COURTESY AND ARE"}})},
      {60, layout({{20, "DUE-NO LATER THAN-THE 10TH OF THE MONTH"}})},
  });
  expect_page(pages, 0, expected);
  EXPECT_EQ(pages_with_text(pages), 1u);
  // The statement must end with a form feed, so that the next document begins on a fresh sheet.
  EXPECT_EQ(office.printed().back(), '\f');

  EXPECT_EQ(field("107256", "SER_BAL").cents(), 25000);
  EXPECT_EQ(field("107256", "EXP_BAL").cents(), 2000);
  EXPECT_EQ(field("107256", "PAY_BAL").cents(), 5000);
  // TPREV_BAL takes the new amount due, 320.00, while the three balances above it take the month's
  // totals by kind.
  EXPECT_EQ(field("107256", "TPREV_BAL").cents(), 32000);
  EXPECT_EQ(office.db.current().alias(), "CURRENT");
}

TEST_F(BillTest, BoldCodesStandAroundTheirLinesAndShiftTheReference) {
  // The escape byte and the letter stand in separate literals because a hex escape takes every hex
  // digit after it: "\x1bE" in one literal would be read as the single value 0x1BE. The "F" below
  // is split off for the same reason.
  office.run.pr.PR_ONBOLD =
      "\x1b"
      "E";
  office.run.pr.PR_OFFBOLD =
      "\x1b"
      "F";
  add_acme({{"PREV_BAL", "100.00"}});
  Pages pages = print(true, "107256");

  const std::string on = "\x1b"
                         "E",
                    off =
                        "\x1b"
                        "F";
  // The codes take no print column: the street ends in column 38 and the
  // reference stands at column 51 plus the bold-on code's length.
  EXPECT_EQ(pages[0][11], "    " + on + base::pad("12 ELM STREET", 35) + std::string(14, ' ') +
                              "Ref: " + base::pad("CLAIM 77", 24) + off);
  EXPECT_EQ(pages[0][16],
            on + layout({{0, "PREVIOUS MONTH'S BALANCE"}, {65, "$"}, {66, "  100.00"}}) + off);
  EXPECT_EQ(pages[0][25], on + "DATE        OUT OF POCKET EXPENSES" + off);
  EXPECT_EQ(pages[0][39],
            std::string(50, ' ') + on + layout({{0, "AMOUNT DUE"}, {15, "$"}, {16, "  320.00"}}));
  EXPECT_EQ(pages[0][59], layout({{15, "NOTE: LEGAL FEES ARE CHARGED AS A COURTESY AND ARE"}}));
  EXPECT_EQ(pages[0][60], layout({{20, "DUE-NO LATER THAN-THE 10TH OF THE MONTH"}}) + off);

  Pages preview = print(false, "107256");
  // The bold codes are still set in the run, yet the preview sends none of them. Its reference
  // therefore stays at column 51.
  EXPECT_EQ(office.printed().find('\x1b'), std::string::npos);
  EXPECT_EQ(line(preview, 0, 11), layout({{4, "12 ELM STREET"}, {51, "Ref: CLAIM 77"}}));
}

// The balance arithmetic: hold leaves the services out of the amount due,
// code "5" out of everything, payments above the balance give a credit.
struct Balance {
  // Also serves as the last part of the test's name, so it may hold only letters, digits and
  // underscores.
  const char* name;
  const char* hold;
  const char* code;
  std::vector<std::pair<const char*, const char*>> entries;  // kind, amount
  // The three amounts are texts as printed after the dollar sign, right-aligned in eight columns.
  const char* services_total;
  const char* total;
  const char* due;
  // True when the amount due is negative and "CR" is expected at column 75.
  bool credit;
  // In cents, as they must stand in CURRENT after the bill.
  int64_t ser_bal, tprev_bal;
};
// GoogleTest finds this by argument-dependent lookup and shows the case's name in its messages
// instead of the bytes of the struct. It has to stay in the namespace of Balance.
void PrintTo(const Balance& b, std::ostream* os) {
  *os << b.name;
}

class BalanceTest : public BillTest, public ::testing::WithParamInterface<Balance> {};

TEST_P(BalanceTest, TotalsAndAmountDue) {
  const Balance& b = GetParam();
  office.add_current("107256", "ACME TOOLS",
                     {{"PREV_BAL", "100.00"}, {"HOLD", b.hold}, {"CODE", b.code}});
  // Entries are dated 12/01, 12/02 and so on. The fixed "0" in the date holds for at most nine
  // entries.
  int day = 1;
  for (const auto& [kind, amount] : b.entries)
    office.add_service("107256", "12/0" + std::to_string(day++) + "/26", kind, amount,
                       {{"SECOND", "ENTRY"}});
  Pages pages = print(true, "107256");

  EXPECT_EQ(line(pages, 0, 23),
            layout({{0, "TOTAL FOR THE ABOVE SERVICES"}, {65, "$"}, {66, b.services_total}}));
  EXPECT_EQ(line(pages, 0, 31), layout({{56, "TOTAL"}, {65, "$"}, {66, b.total}}));
  std::string due = layout({{50, "AMOUNT DUE"}, {65, "$"}, {66, b.due}});
  if (b.credit) due = layout({{0, due}, {75, "CR"}});
  EXPECT_EQ(line(pages, 0, 39), due);
  EXPECT_EQ(field("107256", "SER_BAL").cents(), b.ser_bal);
  EXPECT_EQ(field("107256", "TPREV_BAL").cents(), b.tprev_bal);
}

// OnHold: the total is 100 + 250 + 20 = 370.00, but the amount due is 370 - 250 - 50 = 70.00, and
// SER_BAL still stores the 250.00. CodeFive: the services count as zero, so 100 + 20 = 120.00,
// less 50 is 70.00. Credit: 100 + 10 - 185.50 = -75.50.
INSTANTIATE_TEST_SUITE_P(
    Bill, BalanceTest,
    ::testing::Values(Balance{"OnHold",
                              "T",
                              "1",
                              {{"SER", "250.00"}, {"EXP", "20.00"}, {"PAY", "50.00"}},
                              "  250.00",
                              "  370.00",
                              "   70.00",
                              false,
                              25000,
                              7000},
                      Balance{"CodeFive",
                              "F",
                              "5",
                              {{"SER", "250.00"}, {"EXP", "20.00"}, {"PAY", "50.00"}},
                              "    0.00",
                              "  120.00",
                              "   70.00",
                              false,
                              0,
                              7000},
                      Balance{"Credit",
                              "F",
                              "1",
                              {{"SER", "10.00"}, {"PAY", "185.50"}},
                              "   10.00",
                              "  110.00",
                              "  -75.50",
                              true,
                              1000,
                              -7550}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BillTest, CodeFiveStillListsItsServices) {
  office.add_current("107256", "ACME TOOLS", {{"CODE", "5"}});
  office.add_service("107256", "12/01/26", "SER", "250.00", {{"SECOND", "RESEARCH"}});
  Pages pages = print(true, "107256");
  // Code "5" takes the service's amount out of the totals, but its date and text must still be
  // printed.
  EXPECT_EQ(line(pages, 0, 21), "12/01/26 - RESEARCH");
}

TEST_F(BillTest, CasefileWithoutEntriesPrintsTheThreeNoTexts) {
  office.add_current("107256", "ACME TOOLS", {{"PREV_BAL", "42.50"}});
  // An entry under the next number shows that entries are matched by the casefile's own number:
  // its 99.00 must appear nowhere on this bill.
  office.add_service("107257", "12/01/26", "SER", "99.00", {{"SECOND", "OTHER CASEFILE"}});
  Pages pages = print(true, "107256");

  auto expected = support::firm_letterhead();
  expected.insert({
      {10, layout({{4, "ACME TOOLS"}, {51, "File number - 107256"}})},
      {11, layout({{51, "Ref:"}})},
      {12, layout({{51, "Billing date: 12/22/26"}})},
      {14, "    ATTEN:"},
      {16, layout({{0, "PREVIOUS MONTH'S BALANCE"}, {65, "$"}, {66, "   42.50"}})},
      {19, layout({{0, "DATE"}, {11, "PROFESSIONAL SERVICES RENDERED"}})},
      {21, layout({{12, "(NO BILLABLE TIME THIS MONTH)"}})},
      {23, layout({{0, "TOTAL FOR THE ABOVE SERVICES"}, {65, "$"}, {66, "    0.00"}})},
      {25, "DATE        OUT OF POCKET EXPENSES"},
      {27, layout({{12, "(NO BILLABLE EXPENSES THIS MONTH)"}})},
      {29, layout({{0, "TOTAL FOR THE ABOVE EXPENSES"}, {65, "$"}, {66, "    0.00"}})},
      {31, layout({{56, "TOTAL"}, {65, "$"}, {66, "   42.50"}})},
      {33, layout({{40, "PAYMENT RECEIVED"}})},
      {35, layout({{40, "(NO PAYMENT RECEIVED)"}, {65, "$"}, {66, "    0.00"}})},
      {37, layout({{50, "AMOUNT DUE"}, {65, "$"}, {66, "   42.50"}})},
      {59, layout({{15, "NOTE: LEGAL FEES ARE CHARGED AS A COURTESY AND ARE"}})},
      {60, layout({{20, "DUE-NO LATER THAN-THE 10TH OF THE MONTH"}})},
  });
  expect_page(pages, 0, expected);
  EXPECT_EQ(field("107256", "TPREV_BAL").cents(), 4250);
}

TEST_F(BillTest, NoPaymentsWithOtherEntriesKeepsThePaymentTotalLine) {
  office.add_current("107256", "ACME TOOLS");
  office.add_service("107256", "12/01/26", "EXP", "12.00", {{"SECOND", "COPIES"}});
  Pages pages = print(true, "107256");
  EXPECT_EQ(line(pages, 0, 35), layout({{40, "(NO PAYMENT RECEIVED)"}}));
  EXPECT_EQ(line(pages, 0, 37), layout({{40, "TOTAL PAYMENTS"}, {65, "$"}, {66, "    0.00"}}));
  EXPECT_EQ(line(pages, 0, 39), layout({{50, "AMOUNT DUE"}, {65, "$"}, {66, "   12.00"}}));
}

// Ten services stand on the statement; the eleventh moves them all to the
// attached list.
class ServiceLimitTest : public BillTest, public ::testing::WithParamInterface<int> {};

TEST_P(ServiceLimitTest, TenOnTheStatementElevenAttached) {
  const int n = GetParam();
  office.add_current("107256", "ACME TOOLS");
  for (int i = 1; i <= n; ++i)
    office.add_service("107256", december(i), "SER", "10.00",
                       {{"SECOND", "CALL " + std::to_string(i)}});
  Pages pages = print(true, "107256");
  auto entry = [](int i) { return december(i) + " - CALL " + std::to_string(i); };
  // n services of 10.00 each: 10 gives "100.00" and 11 gives "110.00". The two blanks put before
  // it below fill the eight columns, which holds for n from 10 to 99.
  const std::string total = std::to_string(n) + "0.00";
  if (n <= 10) {
    for (int i = 1; i <= n; ++i) EXPECT_EQ(line(pages, 0, 20 + i), entry(i));
    EXPECT_EQ(line(pages, 0, 22 + n),
              layout({{0, "TOTAL FOR THE ABOVE SERVICES"}, {65, "$"}, {66, "  " + total}}));
    EXPECT_EQ(line(pages, 0, 24 + n), "DATE        OUT OF POCKET EXPENSES");
    EXPECT_EQ(pages_with_text(pages), 1u);
  } else {
    EXPECT_EQ(line(pages, 0, 21), layout({{12, "(SEE ATTACHED LIST)"}}));
    EXPECT_EQ(line(pages, 0, 23),
              layout({{0, "TOTAL FOR THE ABOVE SERVICES"}, {65, "$"}, {66, "  " + total}}));
    std::map<size_t, std::string> attached{{3, "DATE       PROFESSIONAL SERVICES RENDERED"}};
    for (int i = 1; i <= n; ++i) attached[static_cast<size_t>(4 + i)] = entry(i);
    expect_page(pages, 1, attached);
    EXPECT_EQ(pages_with_text(pages), 2u);
  }
}

// The two sides of the limit: the last count that fits and the first that does not.
INSTANTIATE_TEST_SUITE_P(Bill, ServiceLimitTest, ::testing::Values(10, 11));

// The payments of 10, 20, 30 and 40 add up to the previous balance of 100.00, so the amount due
// comes out at exactly zero and carries no "CR".
TEST_F(BillTest, FourPaymentsGoToTheAttachedList) {
  office.add_current("107256", "ACME TOOLS", {{"PREV_BAL", "100.00"}});
  for (int i = 1; i <= 4; ++i)
    office.add_service("107256", "12/0" + std::to_string(i) + "/26", "PAY",
                       std::to_string(i) + "0.00", {{"SECOND", "Payment"}});
  Pages pages = print(true, "107256");

  EXPECT_EQ(line(pages, 0, 35), layout({{40, "(SEE ATTACHED)"}}));
  EXPECT_EQ(line(pages, 0, 37), layout({{40, "TOTAL PAYMENTS"}, {65, "$"}, {66, "  100.00"}}));
  EXPECT_EQ(line(pages, 0, 39), layout({{50, "AMOUNT DUE"}, {65, "$"}, {66, "    0.00"}}));
  // Without services or expenses attached the payments begin on line 2.
  expect_page(pages, 1,
              {{2, "DATE        PAYMENT"},
               {4, layout({{0, "12/01/26 - "}, {12, "   10.00"}})},
               {5, layout({{0, "12/02/26 - "}, {12, "   20.00"}})},
               {6, layout({{0, "12/03/26 - "}, {12, "   30.00"}})},
               {7, layout({{0, "12/04/26 - "}, {12, "   40.00"}})}});
}

TEST_F(BillTest, AttachedListBreaksAfterLine55WithoutRepeatingTheHeading) {
  office.add_current("107256", "ACME TOOLS");
  // 51 services fill lines 5 to 55; the 52nd begins the next page on line 1,
  // the six expenses follow two lines below it.
  for (int i = 1; i <= 52; ++i)
    office.add_service("107256", "12/01/26", "SER", "1.00",
                       {{"SECOND", "ITEM " + std::to_string(i)}});
  for (int i = 1; i <= 6; ++i)
    office.add_service("107256", "12/02/26", "EXP", "1.00",
                       {{"SECOND", "COST " + std::to_string(i)}});
  Pages pages = print(false, "107256");

  EXPECT_EQ(line(pages, 0, 21), layout({{12, "(SEE ATTACHED LIST)"}}));
  EXPECT_EQ(line(pages, 0, 27), layout({{12, "(SEE ATTACHED LIST)"}}));
  EXPECT_EQ(line(pages, 1, 3),
            layout({{0, "DATE       PROFESSIONAL SERVICES RENDERED"}, {51, "INDIV HOURS"}}));
  // The blank at the end of the expected text keeps "ITEM 1" from also matching "ITEM 10" and the
  // like. Only the start of the line is compared, since the preview prints figures further right.
  EXPECT_EQ(base::substr(line(pages, 1, 5), 1, 18), "12/01/26 - ITEM 1 ");
  EXPECT_EQ(base::substr(line(pages, 1, 55), 1, 19), "12/01/26 - ITEM 51 ");
  EXPECT_EQ(base::substr(line(pages, 2, 1), 1, 19), "12/01/26 - ITEM 52 ");
  EXPECT_EQ(line(pages, 2, 3), "DATE        EXPENSES");
  for (int i = 1; i <= 6; ++i)
    EXPECT_EQ(line(pages, 2, static_cast<size_t>(4 + i)),
              layout({{0, "12/02/26 - COST " + std::to_string(i)}, {65, "$"}, {66, "    1.00"}}));
  EXPECT_EQ(pages_with_text(pages), 3u);
}

TEST_F(BillTest, PreviewShowsRateHoursAndAmountsAndStoresOnlyTheAmountDue) {
  // The month's balances start at 1.00, 2.00 and 3.00, values the entries could not produce, so
  // that any write by the preview would show.
  add_acme({{"PREV_BAL", "100.00"}, {"SER_BAL", "1.00"}, {"EXP_BAL", "2.00"}, {"PAY_BAL", "3.00"}});
  Pages pages = print(false, "107256");

  EXPECT_EQ(line(pages, 0, 19),
            layout({{0, "DATE"}, {11, "PROFESSIONAL SERVICES RENDERED"}, {51, "INDIV HOURS"}}));
  EXPECT_EQ(line(pages, 0, 21), layout({{0, "12/01/26 - CONFERENCE CLIENT"},
                                        {53, "125"},
                                        {57, " 2.00"},
                                        {65, "$"},
                                        {66, "  250.00"}}));
  EXPECT_EQ(line(pages, 0, 27),
            layout({{0, "12/03/26 - FILING FEE"}, {65, "$"}, {66, "   20.00"}}));
  // The preview puts TOTAL at column 54, the client bill at 56.
  EXPECT_EQ(line(pages, 0, 31), layout({{54, "TOTAL"}, {65, "$"}, {66, "  370.00"}}));
  EXPECT_EQ(line(pages, 0, 39), layout({{50, "AMOUNT DUE"}, {65, "$"}, {66, "  320.00"}}));
  // The note about legal fees belongs to the client bill; the preview leaves both lines empty.
  EXPECT_EQ(line(pages, 0, 59), "");
  EXPECT_EQ(line(pages, 0, 60), "");

  EXPECT_EQ(field("107256", "SER_BAL").cents(), 100);
  EXPECT_EQ(field("107256", "EXP_BAL").cents(), 200);
  EXPECT_EQ(field("107256", "PAY_BAL").cents(), 300);
  EXPECT_EQ(field("107256", "TPREV_BAL").cents(), 32000);
}

// A casefile no longer in CURRENT (the client array can be older than the
// table): both documents name it under the letterhead and write nothing,
// the client bill too, though SERVICE still holds entries under its number.
class MissingCasefileTest : public BillTest, public ::testing::WithParamInterface<bool> {};

TEST_P(MissingCasefileTest, NamesTheNumberAndWritesNothing) {
  // Another casefile with a known balance stands in the table, to show that a failed search
  // changes no neighbouring record.
  office.add_current("107256", "ACME TOOLS", {{"TPREV_BAL", "5.00"}});
  office.add_service("107300", "12/01/26", "SER", "99.00", {{"SECOND", "ORPHAN"}});
  Pages pages = print(GetParam(), "107300");

  auto expected = support::firm_letterhead();
  expected[14] = "    Can't find -> 107300";
  expect_page(pages, 0, expected);
  // No form feed follows the message, unlike a finished statement.
  EXPECT_EQ(office.printed().find('\f'), std::string::npos);
  // Checked before field() is called, because field() selects CURRENT itself.
  EXPECT_EQ(office.db.current().alias(), "CURRENT");
  EXPECT_EQ(field("107256", "TPREV_BAL").cents(), 500);
  // No record was added for the unknown number.
  EXPECT_EQ(office.db.current().reccount(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Bill, MissingCasefileTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Bill" : "Preview"; });

TEST(Money, EightColumnsRightAlignedWithSign) {
  EXPECT_EQ(billing::money(base::Decimal::from_int(100)), "  100.00");
  EXPECT_EQ(billing::money(base::Decimal::from_cents(-7550)), "  -75.50");
  // 99999.99 fills the eight columns exactly; it is the largest positive amount that fits.
  EXPECT_EQ(billing::money(base::Decimal::from_cents(9999999)), "99999.99");
  // Too wide for eight columns: printed whole, never as stars.
  EXPECT_EQ(billing::money(base::Decimal::from_cents(12345678)), "123456.78");
}

}  // namespace
