/*
 * Checks that a backup is an exact copy of tables and their side files in a dated folder under
 * BACKUP, and that a restore brings those bytes back. take_backup() names the folder from the
 * clock and the step and thins out older folders of the same step; restore_backup() puts a
 * folder's files back and sets aside what it replaced in a RESTORE folder, whose path it returns.
 * The cases work on real files in the office's directory and move the clock by hand, as the names
 * depend on the second.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/error.h"
#include "base/files.h"
#include "data/workspace.h"
#include "run/failure.h"
#include "run/take_backup.h"
#include "support/office.h"

namespace fs = std::filesystem;

namespace {

std::string bytes(const fs::path& p) {
  return base::read_file(p);
}

// directory_iterator gives no fixed order, so the names are sorted before they are compared with a
// list.
std::vector<std::string> names(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

TEST(Backup, HoldsEachTableWithItsMemoAndIndexFilesAsTheyWere) {
  support::TestOffice office;
  office.add_current("100001", "SMITH JOHN");
  office.add_service("100001", "12/01/26", "SER", "150.00");
  // The stamp is taken first and must equal the one in the folder name, which needs the clock to
  // stand still between the two calls. The step "close" comes out in capitals there.
  std::string stamp = run::backup_stamp(office.run);
  EXPECT_EQ(stamp.substr(0, 9), "20261222-");
  fs::path made = run::take_backup(office.run, "close", {"CURRENT", "SERVICE"});

  EXPECT_EQ(made.parent_path().filename(), "BACKUP");
  EXPECT_EQ(made.filename(), stamp + "-CLOSE");
  EXPECT_EQ(names(made),
            (std::vector<std::string>{"CURRENT.DBF", "CURRENT.DBT", "CURRNAME.NTX", "CURRNMBR.NTX",
                                      "SERVICE.DBF", "SFILE_NMBR.NTX"}));
  for (const auto& n : names(made)) EXPECT_EQ(bytes(made / n), bytes(office.dir / n)) << n;
}

// "backups = 2" keeps the two newest of each kind: a docket removal's
// backup never pushes out a close's.
TEST(Backup, TwoInOneSecondBothKeptAndEachKindKeepsItsNewest) {
  support::TestOffice office;
  office.drives.set_backups_kept(2);
  std::string stamp = run::backup_stamp(office.run);
  fs::path a = run::take_backup(office.run, "CLOSE", {"CURRENT"});
  fs::path b = run::take_backup(office.run, "CLOSE", {"CURRENT"});
  EXPECT_EQ(b.filename(), stamp + "-CLOSE-2");
  office.clock.advance_ms(1000);
  fs::path c = run::take_backup(office.run, "DOCKET", {"REMCAL"});
  // CLOSEDC begins with CLOSE but is a kind of its own; matching by the start of the name would
  // count three here and push out a.
  fs::path d = run::take_backup(office.run, "CLOSEDC", {"CURRENT"});
  EXPECT_EQ(run::list_backups(office.dir), (std::vector<fs::path>{a, b, d, c}));  // in name order
  office.clock.advance_ms(1000);
  // The CLOSE kind now has a, b and e, one over the limit of 2, so a goes.
  fs::path e = run::take_backup(office.run, "CLOSE", {"CURRENT"});
  EXPECT_EQ(run::list_backups(office.dir), (std::vector<fs::path>{b, d, c, e}));
  // With c these make four DOCKET backups, of which the two newest stay; b, d and e bring the list
  // to 5.
  for (int i = 0; i < 3; ++i) {
    office.clock.advance_ms(1000);
    run::take_backup(office.run, "DOCKET", {"REMCAL"});
  }
  auto all = run::list_backups(office.dir);
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(all[0], b);
  EXPECT_EQ(all[1], d);
  EXPECT_EQ(all[2], e);
}

TEST(Backup, RestorePutsTheFilesBackByteForByteAndKeepsWhatItReplaced) {
  support::TestOffice office;
  office.add_current("100001", "SMITH JOHN");
  fs::path made = run::take_backup(office.run, "CLOSE", {"CURRENT"});
  std::string before = bytes(office.dir / "CURRENT.DBF");
  office.add_current("100002", "JONES ANN");
  std::string after = bytes(office.dir / "CURRENT.DBF");
  // If the second client left the table's bytes as they were, the comparisons below would prove
  // nothing.
  ASSERT_NE(before, after);

  fs::path kept = run::restore_backup(office.dir, made, "20261222-100000");
  EXPECT_EQ(bytes(office.dir / "CURRENT.DBF"), before);
  // The index has to come back with its table, since one of the later state would still list
  // 100002, a record the earlier table lacks.
  EXPECT_EQ(bytes(office.dir / "CURRNAME.NTX"), bytes(made / "CURRNAME.NTX"));
  EXPECT_EQ(bytes(kept / "CURRENT.DBF"), after);
  EXPECT_EQ(kept.filename(), "20261222-100000-RESTORE");
  EXPECT_TRUE(fs::exists(made));
}

// The tables put back are known for the program's own: the next open takes
// none of them for another program's change.
TEST(Backup, ARestoreLeavesTheStampsTrue) {
  support::TestOffice office;
  office.add_current("100001", "SMITH JOHN");
  fs::path made = run::take_backup(office.run, "CLOSE", {"CURRENT"});
  office.add_current("100002", "JONES ANN");
  office.db.close_all();
  run::restore_backup(office.dir, made, "20261222-100000");
  // A fresh workspace plays the next program start. Its listener is set before use(), so that a
  // report made while opening is caught. The two seeks show that table and index both hold the
  // earlier state.
  data::Workspace db(office.dir);
  std::vector<std::string> told;
  db.on_outside_change([&](data::Workspace&, const std::string& t) { told.push_back(t); });
  db.use("CURRENT", {"CURRNMBR"});
  EXPECT_TRUE(told.empty());
  EXPECT_TRUE(db.current().seek("100001"));
  EXPECT_FALSE(db.current().seek("100002"));
  db.close_all();
}

TEST(Backup, AFolderThatCannotBeMadeAsksToRetryAndNAnswerGivesUpTheStep) {
  support::TestOffice office;
  // A plain file of that name makes the folder impossible to create. The N is queued beforehand to
  // be there when the prompt asks.
  std::ofstream(office.dir / "BACKUP") << "a file where the folder goes";
  office.type("N");
  EXPECT_THROW(run::take_backup(office.run, "CLOSE", {"CURRENT"}), run::WriteAbandoned);
  EXPECT_NE(office.row(0).find("write error BACKUP"), std::string::npos) << office.row(0);
  EXPECT_NE(office.row(0).find("Retry? (Y/N)"), std::string::npos);
}

TEST(Backup, RestoreOfAClosingBackupRemovesTheMoveLeftUnfinishedAndKeepsIt) {
  // Only the casefile closing's own backup takes its leftovers away: a move
  // cut short after a month-end close is still finished by the next visit.
  for (const char* step : {"CLOSEDC", "CLOSE"}) {
    support::TestOffice office;
    office.add_current("100001", "SMITH JOHN");
    fs::path made = run::take_backup(office.run, step, {"CURRENT"});
    // These two files play a move cut short. The two rounds differ in the step name alone, so the
    // restore must decide by the step the backup was made for.
    base::write_file_atomic(office.dir / "CLOSING.MEM", "progress");
    base::write_file_atomic(office.dir / "TEMP.DBF", "moving");

    fs::path kept = run::restore_backup(office.dir, made, "20261222-100000");
    const bool closing = std::string(step) == "CLOSEDC";
    EXPECT_EQ(fs::exists(office.dir / "CLOSING.MEM"), !closing) << step;
    EXPECT_EQ(fs::exists(office.dir / "TEMP.DBF"), !closing) << step;
    EXPECT_EQ(fs::exists(kept / "CLOSING.MEM"), closing) << step;
    // The file can be read from kept just in the round that moved it there.
    if (closing) {
      EXPECT_EQ(bytes(kept / "TEMP.DBF"), "moving");
    }
  }
}

TEST(Backup, ARestoreThatFailsBeforeThePutBackChangesNothing) {
  support::TestOffice office;
  office.add_current("100001", "SMITH JOHN");
  fs::path made = run::take_backup(office.run, "CLOSE", {"CURRENT"});
  office.add_current("100002", "JONES ANN");
  const std::string now = bytes(office.dir / "CURRENT.DBF");
  fs::create_directory(office.dir / "CURRNMBR.NTX.tmp");  // the copy cannot be made there

  EXPECT_THROW(run::restore_backup(office.dir, made, "20261222-100000"), base::FileError);
  // A failure while the new copies are being made must come before a table is touched, and the
  // .tmp copy of CURRENT.DBF may not stay behind. The list holding made alone shows that no
  // RESTORE folder is left in it either.
  EXPECT_EQ(bytes(office.dir / "CURRENT.DBF"), now);
  EXPECT_FALSE(fs::exists(office.dir / "CURRENT.DBF.tmp"));
  EXPECT_EQ(run::list_backups(office.dir), std::vector<fs::path>{made});
}
