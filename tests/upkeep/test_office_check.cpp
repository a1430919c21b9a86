// The checks made before the screen opens: LAWDESK.CFG's destinations and
// an office that cannot be written.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "upkeep/office_check.h"

namespace fs = std::filesystem;

namespace {

// A directory of its own for one test, removed with all its contents when the test ends.
struct TempDir {
  fs::path path;
  TempDir() {
    std::string t = (fs::temp_directory_path() / "lawdesk-check-XXXXXX").string();
    // mkdtemp writes the final name over the six X's, so it needs a string it can change, and the
    // path is taken from its result.
    path = mkdtemp(t.data());
  }
  ~TempDir() { fs::remove_all(path); }
};

// The decision, and the text the user was shown for it.
struct Asked {
  run::StartChoice choice;
  std::string said;
};

// The answer is the whole of the input, so an empty string means end of input. With ask false
// nobody is there to answer.
Asked check(const run::Drives& drives, const std::string& answer, bool ask = true) {
  std::istringstream in(answer);
  std::ostringstream err;
  Asked a;
  a.choice = run::check_office(drives, in, err, ask);
  a.said = err.str();
  return a;
}

}  // namespace

TEST(OfficeCheck, EveryDestinationThatCannotBeUsedIsNamed) {
  TempDir t;
  // The stream is a temporary, closed at the end of this line, so the file is complete before the
  // checks.
  std::ofstream(t.path / "afile") << "x";
  run::Drives d(t.path);
  using Kind = run::PortDestination::Kind;
  d.map_drive('C', t.path);                               // fine
  d.map_drive('B', "missing");                            // relative: from the start directory
  d.map_drive('D', t.path / "afile");                     // not a directory
  d.map_port("LPT1", {Kind::File, "LPT1.PRN"});           // fine: made in the start directory
  d.map_port("LPT2", {Kind::Device, "/dev/no-such-lp"});  // not there
  d.map_port("LPT3", {Kind::File, "nofolder/x.prn"});     // its folder is not there
  d.map_port("COM2", {Kind::Device, "/dev/null"});        // fine
  d.map_port("COM1", {Kind::Pdf, "afile/pdfs"});          // a folder made under a file
  const std::string s = t.path.string();
  // Drives come before ports, each in name order and not as mapped: COM1 was mapped last but
  // stands before LPT2. A relative drive or file is named with its full path, the pdf folder as it
  // was given.
  EXPECT_EQ(
      run::config_problems(d),
      (std::vector<std::string>{"drive B = " + s + "/missing: not found",
                                "drive D = " + s + "/afile: not a directory",
                                "port COM1 = pdf afile/pdfs: not a directory",
                                "port LPT2 = device /dev/no-such-lp: not found",
                                "port LPT3 = file " + s + "/nofolder/x.prn: folder not found"}));
}

TEST(OfficeCheck, ProblemsAreOneLineAndTheUserChoosesToStartOrQuit) {
  TempDir t;
  run::Drives fine(t.path);
  // With no problem nothing is asked, so empty input does not keep the office from starting.
  EXPECT_EQ(check(fine, "").said, "");
  EXPECT_TRUE(check(fine, "").choice.start);

  run::Drives d(t.path);
  d.map_drive('B', "missing");
  d.map_port("LPT2", {run::PortDestination::Kind::Device, "/dev/no-such-lp"});
  const std::string line = "lawdesk: LAWDESK.CFG: drive B = " + t.path.string() +
                           "/missing: not found; port LPT2 = device /dev/no-such-lp: not found";

  Asked yes = check(d, "Y\n");
  EXPECT_EQ(yes.said, line + " - start anyway? [y/N] ");
  EXPECT_TRUE(yes.choice.start);
  EXPECT_FALSE(yes.choice.read_only);
  // Enter, n and the end of input all count as the N that the question offers as its default.
  for (const char* answer : {"\n", "n\n", ""}) {
    Asked no = check(d, answer);
    EXPECT_FALSE(no.choice.start);
    EXPECT_EQ(no.choice.exit_code, 2);
  }
  // Nobody at the keyboard: named, and start-up ends.
  Asked unattended = check(d, "y\n", false);
  // The y in the input has no effect here: the line ends without a question.
  EXPECT_EQ(unattended.said, line + "\n");
  EXPECT_FALSE(unattended.choice.start);
}

TEST(OfficeCheck, AReadOnlyOfficeIsOfferedToRunReadOnly) {
  TempDir t;
  fs::create_directories(t.path / "rw");
  fs::create_directories(t.path / "office");
  std::ofstream(t.path / "rw" / "CURRENT.DBF") << "x";
  // A bind mount takes the read-only flag in a second, remounting call. The mount is used because
  // file permissions would not stop root from writing.
  if (::mount((t.path / "rw").c_str(), (t.path / "office").c_str(), nullptr, MS_BIND, nullptr) !=
          0 ||
      ::mount(nullptr, (t.path / "office").c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY,
              nullptr) != 0) {
    ::umount((t.path / "office").c_str());
    GTEST_SKIP() << "a read-only bind mount needs root";
  }
  // Declared after the TempDir and so destroyed before it: the mount has to be gone when the
  // directory is removed.
  struct Unmount {
    fs::path p;
    ~Unmount() { ::umount(p.c_str()); }
  } unmount{t.path / "office"};

  run::Drives d(t.path / "office");
  const std::string office = (t.path / "office").string();
  EXPECT_EQ(run::read_only_reason(d), "data directory " + office + ": read-only");
  Asked yes = check(d, "y\n");
  EXPECT_EQ(yes.said, "lawdesk: the office cannot be written (data directory " + office +
                          ": read-only) - run read-only? [y/N] ");
  EXPECT_TRUE(yes.choice.start);
  EXPECT_TRUE(yes.choice.read_only);
  // Anything but yes declines; q is no special answer.
  EXPECT_FALSE(check(d, "q\n").choice.start);
}
