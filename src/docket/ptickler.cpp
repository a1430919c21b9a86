// The secretary's month list (PTICKLER) with its page break (ENDOFPAGE)
// and half-hour marks (LENGTH1).
#include "docket/ptickler.h"

#include <optional>
#include <string>
#include <utility>

#include "base/decimal.h"
#include "base/text.h"
#include "docket/printout.h"

namespace docket {

namespace {

data::Area& docket_table(run::Run& run) {
  return run.db["REMCAL"];
}

// A list row past 53 ends the page.
constexpr int kLastListRow = 53;
// A half-hour mark past row 55 goes on the next page.
constexpr int kLastMarkRow = 55;

const std::string kClosingLine = "|" + std::string(78, '-') + "|";
constexpr std::string_view kContinued = "<=== Continued on next page ===>";
constexpr std::string_view kTicks = "  |  |  |  |  |  |  |  |  |";
constexpr std::string_view kUnderline = "  _  _  _  _  _  _  _  _  _";

// A row of the box with nothing in it: "|" at columns 0, 45, 54 and 79.
void bar_row(Printout& p, int row) {
  p.say(row, 0, "|");
  p.say(row, 45, "|");
  p.say(row, 54, "|");
  p.say(row, 79, "|");
}

// The head of a continued page.
void memos_continued(Printout& p, const SecretaryPage& page) {
  p.say(5, 9,
        "<=== Memos continued for " + base::month_name(page.memo_day.month()) + " " +
            std::to_string(page.memo_day.day()));
  p.say(5, 65, "page " + std::to_string(page.page));
}

// "REMINDERS FOR " (or "NO REMINDERS  ") and the date in bold from column 4.
void day_title(Printout& p, int row, std::string_view prefix, base::Date day) {
  p.say(row, 4, prefix);
  p.say(row, p.col(), day_heading(day), p.bold());
  p.bold_off();
}

// Hour and minutes of a clock time code "hh:mm"; none for an untimed
// reminder or a code that is no clock time.
std::optional<std::pair<int, int>> clock_of(std::string_view code) {
  auto digit = [&](size_t i) { return i < code.size() && code[i] >= '0' && code[i] <= '9'; };
  if (!digit(0) || !digit(1) || code.size() < 5 || code[2] != ':' || !digit(3) || !digit(4))
    return std::nullopt;
  return std::pair((code[0] - '0') * 10 + (code[1] - '0'), (code[3] - '0') * 10 + (code[4] - '0'));
}

std::string two_digits(int n) {
  return n < 10 ? "0" + std::to_string(n) : std::to_string(n);
}

class SecretaryList {
 public:
  SecretaryList(run::Run& run, DocketMonth& m)
      : run_(run), p_(run), remcal_(docket_table(run)), m_(m), page_{m, 1, base::Date()} {}

  void print() {
    int& R = m_.prow;
    // 2 to 5: the title and the legend.
    const std::string title = "REMINDER CALENDAR FOR " + base::rtrim(run_.firm.M_NAME8);
    p_.say(R + 2, (80 - static_cast<int>(title.size())) / 2, title);
    p_.say(R + 2, 65, "page 1");
    p_.say(R + 3, 0, kClosingLine);
    p_.say(R + 4, 0, "|");
    p_.say(R + 4, 2, "(**) = critical deadline", p_.bold());
    p_.bold_off();
    p_.say(R + 4, 28, "(*) = self imposed deadline");
    p_.say(R + 4, 57, "( ) = reminder only");
    p_.say(R + 4, 79, "|");
    p_.say(R + 5, 0, kClosingLine);

    // 6 to 9: the first day heading, with the notes column.
    R += 3;
    p_.say(R + 5, 0, "|");
    p_.say(R + 5, 1, "--");
    const bool found = seek_first_dated(remcal_, m_.list_start, m_.last);
    page_.memo_day = found ? remcal_.date("DAY") : m_.list_start;
    day_title(p_, R + 5, found ? "REMINDERS FOR " : "NO REMINDERS  ", page_.memo_day);
    p_.dashes(R + 5, p_.col() + 1, 44);
    p_.say(R + 5, 45, "| FILE # | NOTES", p_.bold());
    p_.bold_off();
    // A day that is no court day has its mark among the notes dashes.
    p_.say(R + 5, p_.col(), "-" + notes_dashes(court_, page_.memo_day, 17));
    p_.say(R + 5, 79, "|");
    R += 6;
    bar_row(p_, R);
    R += 1;

    // 10: the entries.
    while (!remcal_.eof() && remcal_.date("DAY") <= m_.last) {
      const int day = remcal_.date("DAY").day();
      page_.memo_day = remcal_.date("DAY");
      entry();
      if (remcal_.num("LENGTH") > base::Decimal()) LENGTH1(run_, page_);
      remcal_.skip();
      const bool in_month = !remcal_.eof() && remcal_.date("DAY") <= m_.last;
      if (in_month) page_.memo_day = remcal_.date("DAY");
      if (!remcal_.eof() && !in_month) {
        // 10.7: the month's last entry.
        bar_row(p_, R + 1);
        bar_row(p_, R + 2);
        bar_row(p_, R + 3);
        p_.say(R + 4, 0, kClosingLine);
        R += 4;
        if (R > kLastListRow) break_page(1);
        break;
      }
      // 10.8
      if (R > kLastListRow) break_page(1);
      R += 1;
      if (in_month && remcal_.date("DAY").day() == day) {
        if (R > kLastListRow) break_page(0);
        continue;
      }
      bar_row(p_, R);
      bar_row(p_, R + 1);
      bar_row(p_, R + 2);
      R += 2;
      if (R > kLastListRow) break_page(1);
      if (remcal_.eof()) {
        p_.say(R + 1, 0, kClosingLine);
        break;
      }
      bar_row(p_, R);
      R += 1;
      if (R > kLastListRow) break_page(0);
      p_.say(R, 0, "|");
      p_.say(R, 1, "--");
      day_title(p_, R, "REMINDERS FOR ", remcal_.date("DAY"));
      p_.dashes(R, p_.col() + 1, 61);
      p_.say(R, 62, notes_dashes(court_, remcal_.date("DAY"), 17));
      p_.say(R, 79, "|");
      R += 1;
      bar_row(p_, R);
      R += 1;
    }

    // 11
    p_.eject();
  }

 private:
  // The kind mark, time and EVENT1, FILE_NMBR and EVENT2 of the current
  // entry; a critical deadline in bold.
  void entry() {
    int& R = m_.prow;
    const bool critical = is_critical(remcal_);
    p_.say(R, 0, "|");
    if (critical) {
      p_.say(R, 1, "**", p_.bold());
    } else if (is_self_imposed(remcal_)) {
      p_.say(R, 2, "*");
    }
    const std::string time = remcal_.str("TIME");
    if (is_untimed(time)) {
      p_.say(R, 5, time);
    } else {
      p_.say(R, 3, list_time(time));
    }
    p_.say(R, 9, remcal_.str("EVENT1"));
    p_.bold_off();
    const std::string event2 = remcal_.str("EVENT2");
    p_.say(R, 45, "|");
    p_.say(R, 47, remcal_.str("FILE_NMBR"), critical ? p_.bold() : std::string());
    p_.bold_off();
    p_.say(R, 54, "|");
    p_.say(R, 79, "|");
    if (!base::trim(event2).empty()) {
      R += 1;
      p_.say(R, 0, "|");
      p_.say(R, 9, event2, critical ? p_.bold() : std::string());
      p_.bold_off();
      p_.say(R, 45, "|");
      p_.say(R, 54, "|");
      p_.say(R, 79, "|");
    }
  }

  // A page break `down` rows below the print row.
  void break_page(int down) {
    m_.prow += down;
    ENDOFPAGE(run_, page_);
  }

  run::Run& run_;
  Printout p_;
  data::Area& remcal_;
  DocketMonth& m_;
  SecretaryPage page_;
  const CourtCalendar& court_ = office_calendar(run_.drives);
};

}  // namespace

void PTICKLER(run::Run& run, DocketMonth& m) {
  month_opening(run, m);
  SecretaryList(run, m).print();
}

void ENDOFPAGE(run::Run& run, SecretaryPage& page) {
  Printout p(run);
  int& R = page.m.prow;
  p.say(R, 0, kClosingLine);
  p.say(R + 2, 9, kContinued);
  p.eject();
  page.page += 1;
  memos_continued(p, page);
  R = 7;
}

void LENGTH1(run::Run& run, SecretaryPage& page) {
  Printout p(run);
  data::Area& remcal = docket_table(run);
  int& R = page.m.prow;
  const auto start = clock_of(remcal.str("TIME"));
  int hour = start ? start->first : 0;
  int minutes = start ? start->second + 30 : 0;
  for (base::Decimal remaining = remcal.num("LENGTH"); remaining > base::Decimal();
       remaining = remaining - base::Decimal::from_cents(50)) {
    R += 1;
    if (R > kLastMarkRow) {
      bar_row(p, R);
      bar_row(p, R + 1);
      bar_row(p, R + 2);
      R += 2;
      p.say(R + 2, 9, kContinued);
      p.eject();
      page.page += 1;
      memos_continued(p, page);
      R = 7;
    }
    p.say(R, 0, "|");
    if (minutes >= 60) {
      hour += 1;
      minutes -= 60;
    }
    // An untimed reminder has no start time: its marks show none.
    if (start) {
      p.say(R, 3,
            (hour > 12 ? base::pad_left(std::to_string(hour - 12), 2) : two_digits(hour)) + ":" +
                two_digits(minutes));
    }
    p.say(R, 10, kTicks);
    p.say(R, 45, "|");
    p.say(R, 54, "|");
    p.say(R, 79, "|");
    minutes += 30;
  }
  p.say(R, 10, kUnderline);
}

}  // namespace docket
