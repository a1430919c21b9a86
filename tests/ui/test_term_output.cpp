#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ui/screen.h"
#include "ui/term_output.h"

namespace {

using ui::Cell;
using ui::Screen;
using ui::TermCaps;
using ui::TermCursor;
using ui::TermOutput;
using ui::TermStyle;

std::vector<Cell> cells_of(const Screen& s) {
  std::vector<Cell> v;
  for (int r = 0; r < Screen::kRows; ++r)
    for (int c = 0; c < Screen::kCols; ++c) v.push_back(s.at(r, c));
  return v;
}

// What a terminal emulator (python3-pyte) shows after the bytes: 25 rows
// of text, then per cell "fore back bold reverse underline", then the
// cursor's row, column and whether it is hidden.
struct Emulated {
  std::vector<std::string> rows;
  std::vector<std::string> looks;
  int cursor_row = 0, cursor_col = 0;
  bool cursor_hidden = false;
};

Emulated emulate(const std::string& bytes) {
  const auto dir = std::filesystem::temp_directory_path();
  const auto in = dir / ("term_output_" + std::to_string(::getpid()) + ".bin");
  std::ofstream(in, std::ios::binary) << bytes;
  const std::string script =
      "import sys, pyte\n"
      "s = pyte.Screen(80, 25); st = pyte.ByteStream(s)\n"
      "st.feed(open(sys.argv[1], 'rb').read())\n"
      "for line in s.display: print(line)\n"
      "for r in range(25):\n"
      "  for c in range(80):\n"
      "    ch = s.buffer[r][c]\n"
      "    print(ch.fg, ch.bg, int(ch.bold), int(ch.reverse), int(ch.underscore))\n"
      "print(s.cursor.y, s.cursor.x, int(s.cursor.hidden))\n";
  const std::string cmd = "/usr/bin/python3 -c \"" + [&] {
    std::string q;
    for (char c : script) {
      if (c == '"' || c == '\\' || c == '$' || c == '`') q += '\\';
      q += c;
    }
    return q;
  }() + "\" " + in.string();
  FILE* p = ::popen(cmd.c_str(), "r");
  std::string out;
  std::array<char, 4096> buf{};
  size_t n = 0;
  while (p != nullptr && (n = std::fread(buf.data(), 1, buf.size(), p)) > 0)
    out.append(buf.data(), n);
  if (p != nullptr) ::pclose(p);
  std::filesystem::remove(in);
  Emulated e;
  std::istringstream lines(out);
  std::string line;
  for (int r = 0; r < 25 && std::getline(lines, line); ++r) e.rows.push_back(line);
  for (int i = 0; i < 2000 && std::getline(lines, line); ++i) e.looks.push_back(line);
  int hidden = 0;
  lines >> e.cursor_row >> e.cursor_col >> hidden;
  e.cursor_hidden = hidden != 0;
  return e;
}

std::string look_of(const Cell& cell, const TermCaps& caps) {
  static const char* const kNames[8] = {"black", "red",     "green", "brown",
                                        "blue",  "magenta", "cyan",  "white"};
  const TermStyle s = ui::term_style(cell.attr, caps);
  std::string fore = caps.color ? kNames[s.fore] : "default";
  std::string back = caps.color ? kNames[s.back % 8] : "default";
  return fore + " " + back + " " + (s.bold ? "1" : "0") + " " + (s.reverse ? "1" : "0") + " " +
         (s.underline ? "1" : "0");
}

// The emulator shows exactly the screen: text (as Unicode) and looks.
void expect_shows(const Emulated& e, const Screen& s, const TermCaps& caps) {
  ASSERT_EQ(e.rows.size(), 25u);
  ASSERT_EQ(e.looks.size(), 2000u);
  for (int r = 0; r < Screen::kRows; ++r) {
    std::string want;
    for (int c = 0; c < Screen::kCols; ++c) {
      const TermStyle st = ui::term_style(s.at(r, c).attr, caps);
      want += st.blank ? std::string(" ") : ui::cp437_utf8(s.at(r, c).ch);
    }
    EXPECT_EQ(e.rows[static_cast<size_t>(r)], want) << "row " << r;
    for (int c = 0; c < Screen::kCols; ++c)
      EXPECT_EQ(e.looks[static_cast<size_t>(r * 80 + c)], look_of(s.at(r, c), caps))
          << "row " << r << " col " << c;
  }
}

// A screen of the program's kind: shade, frames, colours, bright text.
void busy_screen(Screen& s) {
  s.set_color("W/B,B/W,W/B,W/B");
  s.clear_all();
  s.box(0, 0, 24, 79, std::string(9, '\xB1'));
  s.say(1, 0, std::string(80, '\xCD'));
  s.set_color("B/W");
  s.say(0, 0, std::string(80, ' '));
  s.say(0, 0, "Quit Clients Docket Utilities");
  s.set_color("W+/B,B/W");
  s.box(4, 10, 20, 70, ui::kFrameDouble);
  s.clear(8, 24, 14, 56);
  s.say(9, 26, "lawdesk \x9C 12\xF8");
  s.set_color("BG+/R+");
  s.say(24, 60, "December 22nd, 2026 ");
}

TEST(TermOutputTest, WhatTheTerminalReceivesDrawsTheScreen) {
  for (bool color : {true, false}) {
    SCOPED_TRACE(color ? "colour" : "monochrome");
    TermCaps caps;
    caps.color = color;
    caps.bright_backs = color;
    TermOutput out(caps);
    Screen s;
    busy_screen(s);
    std::string sent = out.update(cells_of(s), TermCursor{});
    Emulated e = emulate(sent);
    expect_shows(e, s, caps);
    EXPECT_TRUE(e.cursor_hidden);

    // Changes in several places, the last column and the bottom-right
    // cell among them, and a field being edited with the cursor in it.
    s.set_color("B/W");
    s.say(0, 0, "Quit ");
    s.set_color("W/B");
    s.say(0, 5, "Clients");
    s.say(12, 75, "edge!");
    s.set_color("N/W");
    s.say(24, 0, "Menu is -> Main");
    s.put(24, 79, 'Z', 0x4E);
    s.clear(10, 30, 11, 40);
    sent += out.update(cells_of(s), TermCursor{true, false, 12, 31});
    e = emulate(sent);
    expect_shows(e, s, caps);
    EXPECT_FALSE(e.cursor_hidden);
    EXPECT_EQ(e.cursor_row, 12);
    EXPECT_EQ(e.cursor_col, 31);

    // A start over (a resize): everything again, cursor hidden.
    out.invalidate();
    s.say(3, 3, "again");
    sent += out.update(cells_of(s), TermCursor{});
    e = emulate(sent);
    expect_shows(e, s, caps);
    EXPECT_TRUE(e.cursor_hidden);
  }
}

TEST(TermOutputTest, SendsOnlyWhatDiffers) {
  TermCaps caps;
  TermOutput out(caps);
  Screen s;
  busy_screen(s);
  out.update(cells_of(s), TermCursor{});
  // Nothing changed: nothing sent, not even the cursor.
  EXPECT_EQ(out.update(cells_of(s), TermCursor{}), "");
  // A character in the look the terminal has now (that of the last cell
  // drawn): a move and the character, no attribute sequence.
  const ui::Attr now = s.at(24, 79).attr;
  s.put(9, 33, 'X', now);
  const std::string one = out.update(cells_of(s), TermCursor{});
  EXPECT_EQ(one.find('m'), std::string::npos) << one;
  EXPECT_NE(one.find('X'), std::string::npos);
  EXPECT_LE(one.size(), 10u) << one;
  // The cursor is shown once when a field is edited and stays so without
  // further sequences; it goes when the edit ends.
  const std::string shown = out.update(cells_of(s), TermCursor{true, false, 9, 34});
  EXPECT_NE(shown.find("\x1b[?25h"), std::string::npos) << shown;
  EXPECT_EQ(out.update(cells_of(s), TermCursor{true, false, 9, 34}), "");
  EXPECT_EQ(out.update(cells_of(s), TermCursor{}), caps.cursor_hidden);
}

TEST(TermOutputTest, FloorCountsRunsLooksAndCharacters) {
  TermCaps caps;
  Screen a, b;
  b.say(0, 0, "ab", 0x1F);  // one run: a move, one look, two characters
  b.say(3, 10, "c", 0x70);  // a second run
  const ui::TermFloor f = ui::term_floor(cells_of(a), cells_of(b), caps);
  EXPECT_EQ(f.cells, 3);
  EXPECT_EQ(f.bytes, std::string("\x1b[1;1H\x1b[1;37;44mab\x1b[4;11H\x1b[30;47mc").size());
}

}  // namespace
