// The browse grid over a small table: drawing, moving, the callback.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/text.h"
#include "data/workspace.h"
#include "ui/browse.h"
#include "widgets_rig.h"

namespace {

using namespace widgets_test;
namespace keys = ui::keys;
namespace fs = std::filesystem;
using base::Decimal;

// Table takes its names from here by index, so it can hold at most six records.
const char* const kNames[] = {"ALPHA", "BRAVO", "CHARLIE", "DELTA", "ECHO", "FOXTROT"};

// A table of six records in a directory of its own.
struct Table {
  // Must stay declared before `ws`: members are initialised in this order, and the workspace is
  // opened on the directory made here.
  fs::path dir;
  data::Workspace ws;
  // Record n gets the nth name, quantity n and December n, so a row on the screen tells which
  // record it shows: record 1 reads ALPHA, 1, 12/01/26, T.
  explicit Table(int records = 6) : dir(make_dir()), ws(dir) {
    data::TableDef def{"ITEMS",
                       {{"NAME", data::FieldType::Character, 8, 0},
                        {"QTY", data::FieldType::Numeric, 5, 0},
                        {"DAY", data::FieldType::Date, 8, 0},
                        {"OK", data::FieldType::Logical, 1, 0}}};
    ws.create_table(def);
    ws.select(1);
    ws.use("ITEMS");
    for (int i = 0; i < records; ++i) {
      area().append_blank();
      area().replace("NAME", std::string_view(kNames[i]));
      area().replace("QTY", Decimal::from_int(i + 1));
      area().replace("DAY", *base::Date::from_ymd(2026, 12, i + 1));
      // Even indexes are true, which makes records 1, 3 and 5 show T.
      area().replace("OK", i % 2 == 0);
    }
    // The loop leaves the last record current; the expected positions all count from record 1.
    area().go_top();
  }
  // The files are closed before their directory goes. The error_code form keeps a failed removal
  // from throwing out of the destructor.
  ~Table() {
    ws.close_all();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  data::Area& area() { return ws.current(); }
  // The process id keeps parallel test runs apart, and the counter keeps apart the tables made
  // within one run.
  static fs::path make_dir() {
    static int n = 0;
    fs::path d = fs::temp_directory_path() /
                 ("lawdesk-browse-" + std::to_string(::getpid()) + "-" + std::to_string(++n));
    fs::create_directories(d);
    return d;
  }
};

std::vector<ui::BrowseColumn> columns() {
  return {{"NAME", "NAME", ""}, {"QTY", "QTY", ""}, {"DAY", "DAY", ""}, {"OK", "OK", ""}};
}

// The grid on rows 4 to 9 (headings, separator, four data rows), columns 3 to 40.
struct Grid {
  // Rig holds the screen and the scripted keys: a test queues its keys there first, then calls
  // run, which returns once a callback answers Quit.
  Rig rig;
  Table table;
  std::vector<std::string> calls;
  ui::BrowseCursor cursor;
  uint32_t recno_at_end = 0;
  // Stays -1 unless the default answer to Esc below sets it.
  int column_at_end = -1;
  ui::BrowseOptions options;
  int right = 40;

  // The options keep a pointer to this object's own cursor, so a copied Grid would still point at
  // the old one.
  explicit Grid(int records = 6) : table(records) { options.cursor = &cursor; }

  // Every callback is logged before it is answered. When `extra` is given it answers alone, so it
  // must quit by itself, and the positions at the end are not filled in for it.
  void run(const std::function<ui::BrowseAnswer(ui::BrowseMode, int)>& extra = nullptr) {
    ui::browse(
        rig.screen, rig.keys, table.area(), 4, 3, 9, right, columns(),
        [&](ui::BrowseMode m, int col) {
          // The log entry is the mode's number and the record, so "2@6" is BottomHit on record 6.
          calls.push_back(std::to_string(static_cast<int>(m)) + "@" +
                          std::to_string(table.area().recno()));
          if (extra) return extra(m, col);
          // Keys the grid does not handle itself arrive as Exception; Esc ends the run and others,
          // such as 'x', are ignored.
          if (m == ui::BrowseMode::Exception && rig.keys.last_key() == keys::Esc) {
            recno_at_end = table.area().recno();
            column_at_end = col;
            return ui::BrowseAnswer::Quit;
          }
          return ui::BrowseAnswer::Continue;
        },
        options);
  }
  // Reads from the grid's left edge; 38 cells are columns 3 to 40.
  std::string row(int r, int len = 38) { return rig.text(r, 3, len); }
};

TEST(Browse, DrawsHeadingsSeparatorAndRows) {
  Grid g;
  g.rig.key(keys::Esc);
  g.run();
  const std::string bar = "\xB3";
  // The columns take 8 + 5 + 8 + 2 cells and three bars, 26 in all, which leaves 12 blanks. OK is
  // two wide because its heading is wider than its one-character field.
  EXPECT_EQ(g.row(4),
            "NAME    " + bar + "QTY  " + bar + "DAY     " + bar + "OK" + std::string(12, ' '));
  EXPECT_EQ(g.row(5), std::string(38, '\xCD'));
  EXPECT_EQ(g.row(6),
            "ALPHA   " + bar + "    1" + bar + "12/01/26" + bar + "T " + std::string(12, ' '));
  EXPECT_EQ(g.row(9, 8), "DELTA   ");
  // Only the current cell is highlighted: NAME starts at column 3, and QTY at 3 + 8 + 1 = 12 keeps
  // the normal colour.
  EXPECT_EQ(g.rig.attr(6, 3), g.rig.enhanced());
  EXPECT_EQ(g.rig.attr(6, 12), g.rig.normal());
  EXPECT_EQ(g.rig.attr(7, 3), g.rig.normal());
}

TEST(Browse, MovesOverRecordsAndColumns) {
  struct Case {
    const char* name;
    std::vector<int> keys;
    uint32_t recno;
    int window_row;
    int column;
    std::string top_row;  // the name on the first data row
  };
  // The window has four rows, so the record on its first row is the current one less window_row:
  // five Downs reach record 6 on row 3, with record 3, CHARLIE, on top. A page moves four records
  // but keeps the window full. PgDn from 1 gives 5, and as the top can go no further than record
  // 3, it sits on row 2. PgUp from 6 gives 2 with the top held at record 1, so row 1.
  for (const Case& c : {
           Case{"down", {keys::Down, keys::Down}, 3, 2, 0, "ALPHA"},
           Case{"down_scrolls",
                {keys::Down, keys::Down, keys::Down, keys::Down, keys::Down},
                6,
                3,
                0,
                "CHARLIE"},
           Case{"down_stops_at_the_end", std::vector<int>(8, keys::Down), 6, 3, 0, "CHARLIE"},
           Case{"up_after_scroll",
                {keys::CtrlPgDn, keys::Up, keys::Up, keys::Up, keys::Up},
                2,
                0,
                0,
                "BRAVO"},
           Case{"page_down_keeps_the_window_full", {keys::PgDn}, 5, 2, 0, "CHARLIE"},
           Case{"page_down_twice", {keys::PgDn, keys::PgDn}, 6, 3, 0, "CHARLIE"},
           Case{"page_up", {keys::CtrlPgDn, keys::PgUp}, 2, 1, 0, "ALPHA"},
           Case{"top", {keys::CtrlPgDn, keys::CtrlPgUp}, 1, 0, 0, "ALPHA"},
           Case{"up_at_the_top", {keys::Up}, 1, 0, 0, "ALPHA"},
           Case{"right", {keys::Right, keys::Right}, 1, 0, 2, "ALPHA"},
           Case{"right_stops", std::vector<int>(6, keys::Right), 1, 0, 3, "ALPHA"},
           Case{"left_home_end", {keys::End, keys::Left, keys::Home, keys::End}, 1, 0, 3, "ALPHA"},
       }) {
    Grid g;
    for (int k : c.keys) g.rig.key(k);
    g.rig.key(keys::Esc);
    g.run();
    EXPECT_EQ(g.recno_at_end, c.recno) << c.name;
    EXPECT_EQ(g.cursor.window_row, c.window_row) << c.name;
    EXPECT_EQ(g.column_at_end, c.column) << c.name;
    EXPECT_EQ(g.row(6, 8), base::pad(c.top_row, 8)) << c.name;
  }
}

TEST(Browse, ColumnsScrollSidewaysToShowTheHighlightedOne) {
  Grid g;
  g.right = 20;  // room for NAME, QTY and part of DAY
  g.rig.key(keys::Right).key(keys::Right).key(keys::Esc);
  g.run();
  const std::string bar = "\xB3";
  // The 18 cells first hold NAME, QTY and only three cells of DAY. Dropping NAME gives 5 + 1 + 8 +
  // 1 + 3 = 18, so DAY is whole and OK gets the rest.
  EXPECT_EQ(g.row(4, 18), "QTY  " + bar + "DAY     " + bar + "OK ");
  EXPECT_EQ(g.row(6, 18), "    1" + bar + "12/01/26" + bar + "T  ");
  // DAY now starts after QTY and its bar, 3 + 5 + 1 = 9.
  EXPECT_EQ(g.cursor.col, 9);
  EXPECT_EQ(g.cursor.width, 8);
  EXPECT_EQ(g.rig.attr(6, 9), g.rig.enhanced());
}

TEST(Browse, CallbackModes) {
  Grid g;
  g.rig.key(keys::Up).key('x').key(keys::CtrlPgDn).key(keys::Down).key(keys::Esc);
  g.run();
  // TopHit, 'x', BottomHit on record 6, then Esc; keys were always waiting,
  // so no idle call came in between.
  EXPECT_EQ(g.calls, (std::vector<std::string>{"1@1", "4@1", "2@6", "4@6"}));
}

TEST(Browse, IdleWhenNoKeyIsWaiting) {
  for (int records : {6, 0}) {
    Grid g(records);
    g.rig.key(keys::Down);
    g.run([](ui::BrowseMode m, int) {
      return m == ui::BrowseMode::Idle || m == ui::BrowseMode::Empty ? ui::BrowseAnswer::Quit
                                                                     : ui::BrowseAnswer::Continue;
    });
    // Down handled, then Idle (Empty on the empty table, where Down hits the end first).
    const std::vector<std::string> want =
        records ? std::vector<std::string>{"0@2"} : std::vector<std::string>{"2@1", "3@1"};
    EXPECT_EQ(g.calls, want);
  }
}

TEST(Browse, RefreshShowsWhatTheCallbackChanged) {
  Grid g;
  g.rig.key(keys::Down).key(keys::Enter).key(keys::Esc);
  g.run([&](ui::BrowseMode m, int) {
    if (m != ui::BrowseMode::Exception) return ui::BrowseAnswer::Continue;
    if (g.rig.keys.last_key() == keys::Esc) return ui::BrowseAnswer::Quit;
    // Down made record 2 current, so BRAVO is overwritten; the answer Refresh is what brings the
    // new name onto row 7.
    g.table.area().replace("NAME", std::string_view("CHANGED"));
    return ui::BrowseAnswer::Refresh;
  });
  EXPECT_EQ(g.row(7, 8), "CHANGED ");
  EXPECT_EQ(g.row(6, 8), "ALPHA   ");
}

TEST(Browse, EmptyTableTellsTheCallback) {
  Grid g(0);
  // No key is queued: an empty table calls back without one, and the headings are already drawn by
  // then.
  g.run([](ui::BrowseMode, int) { return ui::BrowseAnswer::Quit; });
  EXPECT_EQ(g.calls, (std::vector<std::string>{"3@1"}));
  EXPECT_EQ(g.row(6), std::string(38, ' '));
  EXPECT_EQ(g.row(4, 4), "NAME");
}

TEST(Browse, NewRowBelowTheLastRecord) {
  Grid g(2);
  // With this set, Down on the last record moves to a blank row instead of reporting BottomHit.
  g.options.append_row = true;
  bool eof_on_new_row = false;
  g.rig.key(keys::Down).key(keys::Down).key(keys::Enter).key(keys::Up).key(keys::Esc);
  g.run([&](ui::BrowseMode m, int) {
    data::Area& a = g.table.area();
    if (m != ui::BrowseMode::Exception) return ui::BrowseAnswer::Continue;
    if (g.rig.keys.last_key() == keys::Esc) {
      g.recno_at_end = a.recno();
      return ui::BrowseAnswer::Quit;
    }
    // On the new row the area stands past its last record, which is how a callback can tell that
    // it must append before it replaces a field.
    eof_on_new_row = a.eof();
    EXPECT_EQ(g.cursor.window_row, 2);
    EXPECT_EQ(g.rig.attr(8, 3), g.rig.enhanced());
    a.append_blank();
    a.replace("NAME", std::string_view("GOLF"));
    return ui::BrowseAnswer::Refresh;
  });
  EXPECT_TRUE(eof_on_new_row);
  EXPECT_EQ(g.row(8, 8), "GOLF    ");
  // GOLF became record 3 and stayed current after the refresh, so one Up gives 2.
  EXPECT_EQ(g.recno_at_end, 2u);  // Up from the new record
  EXPECT_EQ(g.table.area().reccount(), 3u);
}

}  // namespace

// Every grid of fields shows a field in the same width when no picture
// says otherwise.
TEST(Browse, AFieldShowsInItsOwnWidth) {
  using T = data::FieldType;
  const struct {
    data::FieldDef field;
    int shown;
  } cases[] = {
      {{"NAME", T::Character, 30}, 30}, {{"AMOUNT", T::Numeric, 10, 2}, 10},
      {{"DATE", T::Date, 8}, 8},        {{"HOLD", T::Logical, 1}, 1},
      {{"NOTES", T::Memo, 10}, 4},
  };
  // The declared length already includes the decimals, so 10,2 shows in 10 cells; a memo shows in
  // 4, whatever its declared 10.
  for (const auto& c : cases) EXPECT_EQ(ui::shown_width(c.field), c.shown) << c.field.name;
}
