// The phone directory: the reading of PHONE.DIR, the box, the search.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "base/text.h"
#include "support/office.h"
#include "tools/hotkeys.h"
#include "tools/phone.h"
#include "tools_rig.h"
#include "ui/keys.h"

namespace {

namespace keys = ui::keys;
using Lines = std::vector<std::string>;

// Each case hands the raw bytes of a file to directory_lines and compares the whole list, so a
// stray empty line after the last newline fails as surely as a wrong character. Tabs fill to the
// next multiple of eight: "Ann" ends at column 3 and gets five blanks, "555" ends at 11 and gets
// five more to reach 16.
TEST(PhoneFile, LinesAsTheBoxShowsThem) {
  struct Case {
    const char* name;
    std::string bytes;
    Lines lines;
  } const cases[] = {
      {"crlf_and_lf", "Adams\r\nBaker\nCourt\r\n", {"Adams", "Baker", "Court"}},
      {"no_last_newline", "Adams\nBaker", {"Adams", "Baker"}},
      {"blank_lines_kept", "Adams\n\nBaker\n", {"Adams", "", "Baker"}},
      {"tabs_every_eight", "Ann\t555\tx\n", {"Ann     555     x"}},
      {"ctrl_z_ends_the_file",
       "Adams\n\x1A"
       "garbage\n",
       {"Adams"}},
      {"control_characters_blank",
       "A\x01"
       "B\n",
       {"A B"}},
      {"utf8_to_cp437", "Jos\xC3\xA9\tx\n", {"Jos\x82    x"}},  // the tab counts characters
      {"cp437_kept", "Jos\x82 x\n", {"Jos\x82 x"}},             // not UTF-8: kept as it is
      {"empty", "", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(tools::directory_lines(c.bytes), c.lines) << c.name;
}

// The starting line is itself searched, and the size of the list, one past the last index, is the
// answer for not found.
TEST(PhoneFile, FindsFromALineOnWrappingRoundAndIgnoringCase) {
  const Lines lines = {"Adams Ann", "Baker & Sons", "Court clerk", "ADAMS BOB"};
  EXPECT_EQ(tools::find_line(lines, "adams", 0), 0u);
  EXPECT_EQ(tools::find_line(lines, "adams", 1), 3u);
  // After the last line, index 3, the next start would be 4; taken modulo the four lines it is 0,
  // which keeps the start within the list.
  EXPECT_EQ(tools::find_line(lines, "adams", 4 % 4), 0u);
  EXPECT_EQ(tools::find_line(lines, "clerk", 3), 2u);  // round past the end
  EXPECT_EQ(tools::find_line(lines, "smith", 0), lines.size());
}

// Capitals within code page 437, not ASCII alone: MÜLLER finds Müller.
TEST(PhoneFile, FindsLettersOfCodePage437WhateverTheirCase) {
  // The literal is split after \xA4 because a hex escape takes in every hex digit that follows,
  // and the "a" would become part of it.
  const std::vector<std::string> lines = {"Adams", "M\x81ller Hans",
                                          "Jos\x82 Pe\xA4"
                                          "a"};
  // \x9A is the capital of \x81, as \x90 is of \x82 and \xA5 of \xA4; folding A to Z alone would
  // leave these pairs unequal.
  EXPECT_EQ(tools::find_line(lines, "M\x9ALLER", 0), 1u);
  EXPECT_EQ(tools::find_line(lines, "m\x81ller", 0), 1u);
  EXPECT_EQ(tools::find_line(lines,
                             "JOS\x90 PE\xA5"
                             "A",
                             0),
            2u);
}

class PhoneBox : public ::testing::Test {
 protected:
  // Binary mode keeps "\r\n" as given on systems that translate line ends. The temporary stream
  // closes at the end of the statement, so the bytes are in the file before the box opens.
  void write(const std::string& name, const std::string& bytes) {
    std::ofstream(office.dir / name, std::ios::binary) << bytes;
  }
  // Keys and looks must be queued before this call, in the order they are to happen.
  bool run() {
    return office.play([&] { tools::PHONE(office.run, "PB1", 0, "MHOURS"); });
  }
  ui::Attr marked() const { return ui::parse_colors(office.run.colors.COLORINVE).enhanced; }

  support::TestOffice office;
  std::vector<tools_test::State> seen;
};

TEST_F(PhoneBox, AMissingFileIsSaidAndAKeyGoesBack) {
  office.screen.say(10, 10, "under the box");
  // Taken after the text is put on the screen, so the comparison at the end also proves that what
  // the box covered came back.
  const tools_test::State before = tools_test::state_of(office);
  tools_test::record_at_next_wait(office, seen);
  office.key('x');
  EXPECT_TRUE(run());
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_NE(tools_test::text_of(seen[0], 10, 0, 80)
                .find("There is no PHONE.DIR in the program directory - press a key"),
            std::string::npos);
  tools_test::expect_same(before, tools_test::state_of(office), "after the notice");
}

// F1 inside the directory shows the directory's help; Esc goes back to it.
TEST_F(PhoneBox, F1ShowsTheDirectorysHelp) {
  write("PHONE.DIR", "Court clerk\t512-555-0000\r\n");
  // F1 is queued ahead of the first look, so seen[0] is the help box and seen[1] the directory
  // after the first Esc; the second Esc closes the directory.
  office.key(keys::F1);
  tools_test::record_at_next_wait(office, seen);
  office.key(keys::Esc);
  tools_test::record_at_next_wait(office, seen);
  office.key(keys::Esc);
  EXPECT_TRUE(run());
  ASSERT_EQ(seen.size(), 2u);
  std::string help;
  for (int r = 0; r < 25; ++r) help += tools_test::text_of(seen[0], r, 0, 80);
  EXPECT_NE(help.find("The phone directory: the text file PHONE.DIR"), std::string::npos);
  EXPECT_NE(tools_test::text_of(seen[1], 3, 4, 72).find("Court clerk"), std::string::npos);
}

TEST_F(PhoneBox, ShowsTheFileAndFindsTypedText) {
  std::string text;
  for (int i = 1; i <= 30; ++i)
    text += "Person " + std::to_string(i) + "\t512-555-" + std::to_string(1000 + i) + "\r\n";
  text += "Court clerk\t512-555-0000\r\n";
  write("phone.dir", text);  // found whatever the case of its name
  office.screen.say(10, 10, "under the box");
  const tools_test::State before = tools_test::state_of(office);

  // Both helpers read seen when called, so they can be defined before any look is recorded. A row
  // counts as marked by the colour of its first text column alone.
  auto row = [&](size_t n, int r) { return base::rtrim(tools_test::text_of(seen[n], r, 4, 72)); };
  auto lit = [&](size_t n, int r) { return tools_test::attr_of(seen[n], r, 4) == marked(); };

  tools_test::record_at_next_wait(office, seen);
  office.type("court");
  tools_test::record_at_next_wait(office, seen);
  office.key(keys::Esc);
  EXPECT_TRUE(run());
  // The second opening starts again at the top with an empty search: looks 0 and 1 belong to the
  // first run, 2 to 5 to this one.
  office.type("person 2");
  tools_test::record_at_next_wait(office, seen);
  office.key(keys::Enter);  // the next line that holds it
  tools_test::record_at_next_wait(office, seen);
  office.type("x");
  tools_test::record_at_next_wait(office, seen);
  office.key(keys::PgUp);
  tools_test::record_at_next_wait(office, seen);
  office.key(keys::Esc);
  EXPECT_TRUE(run());
  ASSERT_EQ(seen.size(), 6u);

  EXPECT_EQ(row(0, 3), "Person 1        512-555-1001");
  EXPECT_EQ(row(0, 21), "Find:");
  // Found at the end: the text scrolls as far as its end allows; the line is marked.
  EXPECT_EQ(row(1, 3), "Person 14       512-555-1014");
  // The file has 31 lines and rows 3 to 20 show 18 of them, so the furthest scroll puts index 13,
  // Person 14, on top and the last line on row 20.
  EXPECT_EQ(row(1, 20), "Court clerk     512-555-0000");
  EXPECT_TRUE(lit(1, 20));
  EXPECT_FALSE(lit(1, 19));
  EXPECT_EQ(row(1, 21), "Find: court");
  // Found in sight: the text stays, the line is marked.
  EXPECT_EQ(row(2, 3), "Person 1        512-555-1001");
  EXPECT_TRUE(lit(2, 4));
  EXPECT_EQ(row(2, 21), "Find: person 2");
  // Enter: Person 20, out of sight, is brought into it.
  EXPECT_EQ(row(3, 3), "Person 14       512-555-1014");
  EXPECT_EQ(row(3, 9), "Person 20       512-555-1020");
  EXPECT_TRUE(lit(3, 9));
  // Row 4 held the mark for Person 2 in the look before; it must not stay lit once the mark has
  // moved on.
  EXPECT_FALSE(lit(3, 4));
  // Nothing holds "person 2x": said, and the text stays where it was.
  EXPECT_NE(row(4, 21).find("not found"), std::string::npos);
  EXPECT_EQ(row(4, 3), "Person 14       512-555-1014");
  // A page up from index 13 would pass the start, so it stops at the first line.
  EXPECT_EQ(row(5, 3), "Person 1        512-555-1001");

  tools_test::expect_same(before, tools_test::state_of(office), "after Esc");
}

}  // namespace
