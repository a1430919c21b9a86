// One copy at a time: the lock on the office and its in-use mark.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "base/files.h"
#include "office/lock.h"
#include "support/office.h"

namespace {

namespace fs = std::filesystem;

support::TestOfficeOptions bare() {
  support::TestOfficeOptions o;
  o.main_screen = false;
  return o;
}

// What a program that comes in is told, "" when it comes in.
std::string holder_line(const fs::path& through) {
  try {
    run::OfficeLock second(through, "lawdesk", true);
  } catch (const run::OfficeInUse& e) {
    return e.what();
  }
  return "";
}

// Desks come in beside each other, through another path to the same
// directory too; one that has the office alone keeps every other out and
// is named to it; closing another descriptor of the lock file lets no lock
// go.
TEST(OfficeLock, DesksComeInBesideEachOtherAndTheOfficeAloneKeepsThemOut) {
  support::TestOffice office(bare());
  const fs::path other_path = office.dir.parent_path() / (office.dir.filename().string() + "-link");
  fs::create_directory_symlink(office.dir, other_path);
  {
    run::OfficeLock first(office.dir, "lawdesk", true);
    {
      run::OfficeLock beside(other_path, "lawdesk", true);
      ASSERT_EQ(first.others().size(), 1u);
      EXPECT_EQ(first.others()[0].process, std::to_string(::getpid()));
      EXPECT_FALSE(first.try_alone());  // another desk is in
      EXPECT_FALSE(beside.try_alone());
    }
    ASSERT_TRUE(first.try_alone());
    const std::string refused = holder_line(other_path);
    EXPECT_EQ(
        refused.rfind("the office in " + other_path.string() + " is in use by lawdesk on host ", 0),
        0u)
        << refused;
    EXPECT_NE(refused.find(", process " + std::to_string(::getpid()) + ", since "),
              std::string::npos)
        << refused;
    // Another descriptor of the same file opened and closed.
    const int fd = ::open((office.dir / run::kLockFile).c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_NE(holder_line(office.dir), "");
    first.end_alone();
    EXPECT_EQ(holder_line(office.dir), "");
  }
  // Let go with its holder.
  EXPECT_EQ(holder_line(office.dir), "");
  fs::remove(other_path);
}

// The mark of an unclean end is a desk's own: another desk's clean end
// leaves it, and the next desk to come in sees it.
TEST(OfficeLock, OneDesksCleanEndDoesNotHideAnothersUncleanEnd) {
  support::TestOffice office(bare());
  auto killed = std::make_unique<run::OfficeLock>(office.dir, "lawdesk", true);
  {
    run::OfficeLock other(office.dir, "lawdesk", true);
    EXPECT_FALSE(other.unclean_before());  // the first desk is alive
    killed.reset();                        // killed, as far as the file knows
    other.end_cleanly();
  }
  run::OfficeLock next(office.dir, "lawdesk", true);
  EXPECT_TRUE(next.unclean_before());
  next.repaired();
  next.end_cleanly();
}

// The in-use mark outlives a holder that did not end cleanly, and only a
// clean end of a program that writes clears it; one that only reads keeps it.
TEST(OfficeLock, TheMarkOfAnUncleanEnd) {
  support::TestOffice office(bare());
  {
    run::OfficeLock first(office.dir, "lawdesk", true);
    EXPECT_FALSE(first.unclean_before());  // a new office
  }                                        // killed, as far as the file knows
  {
    run::OfficeLock reader(office.dir, "lawdesk-table", false);
    EXPECT_TRUE(reader.unclean_before());
    reader.end_cleanly();
  }
  {
    run::OfficeLock next(office.dir, "lawdesk", true);
    EXPECT_TRUE(next.unclean_before());
    next.end_cleanly();
    EXPECT_FALSE(next.unclean_before());
  }
  run::OfficeLock after(office.dir, "lawdesk", true);
  EXPECT_FALSE(after.unclean_before());
}

}  // namespace
