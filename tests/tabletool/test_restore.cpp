// lawdesk-table restore: a backup put back after asking.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "base/files.h"
#include "office/lock.h"
#include "run/take_backup.h"
#include "support/office.h"
#include "tabletool/commands.h"

namespace fs = std::filesystem;

namespace {

struct Restore {
  int code;
  std::string out, err;
};

// The answer is all the input the command gets, so "" is end of input at once, while "\n" is an
// empty line typed at the question.
Restore restore(const tabletool::Args& args, const std::string& answer) {
  std::istringstream in(answer);
  std::ostringstream out, err;
  int code = tabletool::restore_from(args, in, out, err);
  return {code, out.str(), err.str()};
}

}  // namespace

TEST(RestoreCommand, AsksFirstAndPutsTheBackupBackOnYes) {
  support::TestOffice office;
  office.add_current("100001", "SMITH JOHN");
  // Taken between the two casefiles, so the backup holds only the first; before and after then
  // differ, and comparing the bytes tells which state is on disk.
  const fs::path made = run::take_backup(office.run, "CLOSE", {"CURRENT"});
  const std::string before = base::read_file(office.dir / "CURRENT.DBF");
  office.add_current("100002", "JONES ANN");
  const std::string after = base::read_file(office.dir / "CURRENT.DBF");
  office.db.close_all();

  // An empty line counts as no: the command ends with kFailed and the table keeps both casefiles.
  Restore no = restore({made.string()}, "\n");
  EXPECT_EQ(no.code, tabletool::kFailed);
  EXPECT_NE(no.out.find("before the month-end close"), std::string::npos) << no.out;
  EXPECT_NE(no.out.find("CURRENT.DBF"), std::string::npos);
  EXPECT_NE(no.out.find("Restore? [y/N]"), std::string::npos);
  EXPECT_EQ(base::read_file(office.dir / "CURRENT.DBF"), after);

  // With a slash at its end, the path's filename() is empty, so this also covers a backup named as
  // a shell completes it.
  Restore yes = restore({made.string() + "/"}, "y\n");
  EXPECT_EQ(yes.code, tabletool::kDone) << yes.err;
  EXPECT_EQ(base::read_file(office.dir / "CURRENT.DBF"), before);
  // What it replaced is a backup of its own, which a restore puts back too.
  auto all = run::list_backups(office.dir);
  // The CLOSE backup and the one made by the yes; the refused restore added none. The assertion
  // stops the test before all[1] could be out of range.
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(run::backup_step(all[1]), "RESTORE");
  EXPECT_EQ(restore({all[1].string(), "--yes"}, "").code, tabletool::kDone);
  EXPECT_EQ(base::read_file(office.dir / "CURRENT.DBF"), after);
}

TEST(RestoreCommand, RefusesWhatIsNotABackup) {
  support::TestOffice office;
  fs::create_directories(office.dir / "BACKUP" / "not-a-backup");
  // An office itself, a folder under BACKUP with another kind of name, and a well-formed backup
  // name that does not exist.
  for (const fs::path& p : {office.dir, office.dir / "BACKUP" / "not-a-backup",
                            office.dir / "BACKUP" / "20261222-101500-CLOSE"}) {
    Restore r = restore({p.string(), "--yes"}, "");
    EXPECT_EQ(r.code, tabletool::kBadLine) << p;
    EXPECT_NE(r.err.find("backup"), std::string::npos) << r.err;
  }
  EXPECT_EQ(restore({"--frobnicate"}, "").code, tabletool::kBadLine);
}

TEST(RestoreCommand, NothingIsRestoredWhileLawdeskHasTheOffice) {
  support::TestOffice office;
  office.add_current("100001", "SMITH JOHN");
  const fs::path made = run::take_backup(office.run, "CLOSE", {"CURRENT"});
  office.add_current("100002", "JONES ANN");
  const std::string now = base::read_file(office.dir / "CURRENT.DBF");
  // Held to the end of the test; with --yes no question is asked, so the failure comes from the
  // lock.
  run::OfficeLock lawdesk(office.dir, "lawdesk", true);

  Restore r = restore({made.string(), "--yes"}, "");
  EXPECT_EQ(r.code, tabletool::kFailed);
  EXPECT_NE(r.err.find("is in use by lawdesk"), std::string::npos) << r.err;
  EXPECT_EQ(base::read_file(office.dir / "CURRENT.DBF"), now);
}

// Without a backup named, the backups of the office in the current
// directory are listed, changing nothing.
TEST(RestoreCommand, WithoutABackupNamedListsThoseOfTheOfficeHere) {
  support::TestOffice office;
  const fs::path made = run::take_backup(office.run, "CLOSE", {"CURRENT"});
  office.db.close_all();
  const fs::path was = fs::current_path();
  fs::current_path(office.dir);
  // Read back after the change, since the system may spell the path otherwise than office.dir, for
  // example with symbolic links resolved.
  const fs::path here = fs::current_path();
  Restore r = restore({}, "y\n");
  // The current directory belongs to the whole process, so it is put back before anything is
  // checked.
  fs::current_path(was);
  EXPECT_EQ(r.code, tabletool::kDone) << r.err;
  EXPECT_NE(r.out.find("backups of " + here.string() + ", oldest first"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(made.filename().string() + "  taken "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("before the month-end close"), std::string::npos) << r.out;
  // A restore would have added a RESTORE backup, so a count of one shows the waiting "y" was not
  // acted on.
  EXPECT_EQ(run::list_backups(office.dir).size(), 1u);
}
