// The help texts shipped with the program: their file format, that every
// menu bar and every built screen has its texts, and their writing into an
// office's INHELP.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "base/text.h"
#include "menus/popup.h"
#include "support/office.h"
#include "tools/help_table.h"
#include "tools/help_texts.h"
#include "tools/text_view.h"
#include "ui/memo_editor.h"

namespace {

// The first entry gives a box line and uses CRLF line ends, the second has neither, so both forms
// are read in one call and the second must not take over anything from the first.
TEST(HelpFile, EntriesWithTheirPlacesBoxesAndTexts) {
  const std::string file =
      "# comment\n"
      "\n"
      "[PB1 MDATE 0]\r\n"
      "box 4 10 9 60\r\n"
      "\r\n"
      "The date.   \r\n"
      "\r\n"
      "Up opens the calendar.\r\n"
      "\r\n"
      "[Start liocti 229]\n"
      "# not part of the text\n"
      "Caf\xC3\xA9 menu\n";
  const std::vector<tools::ShippedHelp> h = tools::parse_help_file("a.txt", file);
  ASSERT_EQ(h.size(), 2u);
  // A place's key is the procedure, the field and the line number set right in four columns: 0
  // becomes three blanks and "0", 229 becomes one blank and "229".
  EXPECT_EQ(h[0].lookit, "PB1MDATE   0");
  EXPECT_EQ(h[0].box, (tools::Box{4, 10, 9, 60}));
  // Blanks at the end of a line are cut, and so are the blank lines before and after the text; the
  // blank line between the paragraphs stays. Lines are joined by CRLF.
  EXPECT_EQ(h[0].text, "The date.\r\n\r\nUp opens the calendar.");
  // The place stands on the third line of the file, after the comment and the blank line, which
  // count too.
  EXPECT_EQ(h[0].where, "a.txt:3");
  EXPECT_EQ(h[1].lookit, "Startliocti 229");
  // The two UTF-8 bytes C3 A9 become the one CP437 byte 82, and the # line inside the entry is
  // left out of the text.
  EXPECT_EQ(h[1].text, "Caf\x82 menu");
  // Without a box line the box is worked out from the text, so it must equal what fitting_box
  // gives for the converted text.
  EXPECT_EQ(h[1].box, tools::fitting_box(h[1].text));
}

TEST(HelpFile, AMalformedEntryIsToldByFileAndLine) {
  struct Case {
    const char* text;
    const char* message;
  } const cases[] = {
      {"Some text\n[PB1 MDATE 0]\nx\n", "a.txt:1: text before the first place"},
      {"[PB1 MDATE]\nx\n", "a.txt:1: a place is [PROCEDURE FIELD LINE]"},
      {"[PB1 MDATE x]\nx\n", "a.txt:1: a place is"},
      {"[PB1 MDATE 0\nx\n", "a.txt:1: a place is"},
      {"\n[PB1 MDATE 0]\nbox 20 10 30 60\nx\n", "a.txt:3: a box is"},
      {"[PB1 MDATE 0]\nbox 6 60 8 50\nx\n", "a.txt:2: a box is"},
      {"[PB1 MDATE 0]\n\n[PB1 ONE 0]\nx\n", "a.txt:1: a place without text"},
  };
  for (const Case& c : cases) {
    try {
      tools::parse_help_file("a.txt", c.text);
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const std::runtime_error& e) {
      // Position 0 means the message begins with the expected words, so a row of the table may
      // give just the start of a message, as "a.txt:1: a place is" does.
      EXPECT_EQ(std::string(e.what()).find(c.message), 0u) << e.what();
    }
  }
}

// The places whose help the program ships: every menu bar and every field
// or wait of the screens built.
std::vector<std::string> expected_places() {
  // The list is written out by hand and not drawn from the program. A new menu bar or input field
  // needs its row here, or the test of the shipped texts will not ask for its help.
  std::vector<std::string> out;
  for (const std::vector<std::string>& bar : std::vector<std::vector<std::string>>{
           {"Quit", "Clients", "Docket", "Utilities"},
           {"No", "Yes"},
           {"Return", "Billing", "Casefiles"},
           {"Return", "Add", "Print", "Edit", "Clear"},
           {"Return", "Service", "Expenses ", "Payments"},
           {"Return", "Bills", "Preview", "Entries", "Summary"},
           {"Return", "Add", "Print", "Edit", "Close"},
           {"Return", "Long", "Short", "Closed"},
           {"Return", "Name", "File#"},
           {"Return", "Name", "File#", "Closed"},
           {"Return", "Files", "Name", "Lookup", "Printer"},
           {"Return", "Add", "Print", "Display", "Clear"},
           {"Return", "Date", "File#", "Critical", "Appeals"},
           {"Return", "Some", "All"},
       })
    out.push_back(tools::help_lookit("Start", menus::help_key(bar), 229));
  struct Screen {
    const char* proc;
    int line;
    std::vector<const char*> fields;
  } const screens[] = {
      {"PB1",
       0,
       {"MDATE", "MTIMEKEEP", "MFILE_NMBR", "ONE", "ONE1", "TWO", "TWO1", "MHOURS", "MAMOUNT",
        "MPAY", "MOK"}},
      {"LOOK1", 2, {""}},
      {"LOOKTK", 2, {""}},
      {"LOOK2", 2, {"MCASENAME"}},
      {"CALENDAR", 2, {""}},
      {"BB", 1, {"", "MCHOICE", "MFILE_NMBR", "LFILE_NMBR"}},
      {"MULTISEL", 1, {""}},
      {"EDIT", 1, {"", "FILE_NMBR", "DATE", "KIND", "SECOND", "HOURLYRATE", "HOURS", "AMOUNT"}},
      {"ZB1", 1, {"ANSWER"}},
      {"BB6", 1, {""}},
      {"BB3", 1, {"", "MNAME"}},
      {"AC1",
       0,
       {"", "MFILE_NMBR", "MCLIENTNAM", "MCSTREET", "MCCITY_ST", "MCPHONE", "MALTPHONE", "MCONTACT",
        "MREFERENCE", "MCAUSE_NMB", "MHOLD", "MCODE", "MBEGIN_BAL", "MOK"}},
      {"EDITC",
       0,
       {"", "MSEARCH", "FILE_NMBR", "CLIENTNAME", "CSTREET", "CCITY_ST", "CPHONE", "ALTPHONE",
        "CONTACT", "REFERENCE", "CAUSE_NMBR", "HOLD", "CODE", "PREV_BAL", "SER_BAL", "EXP_BAL",
        "PAY_BAL", "BEGIN_BAL"}},
      {"CLOSEDC", 0, {"", "MSEARCH", "MANSWER"}},
      {"CL_LIST", 0, {""}},
      {"PC3", 0, {""}},
      {"PC4", 0, {""}},
      {"PC5", 0, {""}},
      {"M_DA",
       2,
       {"FMDATE", "FMFILE_NMBR", "FMTIME", "FMLENGTH", "FMEVENT1", "FMEVENT2", "FMOK",
        "FMCRITICAL"}},
      {"TIMESCR", 1, {""}},
      {"M_DPD", 1, {"", "MDATE", "MMONTHS", "MAS"}},
      {"FILENMBR", 1, {"", "MFILE"}},
      {"M_DPC", 1, {""}},
      {"M_DD", 2, {"", "M_DDMDATE"}},
      {"M_DDD", 2, {"", "MDEL", "MUNDEL"}},
      {"M_DCS", 3, {"", "MYES"}},
      {"M_DPA", 3, {"", "MFILE_NMBR", "MJUDGEMENT", "MMOTION", "MTICKLERS"}},
      {"NAMEINFO", 30, {"M_NAME8", "M_STREE8", "M_STATE8", "M_PHONE8"}},
      {"PTR_PORT", 2, {""}},
  };
  // Each field is paired with the one line number of its screen: PB1, ONE and 0 give "PB1ONE   0".
  for (const Screen& s : screens)
    for (const char* f : s.fields) out.push_back(tools::help_lookit(s.proc, f, s.line));
  return out;
}

// The fit is checked for each shipped text, but the places go one way: an expected place must have
// a text, while a text for a place not in the list is let through.
TEST(ShippedHelp, EveryMenuBarAndBuiltScreenHasItsTextWhichFitsItsBox) {
  const std::vector<tools::ShippedHelp> shipped = tools::shipped_help();
  std::set<std::string> keys;
  for (const tools::ShippedHelp& h : shipped) {
    keys.insert(h.lookit);
    // Shown whole, without scrolling.
    const int rows = h.box.bottom - h.box.top - 1;
    // The top and bottom rows of the box hold no text: a box from row 4 to row 9 leaves 9 - 4 - 1
    // = 4 rows. The text is wrapped to the box's text width first, so one long line may take
    // several of them.
    EXPECT_LE(static_cast<int>(ui::memo_lines(h.text, tools::text_width(h.box)).size()), rows)
        << h.where;
  }
  for (const std::string& place : expected_places())
    EXPECT_EQ(keys.count(place), 1u) << "no help for " << place;
}

// A text counts only if it holds both the quoted hint and "Press Up". The sets are compared whole,
// so a fourth place with both fails the test just as a missing one does.
TEST(ShippedHelp, TheEntryScreensNotFoundHintLeadsToWhatToDo) {
  std::set<std::string> told;
  for (const tools::ShippedHelp& h : tools::shipped_help())
    if (h.text.find("\"Hit F-1 for help\"") != std::string::npos &&
        h.text.find("Press Up") != std::string::npos)
      told.insert(h.lookit);
  EXPECT_EQ(told, (std::set<std::string>{"PB1MFILE_NMBR   0", "PB1ONE   0", "PB1TWO   0"}));
}

// The edit search finds a name by its beginning; the closing search only
// by the whole name (tests/casefiles shows both searches).
TEST(ShippedHelp, EachCasefileSearchTellsWhatItFinds) {
  // Each row names words its text must hold and words it must not. The two searches differ, and
  // the words are chosen so that swapping the two texts would fail.
  struct Case {
    const char* place;
    const char* told;
    const char* not_told;
  } const cases[] = {
      {"EDITCMSEARCH   0", "(or its beginning)", "is not found"},
      {"CLOSEDCMSEARCH   0", "The beginning of a name is not found", "(or its beginning)"},
  };
  const std::vector<tools::ShippedHelp> shipped = tools::shipped_help();
  for (const Case& c : cases) {
    auto h = std::find_if(shipped.begin(), shipped.end(),
                          [&](const tools::ShippedHelp& s) { return s.lookit == c.place; });
    // An ASSERT and not an EXPECT, because h is dereferenced below and must not be the end of the
    // list.
    ASSERT_NE(h, shipped.end()) << c.place;
    EXPECT_NE(h->text.find(c.told), std::string::npos) << h->where;
    EXPECT_EQ(h->text.find(c.not_told), std::string::npos) << h->where;
  }
}

TEST(ShippedHelp, WrittenIntoAnOfficeOnceLeavingWhatTheOfficeWroteItself) {
  support::TestOffice office;
  const size_t count = tools::shipped_help().size();
  // The office must start without the file; otherwise the first writing could find places already
  // there and return less than the full count.
  ASSERT_FALSE(office.db.file_exists("INHELP.DBF"));
  EXPECT_EQ(tools::write_help_texts(office.db), static_cast<int>(count));
  {
    // The block ends this table's life before the second writing works on the same file.
    tools::HelpTable table(office.db, false);
    ASSERT_TRUE(table.is_open());
    EXPECT_EQ(table.area().reccount(), count);
    auto main = tools::find_help(table.area(), "Startliocti 229");
    ASSERT_TRUE(main);
    EXPECT_EQ(main->text.substr(0, 14), "The main menu.");
    EXPECT_EQ(main->prgscr, "");
    // The box is kept and only the text is replaced, under a key that already has its record. The
    // unchanged record count further down shows that nothing was appended.
    tools::store_help(table.area(), "Startliocti 229", {main->box, "Our own words.", "", 0});
  }
  // Every shipped place has a record by now, the reworded one included, so nothing is written and
  // the office's own words stay.
  EXPECT_EQ(tools::write_help_texts(office.db), 0);
  tools::HelpTable table(office.db, false);
  EXPECT_EQ(table.area().reccount(), count);
  EXPECT_EQ(tools::find_help(table.area(), "Startliocti 229")->text, "Our own words.");
}

}  // namespace
