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
// record pointer is on the highlighted row; the key is the last key.  It is
// called with Exception for every key that is not a move, with Idle once
// the keys waiting have been handled (also when the grid opens), with
// TopHit / BottomHit when a move runs into an end of the table, and with
// Empty instead of Idle while the table has no record to show.
using BrowseCallback = std::function<BrowseAnswer(BrowseMode mode, int column)>;

// Where the highlighted cell stands on the screen, filled in before every
// call of the callback (for an edit in place on the cell).
struct BrowseCursor {
  int row = 0;         // screen row of the highlighted record
  int col = 0;         // screen column where the cell begins
  int width = 0;       // the cell's width on the screen
  int window_row = 0;  // 0-based row of the highlight among the data rows
  int rows = 0;        // data rows of the window
};

struct BrowseOptions {
  std::string heading_sep = "\xCD";  // under the headings (its first character fills the row)
  std::string column_sep = "\xB3";   // between columns
  BrowseCursor* cursor = nullptr;    // when given, kept up to date for the callback
  // Down on the last record moves the highlight to a blank row below it,
  // with the area at end of file (as on an empty table); a record the
  // callback appends there is then shown as any other.
  bool append_row = false;
};

// The width a field's value takes on the screen without a picture: a date
// 8 ("mm/dd/yy"), a logical 1 (T/F), a memo 4 ("Memo"), any other field its
// width.  Every grid of fields (the browse, the entry editor) keeps to it.
int shown_width(const data::FieldDef& field);

// A cell's text: the field's value through the column's picture, or as the
// field shows (numbers right-aligned at the field width, dates "mm/dd/yy",
// logicals T/F, memo fields "Memo" / "memo" for empty).
std::string browse_cell(const data::Area& area, const BrowseColumn& column);

void browse(Screen& screen, Keyboard& keys, data::Area& area, int top, int left, int bottom,
            int right, const std::vector<BrowseColumn>& columns, const BrowseCallback& callback,
            const BrowseOptions& options = {});

}  // namespace ui
