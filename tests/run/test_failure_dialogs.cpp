/*
 * Checks the error messages with their retry question, the small dialogs, and the settings that
 * are read from and written to memory variable files. A Proc object puts a procedure name on
 * run.procs and its line() sets the number; where, fail and with_retry build their message from
 * the innermost one. Keys are queued before the call that reads them, and answers are then checked
 * on the screen or in the ProgramExit thrown. Settings tests read a set of variables, look at the
 * fields and write them out again.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "base/error.h"
#include "base/text.h"
#include "run/dialogs.h"
#include "run/failure.h"
#include "support/office.h"
#include "ui/keys.h"

namespace {

// Options for an office without the main screen; the other options keep their defaults.
support::TestOfficeOptions bare() {
  support::TestOfficeOptions o;
  o.main_screen = false;
  return o;
}

}  // namespace

TEST(Failure, OpenErrorAsksRetryAndTriesAgainOnY) {
  support::TestOffice office(bare());
  auto& run = office.run;
  run::Proc proc(run, "M_");
  proc.line(21);
  int tries = 0;
  std::string row0_when_asked;
  office.type("xY");  // other keys are ignored
  run::with_retry(run, [&] {
    if (++tries == 1) throw base::FileError("/office/CLOSED.DBF", 2, "cannot open");
    // Row 0 is read inside the second try, as that is the moment at which it must be blank
    // already.
    row0_when_asked = office.row(0);
  });
  EXPECT_EQ(tries, 2);
  // Y cleared row 0 before the second try.
  EXPECT_EQ(base::trim(row0_when_asked), "");
}

TEST(Failure, RowZeroNamesProcedureLineFileAndErrno) {
  support::TestOffice office(bare());
  auto& run = office.run;
  run::Proc proc(run, "M_");
  proc.line(21);
  office.type("n");
  try {
    run::with_retry(run, [&] { throw base::FileError("/office/CLOSED.DBF", 2, "cannot open"); });
    FAIL() << "no exit";
  } catch (const run::ProgramExit& e) {
    EXPECT_EQ(e.code, 1);
  }
  std::string row = office.row(0);
  // The file is named without its directory, and the number in brackets is the error number given
  // to FileError. The question stands at column 65 of the same row.
  EXPECT_EQ(row.substr(0, 39), "Proc M_ line 21, open error CLOSED.DBF ");
  EXPECT_EQ(row.substr(39, 3), "(2)");
  EXPECT_EQ(row.substr(65, 12), "Retry? (Y/N)");
}

TEST(Failure, APlaceWithoutANumberOfItsOwnIsNamedByItsSourceLine) {
  // Never "line 0": a procedure that set no line is named by where it
  // began, and inside with_retry by the place of that call.
  support::TestOffice office(bare());
  auto& run = office.run;
  // The number must be that of the line creating the Proc, so the two statements have to stay on
  // neighbouring lines with nothing put between them.
  const int began = __LINE__ + 1;
  run::Proc proc(run, "EDITC");
  EXPECT_EQ(run::where(run), "Proc EDITC line " + std::to_string(began));
  // The call fails both times: y brings the second try and n ends the program.
  office.type("yn");
  int retried_at = 0;
  try {
    // Again tied to the very next line, where with_retry is called.
    retried_at = __LINE__ + 1;
    run::with_retry(run, [&] { throw base::FileError("/office/CURRENT.DBF", 2, "cannot open"); });
    FAIL() << "no exit";
  } catch (const run::ProgramExit& e) {
    EXPECT_EQ(e.message,
              "Proc EDITC line " + std::to_string(retried_at) + ", open error CURRENT.DBF (2)");
  }
  // The place noted by with_retry holds during the call only; after the exit the procedure is back
  // to the line where it began.
  EXPECT_EQ(run::where(run), "Proc EDITC line " + std::to_string(began));
  proc.line(40);  // a number of its own wins
  EXPECT_EQ(run::where(run), "Proc EDITC line 40");
}

TEST(Failure, PrinterNotReadyHasTheSameRetry) {
  support::TestOffice office(bare());
  auto& run = office.run;
  run::Proc proc(run, "BILL");
  proc.line(7);
  office.type("y");
  int tries = 0;
  std::string row0;
  run::with_retry(run, [&] {
    // The first try fails and the second gets through, so a single y is enough and no exit is
    // thrown.
    if (++tries == 1) throw base::PrinterError("LPT1");
  });
  EXPECT_EQ(tries, 2);
  office.type("N");
  try {
    run::with_retry(run, [&] { throw base::PrinterError("LPT1"); });
    FAIL();
  } catch (const run::ProgramExit& e) {
    EXPECT_EQ(e.code, 1);
    EXPECT_EQ(e.message, "Proc BILL line 7, printer not ready");
  }
  EXPECT_EQ(office.row(0).substr(0, 35), "Proc BILL line 7, printer not ready");
}

TEST(Failure, OtherFailuresEndTheProgramWithTheirLine) {
  support::TestOffice office(bare());
  auto& run = office.run;
  {
    run::Proc outer(run, "MAIN");
    outer.line(40);
    run::Proc inner(run, "RINDEX");
    inner.line(30);
    EXPECT_EQ(run::where(run), "Proc RINDEX line 30");
    try {
      run::fail(run, "CURRENT.DBF: header cut short");
    } catch (const run::ProgramExit& e) {
      // A failure that offers no retry ends with code 3; a refused retry ends with code 1.
      EXPECT_EQ(e.code, 3);
      EXPECT_EQ(e.message, "Proc RINDEX line 30, CURRENT.DBF: header cut short");
    }
  }
  // Both Proc objects took themselves off the list at the end of the block.
  EXPECT_TRUE(run.procs.empty());
}

TEST(Failure, AFailureOnItsWayOutIsNamedByTheProcedureItCameFrom) {
  support::TestOffice office(bare());
  auto& run = office.run;
  // Calls fail and gives back its message, so the same call can be checked before and after a new
  // procedure starts.
  auto fail_text = [&] {
    try {
      run::fail(run, "CURRENT.DBF: header cut short");
    } catch (const run::ProgramExit& e) {
      return e.message;
    }
    return std::string("no exit");
  };
  try {
    run::Proc outer(run, "MAIN");
    outer.line(80);
    run::Proc inner(run, "PB1");
    inner.line(12);
    throw std::runtime_error("cut short");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(run.procs.empty());
  EXPECT_EQ(fail_text(), "Proc PB1 line 12, CURRENT.DBF: header cut short");
  // A procedure that goes on afterwards has dealt with that failure.
  run::Proc next(run, "M_");
  next.line(3);
  EXPECT_EQ(fail_text(), "Proc M_ line 3, CURRENT.DBF: header cut short");
}

// The right arrow counts as Yes and the left arrow as No. Other keys, Enter and Esc among them,
// are passed over, so the last case is decided by its y.
TEST(Verify, AnswersAndEchoes) {
  struct Case {
    std::vector<int> keys;
    bool yes;
  } cases[] = {{{'Y'}, true},
               {{'y'}, true},
               {{ui::keys::Right}, true},
               {{'N'}, false},
               {{'n'}, false},
               {{ui::keys::Left}, false},
               {{'x', ui::keys::Enter, ui::keys::Esc, 'y'}, true}};
  for (const auto& c : cases) {
    support::TestOffice office(bare());
    for (int k : c.keys) office.key(k);
    // The answer is written where the cursor stands. No is filled to three places so that it
    // covers a longer Yes.
    office.screen.set_cursor(10, 38);
    EXPECT_EQ(run::VERIFY(office.run), c.yes);
    EXPECT_EQ(office.text(10, 38, 3), c.yes ? "Yes" : "No ");
    EXPECT_EQ(office.terminal.pending(), 0u);
  }
}

TEST(Printf, FramesTheTextInHelpColoursAndPutsTheScreenBack) {
  support::TestOffice office(bare());
  auto& s = office.screen;
  s.say(11, 30, "underneath the box");
  auto before = s.save();
  // The frame adds a border and a blank on either side, so 11 characters need 15 columns, 33 to
  // 47.
  run::PRINTF(office.run, "Standby....");  // 11 characters: columns 40-5-2 to 40+5+2
  EXPECT_EQ(office.text(9, 33, 1), "┌");
  EXPECT_EQ(office.text(13, 47, 1), "┘");
  EXPECT_EQ(office.text(11, 33, 15), "│ Standby.... │");
  EXPECT_EQ(s.at(11, 35).attr, ui::parse_colors("BG+/R+").normal);
  EXPECT_FALSE(s.cursor_shown());
  // An empty text with false takes the box away, puts back what was beneath it and shows the
  // cursor again.
  run::PRINTF(office.run, "", false);
  EXPECT_TRUE(s.cursor_shown());
  EXPECT_EQ(s.save().cells, before.cells);
}

TEST(ShowRec, WritesTheRecordNumberAndTakesAWaitingKey) {
  support::TestOffice office(bare());
  office.add_current("100001", "SMITH");
  office.add_current("100002", "JONES");
  office.db.use("CURRENT");
  office.db.current().go_to(2);
  // The key is queued before the call because SHOW_REC does not wait: it reports true if a key is
  // there and takes it, so the second call finds none.
  office.key(ui::keys::Esc);
  EXPECT_TRUE(run::SHOW_REC(office.run, 5, 10));
  EXPECT_EQ(office.text(5, 10, 2), "2 ");
  EXPECT_FALSE(run::SHOW_REC(office.run, 6));  // no key waiting
}

TEST(Settings, UnknownValuesAreKeptAndWrittenBack) {
  data::MemVars file;
  file.set("SCRDATA", std::string("C:\\LAW\\DATA"));
  // Settings has no field for this name. It must come out of write() unchanged, or saving would
  // lose values that other programs put in the file.
  file.set("SCRFRAME", std::string("\xC9\xCD\xBB"));
  file.set("SCRSYS", false);
  file.set("SCRPAUSE", data::MemNumber{50, 3, 0});
  run::Settings s;
  s.read(file);
  EXPECT_EQ(s.SCRDATA, "C:\\LAW\\DATA");
  // SCRPROG and SCRHELP are missing from the file and keep their defaults.
  EXPECT_EQ(s.SCRPROG, "C:");
  EXPECT_FALSE(s.SCRSYS);
  EXPECT_TRUE(s.SCRHELP);
  EXPECT_EQ(s.SCRPAUSE, 50);
  auto out = s.write();
  EXPECT_EQ(out.text("SCRFRAME"), "\xC9\xCD\xBB");
  EXPECT_EQ(out.text("SCRDATA"), "C:\\LAW\\DATA");
  EXPECT_FALSE(out.logical("SCRSYS", true));
}

TEST(Settings, PrinterCodesAreByteStrings) {
  data::MemVars file;
  // The lengths are given because a text literal would otherwise end at its first zero byte;
  // PR_RESET has one and must keep all three bytes.
  file.set("PR_ONBOLD", std::string("\x1B\x45", 2));
  file.set("PR_RESET", std::string("\x1B\x40\x00", 3));
  file.set("PR_PORT", std::string("LPT2"));
  file.set("PR_PAGE_LE", data::MemNumber{66, 3, 0});
  file.set("PR_OTHER", std::string("kept"));
  run::PrinterSettings p;
  EXPECT_FALSE(p.loaded);
  p.read(file);
  EXPECT_TRUE(p.loaded);
  EXPECT_EQ(p.PR_ONBOLD, std::string("\x1B\x45", 2));
  EXPECT_EQ(p.PR_RESET.size(), 3u);
  EXPECT_EQ(p.PR_PORT, "LPT2");
  // A value copied from the printer table keeps its type.
  ASSERT_TRUE(std::holds_alternative<data::MemNumber>(p.PR_PAGE_LE));
  EXPECT_EQ(std::get<data::MemNumber>(p.PR_PAGE_LE).value, 66);
  // It is written back as a number too, not as text.
  EXPECT_TRUE(std::holds_alternative<data::MemNumber>(*p.write().find("PR_PAGE_LE")));
  EXPECT_EQ(p.write().text("PR_OTHER"), "kept");
}

TEST(DefaultDirectory, SettingsResolveThroughTheDrives) {
  support::TestOffice office(bare());
  std::filesystem::create_directories(office.dir / "data");
  office.run.set_default_dir("C:\\DATA");
  EXPECT_EQ(office.db.directory(), office.dir / "data");
  {
    // The guard changes the directory for this block and puts the former one back at its end, also
    // when the block is left by an exception.
    run::DirGuard dir(office.run, "C:");
    EXPECT_EQ(office.db.directory(), office.dir);
  }
  EXPECT_EQ(office.db.directory(), office.dir / "data");
}

TEST(Colours, MonochromeAndColourStringsFormRevi) {
  // REVI is two colour pairs joined without a comma: B/W and W/B give B/WW/B.
  EXPECT_EQ(run::colour_strings(true).REVI, "B/WW/B");
  EXPECT_EQ(run::colour_strings(false).REVI, "N/WW/N");
  EXPECT_EQ(run::colour_strings(false).COLORHELP, "W+/N");
  EXPECT_EQ(run::colour_strings(true).COLORINVE, "N/BG,BG+/R+,W/B,W/B");
}
