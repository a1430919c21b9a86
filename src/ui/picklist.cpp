// The pick list: a highlight moved over a scrolling window of lines.
//
// The list keeps the element under the highlight and the element on the top
// row of the window.  Movement keys are handled here; every other key is
// handed to the callback, whose answer decides what happens.  After a key has
// been handled and no further key is waiting, the callback hears Idle (or
// TopHit / BottomHit when the move ran into an end of the list); it is not
// called before the first key, so a callback that chooses on every call still
// lets the user press one key.
#include "ui/picklist.h"

#include <algorithm>
#include <cctype>

#include "base/text.h"
#include "ui/keys.h"

namespace ui {

namespace {

class PickWindow {
 public:
  PickWindow(Screen& screen, int top, int left, int bottom, int right,
             const std::vector<std::string>& items)
      : screen_(screen),
        top_(top),
        left_(left),
        rows_(std::max(bottom - top + 1, 1)),
        width_(std::max(right - left + 1, 1)),
        items_(items),
        n_(static_cast<int>(items.size())) {}

  void open_at(int element, int row) {
    cur_ = std::clamp(element - 1, 0, n_ - 1);
    row = std::clamp(row, 0, rows_ - 1);
    first_ = std::max(cur_ - row, 0);
  }
  int element() const { return cur_ + 1; }
  int row() const { return cur_ - first_; }

  // Moves; false when the move ran into the end it went towards.
  bool up(int by) {
    if (cur_ == 0) return false;
    cur_ = std::max(cur_ - by, 0);
    if (cur_ < first_) first_ = cur_;
    return true;
  }
  bool down(int by) {
    if (cur_ == n_ - 1) return false;
    cur_ = std::min(cur_ + by, n_ - 1);
    if (cur_ >= first_ + rows_) first_ = cur_ - rows_ + 1;
    return true;
  }
  bool page_up() {
    if (cur_ == 0) return false;
    int r = row();
    cur_ = std::max(cur_ - rows_, 0);
    first_ = std::max(cur_ - r, 0);
    return true;
  }
  bool page_down() {
    if (cur_ == n_ - 1) return false;
    int r = row();
    cur_ = std::min(cur_ + rows_, n_ - 1);
    first_ = std::clamp(cur_ - r, 0, std::max(n_ - rows_, 0));
    if (cur_ < first_) first_ = cur_;
    return true;
  }
  bool home() {
    if (cur_ == 0) return false;
    cur_ = first_ = 0;
    return true;
  }
  bool end() {
    if (cur_ == n_ - 1) return false;
    cur_ = n_ - 1;
    first_ = std::max(n_ - rows_, 0);
    return true;
  }

  // The next line after the highlighted one whose first character is the
  // key's letter, ignoring case.  When no line further down has it, the
  // search goes on from the top of the list (our choice; a list of names is
  // searched round and round by repeating the letter).  No such line at all
  // leaves the highlight where it is.
  void goto_letter(int key) {
    if (key <= 0 || key > 255) return;
    int want = std::toupper(key);
    for (int step = 1; step <= n_; ++step) {
      int i = (cur_ + step) % n_;
      const std::string& s = items_[static_cast<size_t>(i)];
      if (!s.empty() && std::toupper(static_cast<unsigned char>(s[0])) == want) {
        cur_ = i;
        if (cur_ < first_) first_ = cur_;
        if (cur_ >= first_ + rows_) first_ = cur_ - rows_ + 1;
        return;
      }
    }
  }

  void draw() const {
    const Colors& c = screen_.colors();
    for (int r = 0; r < rows_; ++r) {
      int i = first_ + r;
      std::string line;
      if (i < n_) line = items_[static_cast<size_t>(i)];
      screen_.say(top_ + r, left_, base::pad(line, static_cast<size_t>(width_)),
                  i == cur_ ? c.enhanced : c.normal);
    }
    screen_.set_cursor(top_ + row(), left_);
  }

 private:
  Screen& screen_;
  int top_, left_, rows_, width_;
  const std::vector<std::string>& items_;
  int n_;
  int cur_ = 0;
  int first_ = 0;
};

PickAnswer default_answer(int key) {
  if (key == keys::Enter) return PickAnswer::Select;
  if (key == keys::Esc) return PickAnswer::Abort;
  if (key > 0 && key < 256 && std::isalpha(key)) return PickAnswer::GotoLetter;
  return PickAnswer::Continue;
}

}  // namespace

PickResult pick_list(Screen& screen, Keyboard& keys, int top, int left, int bottom, int right,
                     const std::vector<std::string>& items, const PickCallback& callback, int start,
                     int start_row) {
  PickResult result;
  if (items.empty()) {
    if (callback) callback(PickMode::NoItem, 0, 0);
    result.key = keys.last_key();
    return result;
  }
  PickWindow w(screen, top, left, bottom, right, items);
  w.open_at(start, start_row);

  auto finish = [&](bool chosen) {
    result.element = chosen ? w.element() : 0;
    result.row = w.row();
    result.key = keys.last_key();
    return result;
  };
  // Applies an answer; true when the list ends.
  auto apply = [&](PickAnswer a, bool& chosen) {
    switch (a) {
      case PickAnswer::Abort:
        chosen = false;
        return true;
      case PickAnswer::Select:
        chosen = true;
        return true;
      case PickAnswer::GotoLetter:
        w.goto_letter(keys.last_key());
        return false;
      case PickAnswer::Continue:
        return false;
    }
    return false;
  };

  while (true) {
    w.draw();
    int k = keys.wait_key_bound();
    bool moved_ok = true;
    bool movement = true;
    switch (k) {
      case keys::Up:
        moved_ok = w.up(1);
        break;
      case keys::Down:
        moved_ok = w.down(1);
        break;
      case keys::PgUp:
        moved_ok = w.page_up();
        break;
      case keys::PgDn:
        moved_ok = w.page_down();
        break;
      case keys::Home:
      case keys::CtrlPgUp:
        moved_ok = w.home();
        break;
      case keys::End:
      case keys::CtrlPgDn:
        moved_ok = w.end();
        break;
      default:
        movement = false;
        break;
    }
    bool chosen = false;
    if (!movement) {
      PickAnswer a =
          callback ? callback(PickMode::Exception, w.element(), w.row()) : default_answer(k);
      if (apply(a, chosen)) {
        w.draw();
        return finish(chosen);
      }
      continue;
    }
    if (!callback) continue;
    PickMode mode = PickMode::Idle;
    if (!moved_ok) {
      bool toward_top = k == keys::Up || k == keys::PgUp || k == keys::Home || k == keys::CtrlPgUp;
      mode = toward_top ? PickMode::TopHit : PickMode::BottomHit;
    } else if (keys.next_key() != 0) {
      continue;  // more keys waiting: no idle call yet
    }
    w.draw();
    if (apply(callback(mode, w.element(), w.row()), chosen)) return finish(chosen);
  }
}

}  // namespace ui
