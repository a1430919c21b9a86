// The pull-down menu engine: a bar of item texts on row 0, the menu path on
// row 24 ("Menu is -> Main Clients Billing"), keys, first letters, the mouse
// on the bar, on the path and on "[Exit]", and the help keys over a bar.
#pragma once
#include <string>
#include <vector>

#include "run/run.h"
#include "ui/screen.h"

namespace menus {

// One open menu: its id ("_", "_b", "_bb" ...; the level is the id's
// length), its item texts (M + id), the item chosen by the last run of its
// bar (A + id), and rows 0 and 24 as they were when it opened (T + id,
// B + id).  The title of a level below the main menu is the parent's chosen
// item.
struct Menu {
  Menu(std::string id_, std::vector<std::string> items_, const Menu* parent_ = nullptr)
      : id(std::move(id_)), items(std::move(items_)), parent(parent_) {}
  std::string id;
  std::vector<std::string> items;
  int choice = 0;
  ui::Image top;     // row 0, columns 0 to 79
  ui::Image bottom;  // row 24, columns 0 to 56
  const Menu* parent = nullptr;
  int level() const;
};

// Mode 1 opens the menu (saves rows 0 and 24, writes the path), mode 2 runs
// its bar once and stores the choice in menu.choice, mode 3 closes it.
void POPUP(run::Run& run, int mode, Menu& menu);
// Draws the bar from row `top`, column `left` and waits for a choice; bottom
// and right are not used.
void DISP_MENU(run::Run& run, int top, int left, int bottom, int right, Menu& menu);
// Levels to climb for a click at this column of row 24 (0: none; negative:
// no title there).
int MENU_BOTT(const run::Run& run, int column);
// flag true: the chosen item is shown after the path while a leaf runs;
// false: the path is put back and LEVEL1 is 1.
void MENU_SHOW_(run::Run& run, const std::vector<std::string>& items, int choice, bool flag);

// The help key of a bar: characters 2 and 3 of every item from the second
// on, joined, at most 10 characters ("liocti" for the main menu).
std::string help_key(const std::vector<std::string>& items);

}  // namespace menus
