// Start-up and the end of a run on an office: one copy at a time, and what
// a start does after a run that did not end cleanly.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/startup.h"
#include "base/files.h"
#include "base/text.h"
#include "menus/tree.h"
#include "office/lock.h"
#include "run/failure.h"
#include "support/office.h"

namespace {

namespace fs = std::filesystem;

support::TestOfficeOptions bare() {
  support::TestOfficeOptions o;
  o.main_screen = false;
  return o;
}

// Every file of the office with its bytes.
std::map<std::string, std::string> files_of(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file()) out[e.path().filename().string()] = base::read_file(e.path());
  return out;
}

// Whether the terminal was shown `text` at row, col at some present (CP437).
bool shown(support::TestOffice& office, int row, int col, const std::string& text) {
  for (const std::vector<std::string>& screen : office.terminal.kept())
    if (screen[static_cast<size_t>(row)].compare(static_cast<size_t>(col), text.size(), text) == 0)
      return true;
  return false;
}

// A second desk comes in beside the first and works; while another program
// has the office alone, a start says so and waits, and Esc ends it (exit
// code 1) with the line that names the holder, touching no file.
TEST(OfficeLock, ASecondDeskComesInBesideTheFirstAndWaitsWhileTheOfficeIsHadAlone) {
  support::TestOffice office(bare());
  office.write_printer_sys();
  run::OfficeLock first(office.dir, "lawdesk", true);
  office.type(" QY");
  EXPECT_EQ(app::run_program(office.run, menus::M_).code, 0);
  office.run.lock.reset();
  EXPECT_TRUE(first.others().empty());

  ASSERT_TRUE(first.try_alone());
  const auto before = files_of(office.dir);
  office.terminal.keep_presents(true);
  office.type("\x1b");
  const app::Outcome out = app::run_program(office.run, menus::M_);
  EXPECT_EQ(out.code, 1) << out.message;
  EXPECT_EQ(
      out.message.rfind(
          "lawdesk: the office in " + office.dir.string() + " is in use by lawdesk on host ", 0),
      0u)
      << out.message;
  EXPECT_TRUE(shown(office, 0, 0, "The office is had alone by another program - waiting"));
  EXPECT_EQ(files_of(office.dir), before);
}

// After a run that ended without Quit, the start rebuilds every index
// before anything reads the tables and says so; Quit is a clean end, after
// which the next start rebuilds nothing.
TEST(OfficeLock, AStartAfterAnUncleanEndRebuildsTheIndexes) {
  support::TestOffice office(bare());
  office.write_printer_sys();
  { run::OfficeLock killed(office.dir, "lawdesk", true); }  // a run that was killed
  // A casefile its indexes never heard of, as a kill in the middle of an
  // append can leave it.
  office.db.use("CURRENT");
  office.db.current().append_blank();
  office.db.current().replace("FILE_NMBR", "100001");
  office.db.current().replace("CLIENTNAME", "SMITH JOHN");
  office.db.close_all();

  office.terminal.keep_presents(true);
  ASSERT_TRUE(office.play([&] { app::start_up(office.run); }));
  EXPECT_TRUE(
      shown(office, 15, 2, "The last run did not end cleanly: every index has been rebuilt"));
  office.db.use("CURRENT", {"CURRNAME"});
  EXPECT_TRUE(office.db.current().seek("SMITH"));
  office.db.close_all();
  EXPECT_EQ(office.run.A1, (std::vector<std::string>{"SMITH JOHN -            100001"}));

  // That start was not ended either, so the next one rebuilds again; keys
  // typed ahead are kept past its message and the logo for the menu, whose
  // Quit ends the run cleanly.
  office.run.lock.reset();
  office.type("QY");
  EXPECT_EQ(app::run_program(office.run, menus::M_).code, 0);
  office.run.lock.reset();
  run::OfficeLock next(office.dir, "lawdesk", true);
  EXPECT_FALSE(next.unclean_before());
}

// A closed window (SIGHUP) or a request to end (SIGTERM) at a menu, at a
// key wait of a screen, after a write or at the sign-off notice ends the
// program as Quit does: every table closed and the office marked clean, so
// the next start rebuilds nothing.  The sign-off notice is shown with the
// office already marked clean.
TEST(OfficeLock, AClosedWindowIsACleanEnd) {
  struct Case {
    const char* where;
    const char* keys;
    int signal;
  } const cases[] = {
      {"at the main menu", " ", SIGHUP},
      {"at the Clients menu", " c", SIGTERM},
      {"at the close's question", " cbc", SIGHUP},
      {"after the close, at the billing menu", " cbczero", SIGTERM},
      {"at the sign-off notice", " qy", SIGHUP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    support::TestOffice office(bare());
    office.write_printer_sys();
    office.add_current("100001", "SMITH JOHN");
    office.add("SERVICE", {{"FILE_NMBR", "100001"}, {"KIND", "SER"}, {"AMOUNT", "50.00"}});
    office.db.close_all();
    std::string state_at_notice;
    office.terminal.on_present = [&](const ui::Screen& s) {
      if (s.row_text(6).find("Thank you for using lawdesk.") != std::string::npos)
        state_at_notice = base::read_file(office.dir / run::kLockFile);
    };
    office.type(c.keys);
    office.terminal.close_window(c.signal);
    EXPECT_EQ(app::run_program(office.run, menus::M_).code, 0);
    office.run.lock.reset();
    run::OfficeLock next(office.dir, "lawdesk", true);
    EXPECT_FALSE(next.unclean_before());
    if (std::string(c.keys) == " qy") {
      EXPECT_NE(state_at_notice.find("state ended"), std::string::npos) << state_at_notice;
    }
    if (std::string(c.keys) == " cbczero") {
      office.db.use("SERVICE");
      EXPECT_EQ(office.db.current().reccount(), 0u);  // the close was made whole
      office.db.close_all();
    }
  }
}

// N to the retry question of a file that will not open is an end the user
// chose, with every table closed: a clean end, unless it comes before the
// start has rebuilt what an unclean end before it left stale.
TEST(OfficeLock, NToARetryIsACleanEndOnceTheStartHasRebuilt) {
  struct Case {
    const char* what;
    bool marked_before;  // the run before was killed
    const char* keys;
    bool marked_after;
  } const cases[] = {
      // Docket (its table is gone), N: typed ahead, kept past the logo.
      {"in the Docket menu", false, "DN", false},
      // The rebuild after the unclean end cannot open the docket table.
      {"in the rebuild after an unclean end", true, "N", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    support::TestOffice office(bare());
    office.write_printer_sys();
    if (c.marked_before) run::OfficeLock killed(office.dir, "lawdesk", true);
    fs::rename(office.dir / "REMCAL.DBF", office.dir / "REMCAL.OLD");
    office.type(c.keys);
    const app::Outcome out = app::run_program(office.run, menus::M_);
    EXPECT_EQ(out.code, 1) << out.message;
    EXPECT_NE(out.message.find("REMCAL.DBF"), std::string::npos) << out.message;
    office.run.lock.reset();
    run::OfficeLock next(office.dir, "lawdesk", true);
    EXPECT_EQ(next.unclean_before(), c.marked_after);
  }
}

// The start's line about the unclean end goes with its wait: nothing of it
// stays beside the firm screen of a first run that follows.
TEST(OfficeLock, TheLineAboutAnUncleanEndLeavesNothingBehind) {
  support::TestOffice office(bare());
  office.write_printer_sys();
  fs::remove(office.dir / "VARO.MEM");
  { run::OfficeLock killed(office.dir, "lawdesk", true); }
  office.type(" ");  // ends the line's wait; the firm screen waits next
  office.terminal.keep_presents(true);
  EXPECT_FALSE(office.play([&] { app::start_up(office.run); }));
  // The screen as the terminal last showed it, while the firm screen waited.
  ASSERT_FALSE(office.terminal.kept().empty());
  const std::vector<std::string>& shown = office.terminal.kept().back();
  EXPECT_EQ(shown[4].substr(7, 33), "Enter the name to appear on bills");
  EXPECT_EQ(shown[15].substr(0, 4), "   \xBA") << shown[15];
}

}  // namespace
