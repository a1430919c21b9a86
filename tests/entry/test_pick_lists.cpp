// The client, code and printer lists, the rate menu and the case-name box.
#include <gtest/gtest.h>

#include "base/text.h"
#include "entry/pick_lists.h"
#include "support/office.h"
#include "ui/keys.h"

namespace {

using ui::keys::Down;
using ui::keys::Enter;
using ui::keys::Esc;
using ui::keys::Up;

// The last six characters of a line are the casefile number that the list returns. Two names begin
// with S, which the letter-jump cases need, and five lines fit the box without scrolling.
const std::vector<std::string> kClients = {
    "ADAMS     - ESTATE     100001", "BAKER     - DIVORCE    100002",
    "SMITH     - CONTRACT   100003", "SMYTHE    - LEASE      100004",
    "TURNER    - WILL       100005"};

class PickLists : public ::testing::Test {
 protected:
  support::TestOffice office;
  // Stays empty until the hook of look() has fired.
  ui::Image seen;  // the screen as the list showed it at look()

  // Takes a picture of the screen at the next key wait (while a list waits).
  void look() {
    // Call it before queueing keys to get the list as first drawn, with no key read yet.
    office.at_next_wait([this] { seen = office.screen.save(); });
  }
  // In these colours the lit line is drawn in enhanced and the others in normal.
  ui::Colors norm() const { return ui::parse_colors(office.run.colors.COLORNORM); }
  void keys(std::initializer_list<int> ks) {
    for (int k : ks) office.key(k);
  }
};

// The numbers given to LOOK1 are the top row, left column, bottom row and right column of the
// frame, then the width of the answer. The box with the arrow keys on rows 22 to 24 is extra, so
// it must be cleared away as well.
TEST_F(PickLists, ClientListFramesItselfAndPutsTheScreenBack) {
  const ui::Image before = office.screen.save();
  look();
  keys({Esc});
  std::string got = "(none)";
  ASSERT_TRUE(office.play([&] { got = entry::LOOK1(office.run, kClients, 2, 19, 21, 50, 6); }));
  // Esc gives blanks as wide as the answer would be, here six, and not an empty string.
  EXPECT_EQ(got, "      ");
  EXPECT_EQ(office.screen.save().cells, before.cells);

  // Stops the test if the list did not wait for a key, since there would be no picture to restore.
  ASSERT_FALSE(seen.empty());
  ui::Screen s;
  s.restore(seen);
  // E and N in the second picture mark column 20 on rows 3 and 4: the first client is lit when the
  // list opens and the second is not.
  EXPECT_TRUE(support::screen_is(support::shot_of(s), R"(

════════════════════════════════════════════════════════════════════════════════
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒╔══════════════════════════════╗▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒║ADAMS     - ESTATE     100001 ║▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒╔════════║BAKER     - DIVORCE    100002 ║═══════════════════╗▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒║▒▒▒▒▒▒▒▒║SMITH     - CONTRACT   100003 ║▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒║▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒║▒▒▒▒▒▒▒▒║SMYTHE    - LEASE      100004 ║▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒║▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒║▒▒▒▒▒▒▒▒║TURNER    - WILL       100005 ║▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒║▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒║▒▒▒▒▒▒▒▒║                              ║═════╗▒▒▒▒▒▒▒▒▒▒▒▒▒║▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒║▒▒▒▒▒▒▒▒║                              ║     ║▒▒▒▒▒▒▒▒▒▒▒▒▒║▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒║▒▒▒▒▒▒▒▒║                              ║     ║▒▒▒▒▒▒▒▒▒▒▒▒▒║▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒║▒▒▒▒▒▒▒▒║                              ║ocket║▒▒▒▒▒▒▒▒▒▒▒▒▒║▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒║▒▒▒▒▒▒▒▒║                              ║     ║▒▒▒▒▒▒▒▒▒▒▒▒▒║▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒║▒▒▒▒▒▒▒▒║                              ║     ║▒▒▒▒▒▒▒▒▒▒▒▒▒║▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒║▒▒▒▒▒▒▒▒║                              ║═════╝▒▒▒▒▒▒▒▒▒▒▒▒▒║▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒║▒▒▒▒▒▒▒▒║                              ║▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒║▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒║▒▒▒▒▒▒▒▒║                              ║▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒║▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒║▒▒▒▒▒▒▒▒║                              ║▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒║▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒║▒▒▒▒▒▒▒▒║                              ║▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒║▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒║▒▒▒▒▒▒▒▒║                              ║▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒║▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒╚════════║                              ║═══════════════════╝▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒╚══════════════════════════════╝▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒╔══════════════════════════════╗▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
═══════════════════║      ↑ ↓  PgUp  PgDn         ║═════════════════════════════
                   ╚══════════════════════════════╝        December 22nd, 2026
)",
                                 R"(



                    E
                    N




















)",
                                 {{'E', norm().enhanced}, {'N', norm().normal}}));
}

TEST_F(PickLists, LettersJumpEnterChoosesTheEndOfTheLine) {
  struct Case {
    std::vector<int> keys;
    std::string result;
  };
  // Each run opens on the first line again. "S" jumps to SMITH, a second "s" goes on to SMYTHE,
  // and capitals do not matter. End and Up land on the line before the last, 100004; PgDn reaches
  // the last, as the whole list is in view.
  const Case cases[] = {
      {{'S', Enter}, "100003"},
      {{'s', 's', Enter}, "100004"},
      {{'1', Enter}, "100001"},  // a digit leaves the highlight where it is
      {{Down, Down, Enter}, "100003"},
      {{ui::keys::End, Up, Enter}, "100004"},
      {{ui::keys::PgDn, Enter}, "100005"},
  };
  for (const Case& c : cases) {
    for (int k : c.keys) office.key(k);
    std::string got;
    ASSERT_TRUE(office.play([&] { got = entry::LOOK1(office.run, kClients, 2, 19, 21, 50, 6); }));
    EXPECT_EQ(got, c.result) << c.keys.size();
  }
}

TEST_F(PickLists, CodesGiveTheirLastFourAndPrintersTheirFirstCharacters) {
  const std::vector<std::string> codes = {"CONFERENCE WITH CLIENT - 1A  ",
                                          "TELEPHONE CALL         - 2   "};
  keys({Down, Enter});
  std::string got;
  ASSERT_TRUE(office.play([&] { got = entry::LOOK1(office.run, codes, 2, 25, 12, 53, 4); }));
  // The code keeps its trailing blanks, four characters in all.
  EXPECT_EQ(got, "2   ");

  // The frame from column 5 to 40 has 34 cells inside, yet 35 characters come back: the answer is
  // cut from the list's own line, not read off the screen. Each line is padded to 35, so it comes
  // back whole.
  const std::vector<std::string> printers = {base::pad("EPSON FX-80", 35),
                                             base::pad("HP LASERJET II", 35)};
  for (const char* side : {"L", "l"}) {
    keys({Down, Enter});
    ASSERT_TRUE(
        office.play([&] { got = entry::LOOK1(office.run, printers, 5, 5, 15, 40, 35, side); }));
    EXPECT_EQ(got, printers[1]);
  }
  keys({Esc});
  ASSERT_TRUE(
      office.play([&] { got = entry::LOOK1(office.run, printers, 5, 5, 15, 40, 35, "L"); }));
  EXPECT_EQ(got, std::string(35, ' '));
}

// No key is queued, so a list that waited for one would make play() return false. The caller gets
// the same six blanks as after Esc.
TEST_F(PickLists, AnEmptyListReturnsBlanksWithoutAKey) {
  std::string got;
  ASSERT_TRUE(office.play([&] { got = entry::LOOK1(office.run, {}, 2, 19, 21, 50, 6); }));
  EXPECT_EQ(got, "      ");
  EXPECT_EQ(office.terminal.pending(), 0u);
}

TEST_F(PickLists, RulesAnswerByTheLastKey) {
  // Letters of either case ask for a jump. Digits and other keys just continue, which is why "1"
  // leaves the highlight alone in the client list.
  const std::pair<int, ui::PickAnswer> cases[] = {
      {Esc, ui::PickAnswer::Abort},      {Enter, ui::PickAnswer::Select},
      {'q', ui::PickAnswer::GotoLetter}, {'Z', ui::PickAnswer::GotoLetter},
      {'7', ui::PickAnswer::Continue},   {ui::keys::F2, ui::PickAnswer::Continue},
  };
  for (auto [key, answer] : cases) {
    office.keys.set_last_key(key);
    EXPECT_EQ(entry::RULES(office.run, ui::PickMode::Exception, 1, 0), answer) << key;
  }
}

TEST_F(PickLists, RateMenuStartsOnTheFourthRate) {
  struct Case {
    std::vector<int> keys;
    int rate;
  };
  // Enter alone gives 125, the fourth rate. Three Ups reach the first, 35, and End the last, 275.
  // Esc gives 0, which no line of these cases returns on Enter.
  const Case cases[] = {
      {{Enter}, 125},
      {{Esc}, 0},
      {{Up, Up, Up, Enter}, 35},
      {{Down, Enter}, 150},
      {{ui::keys::End, Enter}, 275},
  };
  const ui::Image before = office.screen.save();
  for (const Case& c : cases) {
    for (int k : c.keys) office.key(k);
    // Starts at -1 so that the 0 after Esc is known to come from the menu.
    int got = -1;
    ASSERT_TRUE(office.play([&] { got = entry::LOOKTK(office.run); }));
    EXPECT_EQ(got, c.rate);
    EXPECT_EQ(office.screen.save().cells, before.cells);
  }

  look();
  keys({Esc});
  ASSERT_TRUE(office.play([&] { entry::LOOKTK(office.run); }));
  ui::Screen s;
  s.restore(seen);
  // Screen::text() gives code page 437 bytes, where 0xC9 and 0xBC are the top left and bottom
  // right corners; office.text() is compared with UTF-8 text instead.
  EXPECT_EQ(s.text(4, 18, 1), "\xC9");
  EXPECT_EQ(s.text(10, 54, 1), "\xBC");
  EXPECT_EQ(s.text(5, 19, 18), " $ 35.00 PER HOUR ");
  // The rates run down rows 5 to 9 and go on in a second column from column 37, so the last one
  // stands at the bottom right. The fourth is on row 8, which is lit.
  EXPECT_EQ(s.text(9, 37, 17), "$275.00 PER HOUR ");
  EXPECT_EQ(s.at(8, 19).attr, norm().enhanced);
  EXPECT_EQ(s.at(5, 19).attr, norm().normal);
}

TEST_F(PickLists, CaseNameBoxReturnsTheNameInUpperCase) {
  // Filled beforehand to show that LOOK2 overwrites it: it comes back as 35 blanks after Enter and
  // after Esc alike.
  std::string event2 = "something";
  look();
  office.type("smith vs. jones");
  office.key(Enter);
  std::string got;
  // The keys are queued by now but not read before play(), so this is still the screen without the
  // box.
  const ui::Image before = office.screen.save();
  ASSERT_TRUE(office.play([&] { got = entry::LOOK2(office.run, 8, 10, event2); }));
  // The name is put in capitals and padded to 20 characters.
  EXPECT_EQ(got, "SMITH VS. JONES     ");
  EXPECT_EQ(event2, std::string(35, ' '));
  EXPECT_EQ(office.screen.save().cells, before.cells);

  ui::Screen s;
  s.restore(seen);
  EXPECT_EQ(s.text(8, 10, 1), "\xC9");
  EXPECT_EQ(s.text(13, 56, 1), "\xBC");
  EXPECT_EQ(s.text(10, 12, 21), "ENTER CASE NAME LIKE ");
  // Part of the prompt, an example of a name; the picture is from the first wait, before a letter
  // was typed.
  EXPECT_EQ(s.text(11, 12, 21), "     SMITH VS. JONES ");

  event2 = "x";
  office.type("abc");
  office.key(Esc);
  ASSERT_TRUE(office.play([&] { got = entry::LOOK2(office.run, 8, 10, event2); }));
  // Esc drops the typed "abc" and gives ten blanks, shorter than the 20 characters of an entered
  // name.
  EXPECT_EQ(got, std::string(10, ' '));
  EXPECT_EQ(event2, std::string(35, ' '));
}

}  // namespace
