#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "base/clock.h"
#include "ui/keyboard.h"
#include "ui/keys.h"

namespace {

// The order of the members matters: keys is built from the three above it, so they must be
// constructed before it and destroyed after it.
struct Rig {
  base::FixedClock clock{*base::Date::from_ymd(2026, 12, 22)};
  ui::Screen screen;
  ui::ScriptedTerminal terminal{&clock, true};
  ui::Keyboard keys{terminal, screen, clock};
};

TEST(ScriptedTerminalTest, EmptyScriptEndsAWaitForEverAndTimesOutATimedOne) {
  base::FixedClock clock{*base::Date::from_ymd(2026, 12, 22)};
  ui::ScriptedTerminal t(&clock);
  // A time of -1 waits without limit; other values are milliseconds.
  EXPECT_THROW(t.read(-1), ui::ScriptEnded);
  EXPECT_FALSE(t.read(1500).has_value());
  EXPECT_EQ(clock.now_ms(), 1500);
  t.type("a");
  t.click(3, 4);
  auto k = t.read(-1);
  ASSERT_TRUE(k);
  EXPECT_EQ(k->key, 'a');
  auto c = t.read(0);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->kind, ui::InputEvent::Kind::Mouse);
  EXPECT_EQ(c->click.row, 3);
  EXPECT_EQ(c->click.col, 4);
  EXPECT_EQ(t.pending(), 0u);
}

TEST(ScriptedTerminalTest, APollingLoopOnAnEmptyScriptEnds) {
  Rig r;
  r.terminal.type("a");
  int polls = 0;
  auto poll_for_ever = [&] {
    for (;;)
      if (r.keys.inkey_now() == 0) ++polls;
  };
  EXPECT_THROW(poll_for_ever(), ui::ScriptEnded);
  // The poll that returns 'a' is not counted, and the one that throws never reaches ++polls, so
  // the count ends one below the limit.
  EXPECT_EQ(polls, ui::ScriptedTerminal::kEmptyPolls - 1);
}

// The hooks around a wait: the one after it runs once a key, a click or a
// timed wait's end is there, not at each poll that finds nothing (a poll
// on a network share would cost a lock round trip each time).
TEST(KeyboardTest, TheHookAfterAWaitRunsForAKeyOrATimedWaitsEndNotForEmptyPolls) {
  Rig r;
  int before = 0, after = 0;
  r.keys.set_before_wait([&] { ++before; });
  r.keys.set_after_wait([&] { ++after; });
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(r.keys.inkey_now(), 0);
    EXPECT_EQ(r.keys.next_key(), 0);
  }
  EXPECT_EQ(after, 0);
  EXPECT_EQ(before, 100);  // each poll still lets the step go first
  r.terminal.type("a");
  EXPECT_EQ(r.keys.inkey_now(), 'a');
  EXPECT_EQ(after, 1);
  EXPECT_EQ(r.keys.inkey(1.5), 0);  // a timed wait that ended
  EXPECT_EQ(after, 2);
  r.keys.pause_steps(30);
  EXPECT_EQ(after, 3);
}

// inkey takes seconds, and 0 means no limit; a look without waiting is inkey_now.
TEST(KeyboardTest, InkeyWaitsForEverOrUpToItsTime) {
  Rig r;
  r.terminal.key(ui::keys::F2);
  EXPECT_EQ(r.keys.inkey(0), ui::keys::F2);
  EXPECT_EQ(r.keys.last_key(), ui::keys::F2);
  EXPECT_THROW(r.keys.inkey(0), ui::ScriptEnded);
  // A time-out gives 0, leaves the last key and lets the time pass.
  EXPECT_EQ(r.keys.inkey(1.5), 0);
  EXPECT_EQ(r.clock.now_ms(), 1500);
  EXPECT_EQ(r.keys.last_key(), ui::keys::F2);
  EXPECT_EQ(r.keys.inkey_now(), 0);
  EXPECT_EQ(r.clock.now_ms(), 1500);
  r.terminal.type("x");
  EXPECT_EQ(r.keys.inkey(3), 'x');
  // The key was already there, so none of the 3 seconds passed.
  EXPECT_EQ(r.clock.now_ms(), 1500);
}

TEST(KeyboardTest, EveryWaitPresentsTheScreenFirst) {
  Rig r;
  // The pushed 'p' goes to inkey_now and 'a' to wait_key. 'b' ends the pause without being taken
  // and then ends the click wait, so no wait here runs out of script.
  r.terminal.type("ab");
  r.keys.push('p');
  int before = r.terminal.presents();
  r.keys.inkey_now();  // a pushed key: the screen is shown all the same
  EXPECT_GT(r.terminal.presents(), before);
  before = r.terminal.presents();
  r.keys.wait_key();
  EXPECT_GT(r.terminal.presents(), before);
  before = r.terminal.presents();
  r.keys.pause_steps(1);
  EXPECT_GT(r.terminal.presents(), before);
  before = r.terminal.presents();
  r.keys.wait_click_or_key();
  EXPECT_GT(r.terminal.presents(), before);
}

TEST(KeyboardTest, PeekLeavesTheKeyAndPushedKeysComeFirst) {
  Rig r;
  r.terminal.type("t");
  EXPECT_EQ(r.keys.next_key(), 't');
  EXPECT_EQ(r.keys.next_key(), 't');
  r.keys.push("ab");
  r.keys.push(ui::keys::Enter);
  // The peek has already fetched 't' from the terminal, so it stays ahead of keys pushed later.
  EXPECT_EQ(r.keys.wait_key(), 't');
  EXPECT_EQ(r.keys.wait_key(), 'a');
  EXPECT_EQ(r.keys.next_key(), 'b');
  r.keys.clear_typeahead();
  // Clearing drops both 'b' and the pushed Enter. Neither the peek at 'b' nor the clearing changes
  // the last key, which is still the 'a' that was taken.
  EXPECT_EQ(r.keys.next_key(), 0);
  EXPECT_EQ(r.keys.last_key(), 'a');
}

TEST(KeyboardTest, BoundKeyRunsWithThePlaceAndTheWaitGoesOn) {
  Rig r;
  std::vector<std::string> calls;
  r.keys.bind(ui::keys::F1, [&](const ui::WaitPlace& p) {
    calls.push_back(p.proc + ":" + std::to_string(p.line) + ":" + p.var);
  });
  r.terminal.key(ui::keys::F1);
  r.terminal.type("z");
  {
    // The guard sets the place for its block and puts the former one back at the end, so a handler
    // run during the wait is told where it happened.
    ui::PlaceGuard g(r.keys, {"PB1", 120, "MDATE"});
    EXPECT_EQ(r.keys.wait_key_bound(), 'z');
  }
  EXPECT_EQ(calls, std::vector<std::string>{"PB1:120:MDATE"});
  EXPECT_EQ(r.keys.place().proc, "");
  // A plain wait hands the bound key back without running it.
  r.terminal.key(ui::keys::F1);
  EXPECT_EQ(r.keys.wait_key(), ui::keys::F1);
  EXPECT_EQ(calls.size(), 1u);
}

// The handler removes its binding while it is running, so the Keyboard must not depend on the
// stored one during the call. The second Alt-P is then an ordinary key, which the wait returns.
TEST(KeyboardTest, AHandlerMayUnbindItself) {
  Rig r;
  int runs = 0;
  r.keys.bind(ui::keys::AltP, [&](const ui::WaitPlace&) {
    ++runs;
    r.keys.unbind(ui::keys::AltP);
  });
  r.terminal.key(ui::keys::AltP);
  r.terminal.key(ui::keys::AltP);
  EXPECT_EQ(r.keys.wait_key_bound(), ui::keys::AltP);
  EXPECT_EQ(runs, 1);
}

TEST(KeyboardTest, AtMost32BindingsAndBindingToNothingRemoves) {
  Rig r;
  auto h = [](const ui::WaitPlace&) {};
  // Fills the 32 places with keys 1000 to 1031. Key 2000 is refused until 1005 gives up its place.
  for (int k = 0; k < 32; ++k) r.keys.bind(1000 + k, h);
  r.keys.bind(1000, h);  // a rebinding takes no new place
  EXPECT_THROW(r.keys.bind(2000, h), std::length_error);
  r.keys.bind(1005, nullptr);
  EXPECT_EQ(r.keys.binding(1005), nullptr);
  EXPECT_NO_THROW(r.keys.bind(2000, h));
  // run_binding tells whether the key had a handler to run.
  EXPECT_TRUE(r.keys.run_binding(2000));
  EXPECT_FALSE(r.keys.run_binding(1005));
}

// A test's mark sees the screen at the wait that follows the keys before
// it, whatever was read ahead, and is no key: it never reaches the
// program, ends no wait or pause, and outlives a clear of the type-ahead.
TEST(KeyboardTest, AMarkRunsAtTheWaitAfterTheKeysBeforeItAndIsNoKey) {
  Rig r;
  std::vector<std::string> seen;
  r.keys.set_on_mark(
      [&](int n) { seen.push_back(std::to_string(n) + ":" + r.screen.text(0, 0, 1)); });
  r.terminal.type("a");
  r.terminal.mark(0);
  r.terminal.type("b");
  r.terminal.mark(1);
  EXPECT_EQ(r.keys.next_key(), 'a');  // a look ahead runs no mark
  EXPECT_EQ(r.keys.wait_key(), 'a');
  EXPECT_TRUE(seen.empty());
  r.screen.say(0, 0, "A");
  EXPECT_EQ(r.keys.wait_key(), 'b');  // the mark before b ran at this wait
  EXPECT_EQ(seen, (std::vector<std::string>{"0:A"}));
  r.screen.say(0, 0, "B");
  EXPECT_THROW(r.keys.wait_key(), ui::ScriptEnded);  // the mark gave no key
  EXPECT_EQ(seen, (std::vector<std::string>{"0:A", "1:B"}));

  Rig p;
  int marks = 0;
  p.keys.set_on_mark([&](int) { ++marks; });
  p.terminal.mark(0);
  p.keys.pause_steps(50);  // the whole pause: a mark does not end it
  EXPECT_EQ(p.clock.now_ms(), 500);
  EXPECT_EQ(marks, 1);
  p.terminal.type("x");
  p.terminal.mark(1);
  EXPECT_FALSE(p.keys.escape_typed());  // reads both ahead
  p.keys.clear_typeahead();
  EXPECT_EQ(p.keys.inkey(1), 0);
  EXPECT_EQ(marks, 2);
}

TEST(KeyboardTest, PauseStepsPassTheTimeOrEndAtAKeyThatStaysWaiting) {
  Rig r;
  r.keys.pause_steps(100);
  // A step is 10 milliseconds: 100 steps make 1000.
  EXPECT_EQ(r.clock.now_ms(), 1000);
  r.terminal.type("q");
  r.keys.pause_steps(100);
  EXPECT_EQ(r.clock.now_ms(), 1000);
  EXPECT_EQ(r.keys.inkey_now(), 'q');
}

TEST(KeyboardTest, ClickWaitsAndKeyWaitsKeepTheOrderOfEvents) {
  Rig r;
  r.terminal.click(2, 7);
  r.terminal.type("k");
  r.terminal.click(9, 9);
  auto c = r.keys.wait_click_or_key();
  ASSERT_TRUE(c);
  EXPECT_EQ(c->row, 2);
  EXPECT_EQ(c->col, 7);
  // A key that came first ends the click wait and stays for the caller.
  EXPECT_FALSE(r.keys.wait_click_or_key());
  EXPECT_EQ(r.keys.wait_key(), 'k');
  // A key wait drops the clicks before its key.
  r.terminal.type("m");
  EXPECT_EQ(r.keys.wait_key(), 'm');
  // The throw shows that the click at 9, 9 is gone: it came before 'm', and wait_key dropped it on
  // the way.
  EXPECT_THROW(r.keys.wait_click_or_key(), ui::ScriptEnded);
}

TEST(KeyboardTest, AClickEndsATimedWaitAndIsTaken) {
  // The logo's second, the sign-off's five and the entry hint's three
  // seconds end at a click as at a key; the click is not left for later.
  Rig r;
  r.terminal.click(5, 5);
  r.terminal.type("x");
  // A click gives 0, just as a time-out does; the clock still at 0 shows which of the two it was.
  EXPECT_EQ(r.keys.inkey(5), 0);
  EXPECT_EQ(r.clock.now_ms(), 0);
  EXPECT_EQ(r.keys.wait_key(), 'x');
  r.terminal.click(1, 1);
  // Unlike a key, which a pause leaves waiting, the click is used up by it.
  r.keys.pause_steps(300);
  EXPECT_EQ(r.clock.now_ms(), 0);
  EXPECT_EQ(r.keys.inkey_now(), 0);
  EXPECT_THROW(r.keys.wait_click_or_key(), ui::ScriptEnded);  // nothing left
}

}  // namespace
