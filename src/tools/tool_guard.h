// What every pop-up tool keeps of the screen it opens over: the whole
// screen with the cursor and the colour, the selected work area and the
// default directory are put back as they were however the tool ends; the
// four hot keys are off while it runs (a tool never opens inside itself),
// and its own waits carry its own place.
#pragma once
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "run/run.h"
#include "ui/keyboard.h"
#include "ui/screen.h"

namespace tools {

// A box on the screen, frame included.
struct Box {
  int top = 0, left = 0, bottom = 0, right = 0;
  bool operator==(const Box&) const = default;
};

class ToolGuard {
 public:
  ToolGuard(run::Run& run, std::string proc);
  ~ToolGuard();
  ToolGuard(const ToolGuard&) = delete;
  ToolGuard& operator=(const ToolGuard&) = delete;

  // The caller's screen as it was when the tool opened.
  const ui::Image& caller_screen() const { return screen_; }
  // Puts the caller's screen back in the middle of the tool.
  void show_caller_screen();

 private:
  run::Run& run_;
  ui::Image screen_;
  std::string color_;
  int row_, col_;
  bool cursor_;
  int area_;
  std::filesystem::path dir_;
  std::vector<std::pair<int, ui::KeyHandler>> hot_keys_;
  ui::PlaceGuard place_;
};

}  // namespace tools
