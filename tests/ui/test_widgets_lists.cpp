// The light-bar menu and the pick list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text.h"
#include "ui/lightbar.h"
#include "ui/picklist.h"
#include "widgets_rig.h"

namespace {

using namespace widgets_test;
namespace keys = ui::keys;

// The blank before Quit is deliberate: the letter q must still find that prompt. Choices are
// counted from 1, and 0 stands for none.
std::vector<ui::Prompt> three() {
  return {{5, 10, "Add", "add an entry"},
          {6, 10, "Edit", "correct entries"},
          {7, 10, " Quit", "leave"}};
}

TEST(LightBar, FirstLetterChoosesAtOnce) {
  struct Case {
    std::string typed;
    int chosen;
  };
  // No Enter is queued, since the letter alone has to end the menu. In "xa" the x fits no prompt
  // and is passed over, so the a still chooses.
  for (const Case& c : {Case{"e", 2}, Case{"E", 2}, Case{"q", 3}, Case{"xa", 1}}) {
    Rig rig;
    rig.type(c.typed);
    EXPECT_EQ(ui::menu_to(rig.screen, rig.keys, three(), 0), c.chosen) << c.typed;
  }
}

TEST(LightBar, CursorKeysAndEnter) {
  struct Case {
    std::vector<int> keys;
    bool wrap;
    int chosen;
  };
  // From prompt 2, two Downs reach 3 and then either stay there or, with wrap, come round to 1.
  // Right and Left move like Down and Up: 3, 2, 1. Esc gives 0 wherever the bar stands.
  for (const Case& c :
       {Case{{keys::Down, keys::Enter}, false, 3},  // starts on 2
        Case{{keys::Down, keys::Down, keys::Enter}, false, 3},
        Case{{keys::Down, keys::Down, keys::Enter}, true, 1},
        Case{{keys::Up, keys::Up, keys::Enter}, false, 1},
        Case{{keys::Up, keys::Up, keys::Enter}, true, 3},
        Case{{keys::Right, keys::Left, keys::Left, keys::Enter}, false, 1},
        Case{{keys::End, keys::Enter}, false, 3}, Case{{keys::Home, keys::Enter}, false, 1},
        Case{{keys::Down, keys::Esc}, false, 0}}) {
    Rig rig;
    for (int k : c.keys) rig.key(k);
    ui::LightBarOptions o;
    o.wrap = c.wrap;
    EXPECT_EQ(ui::menu_to(rig.screen, rig.keys, three(), 2, o), c.chosen);
  }
}

TEST(LightBar, HighlightAndMessage) {
  Rig rig;
  // Filling the whole row shows that a message replaces all 80 columns: any # left beside the
  // shorter text would fail the comparison.
  rig.screen.say(24, 0, std::string(80, '#'));
  ui::Attr lit1 = 0, lit2 = 0;
  std::string message;
  // Samples the screen while the menu waits with the bar on Edit, as the highlight and message
  // belong to that moment.
  rig.keys.bind(keys::F2, [&](const ui::WaitPlace&) {
    lit1 = rig.attr(5, 10);
    lit2 = rig.attr(6, 10);
    message = rig.screen.row_text(24);
  });
  rig.key(keys::Down).key(keys::F2).key(keys::Enter);
  EXPECT_EQ(ui::menu_to(rig.screen, rig.keys, three(), 0), 2);
  EXPECT_EQ(lit1, rig.normal());
  EXPECT_EQ(lit2, rig.enhanced());
  EXPECT_EQ(message, base::pad("correct entries", 80));
}

TEST(LightBar, PromptsWithoutMessagesLeaveTheMessageRowAlone) {
  Rig rig;
  rig.screen.say(24, 0, "Menu is -> Billing");
  rig.key(keys::Down).key(keys::Enter);
  // Empty messages are the point here: the menu must then not even blank row 24.
  std::vector<ui::Prompt> p{{8, 19, " $ 35.00 PER HOUR ", ""}, {9, 19, " $ 65.00 PER HOUR ", ""}};
  EXPECT_EQ(ui::menu_to(rig.screen, rig.keys, p, 1), 2);
  EXPECT_EQ(rig.text(24, 0, 18), "Menu is -> Billing");
  EXPECT_EQ(rig.text(9, 19, 18), " $ 65.00 PER HOUR ");
}

// The pick list's rules as the lookup lists answer: Esc leaves, Enter
// chooses, a letter jumps, any other key goes on.
ui::PickAnswer rules(int key) {
  if (key == keys::Esc) return ui::PickAnswer::Abort;
  if (key == keys::Enter) return ui::PickAnswer::Select;
  // Digits fall through to Continue, so a 7 leaves the bar where it is.
  if ((key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z')) return ui::PickAnswer::GotoLetter;
  return ui::PickAnswer::Continue;
}

// Sorted without regard to case, with b and s each starting one capital and one small name, so
// that jumps must ignore case. Six names in a window of three lines make the list scroll.
const std::vector<std::string> kNames{"Adams", "baker", "Brown", "Carter", "Smith", "stone"};

// A list in rows 3 to 5 and columns 20 to 29, with a log of its callback calls. The log is not
// cleared between runs, so each test makes its own.
struct Pick {
  Rig rig;
  std::vector<std::string> modes;
  ui::PickResult run(int start = 1, int start_row = 0,
                     const std::vector<std::string>& items = kNames) {
    return ui::pick_list(
        rig.screen, rig.keys, 3, 20, 5, 29, items,
        [&](ui::PickMode m, int el, int row) {
          // Logged as mode@element/row: "3@2/1" is mode 3 on element 2 in the second line of the
          // window. Elements count from 1, rows from 0.
          modes.push_back(std::to_string(static_cast<int>(m)) + "@" + std::to_string(el) + "/" +
                          std::to_string(row));
          // The callback is not handed the key, so it asks the key source for the last one. Only
          // an exception needs an answer from the rules; the other modes just go on.
          return m == ui::PickMode::Exception ? rules(rig.keys.last_key())
                                              : ui::PickAnswer::Continue;
        },
        start, start_row);
  }
  std::string row(int r) { return rig.text(3 + r, 20, 10); }
};

TEST(PickList, LetterJumpsToTheNextLineWithItAndWraps) {
  struct Case {
    std::string typed;
    int element;
  };
  // The search starts after the current line: s goes from Adams to 5, the next s to 6, and a third
  // wraps round to 5. A z matches nothing and the bar stays on 1.
  for (const Case& c : {Case{"s", 5}, Case{"ss", 6}, Case{"sss", 5}, Case{"B", 2}, Case{"bb", 3},
                        Case{"bbb", 2}, Case{"z", 1}, Case{"7", 1}}) {
    Pick p;
    p.rig.type(c.typed).key(keys::Enter);
    ui::PickResult r = p.run();
    EXPECT_EQ(r.element, c.element) << c.typed;
    EXPECT_EQ(r.key, keys::Enter);
  }
}

TEST(PickList, EscLeavesWithoutAChoice) {
  Pick p;
  p.rig.key(keys::Down).key(keys::Esc);
  ui::PickResult r = p.run();
  EXPECT_EQ(r.element, 0);
  EXPECT_EQ(r.key, keys::Esc);
}

TEST(PickList, MovesScrollTheWindow) {
  Pick p;
  // The first two Downs stay within the window, the next two scroll it, so it ends showing
  // elements 3 to 5 with the bar on its last line.
  p.rig.key(keys::Down).key(keys::Down).key(keys::Down).key(keys::Down).key(keys::Enter);
  ui::PickResult r = p.run();
  EXPECT_EQ(r.element, 5);
  EXPECT_EQ(r.row, 2);
  EXPECT_EQ(p.row(0), "Brown     ");
  EXPECT_EQ(p.row(1), "Carter    ");
  EXPECT_EQ(p.row(2), "Smith     ");
  EXPECT_EQ(p.rig.attr(5, 20), p.rig.enhanced());
  EXPECT_EQ(p.rig.attr(4, 20), p.rig.normal());
}

TEST(PickList, PagingAndEnds) {
  struct Case {
    std::vector<int> keys;
    int element, row;
  };
  // A page is three lines and keeps the bar's row: PgDn goes from element 1 to 4, or from 2 to 5.
  // A second PgDn finds no further page and goes to the last element, 6, on row 2. PgUp from there
  // gives 3, still on row 2.
  for (const Case& c :
       {Case{{keys::PgDn}, 4, 0}, Case{{keys::PgDn, keys::PgDn}, 6, 2},
        Case{{keys::Down, keys::PgDn}, 5, 1}, Case{{keys::End}, 6, 2},
        Case{{keys::CtrlPgDn, keys::PgUp}, 3, 2}, Case{{keys::End, keys::Home}, 1, 0},
        Case{{keys::End, keys::CtrlPgUp}, 1, 0}}) {
    Pick p;
    for (int k : c.keys) p.rig.key(k);
    p.rig.key(keys::Enter);
    ui::PickResult r = p.run();
    EXPECT_EQ(r.element, c.element);
    EXPECT_EQ(r.row, c.row);
  }
}

TEST(PickList, OpensAtTheStartElementAndRow) {
  Pick p;
  p.rig.key(keys::Enter);
  // Element 4 on row 1 puts element 3, Brown, at the top of the window.
  ui::PickResult r = p.run(4, 1);
  EXPECT_EQ(r.element, 4);
  EXPECT_EQ(r.row, 1);
  EXPECT_EQ(p.row(0), "Brown     ");
  EXPECT_EQ(p.row(1), "Carter    ");
  EXPECT_EQ(p.row(2), "Smith     ");
}

TEST(PickList, CallbackHearsTheEndsAndTheKeys) {
  Pick p;
  p.rig.key(keys::Up).key(keys::Down).key('7').key(keys::End).key(keys::Down).key(keys::Enter);
  p.run();
  // Up at the top, 7 an exception, Down at the bottom, Enter; the moves in
  // between had further keys waiting, so no idle call came.
  EXPECT_EQ(p.modes, (std::vector<std::string>{"1@1/0", "3@2/1", "2@6/2", "3@6/2"}));
}

TEST(PickList, IdleComesWhenNoKeyIsWaiting) {
  Pick p;
  // One Down is pushed straight to the key source and the other comes through the rig. Both must
  // count as waiting, so the only idle call comes after the second, on element 3.
  p.rig.keys.push(keys::Down);
  p.rig.key(keys::Down);
  // After the idle call the list waits for a key, and the exhausted script throws instead of
  // hanging the test.
  EXPECT_THROW(p.run(), ui::ScriptEnded);
  EXPECT_EQ(p.modes, (std::vector<std::string>{"0@3/2"}));
}

TEST(PickList, ACallbackChoosingOnEveryCallStillWaitsForAKey) {
  // As the multiple choice uses it: each key ends the list where it stands.
  struct Case {
    int key;
    int element, row;
  };
  // The key takes effect before the answer does: from element 4, Down ends the list on 5 and Up on
  // 3, while the space leaves it on 4.
  for (const Case& c : {Case{' ', 4, 1}, Case{keys::Down, 5, 2}, Case{keys::Up, 3, 0}}) {
    Rig rig;
    rig.key(c.key);
    ui::PickResult r = ui::pick_list(
        rig.screen, rig.keys, 3, 20, 5, 29, kNames,
        [](ui::PickMode, int, int) { return ui::PickAnswer::Select; }, 4, 1);
    EXPECT_EQ(r.element, c.element);
    EXPECT_EQ(r.row, c.row);
    EXPECT_EQ(r.key, c.key);
  }
}

TEST(PickList, EmptyListReturnsAtOnce) {
  Pick p;
  // No key is queued, so the list has to return without waiting. The callback still hears of it
  // once, with element 0.
  ui::PickResult r = p.run(1, 0, {});
  EXPECT_EQ(r.element, 0);
  EXPECT_EQ(p.modes, (std::vector<std::string>{"4@0/0"}));
}

TEST(PickList, WithoutCallbackEnterChoosesAndEscLeaves) {
  for (int k : {keys::Enter, keys::Esc}) {
    Rig rig;
    rig.key(keys::Down).key(k);
    // With no callback the list falls back on its own rules: Enter gives the element reached by
    // Down, 2, and Esc gives 0.
    ui::PickResult r = ui::pick_list(rig.screen, rig.keys, 3, 20, 5, 29, kNames, nullptr);
    EXPECT_EQ(r.element, k == keys::Enter ? 2 : 0);
  }
}

}  // namespace
