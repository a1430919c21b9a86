// The entry list and the client summary, read back from the printed pages.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/text.h"
#include "billing/entry_list.h"
#include "support/office.h"
#include "support/screen_steps.h"
#include "ui/keys.h"

namespace {

namespace k = ui::keys;
using support::answer;
using support::expect_page;
using support::layout;
using support::line;
using support::Pages;

// Each code is written as two literals because a hex escape takes in all the hex digits that
// follow it, and E and F are hex digits: "\x1bE" would be read as one number too large for a char.
const std::string kBold =
                      "\x1b"
                      "E",
                  kPlain =
                      "\x1b"
                      "F";

// The printed pages without the empty one that the closing carriage return
// opens after the last form feed.
Pages printed_pages(const support::TestOffice& o) {
  // Page counts in the tests rest on this trimming. It works only from the end, so an empty page
  // between printed ones stays and still counts. A page goes when it has no lines or a single
  // empty one.
  Pages pages = o.pages();
  while (!pages.empty() && pages.back().size() <= 1 &&
         (pages.back().empty() || pages.back()[0].empty()))
    pages.pop_back();
  return pages;
}

// ------------------------------------------------------------ entry list

class EntryList : public ::testing::Test {
 protected:
  void SetUp() override { o.open_clients(); }
  // The Enter is queued before the list starts and answers its printer prompt. The list has to
  // return by itself, so a test that stops at the prompt or leaves with Esc calls play directly.
  Pages print() {
    o.key(k::Enter);
    EXPECT_TRUE(o.play([&] { billing::BB6(o.run); }));
    return printed_pages(o);
  }
  // n service entries of one casefile, E1 to En, one a day from 01/01/26.
  void entries(const std::string& number, int n) {
    // The dates rise with the numbers, so the order by date within the casefile is also E1 to En.
    // With n = 50 the last entry is E50 on day(49), 02/19/26.
    for (int i = 0; i < n; ++i)
      o.add_service(number, day(i), "SER", "10.00", {{"SECOND", "E" + std::to_string(i + 1)}});
  }
  static std::string day(int i) { return (*base::Date::from_ymd(2026, 1, 1) + i).mdy(); }
  support::TestOffice o;
};

const std::string kTitle = layout({{25, "Billing entries as of 12/22/26"}});

// The entries are added out of order, by casefile and by date, so the expected page shows the
// order the list is printed in and not the order of entry.
TEST_F(EntryList, PrintsEveryEntryUnderItsCasefile) {
  o.add_service("200002", "12/03/26", "PAY", "100.00", {{"SECOND", "Payment"}});
  o.add_service("100001", "12/05/26", "EXP", "20.00", {{"SECOND", "Filing fee"}});
  o.add_service("100001", "12/01/26", "SER", "312.50",
                {{"SECOND", "Conference client"}, {"HOURLYRATE", "125"}, {"HOURS", "2.50"}});
  Pages pages = print();
  // The rest of a line holds the kind, the rate in three columns, the amount in seven and the
  // hours after a star. Free places before the amount are filled with dollar signs: 20.00 becomes
  // $$20.00, while 312.50 leaves room for one.
  auto entry = [](const std::string& date, const std::string& second, const std::string& rest) {
    return "  " + date + " " + base::pad(second, 41) + " " + rest;
  };
  expect_page(pages, 0,
              {{1, kTitle},
               {4, "100001"},
               {5, entry("12/01/26", "Conference client", "SER 125 $312.50 *2.50")},
               {6, entry("12/05/26", "Filing fee", "EXP   0 $$20.00 *0.00")},
               {7, "200002"},
               {8, entry("12/03/26", "Payment", "PAY   0 $100.00 *0.00")}});
  EXPECT_EQ(pages.size(), 1u);
  // The carriage return after the last form feed is what opens the extra page that printed_pages
  // drops.
  EXPECT_EQ(o.printed().substr(o.printed().size() - 2), "\f\r");
  EXPECT_EQ(o.screen.save(0, 0, 23, 79).cells, o.run.SCR_LOGO.cells);
  EXPECT_EQ(o.db.current().alias(), "CURRENT");
}

TEST_F(EntryList, ShowsThePromptAndEscPrintsNothing) {
  o.add_service("100001", "12/01/26", "SER", "10.00");
  // With no key queued, play gives false once the list waits at its prompt, which leaves the
  // prompt on the screen to be read. The next play starts the list afresh.
  EXPECT_FALSE(o.play([&] { billing::BB6(o.run); }));
  EXPECT_EQ(o.text(13, 20, 31), "Position printer and hit return");
  EXPECT_EQ(o.text(11, 5, 1), "┌");
  EXPECT_EQ(o.text(17, 74, 1), "┘");
  o.key(k::Esc);
  EXPECT_TRUE(o.play([&] { billing::BB6(o.run); }));
  EXPECT_TRUE(o.printed().empty());
  EXPECT_EQ(o.screen.save(0, 0, 23, 79).cells, o.run.SCR_LOGO.cells);
}

TEST_F(EntryList, AnEmptyTablePrintsTheTitleAndTheFormFeed) {
  Pages pages = print();
  EXPECT_EQ(pages.size(), 1u);
  expect_page(pages, 0, {{1, kTitle}});
}

// 12345.00 has eight characters and the mask seven. The amount is printed without a dollar sign
// and pushes the hours one column to the right, where cutting it would show a wrong sum.
TEST_F(EntryList, AnAmountTooWideForTheMaskIsPrintedWhole) {
  o.add_service("100001", "12/01/26", "EXP", "12345.00", {{"SECOND", "Expert"}});
  Pages pages = print();
  EXPECT_EQ(line(pages, 0, 5), "  12/01/26 " + base::pad("Expert", 41) + " EXP   0 12345.00 *0.00");
}

// Where a casefile of n entries (header on line 4, entries from line 5)
// ends, and where the next casefile stands.
struct Break {
  int entries;
  size_t last_page, last_line;  // the first casefile's last entry
  size_t next_page, next_line;  // the second casefile's number
};

// GoogleTest finds this by the type of its argument, so it must stay in the same namespace as
// Break. Without it a failing case would be shown as raw bytes.
void PrintTo(const Break& b, std::ostream* os) {
  *os << b.entries << " entries";
}

// TEST_P needs both bases: EntryList brings the office and the helpers, WithParamInterface brings
// GetParam.
class EntryListPages : public EntryList, public ::testing::WithParamInterface<Break> {};

TEST_P(EntryListPages, BreakAfterLine56) {
  const Break b = GetParam();
  entries("100001", b.entries);
  entries("200002", 1);
  Pages pages = print();
  const std::string last = "  " + day(b.entries - 1) + " " +
                           base::pad("E" + std::to_string(b.entries), 41) +
                           " SER   0 $$10.00 *0.00";
  EXPECT_EQ(line(pages, b.last_page, b.last_line), last);
  EXPECT_EQ(line(pages, b.next_page, b.next_line), "200002");
  // Thirteen characters are two blanks, the eight of the date, one blank and E1, so the rest of
  // the entry is not compared.
  EXPECT_EQ(line(pages, b.next_page, b.next_line + 1).substr(0, 13), "  01/01/26 E1");
  // Nothing else on the page after the last entry, and lines 0 are blank.
  for (size_t n = b.last_line + 1; b.last_page != b.next_page && n < pages[b.last_page].size(); ++n)
    EXPECT_EQ(line(pages, b.last_page, n), "") << n;
  EXPECT_EQ(pages.size(), b.next_page + 1);
  if (b.next_page == 1) {
    EXPECT_EQ(line(pages, 1, 0), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, EntryListPages,
                         ::testing::Values(Break{50, 0, 54, 0, 55},  // ends on 54: next on 55
                                           Break{51, 0, 55, 1, 1},   // ends on 55
                                           Break{52, 0, 56, 1, 1},   // ends on 56
                                           Break{53, 1, 1, 1, 2}));  // runs over the page

// ------------------------------------------------------------ client summary

class ClientSummary : public ::testing::Test {
 protected:
  void SetUp() override {
    o.open_clients();
    // Known codes are set here so that the expected lines can contain them exactly where the
    // report switches bold on and off.
    o.run.pr.PR_ONBOLD = kBold;
    o.run.pr.PR_OFFBOLD = kPlain;
    support::set_firm(o);
  }
  void casefile(const std::string& number, const std::string& name, const std::string& ref,
                const std::string& prev_bal) {
    o.add_current(number, name,
                  {{"CSTREET", "12 ELM STREET"},
                   {"CCITY_ST", "DALLAS TX 75201"},
                   {"CONTACT", "J. DOE"},
                   {"REFERENCE", ref},
                   {"PREV_BAL", prev_bal}});
  }
  // Types the name, confirms, readies the printer, then leaves with Esc.
  Pages summary(const std::string& name) {
    // The Y fills its one-letter field and moves on by itself, so the Enter that follows it is the
    // key the printer prompt waits for. After the report the name prompt comes back, and the Esc
    // leaves it.
    answer(o, {name, "Y"});
    o.key(k::Esc);
    EXPECT_TRUE(o.play([&] { billing::BB3(o.run); }));
    return printed_pages(o);
  }
  // The money must come already padded to eight characters, as "  120.00", because it is placed by
  // its left edge at column 66.
  static std::string casefile_line(const std::string& number, const std::string& ref,
                                   const std::string& money) {
    return layout({{5, "VUK" + number}, {16, ref}, {65, "$"}, {66, money}});
  }
  support::TestOffice o;
};

// A line with the bold-on code sent at column `col`.
std::string bold(std::string text, size_t col) {
  // The padding comes first because insert throws when the position lies past the end of the
  // string. The code takes two characters, so text after it sits two places further in the string
  // than its column: the dollar sign of column 65 is at index 67.
  if (text.size() < col) text.resize(col, ' ');
  return text.insert(col, kBold);
}

// On a page with the TOTAL line this line carries no code of its own: bold is switched on at TOTAL
// and stays on until the end of the second footer line. A page without TOTAL switches it on here
// instead.
const std::string kFoot1 = layout({{15, "NOTE: LEGAL FEES ARE CHARGED AS A COURTESY AND ARE"}});
const std::string kFoot2 = layout({{20, "DUE-NO LATER THAN-THE 10TH OF THE MONTH"}});

TEST_F(ClientSummary, ListsTheClientsCasefilesAndTheTotal) {
  // SMI is enough to find the client, but the casefiles are then taken by the whole name. The
  // total is 120.00 + 80.00 = 200.00, without the 500.00 of SMITH JOHNNY.
  casefile("100001", "SMITH JOHN", "CLAIM 1", "120.00");
  casefile("100002", "SMITH JOHNNY", "OTHER", "500.00");  // begins alike, another client
  casefile("100003", "SMITH JOHN", "CLAIM 3", "80.00");
  casefile("100000", "ADAMS SUE", "X", "1.00");
  Pages pages = summary("SMI");

  auto expected = support::firm_letterhead();
  expected.insert({
      {10, layout({{5, "SMITH JOHN"}})},
      {11, layout({{5, "12 ELM STREET"}})},
      {12, layout({{5, "DALLAS TX 75201"}, {51, "Billing date: 12/22/26"}})},
      {14, layout({{5, "ATTEN: J. DOE"}})},
      {17, bold(layout({{5, "TOTAL AMOUNT DUE FOR ALL OF THE BELOW LISTED ACCOUNTS ---->"},
                        {65, "$"},
                        {66, "  200.00"}}),
                5) +
               kPlain},
      {19, layout({{29, "SUMMARY BILLING REPORT"}})},
      {21, layout({{5, "FILE #"}, {16, "REFERENCE"}, {63, "ACCT. TOTAL"}})},
      {22, layout({{5, "======"}, {16, "========="}, {63, "==========="}})},
      {24, casefile_line("100001", "CLAIM 1", "  120.00")},
      {26, casefile_line("100003", "CLAIM 3", "   80.00")},
      {27, layout({{65, "---------"}})},
      {29, bold(layout({{59, "TOTAL"}, {65, "$"}, {66, "  200.00"}}), 59)},
      {59, kFoot1},
      {60, kFoot2 + kPlain},
  });
  expect_page(pages, 0, expected);
  EXPECT_EQ(pages.size(), 1u);
  // CURRENT is given back in number order.
  EXPECT_EQ(o.db.current().alias(), "CURRENT");
  // Order 1 is the one by file number. Were another order left selected, a later search for a file
  // number would look in the wrong index.
  EXPECT_EQ(o.db.current().order(), 1);
  EXPECT_EQ(o.screen.save(0, 0, 23, 79).cells, o.run.SCR_LOGO.cells);
}

TEST_F(ClientSummary, SixteenCasefilesGoOnOnASecondPage) {
  for (int i = 1; i <= 16; ++i)
    casefile(std::to_string(100000 + i), "SMITH JOHN", "REF " + std::to_string(i), "10.00");
  Pages pages = summary("SMITH JOHN");
  ASSERT_EQ(pages.size(), 2u);
  for (int i = 1; i <= 15; ++i)
    EXPECT_EQ(line(pages, 0, static_cast<size_t>(22 + 2 * i)),
              casefile_line(std::to_string(100000 + i), "REF " + std::to_string(i), "   10.00"));
  EXPECT_EQ(line(pages, 0, 17).substr(0, 7), "     " + kBold);
  EXPECT_NE(line(pages, 0, 17).find("  160.00"), std::string::npos);
  // The dashes that close the list come one line below the last casefile of the report, so a page
  // that is continued has none.
  EXPECT_EQ(line(pages, 0, 53), "");
  EXPECT_EQ(line(pages, 0, 56), layout({{28, "(CONTINUED ON NEXT PAGE)"}}));
  EXPECT_EQ(line(pages, 0, 59), bold(kFoot1, 15));
  EXPECT_EQ(line(pages, 0, 60), kFoot2 + kPlain);
  expect_page(pages, 1,
              {{5, layout({{27, "SUMMARY REPORT SECOND PAGE"}})},
               {7, casefile_line("100016", "REF 16", "   10.00")},
               {8, layout({{65, "---------"}})},
               {10, bold(layout({{59, "TOTAL"}, {65, "$"}, {66, "  160.00"}}), 59)},
               {59, kFoot1},
               {60, kFoot2 + kPlain}});
}

TEST_F(ClientSummary, AFullSecondPageGoesOnToAThird) {
  // 15 on the first page, 24 on the second (lines 7 to 53), one on the third.
  for (int i = 1; i <= 40; ++i)
    casefile(std::to_string(100000 + i), "SMITH JOHN", "REF " + std::to_string(i), "1.00");
  Pages pages = summary("SMITH JOHN");
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(line(pages, 1, 53), casefile_line("100039", "REF 39", "    1.00"));
  EXPECT_EQ(line(pages, 1, 57), layout({{28, "(CONTINUED ON NEXT PAGE)"}}));
  EXPECT_EQ(line(pages, 2, 5), layout({{27, "SUMMARY REPORT SECOND PAGE"}}));
  EXPECT_EQ(line(pages, 2, 7), casefile_line("100040", "REF 40", "    1.00"));
  EXPECT_EQ(line(pages, 2, 10), bold(layout({{59, "TOTAL"}, {65, "$"}, {66, "   40.00"}}), 59));
}

TEST_F(ClientSummary, AnsweringNoReturnsToTheNamePrompt) {
  casefile("100001", "SMITH JOHN", "CLAIM 1", "120.00");
  answer(o, {"SMI"});
  EXPECT_FALSE(o.play([&] { billing::BB3(o.run); }));
  EXPECT_EQ(o.text(5, 25, 10), "SMITH JOHN");
  EXPECT_EQ(o.text(9, 25, 35), "Is this the correct client, Y or N?");
  answer(o, {"SMI"});
  // Only the letter is typed, without Enter. An Enter left over would reach the name prompt as an
  // empty name and end the dialogue, and play would then give true.
  o.type("N");
  EXPECT_FALSE(o.play([&] { billing::BB3(o.run); }));
  EXPECT_EQ(o.text(5, 10, 35), "Enter the name (all or part) of the");
  EXPECT_EQ(o.text(7, 10, 24), "report, ↑ to use lookup ");
  // This is the name field, which has to be blank again and not still hold SMI.
  EXPECT_EQ(o.text(10, 28, 30), std::string(30, ' '));
  EXPECT_TRUE(o.printed().empty());
}

TEST_F(ClientSummary, ANameNotFoundSaysSo) {
  casefile("100001", "SMITH JOHN", "CLAIM 1", "120.00");
  answer(o, {"jones"});  // the field takes upper case
  EXPECT_FALSE(o.play([&] { billing::BB3(o.run); }));
  EXPECT_EQ(o.text(10, 28, 5), "JONES");
  EXPECT_EQ(o.text(15, 30, 35), "No file with that name, hit any key");
  // The second run goes past the message: x is the key it waits for, and Esc then leaves the name
  // prompt that comes back.
  answer(o, {"jones"});
  o.key('x');
  o.key(k::Esc);
  EXPECT_TRUE(o.play([&] { billing::BB3(o.run); }));
  EXPECT_TRUE(o.printed().empty());
  EXPECT_EQ(o.db.current().order(), 1);
}

TEST_F(ClientSummary, EscAtThePrinterPromptPrintsNothing) {
  casefile("100001", "SMITH JOHN", "CLAIM 1", "120.00");
  answer(o, {"SMITH"});
  // One letter fills the answer and a small y counts as yes. No Enter may follow, since the
  // printer prompt would take it as its key and print.
  o.type("y");
  EXPECT_FALSE(o.play([&] { billing::BB3(o.run); }));
  EXPECT_EQ(o.text(20, 25, 32), "position printer and hit any key");
  answer(o, {"SMITH"});
  o.type("y");
  o.key(k::Esc);
  EXPECT_TRUE(o.play([&] { billing::BB3(o.run); }));
  EXPECT_TRUE(o.printed().empty());
}

TEST_F(ClientSummary, TheClientListGivesTheFirstPartOfTheName) {
  casefile("100001", "SMITH JOHN", "CLAIM 1", "120.00");
  casefile("100002", "ADAMS SUE", "X", "1.00");
  // The list is set by hand in name order, each line ending in the file number. It opens on ADAMS
  // SUE, so one Down is needed to reach SMITH JOHN.
  o.run.A1 = {"ADAMS SUE  - X          100002", "SMITH JOHN - CLAIM 1    100001"};
  // Up opens the list; Down and Enter take SMITH JOHN's line.
  o.key(k::Up);
  o.key(k::Down);
  o.key(k::Enter);
  // The choice leads to the same question as a typed name, and with no more keys the dialogue
  // waits there.
  EXPECT_FALSE(o.play([&] { billing::BB3(o.run); }));
  EXPECT_EQ(o.text(5, 25, 10), "SMITH JOHN");
  // Esc in the list leaves the dialogue.
  o.key(k::Up);
  o.key(k::Esc);
  EXPECT_TRUE(o.play([&] { billing::BB3(o.run); }));
  EXPECT_TRUE(o.printed().empty());
}

// A matching casefile is on file, so this shows that an empty name is not taken as the beginning
// of every name.
TEST_F(ClientSummary, AnEmptyNameLeaves) {
  casefile("100001", "SMITH JOHN", "CLAIM 1", "120.00");
  o.key(k::Enter);
  EXPECT_TRUE(o.play([&] { billing::BB3(o.run); }));
  EXPECT_EQ(o.screen.save(0, 0, 23, 79).cells, o.run.SCR_LOGO.cells);
}

}  // namespace
