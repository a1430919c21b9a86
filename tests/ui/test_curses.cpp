/*
 * Checks both directions of the terminal layer without opening a curses screen. On the way out,
 * terminal_caps turns a terminal's name into a TermCaps, and a TermOutput built from that gives
 * the bytes for each change of the cells. On the way in, the decoders map curses codes, extended
 * key names, Alt pairs, leftover escape sequences and typed characters onto one set of integer key
 * codes. Input that has no code must come back as nullopt, so that it cannot be mistaken for a
 * key.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/curses_terminal.h"
#include "ui/keys.h"

// Last: curses' macros must not reach the headers above.
#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace {

namespace k = ui::keys;

// Every terminal whose terminfo entry places the cursor is taken, padding
// and all (vt100's "$<5>"); the ANSI ones are driven by the ANSI sequences,
// the others (vt52) by their own strings; one that cannot place the cursor
// is refused.
TEST(TerminalTypes, EveryTypeThatPlacesTheCursorIsTaken) {
  struct Case {
    const char* term;
    bool ansi;
  };
  const Case taken[] = {
      {"vt100", true},           {"vt102", true}, {"vt220", true},          {"ansi", true},
      {"linux", true},           {"xterm", true}, {"xterm-256color", true}, {"screen", true},
      {"screen-256color", true}, {"tmux", true},  {"tmux-256color", true},  {"rxvt-unicode", true},
      {"vt52", false},
  };
  for (const Case& c : taken) {
    SCOPED_TRACE(c.term);
    std::optional<ui::TermCaps> caps;
    // The assertion leaves the test on a throw, so the dereferences below never meet an empty
    // optional.
    ASSERT_NO_THROW(caps = ui::terminal_caps(c.term));
    // An ANSI type carries no strings of its own, so an empty `own` is what marks it.
    EXPECT_EQ(!caps->own.has_value(), c.ansi);
    EXPECT_EQ(caps->bell, "\x07");
    // No padding is ever sent.
    for (const std::string* s : {&caps->cursor_hidden, &caps->cursor_normal, &caps->cursor_block})
      EXPECT_EQ(s->find("$<"), std::string::npos) << *s;
  }
  const ui::TermCaps vt52 = ui::terminal_caps("vt52");
  ASSERT_TRUE(vt52.own.has_value());
  // The table of cursor moves is indexed by row * 80 + column. A vt52 move is ESC Y, then row and
  // column each plus 32, so cell 0 ends in two spaces.
  EXPECT_EQ(vt52.own->cup.at(0), "\x1bY  ");
  // The last cell: 24 + 32 = 56 is '8' and 79 + 32 = 111 is 'o'.
  EXPECT_EQ(vt52.own->cup.at(24 * 80 + 79), "\x1bY8o");
  EXPECT_FALSE(vt52.color);
  // The first name is a known type without cursor placement, the second has no entry at all; both
  // must end in the same exception.
  for (const char* refused : {"dumb", "no-such-terminal"}) {
    SCOPED_TRACE(refused);
    EXPECT_THROW(ui::terminal_caps(refused), ui::TerminalRefused);
  }
}

// A terminal driven by its own strings is sent its own cursor moves and
// attributes, never an ANSI sequence.
TEST(TerminalTypes, ATerminalOfItsOwnIsSentItsOwnStrings) {
  const ui::TermCaps vt52 = ui::terminal_caps("vt52");
  ui::TermOutput out(vt52);
  std::vector<ui::Cell> cells(static_cast<size_t>(ui::Screen::kRows * ui::Screen::kCols),
                              ui::Cell{' ', 0x07});
  // Both updates get this same cursor, so the second has no cursor change to send.
  ui::TermCursor cursor;
  const std::string first = out.update(cells, cursor);
  EXPECT_EQ(first.find("\x1b["), std::string::npos);
  // A search from the end limited to position 0 asks whether the string starts with the clear
  // sequence.
  EXPECT_EQ(first.rfind(vt52.own->clear, 0), 0u);
  cells[static_cast<size_t>(3 * 80 + 10)] = ui::Cell{'A', 0x07};
  // 3 + 32 = 35 is '#' and 10 + 32 = 42 is '*'. The look is still 0x07, so no attribute string
  // comes between the move and the character.
  EXPECT_EQ(out.update(cells, cursor), "\x1bY#*A");  // row 3, column 10
}

// Curses numbers shifted function keys on from F12: F13 is Shift-F1, F25 is Ctrl-F1 and F49 is
// Alt-F1. Within a group the codes fall by one a key, so F58, nine after F49, gives -30 - 9 = -39.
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
  // F59 would be Alt-F11, one past the last Alt function key that has a code.
  EXPECT_EQ(ui::decode_curses_key(KEY_F(59)), std::nullopt);
  EXPECT_EQ(ui::decode_curses_key(KEY_PRINT), std::nullopt);
}

// The digit that ends a name is the modifier: 2 is Shift, 3 is Alt, 5 is Ctrl. Shift-Up falls back
// to plain Up, while Ctrl-Up and Alt-Left have no code and give nothing.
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
  EXPECT_EQ(ui::decode_alt(k::F10), -39);
  EXPECT_EQ(ui::decode_alt('1'), std::nullopt);
  EXPECT_EQ(ui::decode_alt(k::Enter), std::nullopt);
}

// The sequences are given without their leading escape byte. A second parameter is the modifier,
// as in the extended names: in "[5;5~" the first 5 is PgUp and the second is Ctrl, and "[15;2~" is
// Shift-F5, -10 - 4 = -14.
TEST(CursesKeysTest, EscapeSequencesCursesLeftUndecoded) {
  struct Case {
    std::string_view seq;
    std::optional<int> key;
  };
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
  // Many terminals send DEL, 127, for the Backspace key, so it must not pass through as a
  // character.
  EXPECT_EQ(ui::decode_char(127), k::Backspace);
  EXPECT_EQ(ui::decode_char(U'\u00e9'), 0x82);          // é
  EXPECT_EQ(ui::decode_char(U'\u00c7'), 0x80);          // Ç
  EXPECT_EQ(ui::decode_char(U'\u00a3'), 0x9C);          // £
  EXPECT_EQ(ui::decode_char(U'\u20ac'), std::nullopt);  // € has no CP437 byte
  EXPECT_EQ(ui::decode_char(U'\u4e2d'), std::nullopt);
}

}  // namespace
