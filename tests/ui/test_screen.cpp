/*
 * Checks how colour strings become attribute bytes and how a screen of 25 rows and 80 columns
 * changes under writing, boxes, clearing, scrolling and saving. Parsed colours set the attribute
 * that later writes and clears use, while cells already drawn keep theirs. Each test works on a
 * Screen of its own and reads the result back as text or as single cells.
 */
#include <gtest/gtest.h>

#include <string>

#include "ui/screen.h"

namespace {

using ui::Attr;
using ui::Screen;

TEST(ColorsTest, ParsesPairsLettersAndBrightness) {
  struct Case {
    const char* text;
    Attr normal, enhanced, border, background;
  };
  const Case cases[] = {
      {"W/B,B/W,W/B,W/B", 0x17, 0x71, 0x17, 0x17},
      {"W/N,N/W,W/N,W/N", 0x07, 0x70, 0x07, 0x07},
      {"N/BG,BG+/R+,W/B,W/B", 0x30, 0xCB, 0x17, 0x17},
      {"BG+/R+", 0xCB, 0x07, 0x07, 0x07},
      {"W+/N", 0x0F, 0x07, 0x07, 0x07},
      {"N/W,W/N,W/N,W/N", 0x70, 0x07, 0x07, 0x07},
      {"GR/RB,G*/N", 0x56, 0x82, 0x07, 0x07},
      {"w/b", 0x17, 0x07, 0x07, 0x07},
      {"", 0x07, 0x07, 0x07, 0x07},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ui::Colors k = ui::parse_colors(c.text);
    EXPECT_EQ(k.normal, c.normal);
    EXPECT_EQ(k.enhanced, c.enhanced);
    EXPECT_EQ(k.border, c.border);
    EXPECT_EQ(k.background, c.background);
  }
}

// The menu bar's colour: the enhanced pair of the normal colours followed
// by their normal pair, with no comma; a second "/" ends the first pair.
TEST(ColorsTest, MenuBarColourOfColourAndMonochromeDisplays) {
  // WW gives the same 7 as W; the B after the second slash is a foreground with no background,
  // hence 0x01.
  ui::Colors colour = ui::parse_colors("B/WW/B");
  EXPECT_EQ(colour.normal, 0x71);    // blue on white
  EXPECT_EQ(colour.enhanced, 0x01);  // blue on black
  ui::Colors mono = ui::parse_colors("N/WW/N");
  EXPECT_EQ(mono.normal, 0x70);    // black on white
  EXPECT_EQ(mono.enhanced, 0x00);  // black on black
}

TEST(ScreenTest, SayClipsAtTheRightEdgeAndMovesTheCursor) {
  Screen s;
  s.set_color("W/B,B/W");
  s.say(3, 76, "ABCDEFG");
  // From column 76 there is room for 80 - 76 = 4 characters; the rest is dropped and does not
  // wrap.
  EXPECT_EQ(s.row_text(3), std::string(76, ' ') + "ABCD");
  EXPECT_EQ(s.at(3, 76).attr, 0x17);
  EXPECT_EQ(s.at(3, 75).attr, 0x07);
  s.say(4, 0, "x");
  s.say_here("yz");
  EXPECT_EQ(s.text(4, 0, 4), "xyz ");
  EXPECT_EQ(s.cursor_col(), 3);
  s.say(5, 2, "hi", 0x70);
  EXPECT_EQ(s.at(5, 3), (ui::Cell{'i', 0x70}));
  // Rows outside the screen are not written.
  s.say(25, 0, "lost");
  s.say(-1, 0, "lost");
  // Looks through the whole screen, so text moved to a nearby row would be found as well.
  for (int r = 0; r < Screen::kRows; ++r) EXPECT_EQ(s.row_text(r).find("lost"), std::string::npos);
}

TEST(ScreenTest, SayThroughAMask) {
  Screen s;
  s.say_picture(0, 0, "abc", "@!");
  s.say_picture(1, 0, "5551234567", "@R 999-999-9999");
  // 1,234.56 takes eight of the mask's nine places, which leaves one blank in front.
  s.say_picture(2, 0, base::Decimal::from_cents(123456), "99,999.99");
  EXPECT_EQ(s.text(0, 0, 4), "ABC ");
  EXPECT_EQ(s.text(1, 0, 12), "555-123-4567");
  EXPECT_EQ(s.text(2, 0, 9), " 1,234.56");
}

TEST(ScreenTest, BoxDrawsTheFrameClockwiseAndFills) {
  Screen s;
  s.box(1, 2, 4, 6, "12345678.");
  // Characters 1 to 8 run from the top left corner round the frame, corners and sides in turn; the
  // ninth fills the inside.
  EXPECT_EQ(s.text(1, 2, 5), "12223");
  EXPECT_EQ(s.text(2, 2, 5), "8...4");
  EXPECT_EQ(s.text(3, 2, 5), "8...4");
  EXPECT_EQ(s.text(4, 2, 5), "76665");
  // Drawn again it puts back what was written over it, in today's colour.
  s.say(2, 3, "x");
  s.set_color("W/B");
  s.box(1, 2, 4, 6, "12345678.");
  EXPECT_EQ(s.text(2, 2, 5), "8...4");
  EXPECT_EQ(s.at(4, 6).attr, 0x17);
  // Without a ninth character the inside stays as it was.
  s.say(7, 3, "keep");
  s.box(6, 2, 8, 8, ui::kFrameDouble);
  EXPECT_EQ(s.text(7, 2, 7), "\xBAkeep \xBA");
  EXPECT_EQ(s.text(6, 2, 7), "\xC9\xCD\xCD\xCD\xCD\xCD\xBB");
}

TEST(ScreenTest, ClearsInTheNormalColour) {
  Screen s;
  for (int r = 0; r < Screen::kRows; ++r) s.say(r, 0, std::string(80, 'x'));
  s.set_color("W/B");
  s.clear(1, 1, 2, 3);
  // Both corners belong to the rectangle, so columns 1 to 3 are blanked.
  EXPECT_EQ(s.text(1, 0, 5), "x   x");
  EXPECT_EQ(s.at(1, 1).attr, 0x17);
  s.clear_eol(5, 78);
  EXPECT_EQ(s.row_text(5), std::string(78, 'x') + "  ");
  // Clears the rest of row 20 and the rows below it in full; row 19 stays.
  s.clear_eos(20, 40);
  EXPECT_EQ(s.row_text(20), std::string(40, 'x') + std::string(40, ' '));
  EXPECT_EQ(s.row_text(24), std::string(80, ' '));
  EXPECT_EQ(s.row_text(19), std::string(80, 'x'));
  s.clear_all();
  EXPECT_EQ(s.row_text(0), std::string(80, ' '));
  EXPECT_EQ(s.at(0, 0).attr, 0x17);
}

TEST(ScreenTest, ScrollsARectangleUpAndDown) {
  Screen s;
  for (int r = 0; r < 5; ++r) s.say(r, 0, std::string(1, static_cast<char>('a' + r)) + "ZZ");
  // A positive count moves the text up: row 2 lands on row 1 and row 3 is blanked. Column 2 lies
  // outside, so its Z stays.
  s.scroll(1, 0, 3, 1, 1);
  EXPECT_EQ(s.text(0, 0, 3), "aZZ");
  EXPECT_EQ(s.text(1, 0, 3), "cZZ");
  EXPECT_EQ(s.text(2, 0, 3), "dZZ");
  EXPECT_EQ(s.text(3, 0, 3), "  Z");
  EXPECT_EQ(s.text(4, 0, 3), "eZZ");
  // A negative count moves down: the c of row 1 lands on row 3, and the two rows above it are
  // blanked.
  s.scroll(1, 0, 3, 0, -2);
  EXPECT_EQ(s.text(1, 0, 1), " ");
  EXPECT_EQ(s.text(2, 0, 1), " ");
  EXPECT_EQ(s.text(3, 0, 1), "c");
  // A count of 0 blanks the rectangle.
  s.scroll(0, 0, 4, 2, 0);
  for (int r = 0; r < 5; ++r) EXPECT_EQ(s.text(r, 0, 3), "   ");
}

TEST(ScreenTest, SaveAndRestoreKeepCharactersAndAttributes) {
  Screen s;
  s.say(10, 10, "under", 0x4E);
  ui::Image part = s.save(10, 10, 11, 14);
  ui::Image whole = s.save();
  s.clear_all();
  s.say(0, 0, "top");
  // Writes back just its own rectangle, so "top" survives until the whole image is restored.
  s.restore(part);
  EXPECT_EQ(s.text(10, 10, 5), "under");
  EXPECT_EQ(s.at(10, 12).attr, 0x4E);
  EXPECT_EQ(s.text(0, 0, 3), "top");
  s.restore(whole);
  EXPECT_EQ(s.text(0, 0, 3), "   ");
  // A rectangle reaching past the edge is kept to the screen.
  ui::Image edge = s.save(23, 78, 30, 90);
  // Rows 23 and 24 by columns 78 and 79 remain, 2 x 2 cells.
  EXPECT_EQ(edge.cells.size(), 4u);
}

}  // namespace
