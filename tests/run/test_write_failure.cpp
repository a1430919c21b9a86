/*
 * Checks how a failed write is recognised, put into words and answered. with_retry runs a write
 * given as a function; on an error it shows the procedure, line, file and reason, then waits for a
 * key. Y runs the write again, N calls the give-up function and throws WriteAbandoned, and a
 * read-only run gives up without a question.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "base/error.h"
#include "run/failure.h"
#include "support/office.h"

namespace {

support::TestOfficeOptions bare() {
  support::TestOfficeOptions o;
  o.main_screen = false;
  return o;
}

const base::FileError kDiskFull("/office/SERVICE.DBF", ENOSPC, "cannot write /office/SERVICE.DBF");

}  // namespace

TEST(WriteFailure, IsToldFromAnOpenErrorByWhatFailed) {
  EXPECT_TRUE(kDiskFull.writing());
  // Creating and replacing a file count as writing, opening and reading do not.
  EXPECT_TRUE(base::FileError("X", EROFS, "cannot create X.tmp").writing());
  EXPECT_TRUE(base::FileError("X", ENOSPC, "cannot replace X").writing());
  EXPECT_FALSE(base::FileError("X", ENOENT, "cannot open X").writing());
  EXPECT_FALSE(base::FileError("X", EIO, "cannot read X").writing());
}

TEST(WriteFailure, ReasonsInWords) {
  // EBADF is among the read-only cases because a write to a descriptor opened only for reading
  // fails with it.
  struct Case {
    int err;
    const char* words;
  } cases[] = {{ENOSPC, "disk full"},    {EDQUOT, "disk full"},     {EROFS, "read-only"},
               {EBADF, "read-only"},     {EACCES, "no permission"}, {EIO, "I/O error"},
               {EFBIG, "file too large"}};
  for (const auto& c : cases) EXPECT_EQ(run::reason(c.err), c.words) << c.err;
}

TEST(WriteFailure, YTriesTheSameWriteAgainAndNothingIsGivenUp) {
  support::TestOffice office(bare());
  // The local name does not get in the way of run::Proc, since before :: only namespaces and types
  // are looked up.
  auto& run = office.run;
  run::Proc proc(run, "PB1");
  proc.line(8);
  int tries = 0, given_up = 0;
  office.type("Y");
  run::with_retry(
      run,
      [&] {
        // Fails on the first try only, so the second, after the Y, goes through.
        if (++tries == 1) throw kDiskFull;
      },
      [&] { ++given_up; });
  EXPECT_EQ(tries, 2);
  EXPECT_EQ(given_up, 0);
}

TEST(WriteFailure, NGivesUpTheWriteAndLeavesTheScreenWithoutEndingTheProgram) {
  support::TestOffice office(bare());
  auto& run = office.run;
  run::Proc proc(run, "PB1");
  proc.line(8);
  int given_up = 0;
  office.type("n");
  try {
    run::with_retry(
        run, [&] { throw kDiskFull; }, [&] { ++given_up; });
    FAIL() << "the write was not given up";
  } catch (const run::WriteAbandoned& e) {
    EXPECT_EQ(e.message, "Proc PB1 line 8, write error SERVICE.DBF (28) disk full");
  }
  EXPECT_EQ(given_up, 1);
  // The message takes 55 columns and names the file without its directory; 28 is ENOSPC on Linux.
  EXPECT_EQ(office.row(0).substr(0, 55), "Proc PB1 line 8, write error SERVICE.DBF (28) disk full");
  EXPECT_EQ(office.row(0).substr(65, 12), "Retry? (Y/N)");
}

TEST(WriteFailure, AReadOnlyRunSaysWhyAndAsksNothing) {
  support::TestOffice office(bare());
  auto& run = office.run;
  run.read_only = true;
  run::Proc proc(run, "PB1");
  proc.line(8);
  int tries = 0;
  std::string shown;
  office.type("y");  // any key: the write is not tried again
  try {
    run::with_retry(run, [&] {
      ++tries;
      throw base::FileError("SERVICE.DBF", EBADF, "cannot write SERVICE.DBF");
    });
    FAIL();
  } catch (const run::WriteAbandoned& e) {
    shown = e.message;
  }
  EXPECT_EQ(tries, 1);
  EXPECT_EQ(shown, "Proc PB1 line 8, SERVICE.DBF not written (read-only office)");
}
