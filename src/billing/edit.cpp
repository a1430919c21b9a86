// Entry correction (EDIT): the grid over SERVICE.
//
// The grid is drawn here on the screen and keyboard services rather than
// through the general browse, because it needs its status row, the edit in
// place on the highlighted cell and the new entry below the last one.
#include "billing/edit.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/date.h"
#include "base/decimal.h"
#include "base/text.h"
#include "data/table_def.h"
#include "data/workspace.h"
#include "run/desks.h"
#include "run/dialogs.h"
#include "run/failure.h"
#include "run/guards.h"
#include "ui/browse.h"
#include "ui/form.h"
#include "ui/keyboard.h"
#include "ui/keys.h"
#include "ui/screen.h"

namespace billing {

namespace {

namespace k = ui::keys;

// The frame: double horizontal and single vertical lines, with a joint on
// each side of the heading line.
constexpr int kTop = 4, kLeft = 3, kBottom = 19, kRight = 77;
// The rows hang on the frame's top: status on 5, headings on 6, the double line on 7, the first
// entry on 8. Moving kTop moves them all, but the screen columns used in draw_status are fixed
// numbers.
constexpr int kStatusRow = kTop + 1;
constexpr int kHeadingRow = kTop + 2;
constexpr int kHeadingLine = kTop + 3;
constexpr int kFirstRow = kTop + 4;
constexpr int kRows = kBottom - kFirstRow;  // data rows 8 to 18
// Columns 4 to 76, the 73 that lie inside the frame.
constexpr int kFirstCol = kLeft + 1, kLastCol = kRight - 1;
const std::string kFrame = "\xD5\xCD\xB8\xB3\xBE\xCD\xD4\xB3";
constexpr char kJointLeft = '\xC6', kJointRight = '\xB5', kDoubleLine = '\xCD';

// One column of the grid. The width is that of the display and may exceed the field's own, since a
// long heading widens it; values are edited and compared at def.width.
struct Column {
  data::FieldDef def;
  std::string heading;
  int width = 0;
};

// Gives the cell as text padded to the column's width, so that columns line up and the highlight
// covers the whole cell.
std::string cell_text(const data::Area& a, const Column& c) {
  const data::FieldDef& f = c.def;
  std::string s;
  switch (f.type) {
    case data::FieldType::Character:
      return base::pad(a.str(f.name), static_cast<size_t>(c.width));
    case data::FieldType::Numeric:
      // A number that to_field cannot render shows its stored text instead. Either way it is
      // right-aligned to the field's width first and then padded on the right: a field of 8 in a
      // column of 10 ends two places before the column does.
      s = a.num(f.name).to_field(f.width, f.decimals).value_or(base::trim(a.str(f.name)));
      return base::pad(base::pad_left(s, static_cast<size_t>(f.width)),
                       static_cast<size_t>(c.width));
    case data::FieldType::Date:
      return base::pad(a.date(f.name).mdy(), static_cast<size_t>(c.width));
    case data::FieldType::Logical:
      return base::pad(a.logical(f.name) ? "T" : "F", static_cast<size_t>(c.width));
    case data::FieldType::Memo:
      return base::pad(a.str(f.name).empty() ? "memo" : "Memo", static_cast<size_t>(c.width));
  }
  return std::string(static_cast<size_t>(c.width), ' ');
}

// The mask of nines a numeric field is edited through ("99999.99").
std::string number_mask(const data::FieldDef& f) {
  if (f.decimals == 0) return std::string(static_cast<size_t>(f.width), '9');
  // The point takes one place: width 8 with 2 decimals leaves 8 - 2 - 1 = 5 nines before it. At
  // least one nine always stands there, even when the subtraction gives 0.
  return std::string(static_cast<size_t>(std::max(1, f.width - f.decimals - 1)), '9') + "." +
         std::string(static_cast<size_t>(f.decimals), '9');
}

// Which end of the table the last key ran into. It changes only the status row.
enum class Hit { None, Top, Bottom };

// A window of eleven rows over the area, with one cell highlighted. The highlighted entry is the
// area's own current record, so the moves work by moving the area, and drawing, which visits other
// records, has to put it back. For a new entry new_row_ is set and the area stands past its last
// record. row_ is only the wanted row until lay_out has settled it, which is why run() draws
// before it waits for each key.
class EntryGrid {
 public:
  EntryGrid(run::Run& run, data::Area& area) : run_(run), s_(run.screen), area_(area) {
    bool first = true;
    for (const data::FieldDef& f : area_.fields()) {
      // The first field is headed ACTIVITY whatever its name is; reads and writes still go by the
      // field's name.
      Column c{f, first ? "ACTIVITY" : f.name, 0};
      c.width = std::max(static_cast<int>(c.heading.size()), ui::shown_width(f));
      columns_.push_back(std::move(c));
      first = false;
    }
  }

  void run() {
    area_.go_top();
    for (;;) {
      draw();
      const int key = run_.keys.wait_key_bound();
      // Cleared only after the screen was drawn and a key came, so an end marker stays visible for
      // exactly one key.
      hit_ = Hit::None;
      switch (key) {
        case k::Esc:
          return;
        case k::Down:
          down();
          break;
        case k::Up:
          up();
          break;
        case k::PgDn:
          page_down();
          break;
        case k::PgUp:
          page_up();
          break;
        case k::CtrlPgUp:
          leave_new_row();
          area_.go_top();
          row_ = 0;
          break;
        case k::CtrlPgDn:
          leave_new_row();
          area_.go_bottom();
          // Asks for the lowest row; lay_out reduces it when the table is short. With 3 entries
          // the highlight ends on row 2, counted from 0.
          row_ = kRows - 1;
          break;
        case k::Right:
          col_ = std::min(col_ + 1, static_cast<int>(columns_.size()) - 1);
          break;
        case k::Left:
          col_ = std::max(col_ - 1, 0);
          break;
        case k::Home:
          col_ = 0;
          break;
        case k::End:
          col_ = static_cast<int>(columns_.size()) - 1;
          break;
        case k::Enter:
          edit();
          break;
        case k::Del:
          toggle_mark();
          break;
        default:
          break;
      }
    }
  }

 private:
  bool empty() const { return area_.reccount() == 0; }
  void to_new_row() {
    area_.go_bottom();
    // The test avoids a skip when go_bottom already leaves the area at its end, as with a table
    // without records.
    if (!area_.eof()) area_.skip(1);
  }

  // ---- moves

  void down() {
    if (new_row_) {
      hit_ = Hit::Bottom;
      return;
    }
    // An empty table has nothing to skip over, so the first Down opens the row of a new entry at
    // once, on row 0.
    if (!empty()) area_.skip(1);
    if (empty() || area_.eof()) {
      // Below the last entry: the row of a new entry.
      new_row_ = true;
      to_new_row();
    }
    row_ = empty() ? 0 : std::min(row_ + 1, kRows - 1);
  }

  void up() {
    // Leaving the new row already puts the area on the last entry; a further skip would pass over
    // that entry.
    if (new_row_) {
      leave_new_row();
      row_ = std::max(row_ - 1, 0);
      return;
    }
    if (empty()) return;
    area_.skip(-1);
    // At the first entry the highlight keeps its row and only the marker appears.
    if (area_.bof()) {
      hit_ = Hit::Top;
      return;
    }
    row_ = std::max(row_ - 1, 0);
  }

  void page_down() {
    if (new_row_ || empty()) {
      hit_ = Hit::Bottom;
      return;
    }
    const uint32_t from = area_.recno();
    // Moves ten records, one less than the window holds, and keeps row_. With 20 entries in record
    // order, 15 goes to 20; a second press finds no change and reports the bottom. The new row is
    // never opened from here, only by down().
    for (int i = 0; i < kRows - 1; ++i) {
      area_.skip(1);
      if (area_.eof()) {
        area_.go_bottom();
        break;
      }
    }
    if (area_.recno() == from) hit_ = Hit::Bottom;
  }

  void page_up() {
    // Done before the position is noted, so that from the new row the ten steps count from the
    // last entry.
    leave_new_row();
    if (empty()) {
      hit_ = Hit::Top;
      return;
    }
    const uint32_t from = area_.recno();
    area_.skip(-(kRows - 1));
    if (area_.bof()) area_.go_top();
    if (area_.recno() == from) hit_ = Hit::Top;
  }

  // Back from the row of a new entry to the last entry.
  void leave_new_row() {
    if (!new_row_) return;
    new_row_ = false;
    area_.go_bottom();
  }

  void toggle_mark() {
    // On the new row there is no record to mark. Elsewhere the key only sets or lifts the mark;
    // the entry stays in the grid until EDIT packs the table.
    if (new_row_ || empty() || area_.eof()) return;
    if (area_.deleted())
      area_.recall();
    else
      area_.delete_record();
  }

  // ---- the edit in place

  void edit() {
    if (empty() && !new_row_) return;  // nothing under the highlight yet
    const Column& c = columns_[static_cast<size_t>(col_)];
    const data::FieldDef& f = c.def;
    // Memo fields are shown but not edited here. The memo cases further down only complete the
    // switches.
    if (f.type == data::FieldType::Memo) return;

    // The form works on these local copies, not on the record, so leaving with Esc writes nothing.
    ui::FieldTarget target;
    std::string picture;
    std::string text;
    base::Decimal number;
    base::Date date;
    bool logical = false;
    switch (f.type) {
      case data::FieldType::Character:
        text = base::pad(area_.str(f.name), static_cast<size_t>(f.width));
        target = &text;
        // The picture carries the field's width, held to 78: a field of 30 gives "@KS30", one of
        // 120 gives "@KS78".
        picture = "@KS" + std::to_string(std::min(f.width, 78));
        break;
      case data::FieldType::Numeric:
        number = area_.num(f.name);
        target = &number;
        picture = number_mask(f);
        break;
      case data::FieldType::Date:
        date = area_.date(f.name);
        target = &date;
        break;
      case data::FieldType::Logical:
        logical = area_.logical(f.name);
        target = &logical;
        break;
      case data::FieldType::Memo:
        return;
    }

    // Raised just for the time of the read, so that the status row says <new> instead of <eof>
    // while the value is typed.
    adding_ = new_row_;
    draw_status();
    ui::Form form(s_, run_.keys, run_.forms);
    // The position relies on the draw() that preceded the key: it settled row_ and scrolled col_
    // into view. The extra exit keys end the read and then choose the next move below.
    form.add(ui::field(kFirstRow + row_, column_x(col_), f.name, target)
                 .picture(picture)
                 .exits({k::Up, k::Down, k::PgUp, k::PgDn}));
    const int key = form.read().exit_key;
    adding_ = false;
    if (key == k::Esc) return;

    // Compared while the area still stands where the value was read, that is before append_blank
    // moves it. An unchanged value is not written, and on the new row it creates no record.
    const bool changed = [&] {
      switch (f.type) {
        case data::FieldType::Character:
          return text != base::pad(area_.str(f.name), static_cast<size_t>(f.width));
        case data::FieldType::Numeric:
          return number != area_.num(f.name);
        case data::FieldType::Date:
          return date != area_.date(f.name);
        case data::FieldType::Logical:
          return logical != area_.logical(f.name);
        case data::FieldType::Memo:
          return false;
      }
      return false;
    }();
    if (changed) {
      if (new_row_) {
        // The new entry comes into being with its first value.
        area_.append_blank();
        new_row_ = false;
      }
      switch (f.type) {
        case data::FieldType::Character:
          area_.replace(f.name, text);
          break;
        case data::FieldType::Numeric:
          area_.replace(f.name, number);
          break;
        case data::FieldType::Date:
          area_.replace(f.name, date);
          break;
        case data::FieldType::Logical:
          area_.replace(f.name, logical);
          break;
        case data::FieldType::Memo:
          break;
      }
    }

    // After a read PgUp and PgDn move a single entry, unlike in run(). Other keys that end the
    // read go one column right and stop at the last.
    switch (key) {
      case k::Up:
      case k::PgUp:
        up();
        break;
      case k::Down:
      case k::PgDn:
        down();
        break;
      default:
        col_ = std::min(col_ + 1, static_cast<int>(columns_.size()) - 1);
        break;
    }
  }

  // ---- drawing

  // The columns shown from left_col_, with the screen column of each.
  std::vector<std::pair<int, int>> visible() const {
    std::vector<std::pair<int, int>> v;
    int x = kFirstCol;
    for (int c = left_col_; c < static_cast<int>(columns_.size()); ++c) {
      const int w = columns_[static_cast<size_t>(c)].width;
      // The first column is taken even if it is wider than the window, so the list is never empty;
      // scroll_to_column relies on that for back(). Widths 10, 30 and 35 start at 4, 15 and 46:
      // the third would end at 80, beyond 76, and is left out.
      if (!v.empty() && x + w - 1 > kLastCol) break;
      v.emplace_back(c, x);
      x += w + 1;
    }
    return v;
  }

  int column_x(int col) const {
    for (auto [c, x] : visible())
      if (c == col) return x;
    // Reached only for a column that is not shown.
    return kFirstCol;
  }

  void scroll_to_column() {
    if (col_ < left_col_) left_col_ = col_;
    // Scrolls right one column at a time until col_ is shown. It ends at the latest with left_col_
    // equal to col_, as the leftmost column is always shown.
    while (left_col_ < col_) {
      auto v = visible();
      if (v.back().first >= col_) break;
      ++left_col_;
    }
  }

  // The records of the window, top down (0 for the row of a new entry),
  // with the highlight's row.  The highlight keeps its row where it can;
  // the window is filled from above when too few records follow.  The area
  // is left on the highlighted record.
  std::vector<uint32_t> lay_out() {
    // 0 stands for the row without a record; draw() tests for it before going to a record.
    const uint32_t here = new_row_ ? 0 : area_.recno();
    std::vector<uint32_t> above, below;  // nearest first
    // Steps one record up from the earliest record taken so far.
    auto take_above = [&]() {
      if (empty()) return false;
      // Above the new row the nearest record is the last one, reached by go_bottom because there
      // is no record to step back from.
      if (above.empty() && new_row_) {
        area_.go_bottom();
      } else {
        area_.go_to(above.empty() ? here : above.back());
        area_.skip(-1);
        if (area_.bof()) return false;
      }
      above.push_back(area_.recno());
      return true;
    };
    // First as many records above as the wanted row needs, then those below, then more from above
    // if rows are left over. With 20 entries in record order, the highlight on 18 and row_ 3: 17
    // to 15, then 19 and 20, then 14 to 10. The window is 10 to 20 and row_ becomes 8.
    while (static_cast<int>(above.size()) < row_ && take_above()) {
    }
    if (!new_row_ && !empty()) {
      area_.go_to(here);
      while (static_cast<int>(above.size() + below.size()) + 1 < kRows) {
        area_.skip(1);
        if (area_.eof()) break;
        below.push_back(area_.recno());
      }
    }
    while (static_cast<int>(above.size() + below.size()) + 1 < kRows && take_above()) {
    }
    row_ = static_cast<int>(above.size());
    std::vector<uint32_t> window(above.rbegin(), above.rend());
    window.push_back(here);
    window.insert(window.end(), below.begin(), below.end());
    if (new_row_)
      to_new_row();
    else if (!empty())
      area_.go_to(here);
    return window;
  }

  void draw() {
    scroll_to_column();
    const auto cols = visible();
    const auto window = lay_out();
    const ui::Attr hi = s_.colors().enhanced;

    s_.clear(kHeadingRow, kFirstCol, kHeadingRow, kLastCol);
    for (auto [c, x] : cols)
      s_.say(kHeadingRow, x,
             base::pad(columns_[static_cast<size_t>(c)].heading,
                       static_cast<size_t>(columns_[static_cast<size_t>(c)].width)));

    // Blanks all data rows first, since a window with fewer records would leave old text below it.
    s_.clear(kFirstRow, kFirstCol, kBottom - 1, kLastCol);
    const uint32_t here = new_row_ ? 0 : area_.recno();
    for (size_t r = 0; r < window.size(); ++r) {
      const int row = kFirstRow + static_cast<int>(r);
      const bool record = window[r] != 0;
      if (record) area_.go_to(window[r]);
      for (auto [c, x] : cols) {
        const Column& col = columns_[static_cast<size_t>(c)];
        std::string t = record ? cell_text(area_, col) : std::string(col.width, ' ');
        // Cuts the text at column 76. This matters for a leftmost column wider than the 73 places
        // inside the frame.
        t = t.substr(0, static_cast<size_t>(std::max(0, kLastCol - x + 1)));
        if (static_cast<int>(r) == row_ && c == col_)
          s_.say(row, x, t, hi);
        else
          s_.say(row, x, t);
      }
    }
    // The loop has moved the area through the window; the next key must find it on the highlighted
    // entry again.
    if (new_row_)
      to_new_row();
    else if (here != 0)
      area_.go_to(here);
    draw_status();
  }

  // Every text written at column 56 is 21 long, ending at column 76, and every one at 36 is 9
  // long, so each state fully overwrites the one before without a clear.
  void draw_status() {
    s_.say(kStatusRow, 49, "Record ");
    if (empty() && !new_row_) {
      s_.say(kStatusRow, 36, std::string(9, ' '));
      s_.say(kStatusRow, 56, base::pad("<none>", 21));
      return;
    }
    if (new_row_) {
      s_.say(kStatusRow, 36, std::string(9, ' '));
      s_.say(kStatusRow, 56, std::string(16, ' ') + (adding_ ? "<new>" : "<eof>"));
      return;
    }
    s_.say(kStatusRow, 36, area_.deleted() ? "<Deleted>" : std::string(9, ' '));
    const std::string count =
        std::to_string(area_.recno()) + "/" + std::to_string(area_.reccount());
    if (hit_ == Hit::Top)
      s_.say(kStatusRow, 56, base::pad(count, 15) + " <bof>");
    else if (hit_ == Hit::Bottom)
      s_.say(kStatusRow, 56, base::pad(count, 15) + " <eof>");
    else
      s_.say(kStatusRow, 56, base::pad(count, 21));
  }

  run::Run& run_;
  ui::Screen& s_;
  data::Area& area_;
  std::vector<Column> columns_;
  // Indexes into columns_: the highlighted column and the leftmost one drawn.
  int col_ = 0, left_col_ = 0;
  int row_ = 0;           // the highlight's row among the data rows
  bool new_row_ = false;  // the highlight stands below the last entry
  bool adding_ = false;   // a value of a new entry is being typed
  Hit hit_ = Hit::None;
};

void draw_frame(ui::Screen& s) {
  s.clear(kTop, kLeft, kBottom, kRight);
  s.box(kTop, kLeft, kBottom, kRight, kFrame);
  // The joints go in after the box because they replace its side lines on this row. The casts keep
  // codes above 127 from turning negative where char is signed.
  s.put(kHeadingLine, kLeft, static_cast<uint8_t>(kJointLeft), s.colors().normal);
  s.put(kHeadingLine, kRight, static_cast<uint8_t>(kJointRight), s.colors().normal);
  s.say(kHeadingLine, kFirstCol, std::string(kLastCol - kFirstCol + 1, kDoubleLine));
}

}  // namespace

// Draws the help lines and the frame, runs the grid until Esc, then packs SERVICE if an entry is
// marked deleted. The count comes first, so the office is asked for alone only when there is
// something to remove. The pack waits until the grid has ended, because the grid holds on to
// record positions.
void EDIT(run::Run& run) {
  run::Proc proc(run, "EDIT");
  ui::PlaceGuard place(run.keys, ui::WaitPlace{"EDIT", 1, ""});
  run::SelectOnExit on_exit(run, "CURRENT");
  ui::Screen& s = run.screen;

  if (!run.SCR_BACK_G.empty()) s.restore(run.SCR_BACK_G);
  run.db.select("SERVICE");
  data::Area& service = run.db.current();
  {
    // The block limits the help colours to these three lines, which lie outside the frame's rows 4
    // to 19; the grid is drawn after it closes.
    run::ColorGuard help(s, run.colors.COLORHELP);
    for (auto [row, text] : {std::pair<int, std::string_view>{1, "Hit ESC to exit"},
                             {21, "Hit (CR) to edit an entry when it is highlighted"},
                             {22, "Hit (delete) key to delete an entire entry"}})
      s.say(row, base::CENTER(text), text);
  }

  draw_frame(s);
  EntryGrid(run, service).run();

  proc.line(5);
  // The pack rewrites the table: it needs the office alone (while other
  // desks are in, the entries stay marked until a later pack).
  if (service.count([](const data::Area& a) { return a.deleted(); }) > 0)
    if (run::OfficeAlone alone{run, "The pack of the entries"}) service.pack();
  run.db.select("CURRENT");
  if (!run.SCR_LOGO.empty()) s.restore(run.SCR_LOGO);
}

}  // namespace billing
