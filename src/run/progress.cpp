/*
 * Draws a running count over part of a screen row and later restores what lay there. Calls to show
 * come from the working code or, while an EngineProgress lives, from the table engine; the clock
 * decides which of them draw.
 */
#include "run/progress.h"

#include "base/text.h"

namespace run {

namespace {
constexpr int64_t kQuietMs = 500;  // work shorter than this shows no count
constexpr int64_t kEveryMs = 100;  // the count is redrawn at most this often
}  // namespace

std::string with_commas(uint32_t n) {
  std::string digits = std::to_string(n);
  std::string out;
  // A comma goes in where the digits left are a multiple of three: in 12288, at i = 2 with three
  // left, giving 12,288.
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

ProgressLine::ProgressLine(Run& run, int row, int col, int width)
    : run_(run), row_(row), col_(col), width_(width), start_(run.clock.now_ms()) {
  run_.keys.present();  // the work starts: what was drawn before it is seen
}

ProgressLine::~ProgressLine() {
  clear();
}

void ProgressLine::show(std::string_view what, uint32_t done, uint32_t total) {
  const int64_t now = run_.clock.now_ms();
  if (now - start_ < kQuietMs) return;
  // A negative last_ means nothing was drawn yet. The final count passes the limit, so the line
  // does not stop short of its total.
  if (last_ >= 0 && now - last_ < kEveryMs && done < total) return;
  last_ = now;
  std::string text = std::string(what) + " " + with_commas(done) + "/" + with_commas(total);
  // Saved at the first draw only; a later save would keep the count itself.
  if (under_.empty()) under_ = run_.screen.save(row_, col_, row_, col_ + width_ - 1);
  run_.screen.say(row_, col_, base::pad(text, static_cast<size_t>(width_)));
  run_.keys.present();
}

void ProgressLine::clear() {
  if (under_.empty()) return;
  run_.screen.restore(under_);
  under_ = ui::Image{};
}

EngineProgress::EngineProgress(Run& run, ProgressLine& line) : run_(run) {
  // The callback holds a reference to the line, which must outlive this object.
  run_.db.set_progress([&line](std::string_view table, uint32_t done, uint32_t total) {
    line.show(table, done, total);
  });
}

EngineProgress::~EngineProgress() {
  run_.db.set_progress(nullptr);
}

}  // namespace run
