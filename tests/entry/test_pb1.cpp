// The entry screen: what each kind draws, asks and appends to SERVICE.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text.h"
#include "entry/pb1.h"
#include "support/office.h"
#include "support/screen_steps.h"
#include "ui/keys.h"

namespace {

namespace keys = ui::keys;
using support::answer;
using support::TestOffice;

// The same four labels the Add menu shows, passed to PB1 whole; "Expenses " carries its trailing
// blank on purpose of the joined menu line, which reads "Expenses  Payments".
const std::vector<std::string> kItems = {"Return", "Service", "Expenses ", "Payments"};
// One-based positions in kItems: "Return" is 1, so "Service" is 2, "Expenses " 3 and "Payments" 4.
// Reordering kItems means changing these too.
constexpr int kService = 2, kExpense = 3, kPayment = 4;

// One SERVICE record with its fields turned to text, so that the tests compare decimals exactly,
// as in "2.50", and not through floating point.
struct Entry {
  std::string file, date, kind, second, rate, hours, amount;
};

class EntryScreen : public ::testing::Test {
 protected:
  // The tests lean on these records: "1" and "10" share their first character, so a loose search
  // for "1" could land on the wrong one, and "1" goes in first, where go_top() finds it. "CL" and
  // "OC" serve as second codes.
  void SetUp() override {
    office.open_clients();
    office.add_current("100001", "SMITH JOHN", {{"REFERENCE", "CAR WRECK"}});
    office.add_current("200002", "JONES MARY", {{"REFERENCE", "DIVORCE"}});
    office.add_two("1", "TELEPHONE CALL WITH");
    office.add_two("10", "LETTER TO");
    office.add_two("CL", "CLIENT");
    office.add_two("OC", "OPPOSING COUNSEL");
  }

  // Runs the screen over the script; true when it left by itself.
  bool run(int choice) {
    // False is the usual outcome: the script ran out while PB1 still waited for a key. The screen
    // then stands as it was at that wait, which is what the office.text() checks after a run read.
    return office.play([&] { entry::PB1(office.run, kItems, choice); });
  }

  // Snapshots a screen row at the next key wait.
  void capture_at_next_wait(int row) {
    // The hook takes its place in the script where it is called: after the hours and before the
    // "Y" it fires at the question. The lambda runs later, inside play(), so row is captured by
    // value; a reference to it would dangle by then.
    office.at_next_wait([this, row] { captured.push_back(office.row_cp437(row)); });
  }

  // Order 0 reads the table in record order, without an index, so e[0] is the first entry appended
  // and e[1] the second. The area is the office's own, and it is left at its end with order 0
  // selected.
  std::vector<Entry> entries() {
    std::vector<Entry> out;
    data::Area& s = office.db["SERVICE"];
    s.set_order(0);
    for (s.go_top(); !s.eof(); s.skip()) {
      // SECOND is trimmed of the blanks that fill up its field. The rate is printed without
      // decimals, while hours and amount keep their two.
      out.push_back({s.str("FILE_NMBR"), s.date("DATE").mdy(), s.str("KIND"),
                     base::rtrim(s.str("SECOND")), s.num("HOURLYRATE").to_string(0),
                     s.num("HOURS").to_string(), s.num("AMOUNT").to_string()});
    }
    return out;
  }

  // One service entry: date, rate (Enter keeps it), casefile, codes, hours.
  void type_service(std::string_view date, std::string_view rate, std::string_view file,
                    std::string_view one, std::string_view two, std::string_view hours) {
    // Stops at the question, so that a test can place a capture or another answer there. An empty
    // string is Enter alone, which keeps the default standing in the field.
    answer(office, {date, rate, file, one, two, hours});
  }

  // The same entry, answered "Y" at the question.
  void post_service(std::string_view date, std::string_view rate, std::string_view file,
                    std::string_view one, std::string_view two, std::string_view hours) {
    type_service(date, rate, file, one, two, hours);
    answer(office, {"Y"});
  }

  // GoogleTest builds a new fixture for each test, so SERVICE starts empty and the entry counts
  // below are absolute.
  TestOffice office;
  // Rows in the order of their waits, one byte to a cell in code page 437, so an offset into the
  // string is a screen column.
  std::vector<std::string> captured;
};

// The height of the form follows from its prompts: they start on row 6, and a blank row and the
// bottom line come after them. Six prompts put the bottom on row 13, five on row 12, three on row
// 10.
TEST_F(EntryScreen, EachKindDrawsItsFramedForm) {
  struct Case {
    int choice;
    std::string title;
    int bottom;
    std::vector<std::string> prompts;
  };
  const Case cases[] = {
      {kService,
       "SERVICE ENTRIES",
       13,
       {"ENTER DATE", "ENTER HOURLY RATE", "ENTER FILE:NMBR", "ENTER FIRST CODE",
        "ENTER SECOND CODE", "ENTER HOURS"}},
      {kExpense,
       "EXPENSE ENTRIES",
       12,
       {"ENTER DATE", "ENTER FILE:NMBR", "ENTER FIRST CODE", "ENTER SECOND CODE", "ENTER AMOUNT"}},
      {kPayment, "PAYMENT ENTRIES", 10, {"ENTER DATE", "ENTER FILE:NMBR", "ENTER PAYMENT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    // No key is queued, so the run ends at its first wait with the bare form on the screen.
    EXPECT_FALSE(run(c.choice));  // waits on the date
    EXPECT_EQ(office.text(2, 0, 2), "╔═");
    // The three titles are 15 characters long, so one column and one width serve for them.
    EXPECT_EQ(office.text(3, 32, 15), c.title);
    EXPECT_EQ(office.text(4, 0, 2), "╠═");
    EXPECT_EQ(office.text(5, 68, 10), "-DEFAULTS-");
    for (size_t i = 0; i < c.prompts.size(); ++i) {
      int row = 6 + static_cast<int>(i);
      // The prompt is padded to 18 from column 2, which puts its colon in column 20 and the field
      // in column 21. The colon in column 67 belongs to the defaults, whose values start in column
      // 69.
      EXPECT_EQ(office.text(row, 2, 19), base::pad(c.prompts[i], 18) + ":");
      EXPECT_EQ(office.text(row, 67, 1), ":");
    }
    EXPECT_EQ(office.text(c.bottom - 1, 0, 3), "║  ");
    EXPECT_EQ(office.text(c.bottom, 0, 2), "╚═");
    EXPECT_EQ(office.text(c.bottom, 79, 1), "╝");
    // The date starts with just its slashes; today, 12/22/26 in this office, is not offered as a
    // default.
    EXPECT_EQ(office.text(6, 21, 8), "  /  /  ");
  }
}

TEST_F(EntryScreen, ServiceShowsAndStoresHoursTimesRate) {
  type_service("122226", "", "100001", "1", "CL", "2.5");
  // Queued between the hours and the "Y", so it sees row 17 while the question is up; by the end
  // of the run the screen has gone on to the next entry.
  capture_at_next_wait(17);
  answer(office, {"Y"});
  EXPECT_FALSE(run(kService));

  ASSERT_EQ(captured.size(), 1u);
  const std::string title = "12/22/26 - TELEPHONE CALL WITH CLIENT $";
  // The line is centred with its amount. "312.50" is six characters long, so the text begins half
  // of that, 3 columns, left of where the title alone would.
  const int col = base::CENTER(title) - 3;
  EXPECT_EQ(captured[0].substr(static_cast<size_t>(col), title.size() + 6), title + "312.50");
  // The name and the REFERENCE of the casefile are joined by a hyphen, two columns after the
  // six-digit number that starts in column 21.
  EXPECT_EQ(office.text(8, 29, 20), "SMITH JOHN-CAR WRECK");
  auto e = entries();
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].file, "100001");
  EXPECT_EQ(e[0].date, "12/22/26");
  EXPECT_EQ(e[0].kind, "SER");
  EXPECT_EQ(e[0].second, "TELEPHONE CALL WITH CLIENT");
  EXPECT_EQ(e[0].rate, "125");
  EXPECT_EQ(e[0].hours, "2.50");
  EXPECT_EQ(e[0].amount, "312.50");
}

// 999 x 99.99 = 99,890.01. The comma is for the question alone; the stored amount reads back as
// 99890.01.
TEST_F(EntryScreen, LargestServiceShowsItsThousandsComma) {
  type_service("122226", "999", "100001", "1", "CL", "99.99");
  capture_at_next_wait(17);
  answer(office, {"Y"});
  EXPECT_FALSE(run(kService));
  ASSERT_EQ(captured.size(), 1u);
  EXPECT_NE(captured[0].find("CLIENT $99,890.01"), std::string::npos) << captured[0];
  auto e = entries();
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].amount, "99890.01");
}

// The first entry leaves 12/15/26, 150, 200002 and 1.25 behind. The second answers those four with
// a bare Enter and is stored as 150 x 1.25 = 187.50.
TEST_F(EntryScreen, NextEntryKeepsDateRateCasefileAndHoursButNotTheCodes) {
  post_service("121526", "150", "200002", "10", "OC", "1.25");
  // The second entry: Enter keeps every default; the codes must be typed.
  capture_at_next_wait(6);
  post_service("", "", "", "1", "CL", "");
  EXPECT_FALSE(run(kService));

  ASSERT_EQ(captured.size(), 1u);
  // Column 21 is the field and column 69 the defaults column; the kept date has to stand in both
  // before a key of the second entry is read.
  EXPECT_EQ(captured[0].substr(21, 8), "12/15/26");
  EXPECT_EQ(captured[0].substr(69, 8), "12/15/26");
  auto e = entries();
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[1].date, "12/15/26");
  EXPECT_EQ(e[1].rate, "150");
  EXPECT_EQ(e[1].file, "200002");
  EXPECT_EQ(e[1].hours, "1.25");
  EXPECT_EQ(e[1].amount, "187.50");
  EXPECT_EQ(e[1].second, "TELEPHONE CALL WITH CLIENT");
}

TEST_F(EntryScreen, AfterAnEntryTheCodeFieldsAreEmpty) {
  post_service("121526", "", "100001", "10", "OC", "1");
  EXPECT_FALSE(run(kService));  // waits on the next date
  // The full picture also shows what must be gone: row 17, where the question stood, is background
  // again. The date, the rate, the casefile with its name and the hours stand in both columns, and
  // the two code rows are blank in both.
  EXPECT_TRUE(support::screen_is(office.shot_now(), R"(
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
╔══════════════════════════════════════════════════════════════════════════════╗
║                               SERVICE ENTRIES                                ║
╠══════════════════════════════════════════════════════════════════════════════╣
║                                                                   -DEFAULTS- ║
║ ENTER DATE        :12/15/26                                      : 12/15/26  ║
║ ENTER HOURLY RATE : 125                                          :  125      ║
║ ENTER FILE:NMBR   :100001  SMITH JOHN-CAR WRECK                  : 100001    ║
║ ENTER FIRST CODE  :                                              :           ║
║ ENTER SECOND CODE :                                              :           ║
║ ENTER HOURS       : 1.00                                         :  1.00     ║
║                                                                              ║
╚══════════════════════════════════════════════════════════════════════════════╝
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
}

TEST_F(EntryScreen, FirstCodeOneIsSoughtWithTwoBlanks) {
  // Without a code "1", a typed 1 must not find 10 or 1A.
  office.db["TWO"].go_top();
  // go_top() stands on code "1", the first one SetUp added. Deleting only marks the record; pack()
  // takes it out of the table.
  office.db["TWO"].delete_record();
  office.db["TWO"].pack();
  office.add_two("1A", "MEMO TO");
  // The first "1" finds nothing and the first code is asked again, which "10" answers. Had "1"
  // matched 10 or 1A, "10" would have gone to the second code and the rest of the script would be
  // out of step.
  answer(office, {"122226", "", "100001", "1", "10", "CL", "1", "Y"});
  EXPECT_FALSE(run(kService));
  auto e = entries();
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].second, "LETTER TO CLIENT");
}

// Up on either code opens its list; the picked code stands in its field
// and in the defaults column, and its description is sought in TWO.
TEST_F(EntryScreen, CodesPickedFromTheListsShowInTheirFields) {
  // The last four characters of a line are its code, padded with blanks: "10  ", "1   ", "CL  ",
  // "OC  ". The codes must be in TWO as well, since the descriptions are sought there.
  office.run.A2 = {"LETTER TO            10  ", "TELEPHONE CALL WITH  1   "};
  office.run.A3 = {"CLIENT               CL  ", "OPPOSING COUNSEL     OC  "};
  answer(office, {"122226", "", "100001"});
  office.key(keys::Up);  // first-code list: the second line
  office.key(keys::Down);
  office.key(keys::Enter);
  office.key(keys::Up);  // second-code list: the first line
  office.key(keys::Enter);
  // Gives the hours but no answer, so the run stops at the question with both codes and the joined
  // description still on the screen.
  answer(office, {"1"});
  EXPECT_FALSE(run(kService));  // waits on the answer
  EXPECT_EQ(office.text(9, 21, 4), "1   ");
  EXPECT_EQ(office.text(9, 26, 19), "TELEPHONE CALL WITH");
  EXPECT_EQ(office.text(9, 69, 4), "1   ");
  // Row 10 shows the second code, but the text beside it is the whole description so far, first
  // and second part joined.
  EXPECT_EQ(office.text(10, 21, 4), "CL  ");
  EXPECT_EQ(office.text(10, 26, 26), "TELEPHONE CALL WITH CLIENT");
  EXPECT_EQ(office.text(10, 69, 4), "CL  ");
}

// A code typed over the "->" of a free description left from before is
// cut to its first character, and that is what its field shows.
TEST_F(EntryScreen, CodeTypedOverTheArrowIsCutToItsFirstCharacter) {
  answer(office, {"122226", "", "100001"});
  office.key(keys::Down);
  answer(office, {"REVIEW"});
  office.key(keys::Esc);              // on the second code: back to the date, "->" kept
  answer(office, {"", "", "", "1"});  // date, rate, casefile kept; "1" over "->  ": "1>  "
  EXPECT_FALSE(run(kService));        // waits on the second code
  // All four cells are compared, so a ">" left in the second one would fail here. The description
  // on the next line shows that the cut code was also the one looked up.
  EXPECT_EQ(office.text(9, 21, 4), "1   ");
  EXPECT_EQ(office.text(9, 26, 19), "TELEPHONE CALL WITH");
}

// Down on the first code asks for free text in place of a code. A second code can still follow:
// its description is added after one blank, giving "REVIEW OF FILE CLIENT".
TEST_F(EntryScreen, FreeFirstDescriptionIsStoredAsTyped) {
  answer(office, {"122226", "", "100001"});
  office.key(keys::Down);
  answer(office, {"REVIEW OF FILE", "CL", "1", "Y"});
  EXPECT_FALSE(run(kService));
  auto e = entries();
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].second, "REVIEW OF FILE CLIENT");
}

// With free text for both parts, each code field holds "->" padded to four, and row 10 shows the
// two texts joined by one blank.
TEST_F(EntryScreen, FreeDescriptionsShowTheArrowInTheCodeColumn) {
  answer(office, {"122226", "", "100001"});
  office.key(keys::Down);
  answer(office, {"REVIEW OF FILE"});
  office.key(keys::Down);
  answer(office, {"AND NOTES"});
  EXPECT_FALSE(run(kService));  // waits on the hours
  EXPECT_EQ(office.text(9, 21, 4), "->  ");
  EXPECT_EQ(office.text(10, 21, 4), "->  ");
  EXPECT_EQ(office.text(10, 26, 24), "REVIEW OF FILE AND NOTES");
}

// An expense asks for neither rate nor hours, and both are stored as zero. A small "y" confirms as
// well as a capital one, and 45.1 is stored as 45.10.
TEST_F(EntryScreen, ExpenseStoresTheAmountWithoutRateOrHours) {
  answer(office, {"120126", "100001", "10", "CL", "45.1", "y"});
  EXPECT_FALSE(run(kExpense));
  auto e = entries();
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].kind, "EXP");
  EXPECT_EQ(e[0].second, "LETTER TO CLIENT");
  EXPECT_EQ(e[0].amount, "45.10");
  EXPECT_EQ(e[0].rate, "0");
  EXPECT_EQ(e[0].hours, "0.00");
}

TEST_F(EntryScreen, PaymentStoresPaymentPayAndTheAmount) {
  answer(office, {"122026", "200002", "1500"});
  capture_at_next_wait(17);
  answer(office, {"Y"});
  EXPECT_FALSE(run(kPayment));
  ASSERT_EQ(captured.size(), 1u);
  // A payment has no description at the question, hence the two blanks before the "$"; the record
  // still gets "Payment" in SECOND. "1,500.00" is eight characters long, so the line starts 4
  // columns further left.
  const std::string title = "12/20/26 -  $";
  const int col = base::CENTER(title) - 4;
  EXPECT_EQ(captured[0].substr(static_cast<size_t>(col), title.size() + 8), title + "1,500.00");
  auto e = entries();
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].file, "200002");
  EXPECT_EQ(e[0].second, "Payment");
  EXPECT_EQ(e[0].kind, "PAY");
  EXPECT_EQ(e[0].amount, "1500.00");
  EXPECT_EQ(e[0].rate, "0");
  EXPECT_EQ(e[0].hours, "0.00");
}

// Esc depends on the field: on the hours and at the question it leaves the screen, while on the
// casefile or the second code it goes back to the date. Both cases here leave input typed but not
// entered, "3" or "Y", which must not count.
TEST_F(EntryScreen, EscOnHoursOrAtTheQuestionLeavesAndWritesNothing) {
  for (bool at_question : {false, true}) {
    SCOPED_TRACE(at_question ? "at the question" : "on the hours");
    answer(office, {"122226", "", "100001", "1", "CL"});
    office.type("3");
    if (at_question) {
      office.key(keys::Enter);
      office.type("Y");
    }
    office.key(keys::Esc);
    EXPECT_TRUE(run(kService));
    EXPECT_TRUE(entries().empty());
    // Rows 0 to 23 must match the saved logo screen; the date line on row 24 lies outside the
    // comparison.
    EXPECT_EQ(office.screen.save(0, 0, 23, 79).cells, office.run.SCR_LOGO.cells);
    // The confirm flag has to be down after leaving from the question too, not just from the
    // hours, where the question had not come up.
    EXPECT_FALSE(office.run.forms.confirm);
  }
}

// Up or Down on the date opens the calendar on today, on the rate the rate
// menu; Esc there asks the same field again.
TEST_F(EntryScreen, DateFromTheCalendarAndRateFromTheRateMenu) {
  office.key(keys::Up);
  office.key(keys::Esc);    // the date again, still blank
  office.key(keys::Down);   // the calendar on today
  office.key(keys::Enter);  // 12/22/26
  office.key(keys::Up);
  office.key(keys::Esc);   // the rate again
  office.key(keys::Down);  // the rate menu, 125 lit
  office.key(keys::Down);
  office.key(keys::Enter);  // 150
  answer(office, {"100001", "1", "CL", "2", "Y"});
  EXPECT_FALSE(run(kService));
  // The rate is right-aligned behind one blank, so its digits start in column 22 of the field and
  // column 70 of the defaults.
  EXPECT_EQ(office.text(7, 22, 3), "150");
  EXPECT_EQ(office.text(7, 70, 3), "150");
  auto e = entries();
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].date, "12/22/26");
  EXPECT_EQ(e[0].rate, "150");
  EXPECT_EQ(e[0].amount, "300.00");
}

// Anything but a yes drops the entry and starts the next one. The run ending in false shows that
// neither a blank nor "N" left the screen.
TEST_F(EntryScreen, AnswerOtherThanYWritesNothingAndGoesOn) {
  type_service("122226", "", "100001", "1", "CL", "1");
  answer(office, {""});  // the answer left blank
  type_service("122226", "", "100001", "1", "CL", "2");
  answer(office, {"N"});
  EXPECT_FALSE(run(kService));
  EXPECT_TRUE(entries().empty());
}

// Going back to the date does not clear what was entered: two bare Enters keep 12/22/26 and 200,
// and one hour then makes 200.00.
TEST_F(EntryScreen, EscOnCasefileGoesBackToTheDateKeepingWhatWasTyped) {
  answer(office, {"122226", "200"});
  office.key(keys::Esc);  // on the casefile number
  // The date again and the rate (200) kept.
  post_service("", "", "100001", "1", "CL", "1");
  EXPECT_FALSE(run(kService));
  auto e = entries();
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].date, "12/22/26");
  EXPECT_EQ(e[0].rate, "200");
  EXPECT_EQ(e[0].amount, "200.00");
}

TEST_F(EntryScreen, UnknownCasefileIsBlankedAndAskedAgainAfterTheHint) {
  answer(office, {"122226", "", "999999"});
  // Read on the office's clock just before the run, so the difference covers the hint's wait of at
  // least three seconds.
  const int64_t before = office.clock.now_ms();
  EXPECT_FALSE(run(kService));  // the hint waits out its time, then the number is asked again
  EXPECT_GE(office.clock.now_ms() - before, 3000);
  EXPECT_EQ(office.text(8, 21, 6), "      ");
  // The saved background goes onto a screen of its own, to give the row that must be back under
  // the hint.
  ui::Screen background;
  background.restore(office.run.SCR_BACK_G);
  EXPECT_EQ(office.row_cp437(23), background.row_text(23));  // row 23 put back
}

// A date that passes the range check but does not exist would be stored as
// an empty date: it is refused and asked again like one out of range.
TEST_F(EntryScreen, ImpossibleDateIsBlankedAndAskedAgain) {
  // 30 February and month 13 are refused, so three dates answer one field. If a bad one were
  // taken, the next date would be typed into the casefile number.
  answer(office, {"023090", "133190", "022892", "200002", "25", "Y"});
  EXPECT_FALSE(run(kPayment));
  auto e = entries();
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].date, "02/28/92");
}

// Calls entry_date() directly, without an office. 1992 is a leap year and 1990 is not, so 02/29
// passes for one and fails for the other. A blank year counts as 00: "12/01/  " becomes 12/01/00.
TEST(EntryDate, AcceptsOnlyDatesThatExist) {
  struct Case {
    const char* typed;
    const char* stored;  // "" when refused
  };
  const Case cases[] = {
      {"02/30/90", ""},         {"02/29/90", ""}, {"02/29/92", "02/29/92"}, {"13/01/90", ""},
      {"00/10/90", ""},         {"12/32/90", ""}, {"12/31/99", "12/31/99"}, {"  /  /  ", ""},
      {"01/05/00", "01/05/00"}, {"04/31/26", ""}, {"12/01/  ", "12/01/00"},
  };
  for (const Case& c : cases) {
    base::Date d = entry::entry_date(c.typed);
    // An empty date is turned into "" here, so a refusal does not depend on how mdy() prints one.
    EXPECT_EQ(d.empty() ? std::string() : d.mdy(), c.stored) << c.typed;
  }
}

}  // namespace
