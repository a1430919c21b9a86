// The browse grid over a table (one row per record in the controlling
// order, one column per field) with its key callback.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "data/workspace.h"
#include "ui/form.h"
#include "ui/keyboard.h"
#include "ui/screen.h"

namespace ui {

struct BrowseColumn {
  std::string heading;
  std::string field;    // field name of the area
  std::string picture;  // display mask, may be empty
};

enum class BrowseMode { Idle = 0, TopHit = 1, BottomHit = 2, Empty = 3, Exception = 4 };
// 0 leave the browse, 1 go on, 2 redraw every row and go on.
enum class BrowseAnswer { Quit = 0, Continue = 1, Refresh = 2 };

// The callback gets the mode and the current column (0-based); the area's
// record pointer is on the highlighted row; the key is the last key.
using BrowseCallback = std::function<BrowseAnswer(BrowseMode mode, int column)>;

struct BrowseOptions {
  std::string heading_sep = "\xCD";  // under the headings
  std::string column_sep = "\xB3";   // between columns
};

void browse(Screen& screen, Keyboard& keys, data::Area& area, int top, int left, int bottom,
            int right, const std::vector<BrowseColumn>& columns, const BrowseCallback& callback,
            const BrowseOptions& options = {});

}  // namespace ui
