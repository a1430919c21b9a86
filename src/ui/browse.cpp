// The browse grid.  The highlighted record is the area's current record and
// stands on window row `row_`; every draw walks back from it to the record
// on the top row and forward again, and puts the record pointer back.
// Columns scroll sideways so that the highlighted column is always shown.
#include "ui/browse.h"

#include <algorithm>

#include "base/picture.h"
#include "base/text.h"
#include "ui/keys.h"

namespace ui {

namespace {

// Looks a field up by name, ignoring case. Null when the area has no such field; value_width and
// browse_cell both allow for that.
const data::FieldDef* find_def(const data::Area& area, std::string_view name) {
  for (const data::FieldDef& d : area.fields())
    if (base::iequals(d.name, name)) return &d;
  return nullptr;
}

// The width a column's values take on the screen: a text or number shown
// through a template takes the template's width, a text that scrolls its
// columns, any other the field's own shown width.
int value_width(const data::FieldDef* d, const BrowseColumn& c) {
  base::Picture p = base::Picture::parse(c.picture);
  if (!d) return static_cast<int>(p.tmpl.size());
  if (d->type == data::FieldType::Character || d->type == data::FieldType::Numeric) {
    if (!p.tmpl.empty()) return static_cast<int>(p.tmpl.size());
    if (d->type == data::FieldType::Character && p.scroll > 0 && p.scroll < d->width)
      return p.scroll;
  }
  return shown_width(*d);
}

// Keeps the highlight in three parts that must agree: the area's record pointer, row_ and ghost_.
// The moves change them, settle mends them after the callback may have moved the pointer, and
// draw_rows gives row_ its final value. Columns and options are held by reference and must outlive
// the grid.
class Grid {
 public:
  Grid(Screen& screen, data::Area& area, int top, int left, int bottom, int right,
       const std::vector<BrowseColumn>& columns, const BrowseOptions& options)
      : screen_(screen),
        area_(area),
        top_(top),
        left_(left),
        right_(right),
        columns_(columns),
        options_(options) {
    // With top 3 and bottom 20, a heading separator puts the headings on row 3, the rule on row 4
    // and the data on rows 5 to 20, so rows_ is 16. Without one the data starts on row 4.
    data_top_ = top_ + (options_.heading_sep.empty() ? 1 : 2);
    rows_ = std::max(bottom - data_top_ + 1, 1);
    for (const BrowseColumn& c : columns_) {
      int w = value_width(find_def(area_, c.field), c);
      widths_.push_back(std::max(w, static_cast<int>(c.heading.size())));
    }
  }

  int column() const { return col_; }
  bool empty() const { return empty_; }

  // Puts the pointer on a record to show, or keeps it on the new row below
  // the last record.
  void settle() {
    // The new row is kept only while the area is still at end of file. Going to the last record
    // tells whether the table is empty; if not, one skip returns to end of file. A pointer found
    // on a record, such as one just appended, drops the new row below.
    if (ghost_ && area_.eof()) {
      area_.go_bottom();
      empty_ = area_.eof();
      if (!empty_) area_.skip(1);
      if (empty_) row_ = 0;
      return;
    }
    ghost_ = false;
    // Past the end the last record is taken. If that is still end of file there are no records,
    // and with append_row the highlight then goes to the new row at once.
    if (area_.eof()) area_.go_bottom();
    if (area_.eof() || area_.bof()) area_.go_top();
    empty_ = area_.eof();
    if (empty_) {
      row_ = 0;
      ghost_ = options_.append_row;
    }
  }

  void draw() {
    // The order counts: the headings and rows are placed from first_col_, which this call settles,
    // and fill_cursor reads the row_ that draw_rows may have changed.
    keep_column_shown();
    draw_headings();
    draw_rows();
    fill_cursor();
  }

  // Moves by records.  False when the move ran into the end it went to.
  bool down() {
    if (empty_ || ghost_) return false;
    uint32_t at = area_.recno();
    area_.skip(1);
    if (area_.eof()) {
      // The area is left at end of file on purpose, since settle keeps the new row only in that
      // state. Without append_row the pointer goes back to the record it came from.
      if (options_.append_row) {
        ghost_ = true;
        if (row_ < rows_ - 1) ++row_;
        return true;
      }
      area_.go_to(at);
      return false;
    }
    if (row_ < rows_ - 1) ++row_;
    return true;
  }
  bool up() {
    if (empty_) return false;
    if (ghost_) {
      leave_ghost();
      if (row_ > 0) --row_;
      return true;
    }
    uint32_t at = area_.recno();
    area_.skip(-1);
    if (area_.bof()) {
      area_.go_to(at);
      return false;
    }
    if (row_ > 0) --row_;
    return true;
  }
  bool page_down() {
    if (empty_ || ghost_) return false;
    uint32_t at = area_.recno();
    // Skipping a whole window leaves row_ alone, so the highlight stays at its height. With 25
    // records and 10 rows, record 20 runs past the end and lands on 25, which counts as a move; a
    // second PgDn stays on 25 and gives false. It never enters the new row.
    area_.skip(rows_);
    if (area_.eof()) {
      area_.go_bottom();
      row_ = rows_ - 1;
    }
    return area_.recno() != at;
  }
  bool page_up() {
    if (empty_) return false;
    // Leaving the new row counts as a move even when the record found afterwards is the one the
    // page starts from.
    bool moved = ghost_;
    if (ghost_) leave_ghost();
    uint32_t at = area_.recno();
    area_.skip(-rows_);
    if (area_.bof()) {
      area_.go_top();
      row_ = 0;
    }
    return moved || area_.recno() != at;
  }
  bool first_record() {
    if (empty_) return false;
    bool moved = ghost_;
    ghost_ = false;
    uint32_t at = area_.recno();
    area_.go_top();
    row_ = 0;
    return moved || area_.recno() != at;
  }
  bool last_record() {
    if (empty_) return false;
    bool moved = ghost_;
    ghost_ = false;
    uint32_t at = area_.recno();
    area_.go_bottom();
    // Too large a row when the table is shorter than the window; draw_rows walks back and sets the
    // true one.
    row_ = rows_ - 1;
    return moved || area_.recno() != at;
  }
  void left() {
    if (col_ > 0) --col_;
  }
  // Puts the pointer on the last record but leaves row_ as it is, so each caller has to set or
  // adjust the row itself.
  void leave_ghost() {
    ghost_ = false;
    area_.go_bottom();
  }
  void right() {
    if (col_ + 1 < static_cast<int>(columns_.size())) ++col_;
  }
  void home() { col_ = 0; }
  void end() { col_ = std::max(static_cast<int>(columns_.size()) - 1, 0); }

 private:
  int sep_width() const { return static_cast<int>(options_.column_sep.size()); }

  // The screen column of every shown column from the first shown one.
  std::vector<int> positions() const {
    // With left_ 2, widths 5 and 8 and a separator of 1, the columns start at 2 and 8. A column
    // that starts inside the window is listed even when its end is cut off at right_.
    std::vector<int> xs;
    int x = left_;
    for (int c = first_col_; c < static_cast<int>(columns_.size()); ++c) {
      if (c > first_col_) x += sep_width();
      if (x > right_) break;
      xs.push_back(x);
      x += widths_[static_cast<size_t>(c)];
    }
    return xs;
  }

  // Going left, the highlighted column becomes the first shown. Going right, columns drop off one
  // by one until it fits whole: with three columns 8 wide, separators of 1 and a window from 0 to
  // 19, the third would end at 25, so the first goes and it ends at 16. A column wider than the
  // window stops the loop by being first.
  void keep_column_shown() {
    if (col_ < first_col_) first_col_ = col_;
    while (first_col_ < col_) {
      auto xs = positions();
      int shown = static_cast<int>(xs.size());
      if (col_ - first_col_ < shown &&
          xs[static_cast<size_t>(col_ - first_col_)] + widths_[static_cast<size_t>(col_)] - 1 <=
              right_)
        break;
      ++first_col_;
    }
  }

  void draw_line(int row, const std::vector<std::string>& cells, int lit) {
    const Colors& c = screen_.colors();
    screen_.clear(row, left_, row, right_);
    auto xs = positions();
    for (size_t i = 0; i < xs.size(); ++i) {
      int col = first_col_ + static_cast<int>(i);
      int x = xs[i];
      if (i > 0) screen_.say(row, x - sep_width(), options_.column_sep, c.normal);
      // The last column shown may run over the edge, so its width is cut to what is left up to
      // right_.
      int w = std::min(widths_[static_cast<size_t>(col)], right_ - x + 1);
      std::string text = base::pad(cells[static_cast<size_t>(col)], static_cast<size_t>(w));
      screen_.say(row, x, text, col == lit ? c.enhanced : c.normal);
    }
  }

  void draw_headings() {
    std::vector<std::string> heads;
    for (const BrowseColumn& c : columns_) heads.push_back(c.heading);
    draw_line(top_, heads, -1);
    if (!options_.heading_sep.empty())
      screen_.say(top_ + 1, left_,
                  std::string(static_cast<size_t>(right_ - left_ + 1), options_.heading_sep[0]),
                  screen_.colors().normal);
  }

  // How many records follow the current one, counting up to `most`.
  int records_after(int most) {
    // Stops at `most`, so a long table costs no more than a window of skips, and puts the pointer
    // back before it returns.
    if (most <= 0) return 0;
    const uint32_t at = area_.recno();
    int n = 0;
    while (n < most) {
      area_.skip(1);
      if (area_.eof()) break;
      ++n;
    }
    area_.go_to(at);
    return n;
  }

  // The new row below the last record: blank cells, the current one lit.
  void draw_ghost(int r) {
    std::vector<std::string> blanks(columns_.size());
    draw_line(data_top_ + r, blanks, col_);
  }

  void draw_rows() {
    // No walk is needed when there is no record to show, or when the new row takes the only row;
    // in the second case rows_ - 2 would be negative.
    if (empty_ || (ghost_ && rows_ == 1)) {
      screen_.clear(data_top_, left_, data_top_ + rows_ - 1, right_);
      if (ghost_) draw_ghost(0);
      return;
    }
    const uint32_t at = area_.recno();
    // The walk back starts from the highlighted record, or from the last
    // record when the highlight is on the new row below it (which then
    // stands on the bottom row).  A window that would end in blank rows
    // starts earlier, so that it stays full while there are records above.
    int above = 0;
    if (ghost_) {
      area_.go_bottom();
      above = rows_ - 2;
    } else {
      // With 10 rows, the highlight on row 3 and only 2 records after it, above is the larger of 3
      // and 9 - 2, so 7: the highlight moves down to row 7 and the last two records fill rows 8
      // and 9.
      above = std::max(row_, rows_ - 1 - records_after(rows_ - 1 - row_));
    }
    int back = 0;
    while (back < above) {
      area_.skip(-1);
      // The first record came before the wanted number of steps, so `back` stays smaller and the
      // highlight moves up to match it. Going to the top leaves the pointer on a record again.
      if (area_.bof()) {
        area_.go_top();
        break;
      }
      ++back;
    }
    // With three records above the new row, back is 2 and the new row stands on window row 3.
    row_ = ghost_ ? back + 1 : back;
    for (int r = 0; r < rows_; ++r) {
      if (area_.eof()) {
        screen_.clear(data_top_ + r, left_, data_top_ + r, right_);
        if (ghost_ && r == row_) draw_ghost(r);
        continue;
      }
      std::vector<std::string> cells;
      for (const BrowseColumn& c : columns_) cells.push_back(browse_cell(area_, c));
      draw_line(data_top_ + r, cells, !ghost_ && r == row_ ? col_ : -1);
      area_.skip(1);
    }
    // The loop has moved the pointer. On the new row it must end up past the last record, the
    // state settle looks for; otherwise it returns to the highlighted record.
    if (ghost_) {
      area_.go_bottom();
      area_.skip(1);
    } else {
      area_.go_to(at);
    }
  }

  void fill_cursor() {
    // A highlighted column without a position falls back to the left edge, and a grid without
    // columns gives a cell of width 0. The screen's cursor is placed even when no BrowseCursor was
    // given.
    auto xs = positions();
    int i = col_ - first_col_;
    int x = i >= 0 && i < static_cast<int>(xs.size()) ? xs[static_cast<size_t>(i)] : left_;
    int w = columns_.empty() ? 0 : std::min(widths_[static_cast<size_t>(col_)], right_ - x + 1);
    screen_.set_cursor(data_top_ + row_, x);
    if (!options_.cursor) return;
    *options_.cursor = BrowseCursor{data_top_ + row_, x, w, row_, rows_};
  }

  Screen& screen_;
  data::Area& area_;
  int top_, left_, right_;
  int data_top_ = 0;
  int rows_ = 1;
  const std::vector<BrowseColumn>& columns_;
  const BrowseOptions& options_;
  std::vector<int> widths_;
  int row_ = 0;
  int col_ = 0;
  int first_col_ = 0;
  bool empty_ = false;
  bool ghost_ = false;  // the highlight is on the new row below the last record
};

}  // namespace

int shown_width(const data::FieldDef& field) {
  switch (field.type) {
    case data::FieldType::Date:
      return 8;
    case data::FieldType::Logical:
      return 1;
    case data::FieldType::Memo:
      return 4;
    default:
      return field.width;
  }
}

std::string browse_cell(const data::Area& area, const BrowseColumn& column) {
  const data::FieldDef* d = find_def(area, column.field);
  if (!d) return {};
  base::Picture p = base::Picture::parse(column.picture);
  switch (d->type) {
    case data::FieldType::Character: {
      std::string s = area.str(d->name);
      // The transform comes before the cut, so the scroll width limits the text as it is shown and
      // not as it is stored.
      if (!p.tmpl.empty() || p.upper) s = base::transform(s, column.picture);
      if (p.scroll > 0 && static_cast<size_t>(p.scroll) < s.size())
        s.resize(static_cast<size_t>(p.scroll));
      return s;
    }
    case data::FieldType::Numeric: {
      base::Decimal v = area.num(d->name);
      if (!p.tmpl.empty()) return base::transform(v, column.picture);
      // At most two decimals are shown: a field with 4 is formatted with 2, at its full width.
      // When to_field gives no text, asterisks fill that width.
      auto s = v.to_field(d->width, std::min(d->decimals, 2));
      return s ? *s : std::string(static_cast<size_t>(d->width), '*');
    }
    case data::FieldType::Date:
      return area.date(d->name).mdy();
    case data::FieldType::Logical: {
      bool v = area.logical(d->name);
      if (p.tmpl == "Y") return v ? "Y" : "N";
      return v ? "T" : "F";
    }
    case data::FieldType::Memo:
      return base::rtrim(area.str(d->name)).empty() ? "memo" : "Memo";
  }
  return {};
}

void browse(Screen& screen, Keyboard& keys, data::Area& area, int top, int left, int bottom,
            int right, const std::vector<BrowseColumn>& columns, const BrowseCallback& callback,
            const BrowseOptions& options) {
  Grid g(screen, area, top, left, bottom, right, columns, options);
  g.settle();
  bool idle_due = true;  // the callback hears Idle once the waiting keys are handled
  while (true) {
    g.draw();
    BrowseAnswer answer = BrowseAnswer::Continue;
    // A waiting key is handled first and leaves idle_due set, so a burst of keys brings one Idle
    // call at its end. Clearing it makes the next pass wait for a key.
    if (idle_due && keys.next_key() == 0) {
      idle_due = false;
      if (callback) answer = callback(g.empty() ? BrowseMode::Empty : BrowseMode::Idle, g.column());
    } else {
      int k = keys.wait_key_bound();
      bool movement = true;
      bool ok = true;
      bool toward_top = false;
      switch (k) {
        case keys::Down:
          ok = g.down();
          break;
        case keys::Up:
          ok = g.up();
          toward_top = true;
          break;
        case keys::PgDn:
          ok = g.page_down();
          break;
        case keys::PgUp:
          ok = g.page_up();
          toward_top = true;
          break;
        case keys::CtrlPgDn:
          ok = g.last_record();
          break;
        case keys::CtrlPgUp:
          ok = g.first_record();
          toward_top = true;
          break;
        case keys::Left:
          g.left();
          break;
        case keys::Right:
          g.right();
          break;
        case keys::Home:
          g.home();
          break;
        case keys::End:
          g.end();
          break;
        default:
          movement = false;
          break;
      }
      if (!movement) {
        g.draw();
        if (callback)
          answer = callback(BrowseMode::Exception, g.column());
        else if (k == keys::Esc || k == keys::Enter)
          answer = BrowseAnswer::Quit;
        idle_due = true;
      } else if (!ok) {
        // A failed move can still change row_: PgDn on the last record sets it to the bottom row.
        // Drawing first corrects it and the BrowseCursor before the callback reads them.
        g.draw();
        if (callback)
          answer = callback(toward_top ? BrowseMode::TopHit : BrowseMode::BottomHit, g.column());
      } else {
        idle_due = true;
      }
    }
    // Refresh needs no branch of its own, since each pass draws all rows anyway.
    if (answer == BrowseAnswer::Quit) return;
    // The callback may have moved the record pointer, added or removed
    // records: every draw starts from where the pointer now stands.
    g.settle();
  }
}

}  // namespace ui
