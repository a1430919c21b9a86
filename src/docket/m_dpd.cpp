// The monthly docket printout: the run dialog (M_DPD), the attorney month
// (NEWPTICK) with its critical list, and the general reminder list
// (ENDPTICK).
#include "docket/m_dpd.h"

#include <string>

#include "base/decimal.h"
#include "base/text.h"
#include "docket/printout.h"
#include "docket/ptickler.h"
#include "entry/calendar.h"
#include "entry/pb1.h"
#include "run/dialogs.h"
#include "run/failure.h"
#include "run/guards.h"
#include "ui/form.h"
#include "ui/keys.h"
#include "ui/screen.h"

namespace docket {

namespace keys = ui::keys;

namespace {

data::Area& docket_table(run::Run& run) {
  return run.db["REMCAL"];
}

const std::string kListRule = "|" + std::string(78, '-') + "|";

// ------------------------------------------------------------ the critical list

// "|--REMINDERS FOR Tuesday, March 15 ----| FILE # | NOTES -----------------|",
// bold from the date to the notes.
// A day that is no court day has its mark at the start of the notes
// dashes ("| NOTES SUN -------------|").
void critical_day_heading(Printout& p, int row, base::Date day, const CourtCalendar& court) {
  p.say(row, 0, "|");
  p.say(row, 1, "--");
  p.say(row, 4, "REMINDERS FOR " + day_heading(day), p.bold());
  p.dashes(row, p.col() + 1, 44);
  p.say(row, 45, "| FILE # | NOTES ");
  p.bold_off();
  p.out(notes_dashes(court, day, 17));
  p.say(row, 79, "|");
}

// The last print row of the attorney's critical list on a 66-line page.
constexpr int kLastCriticalRow = 64;

int entry_rows(const data::Area& remcal) {
  return base::trim(remcal.str("EVENT2")).empty() ? 1 : 2;
}

// Prints one row, or two when EVENT2 has text, and leaves prow on the next free row for the
// caller.
void critical_entry(Printout& p, const data::Area& remcal, int& prow) {
  const std::string time = remcal.str("TIME");
  p.say(prow, 0, "|");
  p.say(prow, 1, "**");
  if (is_untimed(time)) {
    p.say(prow, 5, time);
  } else {
    p.say(prow, 3, list_time(time));
  }
  p.say(prow, 9, remcal.str("EVENT1"));
  p.say(prow, 45, "|");
  p.say(prow, 47, remcal.str("FILE_NMBR"));
  p.say(prow, 54, "|");
  p.say(prow, 79, "|");
  const std::string event2 = remcal.str("EVENT2");
  if (!base::trim(event2).empty()) {
    ++prow;
    p.say(prow, 0, "|");
    p.say(prow, 9, event2);
    p.say(prow, 45, "|");
    p.say(prow, 54, "|");
    p.say(prow, 79, "|");
  }
  ++prow;
}

void critical_list(run::Run& run, DocketMonth& m) {
  Printout p(run);
  data::Area& remcal = docket_table(run);
  const CourtCalendar& court = office_calendar(run.drives);
  seek_first_dated(remcal, m.list_start, m.last);
  bool any = false;
  while (!remcal.eof() && remcal.date("DAY") <= m.last) {
    if (!is_critical(remcal)) {
      remcal.skip();
      LINELONG(run, m.prow);
      continue;
    }
    const base::Date day = remcal.date("DAY");
    critical_day_heading(p, m.prow, day, court);
    ++m.prow;
    for (; !remcal.eof() && remcal.date("DAY") == day; remcal.skip()) {
      if (!is_critical(remcal)) continue;
      // A day longer than the page goes on on the next one under its
      // heading again, before the page's last row.
      if (m.prow + entry_rows(remcal) - 1 > kLastCriticalRow) {
        p.eject();
        m.prow = 4;
        critical_day_heading(p, m.prow, day, court);
        ++m.prow;
      }
      critical_entry(p, remcal, m.prow);
    }
    any = true;
    LINELONG(run, m.prow);
  }
  if (any) {
    p.say(m.prow, 0, kListRule);
  } else {
    p.say(m.prow + 1, 24, "NO CRITICAL DATES FOR THIS MONTH");
  }
}

// ------------------------------------------------------------ the run dialog

enum class Form { Attorney, Secretary };

struct RunChoice {
  base::Date start;
  int months = 3;
  Form form = Form::Attorney;
};

class Dialog {
 public:
  explicit Dialog(run::Run& run) : run_(run), s_(run.screen) {}

  // Asks for one run; false when the user leaves.
  bool ask(RunChoice& choice) {
    if (!ask_date(choice)) return false;

    // 2.5: the number of months.
    s_.say(9, 17, "Enter total number of months to print");
    s_.say(10, 17, "including this one - (normally this");
    s_.say(11, 17, "will be three (3))   --> ESC to quit");
    base::Decimal months = base::Decimal::from_int(3);
    if (read(11, 54, "MMONTHS", &months, "9") == keys::Esc) return false;
    // The picture allows one digit, so this is 0 to 9; M_DPD prints nothing for 0 and asks again.
    choice.months = static_cast<int>(months.whole());

    // 2.6: attorney or secretary; the answer stays for the next run.
    s_.say(12, 17, "Print calendar for (A)ttorney or (S)ecretary");
    s_.say(13, 17, "Enter (A),(S) or ESC to exit.               ");
    // The "@!" picture turns letters into capitals, so the check needs only "A" and "S".
    if (read(12, 62, "MAS", &form_, "@!", {}, [this] { return form_ == "A" || form_ == "S"; }) ==
        keys::Esc)
      return false;
    choice.form = form_ == "S" ? Form::Secretary : Form::Attorney;

    // 2.7: the printer.
    s_.say(14, 17, "Position printer and hit any key ");
    s_.show_cursor(false);
    const int ready = run_.keys.wait_key_bound();
    s_.show_cursor(true);
    if (ready == keys::Esc) return false;
    // Remembered only now, so a run given up at an earlier question does not replace the previous
    // date.
    previous_ = choice.start;
    return true;
  }

  void show_printing(const DocketMonth& m) {
    s_.clear(15, 17, 15, 64);
    s_.say(15, 17, "Printing from " + m.list_start.mdy() + " to " + m.last.mdy());
  }

 private:
  // 2.1 to 2.4: the frame and the start date, asked again while it is out
  // of range (or names a day its month does not have).
  bool ask_date(RunChoice& choice) {
    for (;;) {
      s_.restore(run_.SCR_BACK_G);
      s_.clear(5, 15, 18, 65);
      s_.box(5, 15, 18, 65, ui::kFrameDouble);
      s_.say(7, 17, "Enter date as mm/dd/yy, \x18 for calendar,");
      s_.say(8, 17, "(CR) for previous date or ESC to exit ");
      std::string mdate = "  /  /  ";
      const int key = read(8, 56, "MDATE", &mdate, "99/99/99", {keys::Up, keys::Down});
      if (key == keys::Up || key == keys::Down) {
        std::string picked;
        {
          run::ScreenGuard whole(s_);
          picked = entry::CALENDAR(run_, run_.clock.today());
        }
        if (base::trim(picked).empty()) return false;
        mdate = picked;
        s_.say(8, 56, mdate);
      } else if (key == keys::Esc) {
        return false;
      }
      // Enter on the blank entry takes the start date of the run before.
      if (mdate == "  /  /  " && !previous_.empty()) {
        mdate = previous_.mdy();
        s_.say(8, 56, mdate);
      }
      // Typed, picked and recalled dates all pass this one check; a blank entry with no earlier
      // run gives the empty date and is asked again.
      choice.start = entry::entry_date(mdate);
      if (!choice.start.empty()) return true;
    }
  }

  int read(int row, int col, const char* name, ui::FieldTarget target, const char* picture,
           std::vector<int> exit_keys = {}, std::function<bool()> valid = {}) {
    ui::Form form(s_, run_.keys, run_.forms);
    form.add(ui::field(row, col, name, target)
                 .picture(picture)
                 .exits(std::move(exit_keys))
                 .valid(std::move(valid)));
    return form.read().exit_key;
  }

  run::Run& run_;
  ui::Screen& s_;
  std::string form_ = "A";
  base::Date previous_;
};

// The months of one run, from its start date: the first month's lists
// begin at the start date, every later month's on its first day.
template <typename Print>
void each_month(Dialog& dialog, const RunChoice& choice, Print print) {
  // A start of March 15 with 3 months gives March 15 to 31, April 1 to 30 and May 1 to 31, while
  // first is March 1 for the first of them. The next start is taken from m.last, so print must
  // leave that field alone. prow is carried along between months.
  DocketMonth m;
  m.list_start = choice.start;
  for (int i = 0; i < choice.months; ++i) {
    m.first = first_of_month(m.list_start);
    m.last = last_of_month(m.list_start);
    dialog.show_printing(m);
    print(m);
    m.list_start = m.last + 1;
  }
}

}  // namespace

void M_DPD(run::Run& run) {
  run::Proc proc(run, "M_DPD");
  ui::PlaceGuard place(run.keys, ui::WaitPlace{"M_DPD", 1, ""});
  data::Area& remcal = docket_table(run);
  // The lists stop at the first date past the month's end, which is right only in date order.
  run::OrderGuard by_date(remcal, 1);
  ui::Screen& s = run.screen;
  Dialog dialog(run);
  RunChoice choice;
  while (dialog.ask(choice)) {
    proc.line(8);
    if (choice.months > 0) {
      run::PrintJob job(run);
      each_month(dialog, choice, [&](DocketMonth& m) {
        s.show_cursor(false);
        if (choice.form == Form::Attorney) {
          NEWPTICK(run, m);
        } else {
          PTICKLER(run, m);
        }
        s.show_cursor(true);
      });
      run.TCODE2 = true;
      proc.line(10);
      // The attorney run goes through the months twice: first all the calendars with their
      // critical lists, then all the reminder lists. each_month starts afresh from choice.start
      // for the second pass.
      if (choice.form == Form::Attorney)
        each_month(dialog, choice, [&](DocketMonth& m) { ENDPTICK(run, m); });
    }
    run.TCODE2 = true;
  }
  s.restore(run.SCR_LOGO);
}

void NEWPTICK(run::Run& run, DocketMonth& m) {
  Printout p(run);
  month_opening(run, m);
  m.prow += 3;
  const std::string title = "REMINDER CALANDER FOR " + base::rtrim(run.firm.M_NAME8);
  // Trailing blanks of the name are cut first because they would pull the title left; a title of
  // 30 characters starts at (80 - 30) / 2 = 25.
  p.say(m.prow, (80 - static_cast<int>(title.size())) / 2, title, p.bold());
  p.say(m.prow, 65, "page 1");
  p.bold_off();
  m.prow += 4;
  critical_list(run, m);
  p.eject();
}

void ENDPTICK(run::Run& run, DocketMonth& m) {
  Printout p(run);
  data::Area& remcal = docket_table(run);
  seek_first_dated(remcal, m.list_start, m.last);
  p.say(4, 14,
        "GENERAL REMINDER TICKLERS FOR THE MONTH OF " + base::month_name(m.first.month()) +
            base::pad_left(std::to_string(m.first.year()), 5),
        p.bold());
  p.bold_off();
  p.say(5, 0, std::string(79, '-'));
  m.prow = 9;
  const CourtCalendar& court = office_calendar(run.drives);
  base::Date listed;
  for (; !remcal.eof() && remcal.date("DAY") <= m.last; remcal.skip()) {
    if (is_critical(remcal)) continue;
    const base::Date day = remcal.date("DAY");
    if (day != listed) p.say(m.prow, 1, base::weekday_name(day.weekday()));
    listed = day;
    p.say(m.prow, 11, day.mdy());
    const std::string time = remcal.str("TIME");
    if (is_untimed(time)) {
      p.say(m.prow, 22, base::rtrim(time));
    } else {
      p.say(m.prow, 20, list_time(time));
    }
    p.say(m.prow, p.col() + 1, remcal.str("EVENT1"));
    p.say(m.prow, p.col() + 1, remcal.str("FILE_NMBR"));
    // A date that is no court day: its mark in the columns after FILE_NMBR.
    if (const std::string mark = court.mark(day, 11); !mark.empty()) p.say(m.prow, 69, mark);
    const std::string event2 = remcal.str("EVENT2");
    if (!base::trim(event2).empty()) {
      ++m.prow;
      p.say(m.prow, 26, event2);
    }
    ++m.prow;
    LINELONG(run, m.prow);
  }
  p.eject();
}

// Row 56 is still used: a reminder there puts its second line on 57, prow becomes 58, and the page
// is ejected with printing resumed at row 4.
void LINELONG(run::Run& run, int& prow) {
  if (prow > 56) {
    run.printer.eject();
    prow = 4;
  }
}

}  // namespace docket
