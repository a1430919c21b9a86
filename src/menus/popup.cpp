/*
 * Runs a menu as a bar of items on one row, with the path of open menus on row 24. POPUP opens a
 * menu, runs its bar once through DISP_MENU, or closes it, so a caller opens first, runs the bar
 * as often as it needs and closes last. The state lives in Run and passes from bar to bar: LEVEL1
 * is the highlighted item, MENU_ARR the titles by level, II the menus still to close. A click on
 * the path sets II, and the bars then answer themselves until it is 0.
 */
#include "menus/popup.h"

#include <cctype>

#include "base/text.h"
#include "run/dialogs.h"
#include "run/failure.h"
#include "session/signoff.h"
#include "tools/hotkeys.h"
#include "ui/keys.h"
#include "ui/mouse.h"

namespace menus {

namespace {

// "Menu is -> " fills columns 0 to 10, so the first title starts at 11. Drawing the path, finding
// a click on it and adding a leaf's item all count from here.
constexpr int kPathStart = 11;

// The cells of `image` inside the given columns of its row.
ui::Image columns_of(const ui::Image& image, int left, int right) {
  ui::Image out;
  out.top = out.bottom = image.top;
  out.left = left;
  out.right = right;
  // Cells are counted from image.left, and at() throws if a wanted column lies outside the image.
  for (int c = left; c <= right; ++c)
    out.cells.push_back(image.cells.at(static_cast<size_t>(c - image.left)));
  return out;
}

void write_path(run::Run& run) {
  run::ColorGuard color(run.screen, run.colors.REVI);
  run.screen.say(24, 0, "Menu is -> ");
  int col = kPathStart;
  for (const auto& title : run.MENU_ARR) {
    run.screen.say(24, col, title);
    col += static_cast<int>(title.size()) + 1;
  }
}

void draw_bar(run::Run& run, int top, int left, const Menu& menu) {
  run.screen.set_color(run.colors.REVI);
  run.screen.clear_eol(top, 0);
  int col = left;
  for (size_t i = 0; i < menu.items.size(); ++i) {
    // LEVEL1 counts from 1, so the 0 that Esc leaves lights no item.
    bool lit = static_cast<int>(i) + 1 == run.LEVEL1;
    run.screen.set_color(lit ? run.colors.COLORNORM : run.colors.REVI);
    run.screen.say(top, col, menu.items[i]);
    col += static_cast<int>(menu.items[i].size()) + 1;
  }
  run.screen.set_color(run.colors.COLORNORM);
}

// Takes the key that was looked at, and any pushed after it.
void drop_keys(run::Run& run) {
  run.keys.inkey_now();
  run.keys.clear_typeahead();
}

void wrap_level(run::Run& run, int step, int count) {
  // With 4 items, a step down from 4 gives 5 and wraps to 1, and a step up from 1 gives 0 and
  // wraps to 4.
  run.LEVEL1 += step;
  if (run.LEVEL1 < 1) run.LEVEL1 = count;
  if (run.LEVEL1 > count) run.LEVEL1 = 1;
}

}  // namespace

int Menu::level() const {
  // "_" is level 1 and "_bb" is level 3; trailing blanks do not count.
  return static_cast<int>(base::rtrim(id).size());
}

std::string help_key(const std::vector<std::string>& items) {
  std::string key;
  for (size_t i = 1; i < items.size(); ++i) key += base::substr(items[i], 2, 2);
  return key.substr(0, 10);
}

void POPUP(run::Run& run, int mode, Menu& menu) {
  int level = menu.level();
  if (mode == 1) {
    // Both rows are saved before they are cleared, because mode 3 puts back exactly these images.
    menu.top = run.screen.save(0, 0, 0, 79);
    menu.bottom = run.screen.save(24, 0, 24, 56);
    {
      run::ColorGuard color(run.screen, run.colors.REVI);
      run.screen.clear(0, 0, 0, 79);
      run.screen.clear(24, 0, 24, 56);
    }
    std::string title = "Main";
    if (level > 1 && menu.parent != nullptr) {
      const auto& p = *menu.parent;
      // The parent's choice is 0 until its bar has run, so it is clamped to 1 before it becomes an
      // index.
      title = p.items.at(static_cast<size_t>(std::clamp(p.choice, 1, int(p.items.size())) - 1));
    }
    run.MENU_ARR.at(static_cast<size_t>(level - 1)) = title;
    write_path(run);
    run.screen.set_color(run.colors.COLORNORM);
  } else if (mode == 2) {
    DISP_MENU(run, 0, 0, 0, 79, menu);
  } else if (mode == 3) {
    run.screen.restore(menu.top);
    run.screen.restore(menu.bottom);
    // A blank title marks the level as closed: MENU_BOTT and MENU_SHOW_ trim it to nothing.
    run.MENU_ARR.at(static_cast<size_t>(level - 1)) = "      ";
  }
}

void DISP_MENU(run::Run& run, int top, int left, int /*bottom*/, int /*right*/, Menu& menu) {
  const int count = static_cast<int>(menu.items.size());
  for (;;) {
    draw_bar(run, top, left, menu);
    if (run.II >= 1) {
      // One R is pushed per turn and picks the item that starts with R, such as "Return". With II
      // at 2, this menu closes first and its parent's next bar closes the second.
      run.keys.push('R');
      --run.II;
    } else {
      run.screen.show_cursor(false);
      if (ui::MOUSE3(run.keys)) {
        run.screen.say(0, 67, "Quick ", ui::parse_colors(run.colors.REVI).normal);
        run.screen.say(0, 73, "[Exit]", ui::parse_colors(run.colors.COLORHELP).normal);
        run.screen.set_color(run.colors.COLORNORM);
        ui::_MOUSE1(run.keys, run.X, run.Y);
      }
      run.screen.show_cursor(true);
    }

    // The key is only looked at here, so each branch must take it before the loop turns or the
    // menu returns.
    if (int k = run.keys.next_key(); k != 0) {
      if (k == ui::keys::F1 || k == ui::keys::AltA || k == ui::keys::AltP) {
        int16_t x = run.X, y = run.Y;
        run.keys.inkey_now();
        if (k == ui::keys::F1) {
          tools::HELP(run, "Start", 229, help_key(menu.items));
          tools::bind_help_keys(run);
        } else if (k == ui::keys::AltA) {
          tools::CALCULATOR(run, "Start", 229, "0");
        } else {
          tools::PHONE(run, "Start", 229, "");
        }
        run.keys.clear_typeahead();
        run.X = x;
        run.Y = y;
        continue;
      }
      if (k == ui::keys::Enter) {
        run.keys.inkey_now();
      } else if (k == ui::keys::Esc) {
        run.keys.inkey_now();
        // 0 becomes choice 1 at the end, so Esc acts like choosing the first item.
        run.LEVEL1 = 0;
      } else if (k == ui::keys::Up || k == ui::keys::Left) {
        wrap_level(run, -1, count);
        drop_keys(run);
        continue;
      } else if (k == ui::keys::Down || k == ui::keys::Right) {
        wrap_level(run, +1, count);
        drop_keys(run);
        continue;
      } else {
        // Case is ignored, and the search does not stop at a match, so the last of several items
        // with the same first letter would win.
        int match = 0;
        if (k > 0 && k < 256) {
          for (int i = 0; i < count; ++i) {
            const auto& item = menu.items[static_cast<size_t>(i)];
            if (!item.empty() && std::toupper(static_cast<unsigned char>(item[0])) ==
                                     std::toupper(static_cast<unsigned char>(k)))
              match = i + 1;
          }
        }
        drop_keys(run);
        if (match == 0) continue;
        run.LEVEL1 = match;
      }
    } else {
      // A click ended the wait.
      if (run.X == 24 && run.Y >= 11 && run.Y <= 72) {
        run.II = MENU_BOTT(run, run.Y);
        if (run.II >= 0) {
          run.X = 23;
        } else {
          run.II = 0;
        }
        continue;
      }
      // X is the row and Y the column; 73 to 78 are the six cells of "[Exit]" as drawn above.
      if (run.X == 0 && run.Y >= 73 && run.Y <= 78) {
        run.screen.restore(run.SCR_DOS);
        session::SIGN_OFF(run);
        throw run::ProgramExit{0, ""};
      }
      if (run.X != 0 || run.Y > 50) continue;
      int start = left, hit = 0;
      for (int i = 0; i < count && hit == 0; ++i) {
        int len = static_cast<int>(menu.items[static_cast<size_t>(i)].size());
        // The blank after an item counts as part of it. In the main menu Quit takes columns 0 to
        // 4, Clients 5 to 12 and Docket 13 to 19, so a click at 14 gives item 3.
        if (run.Y >= start && run.Y <= start + len) hit = i + 1;
        start += len + 1;
      }
      if (hit == 0) continue;
      run.LEVEL1 = hit;
    }

    // Choose.
    if (run.LEVEL1 < 0 || run.LEVEL1 > count) run.LEVEL1 = 1;
    menu.choice = run.LEVEL1 == 0 ? 1 : run.LEVEL1;
    return;
  }
}

int MENU_BOTT(const run::Run& run, int column) {
  int used = 0;
  for (const auto& t : run.MENU_ARR) used += base::trim(t).empty() ? 0 : 1;
  int start = kPathStart, hit = 0;
  for (int r = 1; r <= static_cast<int>(run.MENU_ARR.size()); ++r) {
    int len = static_cast<int>(base::trim(run.MENU_ARR[static_cast<size_t>(r - 1)]).size());
    if (column >= start && column <= start + len) hit = r;
    start += len + 1;
  }
  // For "Main Clients Billing" the titles take columns 11 to 15, 16 to 23 and 24 to 31, so a click
  // at 17 gives 3 - 2 = 1 level. Column 32 falls on the blank fourth level and gives -1.
  return hit == 0 ? 0 : used - hit;
}

void MENU_SHOW_(run::Run& run, const std::vector<std::string>& items, int choice, bool flag) {
  if (flag) {
    run.SCR_SHOW = run.screen.save(24, 0, 24, 79);
    int col = kPathStart;
    for (const auto& t : run.MENU_ARR) {
      std::string title = base::trim(t);
      // Closed levels add no width, so after "Main Clients" the item starts at 11 + 5 + 8 = 24.
      if (!title.empty()) col += static_cast<int>(title.size()) + 1;
    }
    {
      run::ColorGuard color(run.screen, run.colors.REVI);
      if (choice >= 1 && choice <= static_cast<int>(items.size()))
        run.screen.say(24, col, items[static_cast<size_t>(choice - 1)]);
    }
    run.screen.set_color(run.colors.COLORNORM);
  } else {
    // Only columns 0 to 56 are put back; whatever was written further right on row 24 stays.
    if (!run.SCR_SHOW.empty()) run.screen.restore(columns_of(run.SCR_SHOW, 0, 56));
    run.LEVEL1 = 1;
  }
}

}  // namespace menus
