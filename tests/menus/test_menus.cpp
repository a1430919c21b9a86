/*
 * Drives the menu tree by script: a case queues keys, letters or clicks on a simulated office,
 * runs the menu code over them, then reads the screen, the tables, the printer output or the run's
 * state. main_menu() hands the queue to menus::M_ and stops when it is used up, so the screen
 * shows whatever was waiting for the next key. bar() and path() read the items in row 0 and the
 * trail of chosen titles in row 24. Input has to be queued before the run, and a case that needs a
 * second outcome builds a second office.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "base/text.h"
#include "menus/popup.h"
#include "menus/tree.h"
#include "run/failure.h"
#include "support/office.h"
#include "ui/keys.h"

using namespace ui::keys;

namespace {

support::TestOfficeOptions with_mouse() {
  support::TestOfficeOptions o;
  o.mouse = true;
  return o;
}

// Runs the main menu until the script ends; false when the program ended.
bool main_menu(support::TestOffice& office) {
  // play() gives true when the function it runs returns by itself, as the DISP_MENU test shows,
  // hence the negation for a script that ran out. An exit thrown by a menu is caught here, so
  // tests that look at the exit code call M_ directly.
  try {
    return !office.play([&] { menus::M_(office.run); });
  } catch (const run::ProgramExit&) {
    return false;
  }
}

// The bar without "Quick [Exit]" (columns 67 to 78).
std::string bar(const support::TestOffice& office) {
  return base::rtrim(office.text(0, 0, 67));
}
// The longest trail checked here, 11 columns of "Menu is -> " and 35 of titles, ends at column 45,
// well inside the 57 that are read.
std::string path(const support::TestOffice& office) {
  return base::rtrim(office.text(24, 0, 57));
}

}  // namespace

TEST(MenuEngine, EscOnTheMainMenuOpensQuitAndEscThereComesBack) {
  support::TestOffice office;
  office.key(Esc);
  main_menu(office);
  EXPECT_EQ(bar(office), "No Yes");
  EXPECT_EQ(path(office), "Menu is -> Main Quit");

  // The second Esc is answered by the Quit bar, where it goes back and does not count as a choice
  // of Yes.
  support::TestOffice again;
  again.key(Esc);
  again.key(Esc);
  main_menu(again);
  EXPECT_EQ(bar(again), "Quit Clients Docket Utilities");
  EXPECT_EQ(path(again), "Menu is -> Main");
}

// Up and Left step back, Down and Right step forward, and both ends wrap. From Quit, Up lands on
// Utilities at column 20; two Downs then pass Quit and stop on Clients, so the last case expects
// column 5.
TEST(MenuEngine, ArrowsWrapAndTheLitItemIsInTheNormalColour) {
  const auto lit = ui::parse_colors("W/B,B/W,W/B,W/B").normal;
  const auto bar_colour = ui::parse_colors("B/WW/B").normal;
  struct Case {
    std::vector<int> keys;
    int lit_col;  // Quit 0, Clients 5, Docket 13, Utilities 20
  } cases[] = {{{}, 0},         {{Up}, 20},          {{Left}, 20},
               {{Up, Down}, 0}, {{Down, Right}, 13}, {{Up, Down, Down}, 5}};
  for (const auto& c : cases) {
    support::TestOffice office;
    for (int k : c.keys) office.key(k);
    main_menu(office);
    // Looking at the first cell of all four items also catches one that stays lit after the light
    // has moved on.
    for (int col : {0, 5, 13, 20})
      EXPECT_EQ(office.screen.at(0, col).attr, col == c.lit_col ? lit : bar_colour)
          << "column " << col << " after " << c.keys.size() << " keys";
  }
}

TEST(MenuEngine, FirstLetterChoosesAtOnceInEitherCase) {
  for (const char* key : {"u", "U"}) {
    support::TestOffice office;
    office.type(key);
    main_menu(office);
    EXPECT_EQ(bar(office), "Return Files Name Lookup Printer");
    EXPECT_EQ(path(office), "Menu is -> Main Utilities");
  }
  support::TestOffice office;
  office.type("xu");  // a letter of no item is dropped
  main_menu(office);
  EXPECT_EQ(bar(office), "Return Files Name Lookup Printer");
}

// The match ignores case and does not stop at the first hit: "A" fits Add, item 2, and all, item
// 3, and the later one wins. Choices count from 1, and LEVEL1, set to 1 beforehand, ends with the
// same number as menu.choice.
TEST(MenuEngine, ALetterOfSeveralItemsChoosesTheLastOfThem) {
  support::TestOffice office;
  menus::Menu menu("_x", {"Return", "Add", "all", "Print"});
  office.type("A");
  office.run.LEVEL1 = 1;
  EXPECT_TRUE(office.play([&] { menus::DISP_MENU(office.run, 0, 0, 0, 79, menu); }));
  EXPECT_EQ(menu.choice, 3);
  EXPECT_EQ(office.run.LEVEL1, 3);
}

TEST(MenuEngine, QuickAndExitShowOnlyWithAMouse) {
  support::TestOffice keys_only;
  main_menu(keys_only);
  EXPECT_EQ(keys_only.text(0, 67, 12), "            ");

  support::TestOffice office(with_mouse());
  main_menu(office);
  EXPECT_EQ(office.text(0, 67, 12), "Quick [Exit]");
  // Column 73 is the "[" of [Exit], since "Quick " fills 67 to 72.
  EXPECT_EQ(office.screen.at(0, 73).attr, ui::parse_colors("BG+/R+").normal);
}

// "Menu is -> " takes columns 0 to 10, so Main starts at 11. The click leaves Add, Billing and
// Clients one after the other, and the way out of each still has to be done: the title slot of
// Clients goes back to six blanks and its tables are closed.
TEST(MenuEngine, ClickOnThePathClimbsClosingEachLevel) {
  support::TestOffice office(with_mouse());
  office.type("cba");    // Main Clients Billing Add
  office.click(24, 11);  // "Main"
  main_menu(office);
  EXPECT_EQ(bar(office), "Quit Clients Docket Utilities");
  EXPECT_EQ(path(office), "Menu is -> Main");
  EXPECT_EQ(office.run.MENU_ARR[1], "      ");
  EXPECT_EQ(office.run.X, 23);
  // The Clients tables were closed on the way out.
  EXPECT_FALSE(office.db.area(1).used());
}

// Clients covers columns 16 to 22. From Add the click goes up two levels and stops there, with the
// Clients bar waiting.
TEST(MenuEngine, ClickOnClientsClimbsToIt) {
  support::TestOffice office(with_mouse());
  office.type("cba");
  office.click(24, 17);  // "Clients"
  main_menu(office);
  EXPECT_EQ(bar(office), "Return Billing Casefiles");
  EXPECT_EQ(path(office), "Menu is -> Main Clients");
}

// A climb acts like the letter of Return given to the open bar, which is why the Quit bar, with No
// and Yes, ignores a click on Main. Billing covers columns 24 to 30, so a click at 25 hits the
// level that is already open.
TEST(MenuEngine, ClicksThatChangeNothing) {
  struct Case {
    const char* keys;
    int row, col;
    const char* bar;
  } cases[] = {
      {"cb", 24, 25, "Return Add Print Edit Clear"},  // the current title
      {"cb", 24, 40, "Return Add Print Edit Clear"},  // no title there
      {"q", 24, 11, "No Yes"},                        // "R" matches no item
      {"", 0, 55, "Quit Clients Docket Utilities"},   // the bar past column 50
      {"", 5, 5, "Quit Clients Docket Utilities"},
  };
  for (const auto& c : cases) {
    support::TestOffice office(with_mouse());
    office.type(c.keys);
    office.click(c.row, c.col);
    main_menu(office);
    EXPECT_EQ(bar(office), c.bar) << c.keys << " " << c.row << "," << c.col;
  }
}

TEST(MenuEngine, ClickOnAnItemChoosesIt) {
  support::TestOffice office(with_mouse());
  office.click(0, 21);  // "Utilities" (its blank after it counts too)
  main_menu(office);
  EXPECT_EQ(bar(office), "Return Files Name Lookup Printer");
}

// M_ is called without main_menu(), which would swallow the ProgramExit whose code is checked.
// Column 75 lies within [Exit], 73 to 78, and the click is made from the Clients menu to show that
// it works below the main one.
TEST(MenuEngine, ExitEndsTheProgramAfterTheSignOff) {
  support::TestOffice office(with_mouse());
  office.type("c");
  office.click(0, 75);
  try {
    menus::M_(office.run);
    FAIL() << "the menu returned";
  } catch (const run::ProgramExit& e) {
    EXPECT_EQ(e.code, 0);
  }
  EXPECT_NE(office.row(1).find("lawdesk"), std::string::npos);
}

// The q opens the Quit bar and the y picks Yes by its first letter, with no Enter in between.
TEST(MenuEngine, QuitYesEndsTheProgram) {
  support::TestOffice office;
  office.type("qy");
  try {
    menus::M_(office.run);
    FAIL();
  } catch (const run::ProgramExit& e) {
    EXPECT_EQ(e.code, 0);
  }
}

// MENU_BOTT turns a column into the number of levels to go up: the depth, here 4, less the
// position of the title hit. A title owns the blank after it, so Main is 11 to 15 and gives 4 - 1
// = 3. The unused slots answer for one column each, 40 and 41, which gives 4 - 5 = -1 and 4 - 6 =
// -2. Columns before the first title or past the last slot give 0.
TEST(MenuEngine, PathClicksCountLevels) {
  support::TestOffice office;
  office.run.MENU_ARR = {"Main", "Clients", "Casefiles", "Print", "      ", "      "};
  struct Case {
    int col, climb;
  } cases[] = {{11, 3}, {15, 3}, {16, 2},  {23, 2},  {24, 1}, {33, 1},
               {34, 0}, {39, 0}, {40, -1}, {41, -2}, {10, 0}, {60, 0}};
  for (const auto& c : cases) EXPECT_EQ(menus::MENU_BOTT(office.run, c.col), c.climb) << c.col;
}

// The key is made from the second and third letters of each item after the first: Clients, Docket
// and Utilities give li, oc and ti. Rewording or reordering the items of a bar therefore changes
// its key.
TEST(MenuEngine, HelpKeysOfTheBars) {
  EXPECT_EQ(menus::help_key({"Quit", "Clients", "Docket", "Utilities"}), "liocti");
  EXPECT_EQ(menus::help_key({"Return", "Add", "Print", "Edit", "Clear"}), "ddridile");
  EXPECT_EQ(menus::help_key({"Return", "Bills", "Preview", "Entries", "Summary"}), "ilrentum");
}

TEST(MenuEngine, HelpKeysOpenTheirToolsAndTheBarComesBack) {
  for (int k : {F1, AltA, AltP}) {
    support::TestOffice office;
    office.key(k);
    office.key(Esc);  // leaves the tool
    // Down must reach the bar and not the tool: it moves the light from Quit to Clients, whose
    // first cell is looked at below.
    office.key(Down);
    main_menu(office);
    EXPECT_EQ(bar(office), "Quit Clients Docket Utilities");
    EXPECT_EQ(office.row(11), support::TestOffice().row(11)) << k;  // the tool's box is gone
    EXPECT_EQ(office.screen.at(0, 5).attr, ui::parse_colors("W/B").normal) << k;
  }
}

// F1 still opens the help box over a bar when its binding is gone, and doing so binds F1 and AltF1
// again. AltA is unbound as a control and has to stay so.
TEST(MenuEngine, HelpOverABarBindsTheHelpKeysAgain) {
  support::TestOffice office;
  office.run.settings.SCRHELP = false;
  office.run.keys.unbind(F1);
  office.run.keys.unbind(AltF1);
  office.run.keys.unbind(AltA);
  office.key(F1);
  office.key(Esc);  // leaves the help box
  main_menu(office);
  EXPECT_NE(office.run.keys.binding(F1), nullptr);
  EXPECT_NE(office.run.keys.binding(AltF1), nullptr);
  EXPECT_EQ(office.run.keys.binding(AltA), nullptr);
}

// In the first half the script ends inside the Clients menu, so the areas are still open when they
// are looked at. The Esc in the second half leaves that menu, which has to free areas 1 to 4.
TEST(MenuTree, ClientsOpensTheFourAreasAndReturnClosesThem) {
  support::TestOffice office;
  office.add_current("100001", "SMITH");
  office.type("c");
  main_menu(office);
  EXPECT_EQ(office.db.selected(), 1);
  EXPECT_EQ(office.db.area(1).alias(), "CURRENT");
  EXPECT_EQ(office.db.area(2).alias(), "SERVICE");
  EXPECT_EQ(office.db.area(3).alias(), "TWO");
  EXPECT_EQ(office.db.area(4).alias(), "CLOSED");
  EXPECT_EQ(office.db.area(1).recno(), 1u);
  EXPECT_EQ(office.row(11), support::TestOffice().row(11));  // "Standby...." is gone

  support::TestOffice back;
  back.type("c");
  back.key(Esc);
  main_menu(back);
  for (int a = 1; a <= 4; ++a) EXPECT_FALSE(back.db.area(a).used()) << a;
}

TEST(MenuTree, DocketOpensRemcalWithItsThreeOrders) {
  support::TestOffice office;
  office.type("d");
  main_menu(office);
  EXPECT_EQ(bar(office), "Return Add Print Display Clear");
  auto& remcal = office.db.current();
  EXPECT_EQ(remcal.alias(), "REMCAL");
  EXPECT_EQ(remcal.order(), 1);
}

// One letter goes down one level, and each title picked is added to the path. A letter means what
// the open bar makes of it, so in "ccc" the first c is Clients, the second Casefiles and the third
// Close.
TEST(MenuTree, EveryBarOfTheTree) {
  struct Case {
    const char* keys;
    const char* bar;
    const char* path;
  } cases[] = {
      {"cb", "Return Add Print Edit Clear", "Main Clients Billing"},
      {"cba", "Return Service Expenses  Payments", "Main Clients Billing Add"},
      {"cbp", "Return Bills Preview Entries Summary", "Main Clients Billing Print"},
      {"cc", "Return Add Print Edit Close", "Main Clients Casefiles"},
      {"ccp", "Return Long Short Closed", "Main Clients Casefiles Print"},
      {"ccpc", "Return Name File#", "Main Clients Casefiles Print Closed"},
      {"cce", "Return Name File# Closed", "Main Clients Casefiles Edit"},
      {"ccc", "Return Name File#", "Main Clients Casefiles Close"},
      {"dp", "Return Date File# Critical Appeals", "Main Docket Print"},
      {"dc", "Return Some All", "Main Docket Clear"},
  };
  for (const auto& c : cases) {
    support::TestOffice office;
    office.type(c.keys);
    main_menu(office);
    EXPECT_EQ(bar(office), c.bar) << c.keys;
    EXPECT_EQ(path(office), std::string("Menu is -> ") + c.path) << c.keys;
  }
}

// Without the Esc the script runs out inside the firm screen, which catches the path while the
// leaf is open. With it, the title Name has to be off the path again.
TEST(MenuTree, ALeafShowsItsItemOnThePathWhileItRuns) {
  support::TestOffice office;
  office.type("un");  // Utilities, Name: the firm screen waits in its form
  main_menu(office);
  EXPECT_EQ(path(office), "Menu is -> Main Utilities Name");

  support::TestOffice after;
  after.type("un");
  after.key(Esc);  // leaves the firm screen
  main_menu(after);
  EXPECT_EQ(path(after), "Menu is -> Main Utilities");
  EXPECT_EQ(bar(after), "Return Files Name Lookup Printer");
  EXPECT_EQ(after.run.LEVEL1, 1);
}

// The tables are put in a folder apart from the start directory; if both were the same, an item
// that left the workspace on the start directory would pass unseen.
TEST(MenuTree, UtilitiesItemsEndWithTheLogoAndTheDataDirectory) {
  struct Case {
    std::vector<int> keys;
  } cases[] = {{{'u', 'f'}},        // Files: the reindex
               {{'u', 'l'}},        // Lookup: the three arrays
               {{'u', 'n', Esc}},   // Name: the firm screen
               {{'u', 'p', Esc}}};  // Printer: Esc in the list keeps the printer
  for (const auto& c : cases) {
    support::TestOffice office;
    std::filesystem::create_directories(office.dir / "data");
    // The new data folder turns up in this listing too, and having none of the three extensions it
    // is passed over.
    for (const auto& f : std::filesystem::directory_iterator(office.dir))
      if (f.path().extension() == ".DBF" || f.path().extension() == ".DBT" ||
          f.path().extension() == ".NTX")
        std::filesystem::copy(f.path(), office.dir / "data");
    office.run.settings.SCRDATA = "C:\\DATA";
    office.run.use_data_dir();
    for (int k : c.keys) office.key(k);
    main_menu(office);
    EXPECT_EQ(bar(office), "Return Files Name Lookup Printer") << c.keys[1];
    EXPECT_EQ(path(office), "Menu is -> Main Utilities") << char(c.keys[1]);
    auto logo = office.run.SCR_LOGO.cells;
    // Rows 0 to 23 are saved, 80 cells each, and the first 80 are skipped on both sides because
    // row 0 shows the bar. The other 23 rows, 1840 cells, have to match the logo.
    auto now = office.screen.save(0, 0, 23, 79).cells;
    EXPECT_TRUE(std::equal(now.begin() + 80, now.end(), logo.begin() + 80))
        << "rows 1 to 23 after " << char(c.keys[1]);
    EXPECT_EQ(office.db.directory(), office.dir / "data") << char(c.keys[1]);
  }
}

// The letters reach Some on the Clear bar, so two titles, Clear and Some, have to come off the
// path before it ends at Docket again.
TEST(MenuTree, DocketClearPutsThePathBackAfterItsOwnLeaves) {
  support::TestOffice office;
  office.type("dcs");
  office.key(Enter);  // the notice of the leaf
  office.key(Esc);    // back from the clear menu to the docket menu
  main_menu(office);
  EXPECT_EQ(bar(office), "Return Add Print Display Clear");
  EXPECT_EQ(path(office), "Menu is -> Main Docket");
}

// The comparison of the whole output also demands that the reset goes out once, with nothing
// before or after it.
TEST(MenuTree, BillingPrintSendsTheResetEvenWhenLeftAtOnce) {
  support::TestOffice office;
  office.run.pr.PR_RESET = "\x1B@";
  office.run.pr.loaded = true;
  office.type("cbp");
  office.key(Esc);  // Return from the print menu straight away
  main_menu(office);
  EXPECT_EQ(bar(office), "Return Add Print Edit Clear");
  EXPECT_EQ(office.printed(), "\x1B@");
  EXPECT_EQ(office.row(11), support::TestOffice().row(11));  // "Resetting printer" is gone
}
