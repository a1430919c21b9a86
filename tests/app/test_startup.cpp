/*
 * Runs start-up, the main screen, the firm screen, sign-off and the whole program inside a test
 * office, and checks what they leave on the screen, in the files and in the run's memory. A test
 * queues its keys first and then calls play, which runs the code until it returns or the keys run
 * out; a start-up test normally ends by running out of keys in the main menu. What is on the
 * screen only for a while has to be caught by a hook on the terminal's presents, set before play.
 * Tests of a later start copy the files that a first start wrote into a second office.
 */
#include <gtest/gtest.h>

#include "app/startup.h"
#include "base/files.h"
#include "base/text.h"
#include "data/arrays.h"
#include "data/memfile.h"
#include "menus/tree.h"
#include "run/failure.h"
#include "session/nameinfo.h"
#include "session/signoff.h"
#include "support/office.h"
#include "ui/keys.h"

using namespace ui::keys;

namespace {

// Without the settings files start-up has to ask for the drives, and without the main screen it
// has to draw that screen itself, so the whole path from an empty installation is run.
support::TestOfficeOptions first_run_office() {
  support::TestOfficeOptions o;
  o.settings_files = false;
  o.main_screen = false;
  return o;
}

// Runs start-up until the key script ends (in the main menu, normally).
void start(support::TestOffice& office) {
  office.play([&] { app::MAIN(office.run, menus::M_); });
}

// To be called once SCREEN.SYS has been written: the result of the search is dereferenced without
// a check.
data::MemVars settings_file(const support::TestOffice& office) {
  return data::restore_mem(*base::find_file(office.dir, "SCREEN.SYS"));
}

}  // namespace

TEST(Startup, FirstRunAsksTheDrivesAndWritesScreenSys) {
  support::TestOffice office(first_run_office());
  // This first answer decides which drives are proposed: Y proposes C for both, N proposes A for
  // the program and B for the data. Each Enter below accepts one proposal.
  office.type("Y");
  office.key(Enter);  // program drive C
  office.key(Enter);  // data drive C
  office.key(Esc);    // the firm screen
  office.type("N");   // no printer
  start(office);
  auto vars = settings_file(office);
  EXPECT_EQ(vars.text("SCRDATA"), "C");
  EXPECT_EQ(vars.text("SCRPROG"), "C");
  EXPECT_TRUE(vars.logical("SCRSYS"));
  EXPECT_TRUE(vars.logical("SCRHELP"));
  EXPECT_EQ(vars.number("SCRPAUSE"), 100);
  // Esc on the firm screen with an empty name leaves the placeholders.
  auto firm = data::restore_mem(*base::find_file(office.dir, "VARO.MEM"));
  EXPECT_EQ(firm.text("M_NAME8"), "YOUR NAME");
  EXPECT_EQ(firm.text("M_STREE8"), "YOUR STREET");
  EXPECT_EQ(firm.text("M_STATE8"), "YOUR CITY/ST/ZIP");
  EXPECT_EQ(firm.text("M_PHONE8"), "123-456-7890");
  EXPECT_EQ(office.run.firm.M_NAME8, "YOUR NAME");
  // The arrays were built (no casefile: no client line) and the main menu is up.
  EXPECT_TRUE(office.run.A1.empty());
  // The array file is written even when the array is empty, so the next start finds it and need
  // not build it again.
  EXPECT_TRUE(base::file_exists(office.dir, "NAME.ARR"));
  EXPECT_EQ(base::rtrim(office.row(0)), "Quit Clients Docket Utilities");
  // The tables are looked for in the office's directory, although the data drive stored above is
  // the letter C.
  EXPECT_EQ(office.db.directory(), office.dir);
}

TEST(Startup, TheArrayMessagesAfterTheFirstRunStandOnAnEmptyRow) {
  support::TestOffice office(first_run_office());
  std::string row12;
  office.terminal.on_present = [&](const ui::Screen& s) {
    // Only the first sight of the message is kept, because later presents may show the row with
    // other text on it.
    if (row12.empty() && s.row_text(12).find("Making client") != std::string::npos)
      row12 = s.row_text(12);
  };
  office.type("Y");
  office.key(Enter);
  office.key(Enter);
  office.key(Esc);
  office.type("N");
  start(office);
  // The whole row is compared, with 12 blanks before the message, so anything the drive questions
  // or the firm screen left on the row makes the test fail.
  EXPECT_EQ(base::rtrim(row12), std::string(12, ' ') + "Making client lookup array");
}

// A damaged array file at a clean start is rebuilt, and the start says so
// on a line of its own that stands while the start waits.
// A damaged array file: cut short (its count more than its entries), or
// its count damaged to a smaller number (more entries than its count,
// which would read as a shorter array).
TEST(Startup, ADamagedArrayFileIsRebuiltWithALineSayingSo) {
  // This first office is there to produce a good set of files; the two damaged starts below run in
  // offices of their own.
  support::TestOffice office(first_run_office());
  office.add_two("1", "TELEPHONE CALL WITH");
  office.add_two("10", "LETTER TO");
  office.add_two("CL", "CLIENT");
  office.db.close_all();
  office.type("Y");
  office.key(Enter);
  office.key(Enter);
  office.key(Esc);
  office.type("N");
  start(office);
  const std::string bytes = base::read_file(office.dir / "CODE1.ARR");
  const int count = data::DEC_ARRAY(office.dir, "CODE1");
  // The damage below lowers the count by one, so there must be at least two entries for the
  // smaller count to be a believable one.
  ASSERT_GT(count, 1);
  std::string smaller = bytes;
  const std::string name = "AAAA" + std::to_string(count - 1);
  // The first 11 bytes hold the name, filled up with zero bytes, and the count is the number at
  // its end. With a count of 3, for example, they become "AAAA2" and six zero bytes. The length
  // stays 11, so the bytes after them keep their places and the entries themselves stay whole.
  smaller.replace(0, 11, name + std::string(11 - name.size(), '\0'));
  for (const std::string& damaged : {bytes.substr(0, bytes.size() / 2), smaller}) {
    support::TestOfficeOptions o;
    o.settings_files = false;
    o.main_screen = false;
    support::TestOffice next(o);
    for (const char* f : {"SCREEN.SYS", "VARO.MEM", "NAME.ARR", "CODE1.ARR", "CODE2.ARR"})
      std::filesystem::copy_file(office.dir / f, next.dir / f);
    // Has to come after the copying, which would otherwise put the good CODE1.ARR back over the
    // damaged one.
    base::write_file_atomic(next.dir / "CODE1.ARR", damaged);
    bool told = false;
    next.terminal.on_present = [&](const ui::Screen& s) {
      // The test does not fix the row of the line, only that it stands below row 14. Once seen it
      // stays noted, since the main screen is drawn over it before the keys run out.
      for (int r = 15; r < 24; ++r)
        told =
            told || base::rtrim(s.row_text(r)) == "  CODE1.ARR could not be read: rebuilt from TWO";
    };
    next.type("N");
    start(next);
    // The size tells the two damages apart in a failure: the cut file has half the bytes, the one
    // with the smaller count has them all.
    EXPECT_TRUE(told) << damaged.size();
    EXPECT_EQ(base::rtrim(next.row(0)), "Quit Clients Docket Utilities");
    EXPECT_NO_THROW(data::read_array(next.dir, "CODE1"));  // made again from next's TWO
  }
}

TEST(Startup, TheNextRunAsksNothing) {
  support::TestOffice office(first_run_office());
  office.type("Y");
  office.key(Enter);
  office.key(Enter);
  office.key(Esc);
  office.type("N");
  start(office);

  support::TestOfficeOptions o;
  o.settings_files = false;
  o.main_screen = false;
  support::TestOffice next(o);
  // These five files are what a finished first start leaves behind: the settings, the firm's
  // particulars and the three arrays.
  for (const char* f : {"SCREEN.SYS", "VARO.MEM", "NAME.ARR", "CODE1.ARR", "CODE2.ARR"})
    std::filesystem::copy_file(office.dir / f, next.dir / f);
  next.type("N");  // only the printer question remains
  start(next);
  EXPECT_EQ(base::rtrim(next.row(0)), "Quit Clients Docket Utilities");
  // The one key was taken and the main menu was reached with it, so no drive question and no firm
  // screen stood in between.
  EXPECT_EQ(next.terminal.pending(), 0u);
}

// Each case gives the keys and the drives that end up in SCREEN.SYS. In the case of the refused
// letters, Z and N lie beyond M and are not taken, the small d is stored as D for the program
// drive, and M, the last letter allowed, becomes the data drive. The case with Esc ends with C
// twice, so equal drives are refused only after the answer N.
TEST(Startup, FloppyDrivesMustDiffer) {
  struct Case {
    const char* name;
    std::vector<int> keys;
    const char* prog;
    const char* data;
    const char* notice;  // row 14
  } cases[] = {
      // A letter fills the one-character field and leaves it; Enter keeps the proposal.
      {"proposed A and B", {'N', Enter, Enter}, "A", "B", ""},
      {"program drive B equals data drive B",
       {'N', 'B', 'B', 'C', Enter},
       "B",
       "C",
       "Data Drive and Program Drive NOT EQUAL for Floppy System"},
      {"data drive A equals program drive A",
       {'N', Enter, 'A', 'A', 'D'},
       "D",
       "A",
       "Program Drive and Data Drive NOT EQUAL for Floppy System"},
      {"outside A to M refused", {'Y', 'Z', 'N', 'd', 'M'}, "D", "M", ""},
      {"Esc keeps the proposal", {'Y', Esc, Esc}, "C", "C", ""},
  };
  for (const auto& c : cases) {
    support::TestOffice office(first_run_office());
    for (int k : c.keys) office.key(k);
    std::string notice;  // as the questions showed it; the dialogue clears it at its end
    office.terminal.on_present = [&](const ui::Screen& s) {
      // Blank presents are passed over, so the variable holds the last notice shown even after the
      // dialogue has cleared the row.
      if (!base::trim(s.text(14, 10, 60)).empty()) notice = base::trim(s.text(14, 10, 60));
    };
    office.play([&] { app::first_run(office.run); });
    auto vars = settings_file(office);
    EXPECT_EQ(vars.text("SCRPROG"), c.prog) << c.name;
    EXPECT_EQ(vars.text("SCRDATA"), c.data) << c.name;
    EXPECT_EQ(notice, c.notice) << c.name;
    EXPECT_EQ(base::trim(office.text(14, 10, 60)), "") << c.name;
    // No key may be left over: a case that accepted a letter it should refuse would finish early
    // and leave the rest of its keys waiting.
    EXPECT_EQ(office.terminal.pending(), 0u) << c.name;
  }
}

TEST(Startup, MissingCurrnameIndexRebuildsTheIndexes) {
  support::TestOfficeOptions o;
  o.main_screen = false;
  support::TestOffice office(o);
  base::erase_file(office.dir, "CURRNAME.NTX");
  // Start-up is set off by the missing CURRNAME index; REMCAL is removed too so that its return
  // shows a rebuild of more than the one index that was missing.
  base::erase_file(office.dir, "REMCAL.NTX");
  office.type("N");
  start(office);
  EXPECT_TRUE(base::file_exists(office.dir, "CURRNAME.NTX"));
  EXPECT_TRUE(base::file_exists(office.dir, "REMCAL.NTX"));
}

TEST(Startup, ArrayFilesPresentAreReadWithoutTheTables) {
  support::TestOfficeOptions o;
  o.main_screen = false;
  support::TestOffice office(o);
  data::SAVEARRAY(office.dir, "Name", {"SMITH      - R1         100001"});
  data::SAVEARRAY(office.dir, "Code1", {"Conference           - 1A  "});
  // The empty array is a valid file and must be read as an empty array, not taken for a missing or
  // damaged one.
  data::SAVEARRAY(office.dir, "Code2", {});
  // Start-up would fail on these tables if it read them for the arrays.
  base::erase_file(office.dir, "CURRENT.DBF");
  base::erase_file(office.dir, "TWO.DBF");
  office.type("N");
  start(office);
  // Name, Code1 and Code2 go to A1, A2 and A3 in that order; the different sizes and the exact
  // line would show a mix-up.
  ASSERT_EQ(office.run.A1.size(), 1u);
  EXPECT_EQ(office.run.A1[0], "SMITH      - R1         100001");
  EXPECT_EQ(office.run.A2.size(), 1u);
  EXPECT_TRUE(office.run.A3.empty());
  EXPECT_EQ(base::rtrim(office.row(0)), "Quit Clients Docket Utilities");
}

TEST(Startup, PrinterQuestionIsCentredOnRow22InTheInverseColours) {
  support::TestOfficeOptions o;
  o.main_screen = false;
  support::TestOffice office(o);
  start(office);  // the script ends at the question
  // The question is 53 characters long, so centring it on 80 columns leaves 27 blanks, and half of
  // that rounded down gives column 13.
  EXPECT_EQ(office.text(22, 13, 53), "No printer selected - do you want to select one (Y/N)");
  EXPECT_EQ(office.screen.at(22, 13).attr, ui::parse_colors("N/BG").normal);
}

// No key is queued here. If the printer question did appear, the keys would run out there and the
// main menu checked at the end would not be on the screen.
TEST(Startup, PrinterSysIsLoadedWithoutAsking) {
  support::TestOfficeOptions o;
  o.main_screen = false;
  support::TestOffice office(o);
  office.write_printer_sys({{"PR_RESET", "\x1B@"}, {"PR_PORT", "LPT2"}});
  start(office);
  EXPECT_TRUE(office.run.pr.loaded);
  EXPECT_EQ(office.run.pr.PR_RESET, "\x1B@");
  EXPECT_EQ(office.run.pr.PR_PORT, "LPT2");
  EXPECT_EQ(base::rtrim(office.row(0)), "Quit Clients Docket Utilities");
}

TEST(Startup, WithoutAPrinterTheReportsPrintPlainTextToLpt1) {
  support::TestOfficeOptions o;
  o.main_screen = false;
  support::TestOffice office(o);
  office.type("N");  // no printer
  start(office);
  EXPECT_FALSE(office.run.pr.loaded);
  ASSERT_NE(office.printer.port(), nullptr);
  EXPECT_EQ(office.printer.port()->name(), "LPT1");
  office.port = nullptr;  // the captured port was replaced by LPT1's file
  office.printer.route_to_printer(true);
  office.printer.say(1, 5, "Billing entries");
  office.printer.route_to_printer(false);
  auto prn = base::find_file(office.dir, "LPT1.PRN");
  ASSERT_TRUE(prn);
  // The print position starts at row 0, so going to row 1 gives one carriage return and line feed,
  // and column 5 gives the five blanks before the text.
  EXPECT_EQ(base::read_file(*prn), "\r\n     Billing entries");
}

// The dates cover the endings that are easy to get wrong: 11, 12 and 13 take "th", while 1, 21, 22
// and 23 take "st", "nd" and "rd". Their lengths differ too, which shows that the right edge is
// the fixed one.
TEST(MainScreen, TheDateEndsInColumn77) {
  struct Case {
    int y, m, d;
    const char* text;
  } cases[] = {{1990, 5, 1, "May 1st, 1990"},         {1990, 9, 23, "September 23rd, 1990"},
               {1990, 9, 11, "September 11th, 1990"}, {1990, 9, 12, "September 12th, 1990"},
               {1990, 9, 13, "September 13th, 1990"}, {1990, 9, 21, "September 21st, 1990"},
               {1990, 9, 22, "September 22nd, 1990"}, {1989, 12, 21, "December 21st, 1989"}};
  for (const auto& c : cases) {
    support::TestOfficeOptions o;
    o.today = *base::Date::from_ymd(c.y, c.m, c.d);
    support::TestOffice office(o);
    // The row is taken in code page 437, one byte to a cell, so a position in the string is also a
    // column on the screen.
    std::string row = office.row_cp437(24);
    std::string t = c.text;
    // "May 1st, 1990" has 13 characters, so it starts in column 78 - 13 = 65 and ends in 77.
    // Columns 78 and 79 are then blank, and so is column 64 before it.
    EXPECT_EQ(row.substr(78 - t.size(), t.size()), t);
    EXPECT_EQ(row.substr(78), "  ");
    EXPECT_EQ(row[77 - t.size()], ' ');
  }
}

// The first picture gives the characters of all 25 rows. The second gives colours by letter at the
// same positions, and the list after it says which attribute each letter stands for; one cell is
// marked where a colour begins.
TEST(MainScreen, ShadeLinesBarsAndLogo) {
  support::TestOffice office;
  auto& s = office.screen;
  // The bars black on white, the shade white on black.
  EXPECT_TRUE(support::screen_is(
      office.shot_now(), R"(

════════════════════════════════════════════════════════════════════════════════
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒╔═══════════════════════════════════════════════════════════╗▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒║▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒║▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒║▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒║▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒║▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒║▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒║▒▒▒▒▒▒▒▒▒▒▒▒▒╔═══════════════════════════════╗▒▒▒▒▒▒▒▒▒▒▒▒▒║▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒║▒▒▒▒▒▒▒▒▒▒▒▒▒║ lawdesk                       ║▒▒▒▒▒▒▒▒▒▒▒▒▒║▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒║▒▒▒▒▒▒▒▒▒▒▒▒▒║                               ║▒▒▒▒▒▒▒▒▒▒▒▒▒║▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒║▒▒▒▒▒▒▒▒▒▒▒▒▒║   casefiles - billing - docket║▒▒▒▒▒▒▒▒▒▒▒▒▒║▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒║▒▒▒▒▒▒▒▒▒▒▒▒▒║                               ║▒▒▒▒▒▒▒▒▒▒▒▒▒║▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒║▒▒▒▒▒▒▒▒▒▒▒▒▒║      Hit F-1 for help         ║▒▒▒▒▒▒▒▒▒▒▒▒▒║▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒║▒▒▒▒▒▒▒▒▒▒▒▒▒╚═══════════════════════════════╝▒▒▒▒▒▒▒▒▒▒▒▒▒║▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒║▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒║▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒║▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒║▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒║▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒║▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒║▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒║▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒║▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒║▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒╚═══════════════════════════════════════════════════════════╝▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
════════════════════════════════════════════════════════════════════════════════
                                                           December 22nd, 2026
)",
      R"(
B

S





















B
)",
      {{'B', ui::parse_colors("B/W").normal}, {'S', ui::parse_colors("W/B").normal}}));
  // SCR_BACK_G is the shade alone; SCR_LOGO is rows 0 to 23 as drawn.
  EXPECT_EQ(office.run.SCR_BACK_G.cells.size(), 24u * 80u);
  // 0xB1 is the medium shade of code page 437. It is found even in the top left cell, which is
  // blank on the finished screen, so this picture was taken before the bars were drawn.
  EXPECT_EQ(office.run.SCR_BACK_G.cells[0].ch, 0xB1);
  // Row 24 with the date is not part of the saved picture, so putting the logo back leaves the
  // date alone.
  EXPECT_EQ(office.run.SCR_LOGO.cells, s.save(0, 0, 23, 79).cells);
}

TEST(MainScreen, MonochromeDisplayUsesTheMonochromeStrings) {
  support::TestOfficeOptions o;
  o.colour = false;
  support::TestOffice office(o);
  EXPECT_EQ(office.run.colors.REVI, "N/WW/N");
  EXPECT_EQ(office.screen.at(24, 0).attr, ui::parse_colors("N/W").normal);
  EXPECT_EQ(office.screen.at(2, 0).attr, ui::parse_colors("W/N").normal);
}

TEST(Nameinfo, ShortNamesArePaddedTo40AndThePhoneKeepsItsWidth) {
  support::TestOffice office;
  office.run.firm.M_NAME8 = "  ACME LAW";
  office.run.firm.M_PHONE8 = "555-0100";
  // The same values go into memory and into VARO.MEM, so the result does not depend on which of
  // the two the firm screen starts from.
  data::save_mem(office.dir / "VARO.MEM", office.run.firm.write());
  office.key(Esc);
  office.play([&] { session::NAMEINFO(office.run); });
  // The two leading blanks are dropped before the name is filled up to 40 characters. The phone
  // number goes through neither step and keeps its 8 characters.
  EXPECT_EQ(office.run.firm.M_NAME8, base::pad("ACME LAW", 40));
  EXPECT_EQ(office.run.firm.M_STREE8.size(), 40u);
  EXPECT_EQ(office.run.firm.M_PHONE8, "555-0100");
  // The screen came back as it was.
  EXPECT_EQ(office.screen.save(0, 0, 23, 79).cells, office.run.SCR_LOGO.cells);
}

TEST(Nameinfo, TypedValuesAreStoredInUpperCase) {
  support::TestOffice office;
  base::erase_file(office.dir, "VARO.MEM");
  office.type("smith & jones");
  office.key(Enter);
  office.type("1 main st");
  office.key(Enter);
  // This Enter passes over the city field without typing anything in it.
  office.key(Enter);
  // Only the ten digits are typed; the field puts in the hyphens, which gives 217-555-0100.
  office.type("2175550100");
  office.key(Enter);
  office.play([&] { session::NAMEINFO(office.run); });
  // The values are loaded again before they are checked, so the test sees what was stored and not
  // merely what the screen left in memory.
  session::restore_firm(office.run);
  EXPECT_EQ(base::rtrim(office.run.firm.M_NAME8), "SMITH & JONES");
  EXPECT_EQ(base::rtrim(office.run.firm.M_STREE8), "1 MAIN ST");
  EXPECT_EQ(office.run.firm.M_PHONE8, "217-555-0100");
  // The firm screen must not leave this setting on, since it belongs to the run and would carry
  // over to the forms that follow.
  EXPECT_FALSE(office.run.forms.confirm);
}

TEST(Nameinfo, TheBoxHoldsTheFourInstructionsAndFields) {
  support::TestOffice office;
  // The snapshot is queued like a key and taken when the script reaches it; the number returned
  // here finds the picture afterwards. Nothing is queued after it, so play ends with the cursor
  // still in the first field.
  const size_t n = office.snapshot();
  office.play([&] { session::NAMEINFO(office.run); });
  const support::Shot& shot = office.shot(n);
  // The four fields in the enhanced colour (blue on white) in the box's
  // normal one (white on blue), over the main screen.
  const ui::Attr field = 0x71, box = 0x17;
  EXPECT_TRUE(support::screen_is(shot, R"(

════════════════════════════════════════════════════════════════════════════════
▒▒▒╔════════════════════════════════════════════════════════════════════╗▒▒▒▒▒▒▒
▒▒▒║                                                                    ║▒▒▒▒▒▒▒
▒▒▒║   Enter the name to appear on bills  (e.g. SMITH & JONES, P.C.)    ║▒▒▒▒▒▒▒
▒▒▒║   YOUR NAME                                                        ║▒▒▒▒▒▒▒
▒▒▒║                                                                    ║▒▒▒▒▒▒▒
▒▒▒║   Enter the street address           (e.g. 100 MAIN STREET)        ║▒▒▒▒▒▒▒
▒▒▒║   YOUR STREET                                                      ║▒▒▒▒▒▒▒
▒▒▒║                                                                    ║▒▒▒▒▒▒▒
▒▒▒║   Enter the city, state and zip      (e.g. SPRINGFIELD, IL 62701)  ║▒▒▒▒▒▒▒
▒▒▒║   YOUR CITY/ST/ZIP                                                 ║▒▒▒▒▒▒▒
▒▒▒║                                                                    ║▒▒▒▒▒▒▒
▒▒▒║   Enter the phone number             (e.g. 217-555-0100)           ║▒▒▒▒▒▒▒
▒▒▒║   123-456-7890                                                     ║▒▒▒▒▒▒▒
▒▒▒║                                                                    ║▒▒▒▒▒▒▒
▒▒▒║                                                                    ║▒▒▒▒▒▒▒
▒▒▒╚════════════════════════════════════════════════════════════════════╝▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒║▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒║▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒║▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒║▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒╚═══════════════════════════════════════════════════════════╝▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
════════════════════════════════════════════════════════════════════════════════
                                                           December 22nd, 2026
)",
                                 R"(



    NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN
    NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN
    NNNEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEENNNNNNNNNNNNNNNNNNNNNNNNN
    NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN
    NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN
    NNNEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEENNNNNNNNNNNNNNNNNNNNNNNNN
    NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN
    NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN
    NNNEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEENNNNNNNNNNNNNNNNNNNNNNNNN
    NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN
    NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN
    NNNEEEEEEEEEEEENNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN
    NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN
    NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN








)",
                                 {{'E', field}, {'N', box}}));
  // Row 5, column 7 is the first cell of the name field, where typing would begin.
  EXPECT_EQ(shot.cursor_row, 5);
  EXPECT_EQ(shot.cursor_col, 7);
}

TEST(Nameinfo, AFullFieldIsLeftOnlyWithEnter) {
  support::TestOffice office;
  base::erase_file(office.dir, "VARO.MEM");
  // The extra b must be dropped. If the full field were left by itself, the b would land in the
  // street field, and the street would not be the single X expected below.
  office.type(std::string(40, 'a') + "b");  // the 41st letter finds the name field full
  office.key(Enter);
  office.type("x");
  office.key(Enter);
  // Leaves from the third field. The two fields already finished with Enter keep their new values.
  office.key(Esc);
  office.play([&] { session::NAMEINFO(office.run); });
  EXPECT_EQ(office.run.firm.M_NAME8, std::string(40, 'A'));
  EXPECT_EQ(base::rtrim(office.run.firm.M_STREE8), "X");
}

TEST(SignOff, TheNoticeIsWholeOnRows1To10) {
  support::TestOffice office;
  office.key('x');  // ends the wait early
  // True means that the call came back by itself; a sign-off still waiting when the keys ran out
  // would give false.
  EXPECT_TRUE(office.play([&] { session::SIGN_OFF(office.run); }));
  EXPECT_EQ(base::trim(office.row(0)), "");
  EXPECT_NE(base::trim(office.row(1)), "");
  // A blank last column on each of these rows shows that no line of the notice reached the edge
  // and ran on.
  for (int r = 1; r <= 10; ++r) EXPECT_EQ(office.row_cp437(r)[79], ' ') << "row " << r;
  for (int r = 11; r < 25; ++r) EXPECT_EQ(base::trim(office.row(r)), "") << "row " << r;
  EXPECT_EQ(office.terminal.pending(), 0u);
}

TEST(Program, AFailureInTheMenusOutsideEveryScreenNamesTheMainMenu) {
  // Raised while the Clients bar waits (here: the key script ends there),
  // where no screen's procedure runs.
  support::TestOffice office;
  office.type("c");
  // False because the keys run out while the menu waits. The place of the failure is asked for
  // after that, so the run must still hold it once play has returned.
  EXPECT_FALSE(office.play([&] { app::START(office.run, menus::M_); }));
  EXPECT_EQ(run::where_failed(office.run), "Proc START line 100");
}

TEST(Program, FailuresEndWithTheirExitCode) {
  support::TestOfficeOptions o;
  o.main_screen = false;
  support::TestOffice office(o);
  base::erase_file(office.dir, "CURRNAME.NTX");
  // The missing CURRNAME index sends start-up into the reindex, which then meets the missing
  // table. Both files have to go for the failure to come from RINDEX.
  base::erase_file(office.dir, "CLOSED.DBF");  // the reindex cannot open it
  office.type("N");                            // no retry
  auto out = app::run_program(office.run, menus::M_);
  EXPECT_EQ(out.code, 1);
  EXPECT_NE(out.message.find("Proc RINDEX line 5, open error CLOSED"), std::string::npos)
      << out.message;
  // The question is still on row 0 after the program has ended, so the user can read what was
  // asked last.
  EXPECT_EQ(office.text(0, 65, 12), "Retry? (Y/N)");

  // A failure that leaves its procedures is still named by the one it came from.
  support::TestOffice cut(o);
  std::string bytes = base::read_file(cut.dir / "VARO.MEM");
  // Losing its last 20 bytes leaves the file present but unreadable. This ends with code 3, where
  // the table that could not be opened gave code 1. No key is queued, as this failure comes before
  // any question.
  base::write_file_atomic(cut.dir / "VARO.MEM", bytes.substr(0, bytes.size() - 20));
  auto failed = app::run_program(cut.run, menus::M_);
  EXPECT_EQ(failed.code, 3);
  // Searching backwards from position 0 can match only at the very beginning, so this checks that
  // the message starts with the procedure's name.
  EXPECT_EQ(failed.message.rfind("Proc NAMEINFO line 90, ", 0), 0u) << failed.message;
  EXPECT_EQ(cut.row(0).substr(0, 23), "Proc NAMEINFO line 90, ");

  support::TestOffice quits(o);
  quits.type("NQY");  // no printer, then Quit, Yes (typed ahead: kept past the logo)
  EXPECT_EQ(app::run_program(quits.run, menus::M_).code, 0);
}
