/*
 * Checks how terminal input is turned into the program's own key codes. The decoders take curses
 * key numbers, extended key names, a key after an Alt prefix, escape sequences and typed Unicode
 * characters, and give no value where the input has no key here. They are called directly, so no
 * curses screen is started and the tests share no state.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "ui/curses_terminal.h"
#include "ui/keys.h"

// Last: curses' macros must not reach the headers above.
#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace {

namespace k = ui::keys;

// With twelve function keys, curses commonly numbers Shift-F1 as F(13), Ctrl-F1 as F(25) and
// Alt-F1 as F(49). The codes expected here go in tens instead: F2 to F10 are -1 to -9, Shift
// begins at -10, Ctrl at -20 and Alt at -30. F1 with 28 and F11 and F12 with -40 and -41 stand
// outside that row.
TEST(CursesKeysTest, FunctionKeysOfCurses) {
  struct Case {
    int curses;
    int key;
  };
  const Case cases[] = {
      {KEY_UP, k::Up},         {KEY_DOWN, k::Down}, {KEY_LEFT, k::Left},  {KEY_RIGHT, k::Right},
      {KEY_HOME, k::Home},     {KEY_END, k::End},   {KEY_PPAGE, k::PgUp}, {KEY_NPAGE, k::PgDn},
      {KEY_IC, k::Ins},        {KEY_DC, k::Del},    {KEY_BACKSPACE, 8},   {KEY_ENTER, 13},
      {KEY_BTAB, k::ShiftTab}, {KEY_F(1), 28},      {KEY_F(2), -1},       {KEY_F(10), -9},
      {KEY_F(11), -40},        {KEY_F(12), -41},    {KEY_F(13), -10},     {KEY_F(25), -20},
      {KEY_F(49), k::AltF1},   {KEY_F(58), -39},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.curses);
    EXPECT_EQ(ui::decode_curses_key(c.curses), std::optional<int>(c.key));
  }
  // F(58) is Alt-F10 with -39. One further would run into -40, the code of F11, so the Alt row
  // ends there.
  EXPECT_EQ(ui::decode_curses_key(KEY_F(59)), std::nullopt);
  EXPECT_EQ(ui::decode_curses_key(KEY_PRINT), std::nullopt);
}

// The digit at the end is xterm's modifier: 2 is Shift, 3 is Alt, 5 is Ctrl. Shift-Up counts as
// plain Up, while Ctrl-Up and Alt-Left have no code.
TEST(CursesKeysTest, ExtendedKeyNamesWithCtrl) {
  EXPECT_EQ(ui::decode_key_name("kLFT5"), k::CtrlLeft);
  EXPECT_EQ(ui::decode_key_name("kRIT5"), k::CtrlRight);
  EXPECT_EQ(ui::decode_key_name("kHOM5"), k::CtrlHome);
  EXPECT_EQ(ui::decode_key_name("kEND5"), k::CtrlEnd);
  EXPECT_EQ(ui::decode_key_name("kPRV5"), k::CtrlPgUp);
  EXPECT_EQ(ui::decode_key_name("kNXT5"), k::CtrlPgDn);
  EXPECT_EQ(ui::decode_key_name("kUP2"), k::Up);
  EXPECT_EQ(ui::decode_key_name("kUP5"), std::nullopt);
  EXPECT_EQ(ui::decode_key_name("kLFT3"), std::nullopt);
  EXPECT_EQ(ui::decode_key_name("kxIN"), std::nullopt);
}

TEST(CursesKeysTest, AltPrefixGivesAltLettersAndAltFunctionKeys) {
  EXPECT_EQ(ui::decode_alt('p'), k::AltP);
  EXPECT_EQ(ui::decode_alt('P'), k::AltP);
  EXPECT_EQ(ui::decode_alt('a'), k::AltA);
  EXPECT_EQ(ui::decode_alt('q'), k::AltQ);
  EXPECT_EQ(ui::decode_alt('m'), k::AltM);
  EXPECT_EQ(ui::decode_alt('z'), k::AltZ);
  EXPECT_EQ(ui::decode_alt(k::F1), k::AltF1);
  EXPECT_EQ(ui::decode_alt(k::F2), -31);
  // Alt-F1 is -30 and each further key one less, so F10 gives -30 - 9 = -39.
  EXPECT_EQ(ui::decode_alt(k::F10), -39);
  EXPECT_EQ(ui::decode_alt('1'), std::nullopt);
  EXPECT_EQ(ui::decode_alt(k::Enter), std::nullopt);
}

// The sequences are passed without their leading Esc. Terminals send the same key in the "[" or
// the "O" form, depending on their mode, so both must be known.
TEST(CursesKeysTest, EscapeSequencesCursesLeftUndecoded) {
  struct Case {
    std::string_view seq;
    std::optional<int> key;
  };
  // A number after the semicolon is the modifier: in "[15;2~" 15 is F5 and 2 is Shift, giving -10
  // - 4 = -14. Ctrl-Up, an unknown number, a mouse report and a sequence cut short give nothing.
  const Case cases[] = {
      {"[A", k::Up},
      {"OB", k::Down},
      {"[C", k::Right},
      {"[D", k::Left},
      {"[H", k::Home},
      {"OF", k::End},
      {"[1~", k::Home},
      {"[4~", k::End},
      {"[2~", k::Ins},
      {"[3~", k::Del},
      {"[5~", k::PgUp},
      {"[6~", k::PgDn},
      {"OP", k::F1},
      {"[11~", k::F1},
      {"[12~", k::F2},
      {"[21~", k::F10},
      {"[1;5D", k::CtrlLeft},
      {"[1;5C", k::CtrlRight},
      {"[1;5H", k::CtrlHome},
      {"[1;5F", k::CtrlEnd},
      {"[5;5~", k::CtrlPgUp},
      {"[6;5~", k::CtrlPgDn},
      {"[1;3P", k::AltF1},
      {"[11;3~", k::AltF1},
      {"[Z", k::ShiftTab},
      {"[15;2~", -14},
      {"[1;5A", std::nullopt},
      {"[99~", std::nullopt},
      {"[<0;1;1M", std::nullopt},
      {"[", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.seq));
    EXPECT_EQ(ui::decode_escape_sequence(c.seq), c.key);
  }
}

TEST(CursesKeysTest, TypedCharactersAsCp437) {
  EXPECT_EQ(ui::decode_char(U'a'), 'a');
  EXPECT_EQ(ui::decode_char(13), 13);
  EXPECT_EQ(ui::decode_char(3), k::PgDn);  // Ctrl-C is the key of its code
  // Many terminals send 127 for the Backspace key.
  EXPECT_EQ(ui::decode_char(127), k::Backspace);
  EXPECT_EQ(ui::decode_char(U'\u00e9'), 0x82);          // é
  EXPECT_EQ(ui::decode_char(U'\u00c7'), 0x80);          // Ç
  EXPECT_EQ(ui::decode_char(U'\u00a3'), 0x9C);          // £
  EXPECT_EQ(ui::decode_char(U'\u20ac'), std::nullopt);  // € has no CP437 byte
  EXPECT_EQ(ui::decode_char(U'\u4e2d'), std::nullopt);
}

}  // namespace
