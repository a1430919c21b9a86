// The keyboard: waits with and without time-out, peek, last key, pushed
// keys (the type-ahead buffer) and up to 32 key bindings.  Every wait first
// presents the screen through the terminal.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "base/decimal.h"
#include "ui/screen.h"
#include "ui/terminal.h"

namespace ui {

// Where a wait happens, handed to a bound procedure: the waiting
// procedure's name, a stable line number of ours, the field being edited.
// While a form edits a number, `set_number` puts a value into that field's
// edit, rounded to the field's `decimals` (false, and nothing changed, when
// it does not fit the field); it is empty at every other wait.
struct WaitPlace {
  std::string proc;
  int line = 0;
  std::string var;
  int decimals = 0;
  std::function<bool(base::Decimal)> set_number = {};
  std::string largest = {};  // the largest value the number field holds ("99999.99")
};

using KeyHandler = std::function<void(const WaitPlace&)>;

class Keyboard {
 public:
  Keyboard(Terminal& terminal, Screen& screen, base::Clock& clock);

  // INKEY(seconds): the next key, waiting up to `seconds` (0 = for ever,
  // below 0 not at all); 0 when none came (the last key stays as it was).
  // Keys and clicks are kept in the order they came: a wait for ever passes
  // over (and drops) the clicks before its key, as a released button is
  // gone by then; a timed wait ends at a click as at a key (the click is
  // taken, 0 given); a click wait ends at a key that came first and leaves
  // it waiting.
  int inkey(double seconds);
  int inkey_now();  // no wait at all: 0 when no key is waiting
  // INKEY(seconds) of a message that keys typed before it do not answer:
  // with a key already waiting (typed while the program loaded, say) it
  // ends at once and leaves it for the screen after; otherwise a key typed
  // during the wait ends it and is taken.  0 when none was taken.
  int inkey_new(double seconds);
  int wait_key();  // waits for ever
  // A key wait of a screen: like wait_key(), but a bound key runs its
  // procedure (with the place set below) and the wait goes on.
  int wait_key_bound();
  int next_key();  // peek without taking; 0 when none is waiting
  // Waits for ever until a key is waiting and gives it without taking it.
  int wait_key_waiting();
  int last_key() const { return last_; }
  void set_last_key(int k) { last_ = k; }

  // KEYBOARD: keys added to the type-ahead buffer after the keys already
  // waiting there (clear_typeahead() first to replace them); they are read
  // before anything still unread at the terminal.
  void push(std::string_view keys);
  void push(int key);
  void clear_typeahead();

  // SET KEY: at most 32 bindings; binding to nothing removes one.  Throws
  // std::length_error on a 33rd.
  void bind(int key, KeyHandler handler);
  void unbind(int key);
  const KeyHandler* binding(int key) const;
  // Runs the binding of `key`, if any, with the current place; true when one ran.
  bool run_binding(int key);

  // The place of the waits in progress (a guard sets and restores it).
  void set_place(WaitPlace p) { place_ = std::move(p); }
  const WaitPlace& place() const { return place_; }

  // Mouse: whether the terminal reports clicks, and a wait for a click or a
  // key (the key stays waiting).  nullopt when a key ended the wait.
  bool mouse_available();
  std::optional<MouseClick> wait_click_or_key();
  void set_cursor_shape(CursorShape s) { terminal_.set_cursor_shape(s); }
  void write_stdout(std::string_view s) { terminal_.write_stdout(s); }
  // The bell (a beep, never a character on the screen).
  void bell() { terminal_.bell(); }

  // Idle steps: a pause of `steps` hundredths of a second (through the
  // clock) that a key ends early (the key stays waiting), or a click (taken).
  void pause_steps(int steps);
  // A message's pause: as pause_steps(), but the key that ends it early is
  // taken, as it answered the message: it never reaches the next prompt.
  void pause_message(int steps);

  Screen& screen() { return screen_; }
  base::Clock& clock() { return clock_; }
  // Brings the terminal up to date with the screen now (every wait does it
  // first; so does the start of long work, run/failure.h with_retry).
  // While presents are limited, at most once in that many milliseconds.
  void present();
  // A run that draws a line for each of many steps (the bill run) has its
  // screen brought to the terminal at most every `every_ms` (0: at each
  // present); a wait always presents.  PresentsEvery sets it for a scope.
  void limit_presents(int64_t every_ms);

  // Called before each read of the terminal: the run writes the tables'
  // record changes there, so that what a screen has stored is in the files
  // while the program waits for the user.
  void set_before_wait(std::function<void()> f) { before_wait_ = std::move(f); }
  // Called after each read of the terminal that got an event or waited (a
  // key, a click, a timed wait's end; not a poll that found nothing): the
  // run begins its next step on the office there
  // (data::Workspace::begin_step).
  void set_after_wait(std::function<void()> f) { after_wait_ = std::move(f); }
  // Whether Esc was typed (taken if so) after the first `after` keys kept
  // for the screens, from what the terminal has now, without a wait and
  // without the calls around a wait: for a wait of the program's own
  // (another desk's lock) that the user may give up.  The keys typed
  // ahead before the wait was told stay the screens' own, an Esc among
  // them too.
  bool escape_typed(size_t after = 0);
  // The events kept for the screens, after what the terminal has now.
  size_t typed_ahead();

  // Called when a character typed was kept as its nearest letter or refused
  // (code page 437 lacks it), with the message that says so; a form shows it
  // on the message row.  Unset, the change goes unsaid.
  void set_note(std::function<void(const std::string&)> f) { note_ = std::move(f); }
  // Called with a mark's number when the program next takes a key (waits or
  // looks for one) and the mark is the first thing waiting: a test's script
  // sees the screen there (InputEvent::Kind::Mark).  A mark is no key: it
  // is never given to the program, never ends a wait or a pause, and a
  // clear of the type-ahead leaves it.
  void set_on_mark(std::function<void(int)> f) { on_mark_ = std::move(f); }
  const std::function<void(const std::string&)>& note() const { return note_; }

 private:
  // Reads one event into the pending queue; false when the time ran out.
  bool read_event(int timeout_ms);
  // Takes the first pending key, reading up to timeout_ms (-1 for ever);
  // nullopt when none came in time.
  std::optional<int> take_key(int64_t timeout_ms, bool click_ends = false);
  bool key_pending() const;
  // Hands the marks at the front of the pending queue to on_mark_.
  void take_marks();
  Terminal& terminal_;
  Screen& screen_;
  base::Clock& clock_;
  std::deque<InputEvent> pending_;  // pushed keys and events read ahead, in order
  std::function<void(int)> on_mark_;
  std::map<int, KeyHandler> bindings_;
  WaitPlace place_;
  int last_ = 0;
  std::function<void()> before_wait_;
  std::function<void(const std::string&)> note_;
  std::function<void()> after_wait_;
  int64_t present_every_ms_ = 0;
  int64_t last_present_ms_ = -1;  // -1: none yet while limited
};

// Presents limited to one every `every_ms` for a scope; at its end the
// screen as the scope left it is brought to the terminal.
class PresentsEvery {
 public:
  PresentsEvery(Keyboard& k, int64_t every_ms) : k_(k) { k_.limit_presents(every_ms); }
  ~PresentsEvery() {
    k_.limit_presents(0);
    k_.present();
  }
  PresentsEvery(const PresentsEvery&) = delete;
  PresentsEvery& operator=(const PresentsEvery&) = delete;

 private:
  Keyboard& k_;
};

// Sets the wait place for a scope and puts the previous one back.
class PlaceGuard {
 public:
  PlaceGuard(Keyboard& k, WaitPlace p) : k_(k), old_(k.place()) { k_.set_place(std::move(p)); }
  ~PlaceGuard() { k_.set_place(old_); }
  PlaceGuard(const PlaceGuard&) = delete;
  PlaceGuard& operator=(const PlaceGuard&) = delete;

 private:
  Keyboard& k_;
  WaitPlace old_;
};

}  // namespace ui
