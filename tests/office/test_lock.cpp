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

// What a second holder is told, "" when it gets the lock.
std::string holder_line(const fs::path& through) {
  try {
    run::OfficeLock second(through, "lawdesk", true);
  } catch (const run::OfficeInUse& e) {
    return e.what();
  }
  return "";
}

// A second holder is refused, through another path to the same directory
// too, and is told who holds it; closing another descriptor of the lock
// file does not let the lock go.
TEST(OfficeLock, OneHolderAtATime) {
  support::TestOffice office(bare());
  const fs::path other_path = office.dir.parent_path() / (office.dir.filename().string() + "-link");
  fs::create_directory_symlink(office.dir, other_path);
  {
    run::OfficeLock first(office.dir, "lawdesk", true);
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
  }
  // Let go with its holder.
  EXPECT_EQ(holder_line(office.dir), "");
  fs::remove(other_path);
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
