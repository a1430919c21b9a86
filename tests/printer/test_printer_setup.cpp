// Choosing a printer: PRINTER.ARR, the list, the settings made from the
// chosen definition, the port menu and PRINTER.SYS; control codes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "base/files.h"
#include "base/text.h"
#include "data/arrays.h"
#include "data/memfile.h"
#include "printer/ports.h"
#include "printer/printer_setup.h"
#include "run/failure.h"
#include "support/office.h"
#include "ui/keys.h"

namespace {

namespace fs = std::filesystem;
using ui::keys::Down;
using ui::keys::Enter;
using ui::keys::Esc;

// A file that cannot be opened yields an empty string and no error, so a comparison with non-empty
// text also proves that the file exists. Binary mode keeps control codes such as form feeds as
// they are.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Codes are three-digit decimal fields that start four characters apart: in "027/069/049" they
// start at positions 1, 5 and 9 and give 27, 69 and 49, which is 1b 45 31 in hex. In "27/69" the
// first field is "27/", still 27, but position 5 holds the "9", so the second code is 9 and not
// 69.
TEST(CodeTexts, BecomeTheirBytes) {
  const std::pair<const char*, std::string> cases[] = {
      {"027/069/049", "\x1b\x45\x31"},
      {"012", "\x0c"},
      {"", ""},
      {"           ", ""},
      {"27/69", "\x1b\x09"},  // the second code is read from position 5
      {"  7/015", "\x07\x0f"},
      {"032/027/064/032", "\x1b\x40"},  // code 32 at either end goes with the blanks
      {"027/300", "\x1b\x2c"},          // 300 wraps to 44
  };
  for (const auto& [text, bytes] : cases) EXPECT_EQ(printer::M_STORE_PA(text), bytes) << text;
}

// The text looked for comes first. Matches may overlap: "aa" begins at the first, second and third
// characters of "aaaa", hence 3. An empty search text counts as 0.
TEST(CodeTexts, OccurencesAreCountedFromTheNextCharacter) {
  EXPECT_EQ(printer::OCCURENCE("/", "027/069/049"), 2);
  EXPECT_EQ(printer::OCCURENCE("aa", "aaaa"), 3);
  EXPECT_EQ(printer::OCCURENCE("x", "027"), 0);
  EXPECT_EQ(printer::OCCURENCE("", "027"), 0);
}

// PRINTCODES sends the codes itself and returns an empty string, so a call can stand inside a
// print expression without adding text. The codes must not advance the column, or the say at
// column 60 would come out too far left on paper.
TEST(PrintCodes, LeaveThePrintPositionWhereItWas) {
  support::TestOffice office;
  ui::PrintDevice& p = office.printer;
  p.route_to_printer(true);
  p.say(5, 40, "");
  EXPECT_EQ(printer::PRINTCODES(office.run, "\x1b\x45"), "");
  p.out("BOLD");
  printer::PRINTCODES(office.run, "\x1b\x46");
  p.say(5, 60, "after");
  p.route_to_printer(false);
  EXPECT_FALSE(p.print_echo());
  EXPECT_TRUE(p.console_echo());

  const auto pages = office.pages();
  ASSERT_EQ(pages.size(), 1u);
  ASSERT_GE(pages[0].size(), 6u);
  const std::string& line = pages[0][5];
  // BOLD fills columns 40 to 43, so 16 blanks lead up to column 60. The four code bytes lie in the
  // string but are not counted; had they been, there would be only 12 blanks.
  EXPECT_EQ(line, std::string(40, ' ') + "\x1b\x45" + "BOLD" + "\x1b\x46" + std::string(16, ' ') +
                      "after");
  // The filter drops each 'E' and 'F' wherever it stands, not just after an escape. That works
  // because neither "BOLD" nor "after" contains those capitals; keep it so when changing the
  // texts.
  std::string seen;  // the line as it comes out on paper: codes take no column
  for (char c : line)
    if (c != '\x1b' && c != '\x45' && c != '\x46') seen += c;
  EXPECT_EQ(seen.find("BOLD"), 40u);
  EXPECT_EQ(seen.find("after"), 60u);
}

// With no report under way, the codes are a print job of their own: they arrive without blanks or
// line ends around them, and row and column stay at 0.
TEST(PrintCodes, OutsideAReportGoStraightToThePrinter) {
  support::TestOffice office;
  printer::PRINTCODES(office.run, "\x1b@");
  EXPECT_EQ(office.printed(), "\x1b@");
  EXPECT_EQ(office.printer.prow(), 0);
  EXPECT_EQ(office.printer.pcol(), 0);
}

TEST(PrintCodes, APrinterNotReadyOutsideAReportAsksAndCanEndTheProgram) {
  // LPT1 goes to a file that cannot be written: the codes are delivered as
  // the printer echo goes off, and the retry question is asked then.
  support::TestOffice office;
  // A directory stands where the port file should be, so opening it for writing fails on each
  // attempt. The mapping has to be in place before open_port.
  const fs::path blocked = office.dir / "BLOCKED";
  fs::create_directory(blocked);
  office.drives.map_port("LPT1", {run::PortDestination::Kind::File, blocked.string()});
  office.run.pr.PR_PORT = "LPT1";
  printer::open_port(office.run);
  office.type("YN");  // asked again after the retry, then the program ends
  // No exit taken is told apart by -1. ProgramExit is caught inside the played function so that
  // the screen and the echo flags can be examined afterwards.
  int code = -1;
  office.play([&] {
    run::Proc proc(office.run, "MENU_RESET");
    try {
      printer::PRINTCODES(office.run, "\x1b@");
    } catch (const run::ProgramExit& e) {
      code = e.code;
    }
  });
  EXPECT_EQ(code, run::kExitRetryRefused);
  // The message names PRINTCODES, the procedure that was printing, and not its caller MENU_RESET.
  EXPECT_EQ(office.text(0, 0, 41), "Proc PRINTCODES line 4, printer not ready");
  // Both keys are used up, which shows that the question came twice: once for the first failure
  // and once after the Y.
  EXPECT_EQ(office.terminal.pending(), 0u);
  // The echo flags must be back to normal even though the exception left PRINTCODES halfway.
  EXPECT_FALSE(office.printer.print_echo());
  EXPECT_TRUE(office.printer.console_echo());
}

// A test office whose printer table holds only the given definitions.
class Selection : public ::testing::Test {
 protected:
  support::TestOffice office;

  // The table is emptied in a free work area and the area selected before is selected again, so
  // the tests start from an office whose open tables are undisturbed.
  void SetUp() override {
    auto& db = office.db;
    const int was = db.selected();
    db.select(db.next_free_area());
    db.use("DBPRINT");
    db.current().zap();
    db.close();
    db.select(was);
  }
  // Fields not named here stay blank and must come out as empty codes, as PR_ONWIDE does. The
  // fixed ones give known bytes: PARA_4 "027/070" becomes 1b 46 and PARA_C "015" becomes 0f.
  void add_printer(std::string_view desc, std::string_view bold, std::string_view reset = "") {
    office.add("DBPRINT", {{"PTR_DESC", desc},
                           {"PARA_3", bold},
                           {"PARA_4", "027/070"},
                           {"PARA_R", reset},
                           {"PARA_C", "015"},
                           {"PTR_PATH", "LASER"},
                           {"PAGE_LEN", "66"},
                           {"MARGIN", "5"}});
  }
  // The keys have to be queued before select(), which plays the program against them.
  void keys(std::initializer_list<int> ks) {
    for (int k : ks) office.key(k);
  }
  // The data directory is made current again afterwards because the place where PRINTER.ARR is
  // looked for depends on the current directory; the next selection then starts from there. A
  // failed ASSERT here leaves this helper only, and the test goes on.
  void select() {
    ASSERT_TRUE(office.play([&] { printer::PTR_LOOK_U(office.run); }));
    office.run.use_data_dir();
  }
  // Without a PRINTER.SYS in the data directory the result is an empty set of variables.
  data::MemVars printer_sys() const {
    auto f = base::find_file(office.dir, "PRINTER.SYS");
    if (!f) return {};
    return data::restore_mem(*f);
  }
  // This counts the entries of the saved list, not the records of the table, so a list that has
  // fallen behind the table can be seen.
  int listed() const { return data::DEC_ARRAY(office.dir, "PRINTER"); }
};

TEST_F(Selection, ChoosesThePrinterAndPortAndSavesThePrValues) {
  add_printer("EPSON FX-80", "027/069", "027/064");
  add_printer("HP LASERJET II", "027/040/115/051/066", "027/069");
  // Down and Enter take the second printer; two more Downs and Enter take the third port, LPT3.
  keys({Down, Enter, Down, Down, Enter});
  select();

  const run::PrinterSettings& pr = office.run.pr;
  EXPECT_EQ(pr.PR_PTR_DES, base::pad("HP LASERJET II", 35));
  // The codes 27, 40, 115, 51 and 66 are the escape character followed by "(s3B".
  EXPECT_EQ(pr.PR_ONBOLD, "\x1b(s3B");
  EXPECT_EQ(pr.PR_OFFBOLD, "\x1b\x46");
  EXPECT_EQ(pr.PR_COMPRES, "\x0f");
  EXPECT_EQ(pr.PR_RESET, "\x1b\x45");
  EXPECT_EQ(pr.PR_ONWIDE, "");
  EXPECT_EQ(pr.PR_PORT, "LPT3");
  // The choice also opens the port at once; the settings alone would not show that.
  ASSERT_NE(office.run.printer.port(), nullptr);
  EXPECT_EQ(office.run.printer.port()->name(), "LPT3");
  EXPECT_EQ(listed(), 2);

  const data::MemVars saved = printer_sys();
  EXPECT_EQ(saved.all().size(), 24u);
  for (const auto& v : saved.all()) EXPECT_EQ(v.name.rfind("PR_", 0), 0u) << v.name;
  EXPECT_EQ(saved.text("PR_ONBOLD"), "\x1b(s3B");
  EXPECT_EQ(saved.text("PR_PORT"), "LPT3");
  EXPECT_EQ(base::rtrim(saved.text("PR_PTR_DES")), "HP LASERJET II");
  // Page length and margin are numbers there, as in the printer table.
  for (const char* n : {"PR_PAGE_LE", "PR_MARGIN"})
    EXPECT_TRUE(std::holds_alternative<data::MemNumber>(*saved.find(n))) << n;
  EXPECT_EQ(saved.number("PR_PAGE_LE"), 66);
  EXPECT_EQ(saved.number("PR_MARGIN"), 5);
  EXPECT_EQ(base::rtrim(saved.text("PR_PATH")), "LASER");
  EXPECT_EQ(office.db.area(1).used(), false);  // every table closed
}

// The list carries descriptions, and the definition is found again by its description. So the
// second line still gives 027/084, which ends in hex 54, and not 027/085, which would end in 55.
TEST_F(Selection, OfTwoDefinitionsWithOneDescriptionTheFirstIsChosen) {
  add_printer("OKIDATA 192", "027/084");
  add_printer("OKIDATA 192", "027/085");
  keys({Down, Enter, Enter});  // the second line of the list
  select();
  EXPECT_EQ(office.run.pr.PR_ONBOLD, "\x1b\x54");
}

TEST_F(Selection, AnAddedPrinterIsOfferedOnlyAfterPrinterArrIsDeleted) {
  add_printer("EPSON FX-80", "027/069");
  keys({Enter, Enter});
  select();
  add_printer("NEC PINWRITER", "027/071");

  // End goes to the last line. Had the list been made again, that would be the NEC; landing on the
  // Epson shows that the old one-line list was used.
  keys({ui::keys::End, Enter, Enter});
  select();
  EXPECT_EQ(base::rtrim(office.run.pr.PR_PTR_DES), "EPSON FX-80");
  EXPECT_EQ(listed(), 1);

  ASSERT_TRUE(base::erase_file(office.dir, "PRINTER.ARR"));
  keys({ui::keys::End, Enter, Enter});
  select();
  EXPECT_EQ(base::rtrim(office.run.pr.PR_PTR_DES), "NEC PINWRITER");
  EXPECT_EQ(office.run.pr.PR_ONBOLD, "\x1b\x47");
  EXPECT_EQ(listed(), 2);
}

// Esc in the list keeps the printer chosen before: its codes, its port and
// PRINTER.SYS to the byte, and no port is asked for.
TEST_F(Selection, EscInTheListKeepsThePrinter) {
  add_printer("EPSON FX-80", "027/069");
  keys({Enter, Down, Enter});  // the Epson on LPT2
  select();
  const std::string file = base::read_file(*base::find_file(office.dir, "PRINTER.SYS"));
  // One key is all that is queued, so a port menu would find no key to answer it.
  keys({Esc});
  select();
  EXPECT_EQ(base::read_file(*base::find_file(office.dir, "PRINTER.SYS")), file);
  EXPECT_EQ(office.run.pr.PR_ONBOLD, "\x1b\x45");
  EXPECT_EQ(office.run.pr.PR_PORT, "LPT2");
  EXPECT_EQ(office.run.printer.port()->name(), "LPT2");
}

TEST_F(Selection, ADamagedPrinterListIsMadeAgain) {
  add_printer("EPSON FX-80", "027/069");
  add_printer("HP LASERJET II", "027/040/115/051/066");
  // The saved list has three entries and the table two. The count of 2 at the end therefore comes
  // from a rebuilt list and not from what was left of the damaged one.
  data::SAVEARRAY(office.dir, "PRINTER", {"a", "b", "c"});
  std::string bytes = base::read_file(office.dir / "PRINTER.ARR");
  base::write_file_atomic(office.dir / "PRINTER.ARR", bytes.substr(0, bytes.size() - 40));
  std::string row0;
  // The message is read while the program waits for a key, before later output can replace it.
  std::function<void()> look = [&] { row0 = base::rtrim(office.row(0)); };
  office.at_next_wait(look);
  keys({Down, Enter, Enter});
  select();
  EXPECT_EQ(row0, "PRINTER.ARR could not be read: rebuilt from DBPRINT");
  EXPECT_EQ(listed(), 2);
  EXPECT_EQ(base::rtrim(office.run.pr.PR_PTR_DES), "HP LASERJET II");
}

TEST_F(Selection, AnEmptyPrinterTableGivesAnEmptyList) {
  keys({Enter});  // the port menu's key: the list takes none
  select();
  EXPECT_EQ(listed(), 0);
  EXPECT_EQ(office.run.pr.PR_ONBOLD, "");
  EXPECT_EQ(printer_sys().text("PR_PORT"), "LPT1");
}

// Esc here gives up only the port question: the printer taken in the list stands, and the settings
// are saved with the port as it was. End reaches COM2, the last line of the menu.
TEST_F(Selection, EscInThePortMenuKeepsThePortChosenBefore) {
  add_printer("EPSON FX-80", "027/069");
  keys({Enter, Esc});  // no port was ever chosen: LPT1
  select();
  EXPECT_EQ(office.run.pr.PR_PORT, "LPT1");

  keys({Enter, ui::keys::End, Enter});
  select();
  EXPECT_EQ(office.run.pr.PR_PORT, "COM2");
  keys({Enter, Esc});
  select();
  EXPECT_EQ(office.run.pr.PR_PORT, "COM2");
  EXPECT_EQ(printer_sys().text("PR_PORT"), "COM2");
  EXPECT_EQ(office.run.printer.port()->name(), "COM2");
}

TEST_F(Selection, TheListAndThePortMenuStandWhereTheyShouldAndLeaveNoTrace) {
  add_printer("EPSON FX-80", "027/069");
  ui::Image list, ports;
  int shots = 0;
  // One function serves both pictures: the first wait fills `list`, the second `ports`. Hooks and
  // keys are queued in turn so that each picture is taken before the key that leaves that screen.
  std::function<void()> look = [&] { (shots++ == 0 ? list : ports) = office.screen.save(); };
  // The list is built beforehand because building it clears the screen, and the comparison with
  // `before` would then fail for a reason that has nothing to do with the windows.
  ASSERT_TRUE(office.play([&] { printer::GET_PR_ARR(office.run); }));
  office.run.use_data_dir();
  const ui::Image before = office.screen.save();
  office.at_next_wait(look);
  keys({Enter});
  office.at_next_wait(look);
  keys({Down, Enter});
  select();
  EXPECT_EQ(office.screen.save().cells, before.cells);
  EXPECT_EQ(office.run.pr.PR_PORT, "LPT2");

  ui::Screen s;
  s.restore(list);
  EXPECT_TRUE(support::screen_is(support::shot_of(s), R"(





     ╔══════════════════════════════════╗
     ║EPSON FX-80                       ║
     ║                                  ║
     ║                                  ║
     ║                                  ║
     ║                                  ║
     ║                                  ║
     ║                                  ║
     ║                                  ║
     ║                                  ║
     ╚══════════════════════════════════╝
     ╔══════════════════════════════════╗
     ║      ↑ ↓  PgUp  PgDn             ║
     ╚══════════════════════════════════╝






)"));
  s.restore(ports);
  // In the second picture below, letters stand for colours: E on the LPT1 line must be the
  // enhanced colour, that of the bar, and N on the LPT2 line the normal one.
  const ui::Colors norm = ui::parse_colors(office.run.colors.COLORNORM);
  // The bar starts on LPT1.
  EXPECT_TRUE(support::screen_is(support::shot_of(s), R"(







       ┌─Port
       │LPT1│
       │LPT2│
       │LPT3│
       │COM1│
       │COM2│
       └────┘











)",
                                 R"(








        E
        N















)",
                                 {{'E', norm.enhanced}, {'N', norm.normal}}));
}

TEST_F(Selection, PrinterArrIsLookedForInTheDirectoryCurrentAtTheTime) {
  // The program files live in C:\\PROG, the tables in C:.
  add_printer("EPSON FX-80", "027/069");
  fs::create_directory(office.dir / "PROG");
  office.run.settings.SCRPROG = "C:\\PROG";
  // This text stands well to the right of the list window, so the window cannot cover it; if it is
  // gone, the whole screen was cleared.
  office.screen.say(20, 60, "left over");
  ui::Image list;
  std::function<void()> look = [&] { list = office.screen.save(); };

  office.at_next_wait(look);
  keys({Enter, Enter});
  select();  // from the data directory: not found there, built in the program directory
  EXPECT_FALSE(base::file_exists(office.dir, "PRINTER.ARR"));
  EXPECT_EQ(data::DEC_ARRAY(office.dir / "PROG", "PRINTER"), 1);
  EXPECT_TRUE(base::file_exists(office.dir / "PROG", "PRINTER.SYS"));
  ui::Screen s;
  s.restore(list);
  EXPECT_EQ(s.text(20, 60, 9), std::string(9, ' '));  // building it cleared the screen

  // From the program directory the list there is used as it stands.
  add_printer("NEC PINWRITER", "027/071");
  office.run.use_prog_dir();
  keys({ui::keys::End, Enter, Enter});
  ASSERT_TRUE(office.play([&] { printer::PTR_LOOK_U(office.run); }));
  // The table now has two printers but the list still one, and so End chooses the Epson again.
  EXPECT_EQ(data::DEC_ARRAY(office.dir / "PROG", "PRINTER"), 1);
  EXPECT_EQ(base::rtrim(office.run.pr.PR_PTR_DES), "EPSON FX-80");

  // From the data directory it is not found, so it is built again.
  office.run.use_data_dir();
  keys({ui::keys::End, Enter, Enter});
  select();
  EXPECT_EQ(data::DEC_ARRAY(office.dir / "PROG", "PRINTER"), 2);
  EXPECT_EQ(base::rtrim(office.run.pr.PR_PTR_DES), "NEC PINWRITER");
}

TEST_F(Selection, PrinterSysIsLoadedBack) {
  add_printer("EPSON FX-80", "027/069", "027/064");
  keys({Enter, Down, Enter});
  select();

  // The second office has a directory of its own and receives nothing but PRINTER.SYS, so the
  // values checked below can have come from that file alone.
  support::TestOffice next;  // a second run over the same files
  fs::copy_file(office.dir / "PRINTER.SYS", next.dir / "PRINTER.SYS");
  EXPECT_FALSE(next.run.pr.loaded);
  printer::load_printer(next.run);
  EXPECT_TRUE(next.run.pr.loaded);
  EXPECT_EQ(next.run.pr.PR_ONBOLD, "\x1b\x45");
  EXPECT_EQ(next.run.pr.PR_RESET, "\x1b@");
  EXPECT_EQ(next.run.pr.PR_PORT, "LPT2");
}

TEST(Ports, BeforeAnyPrinterWasChosenPlainTextGoesToLpt1) {
  support::TestOffice office;
  printer::load_printer(office.run);  // there is no PRINTER.SYS
  printer::open_port(office.run);
  ui::PrintDevice& p = office.printer;
  p.route_to_printer(true);
  // PRINTCODES runs while the argument is being put together, before say moves to column 10. Here
  // the code is empty, so it sends nothing and adds nothing to "BILL".
  p.say(0, 10, printer::PRINTCODES(office.run, office.run.pr.PR_ONBOLD) + "BILL");
  p.eject();
  p.route_to_printer(false);
  EXPECT_EQ(slurp(office.dir / "LPT1.PRN"), std::string(10, ' ') + "BILL\f");
}

// An unknown name is replaced as a whole by LPT1, in the settings too, and no part of it is used
// to form a file name.
TEST(Ports, ANameReadFromAFileNeverBecomesAPath) {
  support::TestOffice office;
  office.run.pr.PR_PORT = "../../ESCAPE";
  printer::open_port(office.run);
  EXPECT_EQ(office.run.pr.PR_PORT, "LPT1");
  office.printer.route_to_printer(true);
  office.printer.out("x");
  office.printer.route_to_printer(false);
  EXPECT_EQ(slurp(office.dir / "LPT1.PRN"), "x");
}

TEST(Ports, ClosingThePortDeliversAJobLeftOpen) {
  support::TestOffice office;
  printer::open_port(office.run);
  office.printer.route_to_printer(true);
  office.printer.out("unfinished report");
  // The job is held back until it ends, so the file does not exist yet. close_port has to end the
  // job before it lets go of the port, or the text would be lost.
  EXPECT_FALSE(fs::exists(office.dir / "LPT1.PRN"));
  printer::close_port(office.run);
  EXPECT_EQ(office.printer.port(), nullptr);
  EXPECT_EQ(slurp(office.dir / "LPT1.PRN"), "unfinished report");
}

TEST(Ports, PrinterNotReadyAnsweredNoEndsTheProgramWithTablesClosed) {
  support::TestOffice office;
  // A device is opened when the job begins, so the failure comes as soon as printing is switched
  // on. A file port fails only when the job ends.
  office.drives.map_port(
      "LPT2", {run::PortDestination::Kind::Device, (office.dir / "no-such-printer").string()});
  office.run.pr.PR_PORT = "LPT2";
  printer::open_port(office.run);
  // Tables are opened so that the check at the end, that areas 1 to 4 are closed, has something to
  // prove.
  office.open_clients();
  // The "x" is no answer and leaves the question standing; the "N" ends the program.
  office.type("xN");
  run::ProgramExit exit;
  bool ended = false;
  office.play([&] {
    run::Proc proc(office.run, "BILL");
    try {
      office.printer.route_to_printer(true);
    } catch (const run::ProgramExit& e) {
      exit = e;
      ended = true;
    }
  });
  ASSERT_TRUE(ended);
  EXPECT_EQ(exit.code, run::kExitRetryRefused);
  // A procedure that set no line of its own is named by a place of ours,
  // never by line 0.
  const std::string row = office.row(0);
  EXPECT_EQ(row.substr(0, 15), "Proc BILL line ");
  EXPECT_NE(row.substr(15, 2), "0,");
  EXPECT_NE(row.find(", printer not ready"), std::string::npos) << row;
  EXPECT_EQ(office.text(0, 65, 12), "Retry? (Y/N)");
  for (int area = 1; area <= 4; ++area) EXPECT_FALSE(office.db.area(area).used()) << area;
}

}  // namespace
