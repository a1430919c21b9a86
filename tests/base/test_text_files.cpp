/*
 * Pins down the text, code page and file name helpers by small examples, from centering on a line
 * to names matched without regard to case.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "base/cp437.h"
#include "base/files.h"
#include "base/text.h"

namespace fs = std::filesystem;

// The results fit half of what 80 columns leave over: 53 characters leave 27, half is 13.5, and 13
// is kept.
TEST(Text, CenterDropsTheFraction) {
  EXPECT_EQ(base::CENTER("No printer selected - do you want to select one (Y/N)"), 13);
  EXPECT_EQ(base::CENTER(std::string(5, 'x')), 37);
  EXPECT_EQ(base::CENTER(std::string(6, 'x')), 37);
  EXPECT_EQ(base::pad("abc", 5), "abc  ");
  EXPECT_EQ(base::pad("abcdef", 3), "abc");
  EXPECT_EQ(base::pad_left("7", 3), "  7");
  EXPECT_TRUE(base::begins_with("SMITH JOHN", "SMI"));
  EXPECT_FALSE(base::begins_with("SM", "SMI"));
  EXPECT_EQ(base::substr("abcdef", 2, 3), "bcd");
  EXPECT_EQ(base::substr("abc", 9), "");
}

TEST(Cp437, FramesAndShadesRoundTrip) {
  std::string frame = "\xC9\xCD\xBB\xBA\xBC\xCD\xC8\xBA\xB0\xB1\xFB\x18\x19";
  std::string utf8 = base::cp437_to_utf8(frame);
  EXPECT_EQ(utf8, "╔═╗║╝═╚║░▒√↑↓");
  EXPECT_EQ(base::utf8_to_cp437(utf8), frame);
  // The euro sign has no place in code page 437 and becomes a question mark.
  EXPECT_EQ(base::utf8_to_cp437("é€"), "\x82?");
  EXPECT_EQ(base::cp437_to_utf8("Plain"), "Plain");
}

TEST(Files, LookupIgnoresCaseAndWritesUpperCase) {
  // The process id keeps simultaneous runs out of each other's directory.
  fs::path dir = fs::temp_directory_path() / ("lawdesk-files-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "Current.dbf") << "x";
  auto found = base::find_file(dir, "CURRENT.DBF");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->filename(), "Current.dbf");
  // An existing file keeps its spelling on disk; only a new name is put in upper case.
  EXPECT_EQ(base::path_for_write(dir, "current.dbf").filename(), "Current.dbf");
  EXPECT_EQ(base::path_for_write(dir, "name.arr").filename(), "NAME.ARR");
  base::write_file_atomic(dir / "NAME.ARR", "abc");
  EXPECT_EQ(base::read_file(dir / "NAME.ARR"), "abc");
  EXPECT_TRUE(base::erase_file(dir, "name.ARR"));
  EXPECT_FALSE(base::file_exists(dir, "NAME.ARR"));
  fs::remove_all(dir);
}
