// Context help (F1) and its editor (Alt-F1).  A place's help is the INHELP
// record of its key: F1 shows its text in its box, or a box that says none
// is written yet; Alt-F1 there, or in any form, places the box and edits
// the text, and keeps the screen the box was written over in a file.
#include <optional>
#include <string>

#include "base/files.h"
#include "base/text.h"
#include "run/dialogs.h"
#include "run/failure.h"
#include "tools/help_table.h"
#include "tools/help_texts.h"
#include "tools/hotkeys.h"
#include "tools/text_view.h"
#include "tools/tool_guard.h"
#include "ui/keys.h"
#include "ui/memo_editor.h"

namespace tools {

namespace {

namespace keys = ui::keys;

// Where a help box is first offered when its place has none.
constexpr Box kNewBox{6, 15, 17, 64};

const std::string kNoHelp =
    "No help has been written for this place yet.\r\n"
    "Alt-F1 writes it; any other key goes back.";

bool blank(std::string_view text) {
  return text.find_first_not_of(" \r\n") == std::string_view::npos;
}

// The place's help in INHELP; where INHELP lacks it (an office made
// without the texts, or copied from an older one) the text the program
// carries for the place.
std::optional<HelpEntry> read_help(run::Run& run, const std::string& key) {
  std::optional<HelpEntry> found;
  run::with_retry(run, [&] {
    HelpTable table(run.db, false);
    if (table.is_open()) found = find_help(table.area(), key);
  });
  if (found && !blank(found->text)) return found;
  if (std::optional<ShippedHelp> shipped = shipped_help_for(key))
    return HelpEntry{shipped->box, shipped->text, "", 0};
  return found;
}

// Shows a text in a box until a key other than a scrolling one (any key
// when it does not scroll); true when that key was Alt-F1.
bool show_text(run::Run& run, const Box& box, const std::string& text, bool scrolling = true) {
  ui::Screen& s = run.screen;
  run::ColorGuard color(s, run.colors.COLORINVE);
  const int rows = box.bottom - box.top - 1;
  std::vector<std::string> lines = ui::memo_lines(text, text_width(box));
  const bool scrolls = static_cast<int>(lines.size()) > rows;
  draw_frame(s, box, " Help ", scrolls ? " \x18\x19 PgUp PgDn  Esc leaves " : " Esc leaves ");
  TextView view(s, box, std::move(lines), rows);
  s.show_cursor(false);
  for (;;) {
    view.draw();
    const int k = run.keys.wait_key_bound();
    if (k == keys::AltF1) return true;
    if (!scrolling || !view.scroll_key(k)) return false;
  }
}

// Step 1 of the editor: the box is moved and sized over the caller's
// screen; false when left with Esc.
bool place_box(run::Run& run, ToolGuard& guard, Box& b) {
  ui::Screen& s = run.screen;
  run::ColorGuard color(s, run.colors.COLORINVE);
  s.show_cursor(false);
  for (;;) {
    guard.show_caller_screen();
    draw_frame(s, b, " Place the help box ", " Enter: the text  Esc: leave ");
    const std::string where = "Rows " + std::to_string(b.top) + " to " + std::to_string(b.bottom) +
                              ", columns " + std::to_string(b.left) + " to " +
                              std::to_string(b.right) + ".";
    TextView(s, b,
             ui::memo_lines("Arrows move the box. PgUp and PgDn make it shorter and taller, "
                            "Ctrl-Left and Ctrl-Right narrower and wider.\r\n" +
                                where,
                            text_width(b)),
             b.bottom - b.top - 1)
        .draw();
    switch (run.keys.wait_key_bound()) {
      case keys::Enter:
        return true;
      case keys::Esc:
        return false;
      case keys::Up:
        if (b.top > 0) --b.top, --b.bottom;
        break;
      case keys::Down:
        if (b.bottom < ui::Screen::kRows - 1) ++b.top, ++b.bottom;
        break;
      case keys::Left:
        if (b.left > 0) --b.left, --b.right;
        break;
      case keys::Right:
        if (b.right < ui::Screen::kCols - 1) ++b.left, ++b.right;
        break;
      case keys::PgUp:
        if (b.bottom > b.top + 2) --b.bottom;
        break;
      case keys::PgDn:
        if (b.bottom < ui::Screen::kRows - 1) ++b.bottom;
        break;
      case keys::CtrlLeft:
        if (b.right > b.left + 4) --b.right;
        break;
      case keys::CtrlRight:
        if (b.right < ui::Screen::kCols - 1) ++b.right;
        break;
      default:
        break;
    }
  }
}

// Before the editor opens INHELP: an office without it (made by an older
// installation, or copied from one) gets it made with the texts the program
// carries, so that the help F1 showed there stays, and the edit is of it.
void make_help_table(run::Run& run) {
  if (!run.db.file_exists("INHELP.DBF")) write_help_texts(run.db);
}

// The editor: the box, then the text; Ctrl-W stores both with the screen
// under the box, Esc leaves everything as it was.
void edit_help(run::Run& run, ToolGuard& guard, const std::string& key) {
  std::optional<HelpEntry> old;
  run::with_retry(run, [&] {
    make_help_table(run);
    HelpTable table(run.db, true);
    old = find_help(table.area(), key);
  });
  HelpEntry entry;
  if (old) entry = *old;
  Box box = usable_box(entry.box).value_or(kNewBox);
  if (!place_box(run, guard, box)) return;

  ui::Screen& s = run.screen;
  guard.show_caller_screen();
  const ui::Image under = s.save(box.top, box.left, box.bottom, box.right);
  ui::MemoResult r;
  {
    run::ColorGuard color(s, run.colors.COLORINVE);
    draw_frame(s, box, " Help ", " Ctrl-W saves  Esc abandons ");
    s.show_cursor(true);
    r = ui::memo_edit(s, run.keys, entry.text, box.top + 1, box.left + 2, box.bottom - 1,
                      box.right - 2, true);
  }
  if (!r.saved) return;

  entry.box = box;
  entry.text = r.text;
  run::with_retry(run, [&] {
    make_help_table(run);
    HelpTable table(run.db, true);
    data::Area& inhelp = table.area();
    entry.prgscr = "";
    const uint32_t recno = store_help(inhelp, key, entry);
    const std::string file = screen_file_name(recno);
    base::write_file_atomic(base::path_for_write(run.db.directory(), file),
                            screen_file_bytes(under));
    inhelp.replace("PRGSCR", file);  // cut to the field's 8 characters
    inhelp.flush();
  });
}

}  // namespace

void HELP(run::Run& run, std::string_view proc, int line, std::string_view var) {
  run::Proc p(run, "HELP");
  ToolGuard guard(run, "HELP");
  run.use_data_dir();
  const std::string key = help_lookit(proc, var, line);
  const std::optional<HelpEntry> entry = read_help(run, key);
  bool edit = false;
  if (entry && !blank(entry->text))
    edit = show_text(run, usable_box(entry->box).value_or(fitting_box(entry->text)), entry->text);
  else
    edit = show_text(run, fitting_box(kNoHelp), kNoHelp, false);
  if (!edit) return;
  guard.show_caller_screen();
  edit_help(run, guard, key);
}

void HELP_EDIT(run::Run& run, std::string_view proc, int line, std::string_view var) {
  run::Proc p(run, "HELP_EDIT");
  ToolGuard guard(run, "HELP_EDIT");
  run.use_data_dir();
  edit_help(run, guard, help_lookit(proc, var, line));
}

}  // namespace tools
