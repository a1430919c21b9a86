// Small dialogues every screen shares: the yes/no answer, the framed
// message box, the record-number echo.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "run/run.h"

namespace run {

// Waits for Y, y, N or n (Right arrow is yes, Left arrow no, other keys are
// ignored), writes "Yes" or "No " at the cursor, pauses SCRPAUSE idle steps
// (a key ends the pause early and stays waiting) and gives true for yes.
bool VERIFY(Run& run);

// The message box: `text` in COLORHELP inside a single-line frame on rows 9
// to 13, from column 40 - len/2 - 2 to 40 + len/2 + 2, the text on row 11
// two columns inside the frame, cursor off.  PRINTF(run, "", false) takes
// the box away again, puts back what was under it and switches the cursor on.
void PRINTF(Run& run, std::string_view text, bool show = true);

// Writes the selected table's record number, left-aligned, at row/col (at
// the cursor when neither is given, at the cursor's column when only the
// row is), then takes one waiting key, if any: true when it was Esc.
bool SHOW_REC(Run& run, std::optional<int> row = std::nullopt,
              std::optional<int> col = std::nullopt);

// Sets the screen's colour string for a scope and puts the old one back.
class ColorGuard {
 public:
  ColorGuard(ui::Screen& s, std::string_view colors) : s_(s), old_(s.color_string()) {
    s_.set_color(colors);
  }
  ~ColorGuard() { s_.set_color(old_); }
  ColorGuard(const ColorGuard&) = delete;
  ColorGuard& operator=(const ColorGuard&) = delete;

 private:
  ui::Screen& s_;
  std::string old_;
};

// Saves a rectangle of the screen and puts it back when the scope ends.
class ScreenGuard {
 public:
  ScreenGuard(ui::Screen& s, int top, int left, int bottom, int right)
      : s_(s), image_(s.save(top, left, bottom, right)) {}
  explicit ScreenGuard(ui::Screen& s) : s_(s), image_(s.save()) {}
  ~ScreenGuard() { s_.restore(image_); }
  ScreenGuard(const ScreenGuard&) = delete;
  ScreenGuard& operator=(const ScreenGuard&) = delete;

 private:
  ui::Screen& s_;
  ui::Image image_;
};

}  // namespace run
