/*
 * Prints what opens a month: for the first month of a run the three-month page, the month grid and
 * the past self-imposed deadlines, for later months the grid alone. month_opening fixes that order
 * and TCODE2 chooses between the two cases. Both calendars ask day_marks about each day, and that
 * moves the record pointer of REMCAL, so the table's position does not survive a calendar. The row
 * returned by the grid, plus two, becomes m.prow, which CODE2 and CODE3 then carry down the page.
 */
#include "docket/month_pages.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "docket/court_days.h"
#include "docket/printout.h"

namespace docket {

namespace {

data::Area& docket_table(run::Run& run) {
  return run.db["REMCAL"];
}

// Whether a day has a critical deadline, and whether it has a
// self-imposed one.
struct DayMarks {
  bool critical = false;
  bool self_imposed = false;
};

// Reads every entry of the day, because the two marks may sit on different ones. The loop relies
// on date order to find them side by side, and stops at the first entry of another day or at end
// of file.
DayMarks day_marks(data::Area& remcal, base::Date day) {
  DayMarks marks;
  if (!remcal.seek(day.dtos())) return marks;
  for (; !remcal.eof() && remcal.date("DAY") == day; remcal.skip()) {
    marks.critical = marks.critical || is_critical(remcal);
    marks.self_imposed = marks.self_imposed || is_self_imposed(remcal);
  }
  return marks;
}

std::string day_number(base::Date d) {
  return base::pad_left(std::to_string(d.day()), 2);
}

// Holds only for the first of a month: March 1 plus 31 days is April 1, but January 31 plus 31
// days would skip February.
base::Date next_month(base::Date first) {
  return first + first.days_in_month();
}

// The grid's frame line: "|", 44 dashes, "|".
const std::string kGridRule = "|" + std::string(44, '-') + "|";

// Column of a day number in the grid, by weekday (1 = Sunday).
constexpr std::array<int, 8> kGridColumn{0, 4, 10, 16, 22, 28, 34, 40};

}  // namespace

// ------------------------------------------------------------ three months

void VARO(run::Run& run) {
  Printout p(run);
  p.say(4, 25, "CALENDAR FOR NEXT THREE MONTHS", p.wide());
  p.say(5, 21, "(critical dates are marked with '<>')", p.narrow());
  CAL1_DISPL(run, run.clock.today());
  p.eject();
}

void CAL1_DISPL(run::Run& run, base::Date today) {
  Printout p(run);
  data::Area& remcal = docket_table(run);
  int w = 10;
  base::Date month = first_of_month(today);
  for (int i = 0; i < 3; ++i, month = next_month(month)) {
    const std::string name =
        base::upper(base::month_name(month.month())) + " " + std::to_string(month.year());
    p.say(w + 1, 27 + (27 - static_cast<int>(name.size())) / 2, name);
    p.say(w + 2, 27, "SUN MON TUE WED THU FRI SAT");
    int row = w + 3;
    for (base::Date d = month; d <= last_of_month(month); d = d + 1) {
      if (d.weekday() == 1 && d.day() != 1) ++row;
      const int col = 22 + 4 * d.weekday();
      if (day_marks(remcal, d).critical) {
        p.say(row, col, "<" + day_number(d) + ">", p.bold());
        p.bold_off();
      } else {
        p.say(row, col, " " + day_number(d) + " ");
      }
    }
    w = row + 3;
  }
}

// ------------------------------------------------------------ month grid

int month_grid(run::Run& run, const DocketMonth& m) {
  Printout p(run);
  data::Area& remcal = docket_table(run);
  const std::string title =
      "Calendar for " + base::month_name(m.first.month()) + ", " + std::to_string(m.first.year());
  p.say(0, (80 - static_cast<int>(title.size())) / 2 - 15, title, p.wide());
  p.say(1, 0, kGridRule, p.narrow());
  p.say(2, 0, "|");
  p.say(2, 3, " SUN   MON   TUE   WED   THU   FRI   SAT   ");
  p.say(2, 45, "|");
  p.say(2, 48, "* * indicates critical deadlines");
  p.say(3, 0, kGridRule);
  p.say(3, 48, "< > indicates dates with memos");

  // A court holiday has "HOL" under its number, in the week's spacer row,
  // and a month with one says so beside the grid.
  const CourtCalendar& court = office_calendar(run.drives);
  bool any_holiday = false;
  for (base::Date d = m.first; d <= m.last; d = d + 1)
    any_holiday = any_holiday || court.holiday(d);
  std::vector<int> holidays;  // the columns of this week's holidays

  int row = 4;
  p.say(row, 0, "|");
  // Closes a week's two rows. The holiday columns wait in a list until here, since a row above the
  // current one means the next page: printing HOL as each day comes up would throw the rest of the
  // week off the sheet.
  auto end_week = [&] {
    p.say(row, 45, "|");
    if (row == 4 && any_holiday) p.say(row, 48, "HOL under a date: court holiday");
    p.say(row + 1, 0, "|");
    for (int col : holidays) p.say(row + 1, col - 1, "HOL");
    holidays.clear();
    p.say(row + 1, 45, "|");
  };
  for (base::Date d = m.first; d <= m.last; d = d + 1) {
    const int col = kGridColumn[static_cast<size_t>(d.weekday())];
    if (court.holiday(d)) holidays.push_back(col);
    const DayMarks marks = day_marks(remcal, d);
    // The critical mark wins when a day has both kinds. Its six characters run from col - 2 to col
    // + 3, so Sunday fills 2 to 7 and Monday can start at 8.
    if (marks.critical) {
      p.say(row, col - 2, "<");
      p.say(row, col - 1, "*");
      p.say(row, col, day_number(d));
      p.say(row, col + 2, "*");
      p.say(row, col + 3, ">");
    } else if (marks.self_imposed) {
      p.say(row, col - 1, "<");
      p.say(row, col, day_number(d));
      p.say(row, col + 2, ">");
    } else {
      p.say(row, col, day_number(d));
    }
    if (d.weekday() == 7) {
      end_week();
      row += 2;
      p.say(row, 0, "|");
    }
  }
  // Closes the last week, which is empty when the month ended on a Saturday. A 31-day month
  // starting on a Saturday uses rows 4 to 14 and has its rule on 16.
  end_week();
  p.say(row + 2, 0, kGridRule);
  return row + 2;
}

// ------------------------------------------------------------ past self-imposed deadlines

namespace {

std::string_view age_heading(int days_old) {
  if (days_old > 90) return "More than 90 days old -----------";
  if (days_old > 60) return "More than 60 days old -----------";
  if (days_old > 30) return "More than 30 days old -----------";
  if (days_old > 20) return "More than 20 days old -----------";
  if (days_old > 10) return "More than 10 days old -----------";
  if (days_old > 5) return "More than 5 days old -----------";
  return "Less than 5 days old -----------";
}

}  // namespace

void CODE2(run::Run& run, DocketMonth& m) {
  Printout p(run);
  data::Area& remcal = docket_table(run);
  const base::Date today = run.clock.today();

  // 1. The title.
  p.say(m.prow, 16, "Self Imposed Deadlines That Have Not Been Erased", p.bold());
  p.bold_off();
  m.prow += 2;

  // 2. Where today stands in date order: the first of the next 60 days that
  // has an entry, or behind the last entry.
  bool placed = false;
  for (int i = 0; i < 60 && !placed; ++i) placed = remcal.seek((today + i).dtos());

  // 3. Backwards from the entry before that place.
  if (placed) {
    remcal.skip(-1);
  } else {
    // Entries may still lie further ahead than the days tried; the walk then starts among them and
    // the day < today test passes them over.
    remcal.go_bottom();
  }
  std::string_view group;
  bool listed = false;
  for (; !remcal.eof() && !remcal.bof(); remcal.skip(-1)) {
    const base::Date day = remcal.date("DAY");
    if (is_self_imposed(remcal) && day < today) {
      const std::string_view heading = age_heading(today - day);
      // Going back in time the age only grows, so entries with the same heading follow each other
      // and comparing with the last heading is enough.
      if (heading != group) {
        p.say(m.prow + 1, 3, heading, p.bold());
        p.bold_off();
        m.prow += 3;
        group = heading;
      }
      CODE3(run, m);
      listed = true;
    }
    short_list_page_test(p, m.prow);
  }

  // 4. The end.
  short_list_page_test(p, m.prow);
  if (!listed) {
    p.say(m.prow, 5, "(None)");
    m.prow += 2;
  }
}

void CODE3(run::Run& run, DocketMonth& m) {
  Printout p(run);
  short_list_entry(p, docket_table(run), m.prow, 6, office_calendar(run.drives));
}

// ------------------------------------------------------------ the opening of a month

void month_opening(run::Run& run, DocketMonth& m) {
  // The three-month page ends with an eject, so it must come before the grid, which starts at row
  // 0. TCODE2 is cleared only after its second test, or the deadline list would be lost.
  if (run.TCODE2) VARO(run);
  m.prow = month_grid(run, m) + 2;
  if (run.TCODE2) {
    CODE2(run, m);
    run.TCODE2 = false;
  }
}

}  // namespace docket
