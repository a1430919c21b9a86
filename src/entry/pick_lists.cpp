/*
 * Pops up a chooser over the current screen, takes one answer from the keyboard and returns it as
 * text or a number. Each chooser sets its result to blanks or 0 first and overwrites it only on a
 * valid answer, so leaving early needs no separate path. Drawing and reading happen in an inner
 * block whose ScreenGuard ends before the return, so the caller gets its screen back along with
 * the value. The list chooser hands its keystrokes to RULES, and pick_client is that chooser with
 * fixed arguments.
 */
#include "entry/pick_lists.h"

#include <algorithm>
#include <array>

#include "base/text.h"
#include "run/dialogs.h"
#include "run/failure.h"
#include "ui/form.h"
#include "ui/keys.h"
#include "ui/lightbar.h"

namespace entry {

namespace {

// The key hint in the box under the list: up arrow, down arrow, PgUp, PgDn.
const std::string kKeyHint = "\x18 \x19  PgUp  PgDn";

// Plain range tests accept any int, so key codes beyond the character range simply give false.
bool is_letter(int key) {
  return (key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z');
}

}  // namespace

ui::PickAnswer RULES(run::Run& run, ui::PickMode /*mode*/, int /*element*/, int /*row*/) {
  // The decision rests on the last key alone; mode, element and row are there only to fit the
  // callback's signature.
  const int key = run.keys.last_key();
  if (key == ui::keys::Esc) return ui::PickAnswer::Abort;
  if (key == ui::keys::Enter) return ui::PickAnswer::Select;
  if (is_letter(key)) return ui::PickAnswer::GotoLetter;
  return ui::PickAnswer::Continue;
}

std::string LOOK1(run::Run& run, const std::vector<std::string>& array, int top, int left,
                  int bottom, int right, int size, std::string_view side) {
  run::Proc proc(run, "LOOK1");
  ui::Screen& s = run.screen;
  // A negative size becomes 0 here, since casting it directly would wrap to a huge length.
  const size_t n = size > 0 ? static_cast<size_t>(size) : 0;
  std::string piece(n, ' ');
  {
    // The guarded area reaches bottom + 3 because the hint box lies below the list's own frame.
    run::ScreenGuard under(s, top, left, bottom + 3, right);
    proc.line(1);
    s.box(top, left, bottom, right, ui::kFrameDouble);
    s.box(bottom + 1, left, bottom + 3, right, ui::kFrameDouble);
    s.clear(bottom + 2, left + 1, bottom + 2, right - 1);
    s.say(bottom + 2, left + 7, kKeyHint);

    proc.line(2);
    ui::PlaceGuard place(run.keys, {"LOOK1", 2, ""});
    auto rules = [&run](ui::PickMode mode, int element, int row) {
      return RULES(run, mode, element, row);
    };
    const ui::PickResult r =
        ui::pick_list(s, run.keys, top + 1, left + 1, bottom - 1, right - 1, array, rules, 1, 0);

    proc.line(3);
    // Elements count from 1, so 0 or a number past the end keeps the blanks.
    if (r.element > 0 && static_cast<size_t>(r.element) <= array.size()) {
      const std::string& line = array[static_cast<size_t>(r.element - 1)];
      if (base::iequals(side, "L")) {
        piece = base::pad(line.substr(0, std::min(line.size(), n)), n);
      } else {
        // With size 6, the 13-character line "SMITH  000123" is cut from position 7, giving
        // "000123".
        piece = base::pad_left(line.size() > n ? line.substr(line.size() - n) : line, n);
      }
    }
    s.set_color(run.colors.COLORNORM);
  }
  return piece;
}

int LOOKTK(run::Run& run) {
  run::Proc proc(run, "LOOKTK");
  struct Rate {
    int row, col;
    const char* prompt;
    int dollars;
  };
  // Table order is menu order, down the left column and then the right: choice 7 reads index 6 and
  // returns 200. Keep each prompt in step with its dollars, as only the latter is returned.
  static constexpr std::array<Rate, 10> kRates{{
      {5, 19, " $ 35.00 PER HOUR ", 35},
      {6, 19, " $ 65.00 PER HOUR ", 65},
      {7, 19, " $100.00 PER HOUR ", 100},
      {8, 19, " $125.00 PER HOUR ", 125},
      {9, 19, " $150.00 PER HOUR ", 150},
      {5, 37, "$175.00 PER HOUR ", 175},
      {6, 37, "$200.00 PER HOUR ", 200},
      {7, 37, "$225.00 PER HOUR ", 225},
      {8, 37, "$250.00 PER HOUR ", 250},
      {9, 37, "$275.00 PER HOUR ", 275},
  }};
  ui::Screen& s = run.screen;
  int rate = 0;
  {
    run::ScreenGuard under(s, 4, 18, 10, 54);
    proc.line(1);
    s.box(4, 18, 10, 54, ui::kFrameDouble);

    proc.line(2);
    std::vector<ui::Prompt> prompts;
    for (const Rate& r : kRates) prompts.push_back({r.row, r.col, r.prompt, ""});
    ui::LightBarOptions options;
    options.wrap = run.wrap;
    ui::PlaceGuard place(run.keys, {"LOOKTK", 2, ""});
    const int choice = ui::menu_to(s, run.keys, prompts, 4, options);

    proc.line(3);
    if (choice >= 1 && choice <= static_cast<int>(kRates.size()))
      rate = kRates[static_cast<size_t>(choice - 1)].dollars;
    s.set_color(run.colors.COLORNORM);
  }
  return rate;
}

std::string LOOK2(run::Run& run, int top, int left, std::string& FMEVENT2) {
  run::Proc proc(run, "LOOK2");
  ui::Screen& s = run.screen;
  std::string name(20, ' ');
  {
    run::ScreenGuard under(s, top, left, top + 5, left + 46);
    proc.line(1);
    s.clear(top, left, top + 5, left + 46);
    s.box(top, left, top + 5, left + 46, ui::kFrameDouble);

    proc.line(2);
    s.say(top + 2, left + 2, "ENTER CASE NAME LIKE ");
    s.say(top + 3, left + 2, "     SMITH VS. JONES ");
    ui::Form form(s, run.keys, run.forms);
    // The form edits name in place, so the read result is needed only for its exit key.
    form.add(ui::field(top + 3, left + 23, "MCASENAME", &name).picture("@!"));
    ui::PlaceGuard place(run.keys, {"LOOK2", 2, "MCASENAME"});
    const ui::ReadResult r = form.read();

    proc.line(3);
    if (r.exit_key == ui::keys::Esc) name = std::string(10, ' ');
    // Cleared on both ways out, Esc included.
    FMEVENT2 = std::string(35, ' ');
    s.set_color(run.colors.COLORNORM);
  }
  return name;
}

std::string pick_client(run::Run& run) {
  // The list's lines fill rows 3 to 20 and columns 20 to 49, with the hint box on rows 22 to 24.
  return LOOK1(run, run.A1, 2, 19, 21, 50, 6);
}

}  // namespace entry
