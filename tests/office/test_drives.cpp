/*
 * Covers the mapping from DOS-style drive letters, paths and printer ports to places on this
 * machine. A run::Drives begins with its start directory behind the letters; load_config() then
 * reads an optional settings file from there, which may map drives and ports, name an office
 * folder and set the number of backups to keep. resolve() and port() answer from that state, so a
 * case with settings writes the file first, loads it and asks afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "office/drives.h"

namespace fs = std::filesystem;

namespace {

// Owns a new directory for one test and removes it with its contents when the test is left,
// however that happens.
struct TempDir {
  fs::path path;
  TempDir() {
    std::string t = (fs::temp_directory_path() / "lawdesk-drives-XXXXXX").string();
    // mkdtemp writes the real name over the six X's, so it needs the string's own writable buffer.
    path = mkdtemp(t.data());
  }
  ~TempDir() { fs::remove_all(path); }
  void write(const std::string& name, const std::string& text) const {
    // The temporary stream is closed at the end of the statement, so the text is in the file
    // before load_config() reads it.
    std::ofstream(path / name) << text;
  }
};

}  // namespace

// A bare letter gets its colon, a drive alone gets no backslash, and a longer path ends in one
// after trailing blanks are cut. Long input is shortened: "C:\" and 70 X's keep 3 + 59 = 62
// characters, and the closing backslash makes 63.
TEST(Drives, NormalizeFollowsTheDefaultDirectoryRule) {
  struct Case {
    std::string in, out;
  } cases[] = {{"C", "C:"},
               {"b", "b:"},
               {"C:", "C:"},
               {"C:  ", "C:"},
               {"C:\\LAW", "C:\\LAW\\"},
               {"C:\\LAW\\", "C:\\LAW\\"},
               {"C:\\LAW\\DATA   ", "C:\\LAW\\DATA\\"},
               {"C:\\" + std::string(70, 'X'), "C:\\" + std::string(59, 'X') + "\\"}};
  for (const auto& c : cases) EXPECT_EQ(run::Drives::normalize(c.in), c.out) << c.in;
}

TEST(Drives, EveryLetterIsTheStartDirectoryUntilMapped) {
  run::Drives d("/start");
  EXPECT_EQ(d.drive('A'), fs::path("/start"));
  EXPECT_EQ(d.resolve("C:"), fs::path("/start"));
  EXPECT_EQ(d.resolve("B"), fs::path("/start"));
  // Mapping a small b changes what the capital B answers.
  d.map_drive('b', "/floppy");
  EXPECT_EQ(d.resolve("B:"), fs::path("/floppy"));
  EXPECT_EQ(d.resolve("b:\\DATA"), fs::path("/floppy/DATA"));
}

TEST(Drives, PathPartsAreFoundWithoutRegardToCaseAndStayOnTheDrive) {
  TempDir t;
  fs::create_directories(t.path / "Law" / "data");
  run::Drives d(t.path);
  // Parts that exist take the spelling found on disk, LAW becoming Law, while NEW, which is not
  // there, keeps the one it was asked with. A ".." at the top of the drive goes nowhere, so two of
  // them before etc still end inside the start directory.
  EXPECT_EQ(d.resolve("C:\\LAW\\DATA"), t.path / "Law" / "data");
  EXPECT_EQ(d.resolve("C:\\law\\NEW"), t.path / "Law" / "NEW");
  EXPECT_EQ(d.resolve("C:\\..\\..\\etc"), t.path / "etc");
  EXPECT_EQ(d.resolve("C:\\LAW\\.\\..\\LAW"), t.path / "Law");
}

TEST(Drives, ConfigMapsDrivesAndPorts) {
  TempDir t;
  t.write("lawdesk.cfg",
          "# office settings\n"
          "\n"
          "drive D = /srv/law\r\n"
          "DRIVE e = floppy\n"
          "port lpt1 = file out/LPT1.PRN\n"
          "port LPT2 = device /dev/usb/lp0\n"
          "port COM1 = queue office-laser\n"
          "Backups = 30\n");
  run::Drives d(t.path);
  // 12 is in force until a settings file says otherwise; making the object does not read the file.
  EXPECT_EQ(d.backups_kept(), 12);
  d.load_config();
  EXPECT_EQ(d.backups_kept(), 30);
  // The D line ends in \r\n, and the carriage return must not become part of the path. Absolute
  // paths are taken as they are; floppy and out/LPT1.PRN are placed under the start directory.
  EXPECT_EQ(d.drive('D'), fs::path("/srv/law"));
  EXPECT_EQ(d.drive('E'), t.path / "floppy");
  EXPECT_EQ(d.drive('C'), t.path);
  auto lpt1 = d.port("LPT1");
  EXPECT_EQ(lpt1.kind, run::PortDestination::Kind::File);
  EXPECT_EQ(lpt1.target, (t.path / "out/LPT1.PRN").string());
  EXPECT_EQ(d.port("lpt2").kind, run::PortDestination::Kind::Device);
  EXPECT_EQ(d.port("LPT2").target, "/dev/usb/lp0");
  EXPECT_EQ(d.port("COM1").kind, run::PortDestination::Kind::Queue);
  EXPECT_EQ(d.port("COM1").target, "office-laser");
  // A port not in the file prints to its own file in the start directory.
  EXPECT_EQ(d.port("LPT3").target, (t.path / "LPT3.PRN").string());
}

// A desk that reaches the practice's shared folder through a mount of its
// own names it: every letter without a drive line is that folder, and the
// ports stay the desk's own.
TEST(Drives, ConfigNamesTheOfficesSharedFolder) {
  TempDir t;
  t.write("LAWDESK.CFG",
          "office = mnt/law\n"
          "drive D = /srv/other\n"
          "port LPT1 = file LPT1.PRN\n");
  run::Drives d(t.path);
  // Until the settings are read, office_dir() falls back to the start directory.
  EXPECT_FALSE(d.office_named());
  EXPECT_EQ(d.office_dir(), t.path);
  d.load_config();
  EXPECT_TRUE(d.office_named());
  EXPECT_EQ(d.office_dir(), t.path / "mnt/law");
  EXPECT_EQ(d.drive('C'), t.path / "mnt/law");
  EXPECT_EQ(d.resolve("C:\\LAW"), t.path / "mnt/law/LAW");
  EXPECT_EQ(d.drive('D'), fs::path("/srv/other"));
  EXPECT_EQ(d.port("LPT1").target, (t.path / "LPT1.PRN").string());
  EXPECT_EQ(d.port("LPT2").target, (t.path / "LPT2.PRN").string());
}

TEST(Drives, ConfigMapsPdfPorts) {
  TempDir t;
  t.write("LAWDESK.CFG",
          "port LPT1 = pdf\n"
          "port LPT2 = PDF Bills/2026\n"
          "port COM2 = pdf-queue office-laser\n");
  run::Drives d(t.path);
  d.load_config();
  // A PDF folder stays as written: it is taken from the program directory.
  EXPECT_EQ(d.port("LPT1").kind, run::PortDestination::Kind::Pdf);
  // A bare pdf gets the folder PDF. A folder that is named keeps its capitals, though the word pdf
  // itself is read in either case.
  EXPECT_EQ(d.port("LPT1").target, "PDF");
  EXPECT_EQ(d.port("LPT2").target, "Bills/2026");
  EXPECT_EQ(d.port("COM2").kind, run::PortDestination::Kind::PdfQueue);
  EXPECT_EQ(d.port("COM2").target, "office-laser");
}

TEST(Drives, MalformedConfigLinesAreNamedByNumber) {
  struct Case {
    std::string line, why;
  } cases[] = {{"drive C /srv", "\"=\" missing"},
               {"drive CD = /srv", "one letter"},
               {"drive 1 = /srv", "one letter"},
               {"port LPT4 = file x", "ports are"},
               {"port LPT1 = printer x", "\"file\", \"device\", \"queue\", \"pdf\" or"},
               {"port COM2 = pdf-queue -oraw", "queue name"},
               {"port COM2 = pdf-queue", "destination is missing"},
               {"port COM2 = queue -oraw", "queue name"},
               {"port COM2 = queue a;rm", "queue name"},
               {"port LPT1 = file", "destination is missing"},
               {"color C = red", "unknown entry"},
               {"drive C =", "nothing after"},
               {"office =", "nothing after"},
               {"backups = 0", "backups is a number"},
               {"backups = many", "backups is a number"}};
  for (const auto& c : cases) {
    TempDir t;
    t.write("LAWDESK.CFG", "# first\n" + c.line + "\n");
    run::Drives d(t.path);
    try {
      d.load_config();
      // ADD_FAILURE notes the case and goes on; FAIL would leave the remaining lines untried.
      ADD_FAILURE() << "accepted: " << c.line;
    } catch (const std::runtime_error& e) {
      std::string what = e.what();
      EXPECT_NE(what.find("line 2"), std::string::npos) << what;
      EXPECT_NE(what.find(c.why), std::string::npos) << what;
    }
  }
}

// A missing settings file is no error: load_config() returns and the letters stay on the start
// directory.
TEST(Drives, NoConfigFileChangesNothing) {
  TempDir t;
  run::Drives d(t.path);
  d.load_config();
  EXPECT_EQ(d.drive('Z'), t.path);
}
