// Long work shows that it moves.  Made where the work starts, it brings
// what was drawn before (the work's message) to the terminal; once the work
// has taken half a second, a count ("SERVICE 12,288/200,000") at a
// place of the screen, brought to the terminal at most ten times a second.
// What the count covered is put back when it ends.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "run/run.h"

namespace run {

class ProgressLine {
 public:
  ProgressLine(Run& run, int row, int col, int width);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // `done` of `total` things (records, lines) of `what`.
  void show(std::string_view what, uint32_t done, uint32_t total);
  // Puts back what the count covered (the next show may draw it again).
  void clear();

 private:
  Run& run_;
  int row_, col_, width_;
  int64_t start_;
  int64_t last_ = -1;
  ui::Image under_;  // what the count covers while it is drawn
};

// For a scope, the table engine's progress (an index being built) shows on
// a ProgressLine.
class EngineProgress {
 public:
  EngineProgress(Run& run, ProgressLine& line);
  ~EngineProgress();
  EngineProgress(const EngineProgress&) = delete;
  EngineProgress& operator=(const EngineProgress&) = delete;

 private:
  Run& run_;
};

// 12288 as "12,288".
std::string with_commas(uint32_t n);

}  // namespace run
