// The memo editor: word wrap, editing, saving and abandoning, view mode.
#include <gtest/gtest.h>

#include <string>

#include "ui/memo_editor.h"
#include "widgets_rig.h"

namespace {

using namespace widgets_test;
namespace keys = ui::keys;

// A rectangle of 3 rows by 10 columns at row 6, column 16.
ui::MemoResult edit(Rig& rig, const std::string& text, bool editable = true) {
  // The corners are inclusive: 8 - 6 + 1 = 3 rows and 25 - 16 + 1 = 10 columns. The keys must be
  // scripted in the rig before this call, because the editor takes them while it runs.
  return ui::memo_edit(rig.screen, rig.keys, text, 6, 16, 8, 25, editable);
}

TEST(Memo, WrapsAtWordsWithinTheWidth) {
  Rig rig;
  // Ends the edit at once; the drawn text stays on the screen to be looked at.
  rig.key(keys::Esc);
  edit(rig, "the quick brown fox jumps\r\nover");
  EXPECT_EQ(rig.text(6, 16, 10), "the quick ");
  EXPECT_EQ(rig.text(7, 16, 10), "brown fox ");
  // The space after "quick" fills column 10 and stays with its line. "jumps" ends at the hard line
  // break, and "over" is a fourth line with no row left in the window.
  EXPECT_EQ(rig.text(8, 16, 10), "jumps     ");
  // The same lines without the editor, for a viewer.
  EXPECT_EQ(ui::memo_lines("the quick brown fox jumps\r\nover", 10),
            (std::vector<std::string>{"the quick ", "brown fox ", "jumps", "over"}));
}

TEST(Memo, CtrlWSavesTheEditedText) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<int> keys;
    std::string saved;
  };
  auto typed = [](std::string_view s) { return std::vector<int>(s.begin(), s.end()); };
  auto cat = [](std::vector<int> a, std::vector<int> b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  for (const Case& c : {
           // Typing replaces characters until Ins is pressed, so J takes the place of h here,
           // while the next case inserts.
           Case{"overwrite", "hello world", typed("J"), "Jello world"},
           Case{"insert", "hello", cat({keys::Ins}, typed("oh ")), "oh hello"},
           Case{"enter_splits", "abcd", {keys::Right, keys::Right, keys::Enter}, "ab\r\ncd"},
           Case{"typing_at_end", "ab", cat({keys::End, keys::Enter}, typed("cd")), "ab\r\ncd"},
           Case{"backspace_joins", "ab\r\ncd", {keys::Down, keys::Home, keys::Backspace}, "abcd"},
           Case{"del_joins", "ab\r\ncd", {keys::End, keys::Del}, "abcd"},
           Case{"del", "abc", {keys::Del}, "bc"},
           Case{"down_keeps_column", "abc\r\ndef", cat({keys::Right, keys::Down}, typed("X")),
                "abc\r\ndXf"},
           Case{"blank_memo_typed_over", std::string(30, ' '), typed("JONES"),
                "JONES" + std::string(25, ' ')},
       }) {
    // A new rig for each case, so no key or screen content passes from one to the next.
    Rig rig;
    for (int k : c.keys) rig.key(k);
    rig.key(keys::CtrlW);
    ui::MemoResult r = edit(rig, c.text);
    EXPECT_TRUE(r.saved) << c.name;
    EXPECT_EQ(r.text, c.saved) << c.name;
  }
}

TEST(Memo, EscAbandonsTheEdit) {
  Rig rig;
  // The letters and the split line are already in the edited text when Esc comes; the result must
  // still be the text passed in.
  rig.type("XYZ").key(keys::Enter).key(keys::Esc);
  ui::MemoResult r = edit(rig, "notes");
  EXPECT_FALSE(r.saved);
  EXPECT_EQ(r.text, "notes");
}

TEST(Memo, ViewModeOnlyMoves) {
  Rig rig;
  rig.type("XYZ").key(keys::Del).key(keys::Enter).key(keys::PgDn).key(keys::CtrlW);
  ui::MemoResult r = edit(rig, "one two three four five six seven", false);
  EXPECT_FALSE(r.saved);
  EXPECT_EQ(r.text, "one two three four five six seven");
  // PgDn moved the window on to the end of the text.
  EXPECT_EQ(rig.text(6, 16, 10), "three four");
  // The text wraps to four lines, so one page down stops at lines two to four and keeps the window
  // full.
  EXPECT_EQ(rig.text(7, 16, 10), "five six  ");
  EXPECT_EQ(rig.text(8, 16, 10), "seven     ");
}

TEST(Memo, LongTextScrollsToTheCursor) {
  Rig rig;
  rig.key(keys::Down).key(keys::Down).key(keys::Down).key(keys::Down).type("Z").key(keys::CtrlW);
  ui::MemoResult r = edit(rig, "1\r\n2\r\n3\r\n4\r\n5");
  EXPECT_EQ(r.text, "1\r\n2\r\n3\r\n4\r\nZ");
  EXPECT_EQ(rig.text(6, 16, 1), "3");
  EXPECT_EQ(rig.text(8, 16, 1), "Z");
  EXPECT_EQ(rig.screen.cursor_row(), 8);
}

TEST(Memo, AWordLongerThanTheWidthIsCut) {
  Rig rig;
  rig.key(keys::Esc);
  // Fourteen letters without a space: ten fill the first row and four go on to the next.
  edit(rig, "abcdefghijklmn");
  EXPECT_EQ(rig.text(6, 16, 10), "abcdefghij");
  EXPECT_EQ(rig.text(7, 16, 10), "klmn      ");
}

}  // namespace
