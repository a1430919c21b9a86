#include "entry/calendar.h"

#include "base/text.h"
#include "run/failure.h"
#include "ui/keys.h"
#include "ui/screen.h"

namespace entry {

namespace {

int month_key(base::Date d) {
  return d.year() * 12 + d.month();
}

// A day's cell: a blank, the day right-aligned in two, a blank.
std::string day_cell(base::Date d) {
  return " " + base::pad_left(std::to_string(d.day()), 2) + " ";
}

ui::Attr plain_attr(const run::Run& run) {
  return ui::parse_colors(run.colors.COLORNORM).normal;
}

ui::Attr reverse_attr(const run::Run& run) {
  return ui::parse_colors(run.colors.REVI).normal;
}

// Draws the highlighted date reverse at its week row and weekday column and
// remembers the place, so the next move can draw it plain again.
void highlight(run::Run& run, CalendarState& st) {
  const int col = calendar_column(st.C_DATE.weekday());
  run.screen.say(st.C_WEEK_LIN, col, day_cell(st.C_DATE), reverse_attr(run));
  st.C_OLDDATE = st.C_DATE;
  st.C_OLD_ROW = st.C_WEEK_LIN;
  st.C_OLD_COL = col;
}

// The cursor is hidden while the picker is open; on the way out it is shown
// again and the normal colour is set.
class CalendarGuard {
 public:
  explicit CalendarGuard(run::Run& run) : run_(run) { run_.screen.show_cursor(false); }
  ~CalendarGuard() {
    run_.screen.show_cursor(true);
    run_.screen.set_color(run_.colors.COLORNORM);
  }
  CalendarGuard(const CalendarGuard&) = delete;
  CalendarGuard& operator=(const CalendarGuard&) = delete;

 private:
  run::Run& run_;
};

}  // namespace

void CAL_DISPLA(run::Run& run, CalendarState& st) {
  ui::Screen& s = run.screen;
  const ui::Attr plain = plain_attr(run);
  s.clear(1, 25, 8, 54);

  const base::Date first = *base::Date::from_ymd(st.C_DATE.year(), st.C_DATE.month(), 1);
  const std::string title =
      base::upper(base::month_name(first.month())) + " " + std::to_string(first.year());
  s.say(1, 27 + (27 - static_cast<int>(title.size())) / 2, title, plain);
  s.say(2, 27, "SUN MON TUE WED THU FRI SAT", plain);

  // The first row holds the days up to the first Saturday; every later
  // Sunday starts a new row.
  int row = 3;
  const int days = first.days_in_month();
  for (int i = 0; i < days; ++i) {
    const base::Date d = first + i;
    if (i > 0 && d.weekday() == 1) ++row;
    s.say(row, calendar_column(d.weekday()), day_cell(d), plain);
    if (d == st.C_DATE) st.C_WEEK_LIN = row;
  }
  st.SHOW_MONTH = month_key(first);
  highlight(run, st);
}

std::string CALENDAR(run::Run& run, base::Date start) {
  run::Proc proc(run, "CALENDAR");
  CalendarGuard guard(run);
  ui::Screen& s = run.screen;
  s.set_color(run.colors.COLORNORM);

  proc.line(1);
  s.box(0, 24, 9, 55, ui::kFrameDouble);
  CalendarState st;
  st.C_DATE = start.empty() ? run.clock.today() : start;
  CAL_DISPLA(run, st);

  proc.line(2);
  ui::PlaceGuard place(run.keys, {"CALENDAR", 2, ""});
  for (;;) {
    const int key = run.keys.wait_key_bound();
    int by = 0;
    bool always_redraw = false;
    switch (key) {
      case ui::keys::Enter:
        return st.C_DATE.mdy();
      case ui::keys::Esc:
        return std::string(8, ' ');
      case ui::keys::Left:
        by = -1;
        break;
      case ui::keys::Right:
        by = 1;
        break;
      case ui::keys::Up:
        by = -7;
        break;
      case ui::keys::Down:
        by = 7;
        break;
      case ui::keys::PgUp:
        by = -30;
        always_redraw = true;
        break;
      case ui::keys::PgDn:
        by = 30;
        always_redraw = true;
        break;
      case ui::keys::Home:
        by = -365;
        always_redraw = true;
        break;
      case ui::keys::End:
        by = 365;
        always_redraw = true;
        break;
      default:
        continue;
    }
    const base::Date next = st.C_DATE + by;
    if (next.empty()) continue;  // before the first day the calendar knows
    st.C_DATE = next;
    if (always_redraw || month_key(next) != st.SHOW_MONTH) {
      CAL_DISPLA(run, st);
      continue;
    }
    // Within the month the week row follows the move.
    if (key == ui::keys::Up || (key == ui::keys::Left && next.weekday() == 7)) --st.C_WEEK_LIN;
    if (key == ui::keys::Down || (key == ui::keys::Right && next.weekday() == 1)) ++st.C_WEEK_LIN;
    s.say(st.C_OLD_ROW, st.C_OLD_COL, day_cell(st.C_OLDDATE), plain_attr(run));
    highlight(run, st);
  }
}

}  // namespace entry
