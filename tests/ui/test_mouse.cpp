/*
 * Plays keys and clicks queued in a scripted terminal into the mouse functions and checks the
 * position they give back, the keys they leave behind and the shape of the cursor afterwards.
 * Input has to be queued before the call that waits for it, as a wait on a used-up script ends in
 * ui::ScriptEnded. The tests share that terminal through the keyboard object, which the mouse
 * functions take as their way in.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "base/clock.h"
#include "ui/keys.h"
#include "ui/mouse.h"

namespace {

// Members are built in the order declared, so clock, screen and terminal stand before the keyboard
// that is handed all three.
struct Rig {
  explicit Rig(bool mouse) : terminal(&clock, mouse) {}
  base::FixedClock clock{*base::Date::from_ymd(2026, 12, 22)};
  ui::Screen screen;
  ui::ScriptedTerminal terminal;
  ui::Keyboard keys{terminal, screen, clock};
};

TEST(MouseTest, Mouse3IsTrueWithMouseReportingAndWaitsForNothing) {
  Rig r(true);
  EXPECT_TRUE(ui::MOUSE3(r.keys));
  EXPECT_EQ(r.terminal.pending(), 0u);
}

TEST(MouseTest, Mouse3WithoutAMouseWaitsForAKeyAndLeavesIt) {
  Rig r(false);
  r.terminal.key(ui::keys::Down);
  EXPECT_FALSE(ui::MOUSE3(r.keys));
  EXPECT_EQ(r.keys.inkey_now(), ui::keys::Down);
  // The key was taken by inkey_now, so this wait finds the script empty.
  EXPECT_THROW(ui::MOUSE3(r.keys), ui::ScriptEnded);
}

TEST(MouseTest, ClickGivesItsCellAtTheCornersOfTheScreen) {
  Rig r(true);
  r.terminal.click(0, 0);
  r.terminal.click(24, 79);
  // x is the row and y the column; 5 matches neither click, so an untouched variable would show.
  int16_t x = 5, y = 5;
  ui::_MOUSE1(r.keys, x, y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  ui::_MOUSE1(r.keys, x, y);
  EXPECT_EQ(x, 24);
  EXPECT_EQ(y, 79);
  EXPECT_EQ(r.terminal.cursor_shape(), ui::CursorShape::Underline);
}

TEST(MouseTest, KeyEndsTheWaitAtThePointersCellAndStaysWaiting) {
  Rig r(true);
  r.terminal.key(ui::keys::Enter);
  r.terminal.key(ui::keys::Esc);
  int16_t x = 7, y = 33;
  ui::_MOUSE1(r.keys, x, y);
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, 33);
  EXPECT_EQ(r.keys.inkey_now(), ui::keys::Enter);
  // A first wait with 0, 0 shows the pointer at row 12, column 50.
  x = 0;
  y = 0;
  ui::_MOUSE1(r.keys, x, y);
  EXPECT_EQ(x, 12);
  EXPECT_EQ(y, 50);
  EXPECT_EQ(r.keys.inkey_now(), ui::keys::Esc);
}

// The shape of the cursor at every read of the terminal.
class ShapeSpy : public ui::ScriptedTerminal {
 public:
  explicit ShapeSpy(base::FixedClock* c) : ui::ScriptedTerminal(c, true) {}
  std::optional<ui::InputEvent> read(int timeout_ms) override {
    // Noted before the base read, so a read that throws has its shape recorded too.
    shapes.push_back(cursor_shape());
    return ui::ScriptedTerminal::read(timeout_ms);
  }
  std::vector<ui::CursorShape> shapes;
};

TEST(MouseTest, BlockCursorWhileWaitingUnderlineAfterwards) {
  base::FixedClock clock{*base::Date::from_ymd(2026, 12, 22)};
  ui::Screen screen;
  ShapeSpy terminal(&clock);
  ui::Keyboard keys(terminal, screen, clock);
  terminal.click(4, 9);
  int16_t x = 0, y = 0;
  ui::_MOUSE1(keys, x, y);
  // One entry means the click was taken with a single read; checked before the second wait adds
  // more.
  EXPECT_EQ(terminal.shapes, std::vector<ui::CursorShape>{ui::CursorShape::Block});
  EXPECT_EQ(terminal.cursor_shape(), ui::CursorShape::Underline);
  // Left by the end of the script: the underline is back all the same.
  EXPECT_THROW(ui::_MOUSE1(keys, x, y), ui::ScriptEnded);
  EXPECT_EQ(terminal.cursor_shape(), ui::CursorShape::Underline);
}

TEST(MouseTest, NoMouseAtTheClickWaitEndsTheProgram) {
  Rig r(false);
  // With a click queued, the missing mouse and not an empty script ends the call.
  r.terminal.click(3, 3);
  int16_t x = 1, y = 1;
  try {
    ui::_MOUSE1(r.keys, x, y);
    FAIL() << "no MouseMissing";
  } catch (const ui::MouseMissing& e) {
    EXPECT_STREQ(e.what(), "No mouse installed");
  }
  EXPECT_EQ(r.terminal.cursor_shape(), ui::CursorShape::Underline);
}

}  // namespace
