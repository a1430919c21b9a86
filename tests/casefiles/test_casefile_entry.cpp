// The casefile add and edit screens.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/text.h"
#include "casefiles/ac1.h"
#include "casefiles/editc.h"
#include "data/arrays.h"
#include "support/office.h"
#include "support/screen_steps.h"
#include "ui/keys.h"

namespace {

namespace keys = ui::keys;
using support::answer;
using support::TestOffice;

class CasefileScreens : public ::testing::Test {
 protected:
  void SetUp() override { office.open_clients(); }

  bool add() {
    return office.play([&] { casefiles::AC1(office.run); });
  }
  bool edit(std::string_view table, std::string_view first, std::string_view second) {
    return office.play([&] { casefiles::EDITC(office.run, table, first, second); });
  }

  // The rows (CP437) of snapshot n (TestOffice::snapshot).
  const std::vector<std::string>& shot(size_t n) const { return office.shot(n).cp437; }
  size_t shots() const { return office.shots_taken(); }

  // The client form of the add screen: eight fields, each ended with Enter.
  void type_client(std::string_view name, std::string_view reference = "") {
    answer(office, {name, "", "", "", "", "", reference, ""});
  }

  // A new file number (six digits end its read), its client form and the
  // notes question answered with one letter.
  void type_casefile(std::string_view number, std::string_view name, std::string_view notes) {
    office.type(number);
    type_client(name);
    office.type(notes);
  }

  // Hold, code and beginning balance, then the final answer (one letter
  // fills its field and ends the read; Enter alone leaves it blank).
  void type_billing(std::string_view hold, std::string_view code, std::string_view balance,
                    std::string_view answer) {
    office.type(hold);  // one letter fills the field and moves on
    if (hold.empty()) office.key(keys::Enter);
    office.type(code);
    if (code.empty()) office.key(keys::Enter);
    office.type(balance);
    office.key(keys::Enter);
    office.type(answer);
    if (answer.empty()) office.key(keys::Enter);
  }

  std::vector<std::string> current_numbers() {
    std::vector<std::string> out;
    data::Area& a = office.db["CURRENT"];
    int was = a.order();
    a.set_order(0);
    for (a.go_top(); !a.eof(); a.skip()) out.push_back(a.str("FILE_NMBR"));
    a.set_order(was);
    return out;
  }

  TestOffice office;
};

// --- the add screen ------------------------------------------------------------

TEST_F(CasefileScreens, AddStoresTheListedFieldsAndTheBalanceOwed) {
  office.type("100001");  // a full field ends its read
  answer(office, {"smith john", "1 main st", "austin tx 78701"});
  office.type("512-555-0101");
  office.type("512-555-0199");
  answer(office, {"mary smith", "claim 42", "d-123"});
  office.type("n");  // no notes
  type_billing("Y", "5", "1250.50", "Y");
  office.snapshot();  // on the next file number
  EXPECT_FALSE(add());

  data::Area& a = office.db["CURRENT"];
  ASSERT_EQ(a.reccount(), 1u);
  a.go_top();
  EXPECT_EQ(a.str("FILE_NMBR"), "100001");
  EXPECT_EQ(base::rtrim(a.str("CLIENTNAME")), "SMITH JOHN");
  EXPECT_EQ(base::rtrim(a.str("CSTREET")), "1 MAIN ST");
  EXPECT_EQ(base::rtrim(a.str("CCITY_ST")), "AUSTIN TX 78701");
  EXPECT_EQ(a.str("CPHONE"), "512-555-0101");
  EXPECT_EQ(a.str("ALTPHONE"), "512-555-0199");
  EXPECT_EQ(base::rtrim(a.str("CONTACT")), "MARY SMITH");
  EXPECT_EQ(base::rtrim(a.str("REFERENCE")), "CLAIM 42");
  EXPECT_EQ(base::rtrim(a.str("CAUSE_NMBR")), "D-123");
  EXPECT_EQ(a.str("OPA_MEMO"), std::string(248, ' '));
  EXPECT_TRUE(a.logical("HOLD"));
  EXPECT_EQ(a.str("CODE"), "5");
  EXPECT_EQ(a.num("BEGIN_BAL").to_string(), "1250.50");
  EXPECT_EQ(a.num("PREV_BAL").to_string(), "1250.50");
  // Until the first bill the balance owed is the beginning balance, so a
  // month-end close before it keeps it.
  EXPECT_EQ(a.num("TPREV_BAL").to_string(), "1250.50");
  // Stored as numbers, never as blanks.
  for (const char* f : {"SER_BAL", "EXP_BAL", "PAY_BAL"})
    EXPECT_EQ(base::trim(a.str(f)), "0.00") << f;
  // The client array and its file have the casefile at once.
  EXPECT_EQ(office.run.A1, (std::vector<std::string>{"SMITH JOHN - CLAIM 42   100001"}));
  std::vector<std::string> file(1);
  data::RESTARRAY(office.dir, "NAME", file);
  EXPECT_EQ(file, office.run.A1);
  // Both indexes took the record.
  EXPECT_TRUE(a.seek("100001"));
  a.set_order(2);
  EXPECT_TRUE(a.seek("SMITH"));
  a.set_order(1);
  // The next prompt is blank again.
  ASSERT_EQ(shots(), 1u);
  EXPECT_EQ(shot(0)[3].substr(54, 6), "      ");
}

TEST_F(CasefileScreens, AddDiscardsOnEscOrAnyAnswerButY) {
  struct Case {
    const char* what;
    std::function<void()> script;
  };
  const Case cases[] = {
      {"Esc in the client form",
       [&] {
         office.type("100001");
         office.type("JONES");
         office.key(keys::Enter);
         office.key(keys::Esc);
       }},
      {"Esc in the billing box",
       [&] {
         type_casefile("100001", "JONES", "n");
         office.key(keys::Esc);
       }},
      {"answer N",
       [&] {
         type_casefile("100001", "JONES", "n");
         type_billing("N", "1", "0", "N");
       }},
      {"Enter and a digit pass over the question, then N",
       [&] {
         type_casefile("100001", "JONES", "n");
         type_billing("N", "1", "0", "");
         office.type("0N");
       }},
      {"Esc at the question",
       [&] {
         type_casefile("100001", "JONES", "n");
         type_billing("N", "1", "0", "");
         office.key(keys::Esc);
       }},
  };
  ui::Screen background;
  background.restore(office.run.SCR_BACK_G);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.script();
    const size_t n = office.snapshot();
    EXPECT_FALSE(add());
    // Back on a blank file-number prompt, the client form gone.
    EXPECT_EQ(office.shot(n).text(3, 15, 38), "New case File number or (ESC) to exit:");
    EXPECT_EQ(office.shot(n).text(3, 54, 6), "      ");
    EXPECT_EQ(shot(n)[5], background.row_text(5));
    EXPECT_EQ(office.db["CURRENT"].reccount(), 0u);
  }
}

TEST_F(CasefileScreens, AddTakesDuplicateAndBlankFileNumbersAsTyped) {
  office.add_current("100001", "OLD CLIENT");
  type_casefile("100001", "NEW CLIENT", "n");
  type_billing("N", "1", "0", "y");
  office.key(keys::Enter);  // a blank file number
  type_client("NOBODY");
  office.type("n");
  type_billing("N", "1", "0", "Y");
  EXPECT_FALSE(add());
  EXPECT_EQ(current_numbers(), (std::vector<std::string>{"100001", "100001", "      "}));
}

TEST_F(CasefileScreens, AddKeepsTheNotesTypedInTheMemoEditor) {
  type_casefile("100001", "SMITH", "y");
  office.type("OPPOSING ATTY BOB");
  office.key(keys::CtrlW);
  type_billing("N", "1", "0", "Y");
  EXPECT_FALSE(add());
  data::Area& a = office.db["CURRENT"];
  a.go_top();
  EXPECT_NE(a.str("OPA_MEMO").find("OPPOSING ATTY BOB"), std::string::npos);
}

TEST_F(CasefileScreens, EscAtTheFileNumberLeavesAtOnce) {
  office.key(keys::Esc);
  EXPECT_TRUE(add());
  EXPECT_EQ(office.screen.save(0, 0, 23, 79).cells, office.run.SCR_LOGO.cells);
  EXPECT_EQ(office.db.selected(), 1);
}

// --- the edit screen -----------------------------------------------------------

class EditScreen : public CasefileScreens {
 protected:
  void SetUp() override {
    CasefileScreens::SetUp();
    office.add_current("300003", "SMITHERS BOB", {{"REFERENCE", "PATENT"}});
    office.add_current("100001", "SMITH JOHN", {{"REFERENCE", "CAR WRECK"}});
    office.add_current("200002", "SMALL ANN", {{"REFERENCE", "LEASE"}});
    office.add(
        "CLOSED",
        {{"FILE_NMBR", "900009"}, {"CLIENTNAME", "JONES MARY"}, {"REFERENCE", "OLD DIVORCE"}});
    office.add_service("100001", "12/01/26", "SER", "100.00");
    office.run.A1 = {"SMALL ANN  - LEASE      200002", "SMITH JOHN - CAR WRECK  100001",
                     "SMITHERS B - PATENT     300003"};
  }
  // The name field of form E1 in the last snapshot.
  std::string shown_name() const { return shot(shots() - 1)[4].substr(19, 30); }

  // Searches CURRENT by `first` for what is typed and snapshots the screen
  // that follows; true when the screen left by itself.
  bool search(std::string_view typed, std::string_view first, std::string_view second) {
    answer(office, {typed});
    office.snapshot();
    return edit("current", first, second);
  }

  // Ctrl-W keeps the form; Esc on the name search that follows leaves.
  bool save_and_leave() {
    office.key(keys::CtrlW);
    office.key(keys::Esc);
    return edit("current", "currname", "currnmbr");
  }
};

TEST_F(EditScreen, NameSearchFindsTheFirstClientInNameOrder) {
  EXPECT_FALSE(search("smi", "currname", "currnmbr"));
  ASSERT_EQ(shots(), 1u);
  // SMITH JOHN's form, its fields as stored.
  EXPECT_TRUE(support::screen_is(office.shot(0), R"(

                              *** Casefile Information ***

      File number: 100001
   client's name : SMITH JOHN
   client street :
 his city/st/zip :
  client's phone :
 alternate phone :
         contact :                                    ┌────────────────────────┐
       reference : CAR WRECK                          │↑ while on file number  │
    cause number :                                    │to add other attorney,  │
                                                      │adjuster, court or misc.│
                                                      │addresses and phone #'s │
                                                      └────────────────────────┘

                              *** Billing Information ***

 billing on hold Y or N? : F  billing code (1 or 5) : 1

 previous bal. :     0.00 service bal.  :     0.00   expense bal. :     0.00

 payment bal. :     0.00  beginning bal.:     0.00
                     *** Hit ctrl-w or ctrl-end to exit ***
                                                           December 22nd, 2026
)"));
}

// A balance wider than the eight columns the form leaves it shows whole; the
// label after it moves one blank column past it, and a field that would pass
// the last column goes to the row below.
TEST_F(EditScreen, ALargeBalanceShowsWholeAndMovesWhatFollowsIt) {
  office.add_current("400004", "SMOOT ANN",
                     {{"PREV_BAL", "123456789.01"}, {"EXP_BAL", "987654321.00"}});
  EXPECT_FALSE(search("smoot", "currname", "currnmbr"));
  ASSERT_EQ(shots(), 1u);
  EXPECT_EQ(base::rtrim(shot(0)[20].substr(1)),
            "previous bal. : 123456789.01 service bal.  :     0.00");
  EXPECT_EQ(shot(0)[21].substr(53, 27), "expense bal. : 987654321.00");
}

TEST_F(EditScreen, FileNumberSearchFindsByTheBeginningOfTheNumber) {
  EXPECT_FALSE(search("2", "currnmbr", "currname"));
  ASSERT_EQ(shots(), 1u);
  EXPECT_EQ(base::rtrim(shown_name()), "SMALL ANN");
}

TEST_F(EditScreen, NotFoundAsksAgain) {
  answer(office, {"ZZZ"});
  office.key(' ');  // ends the message's pause
  office.snapshot();
  EXPECT_FALSE(edit("current", "currname", "currnmbr"));
  ASSERT_EQ(shots(), 1u);
  EXPECT_EQ(shot(0)[6].substr(3, 22), "table or (ESC) to exit");
  EXPECT_EQ(shot(0)[6].substr(39, 20), std::string(20, ' '));
}

// The key that ends the not-found message answers the message, and a search
// of nothing finds nothing: neither ever opens a casefile, so what is typed
// next goes to the search prompt.
TEST_F(EditScreen, NoCasefileOpensForAnUnknownNumberOrAnEmptySearch) {
  struct Case {
    const char* name;
    const char* first;
    const char* second;
    std::vector<std::string> typed;  // each a field ended with Enter (six digits end by themselves)
  };
  const Case cases[] = {
      {"unknown number", "currnmbr", "currname", {"100100"}},
      {"empty number search", "currnmbr", "currname", {""}},
      {"empty name search", "currname", "currnmbr", {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> before = current_numbers();
    for (const std::string& t : c.typed) {
      office.type(t);
      office.key(keys::Enter);
    }
    const size_t n = office.snapshot();
    office.type("JONES");  // what an opened casefile would have stored
    office.key(keys::CtrlW);
    office.key(keys::Enter);  // ends the not-found message of that search
    office.key(keys::Esc);
    EXPECT_TRUE(edit("current", c.first, c.second));
    ASSERT_EQ(shots(), n + 1);
    EXPECT_EQ(shot(n)[1].substr(35, 10), "EDIT FILES");
    EXPECT_EQ(shot(n)[6].substr(3, 22), "table or (ESC) to exit");
    EXPECT_EQ(current_numbers(), before);
  }
}

TEST_F(EditScreen, EscInThePickListLeavesTheScreen) {
  office.key(keys::Up);
  office.key(keys::Esc);
  EXPECT_TRUE(edit("current", "currname", "currnmbr"));
  EXPECT_EQ(office.screen.save(0, 0, 23, 79).cells, office.run.SCR_LOGO.cells);
}

TEST_F(EditScreen, PickListChoiceOpensThatCasefile) {
  office.key(keys::Up);
  office.key(keys::Down);
  office.key(keys::Enter);  // the second line: SMITH JOHN
  office.snapshot();
  EXPECT_FALSE(edit("current", "currname", "currnmbr"));
  ASSERT_EQ(shots(), 1u);
  EXPECT_EQ(base::rtrim(shown_name()), "SMITH JOHN");
}

TEST_F(EditScreen, ChangingTheFileNumberChangesOnlyTheCasefile) {
  answer(office, {"SMITH J"});
  office.type("100009");  // the full field moves on
  EXPECT_TRUE(save_and_leave());
  // CURRENT is back in number order, on its first record.
  EXPECT_EQ(office.db.selected(), 1);
  EXPECT_EQ(office.db.current().order(), 1);
  EXPECT_EQ(office.db.current().str("FILE_NMBR"), "100009");
  EXPECT_EQ(current_numbers(), (std::vector<std::string>{"300003", "100009", "200002"}));
  data::Area& s = office.db["SERVICE"];
  s.go_top();
  EXPECT_EQ(s.str("FILE_NMBR"), "100001");
}

TEST_F(EditScreen, ACorrectedBalanceIsOwedAndARenamedClientMovesInTheArray) {
  answer(office, {"SMITH J", ""});  // the search, then past the file number
  answer(office, {"ABBOT JOHN"});
  support::press(office, keys::Enter, 9);  // street to billing code
  answer(office, {"300"});                 // previous bal.
  EXPECT_TRUE(save_and_leave());
  data::Area& a = office.db["CURRENT"];
  ASSERT_TRUE(a.seek("100001"));
  EXPECT_EQ(a.num("PREV_BAL").to_string(), "300.00");
  // The amount due until the next bill, which the month-end close keeps.
  EXPECT_EQ(a.num("TPREV_BAL").to_string(), "300.00");
  const std::vector<std::string> lines{"ABBOT JOHN - CAR WRECK  100001",
                                       "SMALL ANN  - LEASE      200002",
                                       "SMITHERS B - PATENT     300003"};
  EXPECT_EQ(office.run.A1, lines);
  std::vector<std::string> file(3);
  data::RESTARRAY(office.dir, "NAME", file);
  EXPECT_EQ(file, lines);
}

TEST_F(EditScreen, UpOnTheFileNumberOpensTheNotes) {
  answer(office, {"SMALL"});
  office.type("AB");  // typed into the file number, kept when Up ends the form
  office.key(keys::Home);
  office.key(keys::Up);
  office.type("ADJUSTER SUE");
  office.key(keys::CtrlW);
  office.key(keys::Esc);
  EXPECT_TRUE(edit("current", "currname", "currnmbr"));
  data::Area& a = office.db["CURRENT"];
  ASSERT_TRUE(a.seek("AB0002"));
  EXPECT_NE(a.str("OPA_MEMO").find("ADJUSTER SUE"), std::string::npos);
}

TEST_F(EditScreen, UpOnALaterFieldMovesBackWithoutNotes) {
  answer(office, {"SMALL", ""});  // the search, then Enter to the name
  office.key(keys::Up);           // back to the file number
  office.type("777777");
  EXPECT_TRUE(save_and_leave());
  data::Area& a = office.db["CURRENT"];
  ASSERT_TRUE(a.seek("777777"));
  EXPECT_EQ(base::trim(a.str("OPA_MEMO")), "");
}

TEST_F(EditScreen, ClosedCasefilesHaveNoPickListAndEditOnE2) {
  office.key(keys::Up);
  office.snapshot();  // during "CAN'T USE LOOKUP ..."
  answer(office, {"", "JONES"});
  office.snapshot();  // on form E2
  answer(office, {"", "", "NEW REFERENCE"});
  office.key(keys::Esc);
  EXPECT_TRUE(edit("closed", "closname", "closnmbr"));
  ASSERT_EQ(shots(), 2u);
  const std::string text = "CAN'T USE LOOKUP TABLE ON CLOSED CASES - HIT ANY KEY";
  EXPECT_EQ(shot(0)[17].substr(static_cast<size_t>(base::CENTER(text)), text.size()), text);
  EXPECT_EQ(shot(1)[3].substr(8, 11), "client name");
  EXPECT_EQ(base::rtrim(shot(1)[3].substr(22, 30)), "JONES MARY");
  EXPECT_EQ(shot(1)[14].substr(19, 31), "|  TO EXIT:  HIT CONTROL-END  |");
  data::Area& c = office.db["CLOSED"];
  c.go_top();
  EXPECT_EQ(base::rtrim(c.str("REFERENCE")), "NEW REFERENCE");
  EXPECT_EQ(office.db.selected(), 1);
}

// The indexes are opened again on the way out: a file that has gone asks
// the retry question on row 0 (here the key script ends there) instead of
// ending the program from inside the put-back.
TEST_F(EditScreen, AnIndexMissingOnTheWayOutAsksToRetry) {
  office.at_next_wait([this] {
    for (const auto& e : std::filesystem::directory_iterator(office.dir))
      if (base::upper(e.path().filename().string()) == "CURRNMBR.NTX")
        std::filesystem::remove(e.path());
  });
  office.key(keys::Esc);
  EXPECT_FALSE(edit("current", "currname", "currnmbr"));
  EXPECT_NE(office.row(0).find("CURRNMBR"), std::string::npos) << office.row(0);
  EXPECT_EQ(office.text(0, 65, 12), "Retry? (Y/N)");
}

}  // namespace
