// The phone directory (Alt-P): the text file PHONE.DIR of the program
// directory in a box that scrolls.  Typed text is looked for, without
// regard to case, from the line found last (wrapping round at the end);
// Enter finds the next line that holds it, Backspace takes back a letter.
#include "tools/phone.h"

#include <string>
#include <vector>

#include "base/files.h"
#include "base/text.h"
#include "run/dialogs.h"
#include "run/failure.h"
#include "tools/hotkeys.h"
#include "tools/text_view.h"
#include "tools/tool_guard.h"
#include "ui/keys.h"

namespace tools {

namespace {

namespace keys = ui::keys;

constexpr Box kBox{2, 2, 22, 77};
constexpr int kTextRows = 18;  // rows 3 to 20; row 21 holds the search

}  // namespace

void PHONE(run::Run& run, std::string_view, int, std::string_view) {
  run::Proc p(run, "PHONE");
  ToolGuard guard(run, "PHONE");
  ui::Screen& s = run.screen;
  run::ColorGuard color(s, run.colors.COLORINVE);
  s.show_cursor(false);

  const auto file = base::find_file(run.drives.resolve(run.settings.SCRPROG), "PHONE.DIR");
  if (!file) {
    const std::string text = "There is no PHONE.DIR in the program directory - press a key";
    const int left = 40 - (static_cast<int>(text.size()) + 4) / 2;
    const Box box{9, left, 11, left + static_cast<int>(text.size()) + 3};
    draw_frame(s, box, " Phone directory ", "");
    s.say(10, box.left + 2, text);
    run.keys.wait_key_bound();
    return;
  }
  std::string bytes;
  run::with_retry(run, [&] { bytes = base::read_file(*file); });

  draw_frame(s, kBox, " Phone directory ", " Type to find  Enter: next  Esc: leave ");
  TextView view(s, kBox, directory_lines(std::move(bytes)), kTextRows);
  const size_t count = view.lines().size();
  std::string search;
  bool missing = false;
  auto look = [&](size_t from) {
    const size_t i = find_line(view.lines(), search, from);
    missing = i >= count;
    if (!missing) view.mark(i);
  };
  for (;;) {
    view.draw();
    const int width = text_width(kBox);
    std::string status = missing ? "  not found" : count == 0 ? "  the file is empty" : "";
    s.say(
        kBox.bottom - 1, kBox.left + 2,
        base::pad(base::pad("Find: " + search, static_cast<size_t>(width) - status.size()) + status,
                  static_cast<size_t>(width)));
    const int k = run.keys.wait_key_bound();
    if (k == keys::Esc) return;
    if (k == keys::F1) {  // the directory's own help (the hot keys rest while it is open)
      HELP(run, "PHONE", 1, "");
      continue;
    }
    if (view.scroll_key(k)) continue;
    if (count == 0) continue;
    if (k == keys::Enter) {
      if (!search.empty()) look(view.current() + 1);
    } else if (k == keys::Backspace) {
      if (!search.empty()) search.pop_back();
      missing = false;
      if (search.empty())
        view.unmark();
      else
        look(view.current());
    } else if ((k >= 32 && k <= 126) || (k >= 128 && k <= 254)) {
      if (search.size() < static_cast<size_t>(width) - 20) search += static_cast<char>(k);
      look(view.current());
    }
  }
}

}  // namespace tools
