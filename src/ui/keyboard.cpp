#include "ui/keyboard.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

namespace ui {

namespace {
constexpr size_t kMaxBindings = 32;
constexpr int kStepMs = 10;

// "U+00CD kept as I - ...": the character by its number, as the screen (code
// page 437 itself) cannot show it.
std::string typed_note(char32_t typed, int key) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(typed));
  const std::string why = " - the office's files hold code page 437, which lacks it";
  if (key == 0) return code + std::string(" refused") + why;
  return code + std::string(" kept as ") + static_cast<char>(key) + why;
}

int clamp_ms(int64_t ms) {
  // An overdue deadline must become 0, since a negative time-out would mean waiting for ever.
  return static_cast<int>(std::clamp<int64_t>(ms, 0, std::numeric_limits<int>::max()));
}
}  // namespace

Keyboard::Keyboard(Terminal& terminal, Screen& screen, base::Clock& clock)
    : terminal_(terminal), screen_(screen), clock_(clock) {}

void Keyboard::present() {
  if (present_every_ms_ > 0) {
    const int64_t now = clock_.now_ms();
    if (last_present_ms_ >= 0 && now - last_present_ms_ < present_every_ms_) return;
    last_present_ms_ = now;
  }
  terminal_.present(screen_);
}

void Keyboard::limit_presents(int64_t every_ms) {
  present_every_ms_ = std::max<int64_t>(every_ms, 0);
  last_present_ms_ = -1;
}

bool Keyboard::read_event(int timeout_ms) {
  if (before_wait_) before_wait_();
  std::optional<InputEvent> e = terminal_.read(timeout_ms);
  bool got = false;
  if (e) {
    got = true;
    if (e->typed != 0 && note_) note_(typed_note(e->typed, e->key));
    if (e->typed != 0 && e->key == 0)
      terminal_.bell();  // refused: no key
    else
      pending_.push_back(*e);
  }
  // A poll that found nothing is no wait's end: a screen that polls for a
  // key (a list drawn line by line, a menu's idle loop) begins no step on
  // the office at each poll; a key, a click or a timed wait's end does.
  if (after_wait_ && (got || timeout_ms != 0)) after_wait_();
  return got;
}

size_t Keyboard::typed_ahead() {
  while (std::optional<InputEvent> e = terminal_.read(0))
    if (e->typed == 0 || e->key != 0) pending_.push_back(*e);
  return pending_.size();
}

bool Keyboard::escape_typed(size_t after) {
  terminal_.present(screen_);
  typed_ahead();
  if (after >= pending_.size()) return false;
  for (auto it = pending_.begin() + static_cast<std::ptrdiff_t>(after); it != pending_.end();
       ++it) {
    if (it->kind == InputEvent::Kind::Key && it->key == 27) {
      pending_.erase(it);
      return true;
    }
  }
  return false;
}

void Keyboard::take_marks() {
  while (!pending_.empty() && pending_.front().kind == InputEvent::Kind::Mark) {
    const int n = pending_.front().key;
    pending_.pop_front();
    if (on_mark_) on_mark_(n);
  }
}

bool Keyboard::key_pending() const {
  return std::any_of(pending_.begin(), pending_.end(),
                     [](const InputEvent& e) { return e.kind == InputEvent::Kind::Key; });
}

std::optional<int> Keyboard::take_key(int64_t timeout_ms, bool click_ends) {
  terminal_.present(screen_);
  const int64_t deadline = clock_.now_ms() + std::max<int64_t>(timeout_ms, 0);
  for (;;) {
    take_marks();
    while (!pending_.empty() && pending_.front().kind == InputEvent::Kind::Mouse) {
      pending_.pop_front();
      if (click_ends) return 0;
      take_marks();
    }
    if (!pending_.empty()) {
      last_ = pending_.front().key;
      pending_.pop_front();
      return last_;
    }
    const int wait = timeout_ms < 0 ? -1 : clamp_ms(deadline - clock_.now_ms());
    if (!read_event(wait)) return std::nullopt;
  }
}

// 0.25 waits 250 ms, but 0.0004 rounds to 0 ms and only polls, unlike an exact 0.
int Keyboard::inkey(double seconds) {
  if (seconds < 0) return inkey_now();
  if (seconds == 0) return *take_key(-1);
  // A timed wait ends at a click too, which it takes as it would a key.
  return take_key(std::llround(seconds * 1000.0), true).value_or(0);
}

int Keyboard::inkey_new(double seconds) {
  // Read ahead no further than the first key: what stays at the terminal
  // outlives a clear of the type-ahead buffer.
  if (next_key() != 0) return 0;
  return inkey(seconds);
}

int Keyboard::inkey_now() {
  return take_key(0).value_or(0);
}

int Keyboard::wait_key() {
  return *take_key(-1);
}

int Keyboard::wait_key_bound() {
  for (;;) {
    const int k = wait_key();
    if (!run_binding(k)) return k;
  }
}

int Keyboard::next_key() {
  terminal_.present(screen_);
  // Reads ahead without waiting until a key is among the pending events.
  while (!key_pending()) {
    // Clicks read on the way stay queued for a later click wait.
    if (!read_event(0)) return 0;
  }
  for (const InputEvent& e : pending_)
    if (e.kind == InputEvent::Kind::Key) return e.key;
  return 0;
}

int Keyboard::wait_key_waiting() {
  terminal_.present(screen_);
  while (!key_pending()) read_event(-1);
  return next_key();
}

void Keyboard::push(std::string_view keys) {
  // Without the cast a signed char of 255 would arrive as -1, the code of F2.
  for (char c : keys) push(static_cast<unsigned char>(c));
}

void Keyboard::push(int key) {
  InputEvent e;
  e.kind = InputEvent::Kind::Key;
  e.key = key;
  pending_.push_back(e);
}

void Keyboard::clear_typeahead() {
  std::erase_if(pending_, [](const InputEvent& e) { return e.kind != InputEvent::Kind::Mark; });
}

void Keyboard::bind(int key, KeyHandler handler) {
  if (!handler) {
    unbind(key);
    return;
  }
  auto it = bindings_.find(key);
  if (it != bindings_.end()) {
    it->second = std::move(handler);
    return;
  }
  // Checked only for a new key, so replacing a handler still works with 32 bound.
  if (bindings_.size() >= kMaxBindings) throw std::length_error("more than 32 key bindings");
  bindings_.emplace(key, std::move(handler));
}

void Keyboard::unbind(int key) {
  bindings_.erase(key);
}

const KeyHandler* Keyboard::binding(int key) const {
  auto it = bindings_.find(key);
  return it == bindings_.end() ? nullptr : &it->second;
}

bool Keyboard::run_binding(int key) {
  const KeyHandler* h = binding(key);
  if (h == nullptr) return false;
  // A copy: the procedure may bind or unbind keys, its own included.
  KeyHandler handler = *h;
  // Copied as well, because waits inside the handler may set another place.
  const WaitPlace place = place_;
  handler(place);
  return true;
}

bool Keyboard::mouse_available() {
  return terminal_.mouse_available();
}

std::optional<MouseClick> Keyboard::wait_click_or_key() {
  terminal_.present(screen_);
  for (;;) {
    take_marks();
    if (!pending_.empty()) {
      const InputEvent e = pending_.front();
      if (e.kind == InputEvent::Kind::Key) return std::nullopt;
      pending_.pop_front();
      return e.click;
    }
    read_event(-1);
  }
}

void Keyboard::pause_steps(int steps) {
  terminal_.present(screen_);
  const int64_t deadline = clock_.now_ms() + static_cast<int64_t>(std::max(steps, 0)) * kStepMs;
  for (;;) {
    take_marks();
    if (key_pending()) return;
    // A click ends the pause as a key would; it is taken, a key stays.
    if (!pending_.empty()) {
      std::erase_if(pending_, [](const InputEvent& e) { return e.kind != InputEvent::Kind::Mark; });
      return;
    }
    const int64_t left = deadline - clock_.now_ms();
    if (left <= 0) return;
    if (!read_event(clamp_ms(left))) return;
  }
}

void Keyboard::pause_message(int steps) {
  pause_steps(steps);
  if (key_pending()) take_key(0);
}

}  // namespace ui
