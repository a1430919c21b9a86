/*
 * Draws framed boxes and a scrolling view of lines inside them. first_ is the top line shown and
 * shift_ the columns hidden on the left; scroll_key and mark change them, and the screen follows
 * only when draw is called. scroll_key gives false for a key that is not its own, which is left to
 * the caller.
 */
#include "tools/text_view.h"

#include <algorithm>

#include "base/text.h"
#include "ui/keys.h"

namespace tools {

namespace {

constexpr size_t kSideStep = 8;

// A text centred on one frame line, inside its corners.
void on_frame(ui::Screen& s, int row, const Box& box, std::string_view text) {
  const int inside = box.right - box.left - 1;
  if (text.empty() || static_cast<int>(text.size()) > inside) return;
  s.say(row, box.left + 1 + (inside - static_cast<int>(text.size())) / 2, text);
}

}  // namespace

int text_width(const Box& box) {
  // The frame and one blank on each side are left free: a box on columns 2 to 77 gives 72.
  return std::max(box.right - box.left - 3, 1);
}

void draw_frame(ui::Screen& s, const Box& box, std::string_view title, std::string_view footer) {
  s.clear(box.top, box.left, box.bottom, box.right);
  s.box(box.top, box.left, box.bottom, box.right, ui::kFrameDouble);
  on_frame(s, box.top, box, title);
  on_frame(s, box.bottom, box, footer);
}

TextView::TextView(ui::Screen& s, const Box& box, std::vector<std::string> lines, int rows)
    : s_(s), box_(box), lines_(std::move(lines)), rows_(std::max(rows, 1)) {}

size_t TextView::last_first() const {
  const auto rows = static_cast<size_t>(rows_);
  return lines_.size() > rows ? lines_.size() - rows : 0;
}

void TextView::draw() {
  const auto width = static_cast<size_t>(text_width(box_));
  const ui::Colors& c = s_.colors();
  for (int r = 0; r < rows_; ++r) {
    const size_t i = first_ + static_cast<size_t>(r);
    std::string text;
    // substr throws when it starts past the end, so a line shorter than the shift is skipped and
    // shows as blanks.
    if (i < lines_.size() && shift_ < lines_[i].size()) text = lines_[i].substr(shift_, width);
    s_.say(box_.top + 1 + r, box_.left + 2, base::pad(text, width),
           i == marked_ ? c.enhanced : c.normal);
  }
}

bool TextView::scroll_key(int key) {
  const auto page = static_cast<size_t>(rows_);
  switch (key) {
    case ui::keys::Up:
      if (first_ > 0) --first_;
      break;
    case ui::keys::Down:
      first_ = std::min(first_ + 1, last_first());
      break;
    case ui::keys::PgUp:
      first_ = first_ > page ? first_ - page : 0;
      break;
    case ui::keys::PgDn:
      first_ = std::min(first_ + page, last_first());
      break;
    case ui::keys::Home:
    case ui::keys::CtrlPgUp:
      first_ = 0;
      shift_ = 0;
      break;
    case ui::keys::End:
    case ui::keys::CtrlPgDn:
      first_ = last_first();
      break;
    case ui::keys::Left:
      shift_ = shift_ > kSideStep ? shift_ - kSideStep : 0;
      break;
    case ui::keys::Right: {
      size_t longest = 0;
      for (const std::string& l : lines_) longest = std::max(longest, l.size());
      const auto width = static_cast<size_t>(text_width(box_));
      // Stops once the longest line's end shows: with width 72 and a longest line of 80, one step
      // to 8 is the last.
      if (shift_ + width < longest) shift_ += kSideStep;
      break;
    }
    default:
      return false;
  }
  return true;
}

void TextView::mark(size_t i) {
  if (i >= lines_.size()) return;
  marked_ = i;
  if (i < first_ || i >= first_ + static_cast<size_t>(rows_)) first_ = std::min(i, last_first());
  shift_ = 0;
}

}  // namespace tools
