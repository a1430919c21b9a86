/*
 * Places text and control codes on the run's printer by row and column, and turns dates and stored
 * time codes into the wording of the docket lists. short_list_entry puts the two together: it
 * reads the current table record, prints it through a Printout and advances the caller's row,
 * ejecting when the page is full.
 */
#include "docket/printout.h"

#include "base/text.h"
#include "printer/printer_setup.h"
#include "ui/print_device.h"

namespace docket {

bool is_untimed(std::string_view time_code) {
  return time_code.substr(0, 3) == "REM";
}

std::string clock_time(std::string_view time_code) {
  const int hour = text_value(base::substr(time_code, 1, 2));
  // Hour 12 stays as stored, so "12:30" is unchanged while "15:05" becomes "3:05".
  if (hour <= 12) return std::string(time_code);
  return std::to_string(hour - 12) + ":" + base::substr(time_code, 4, 2);
}

std::string list_time(std::string_view time_code) {
  if (text_value(base::substr(time_code, 1, 2)) <= 12) return std::string(time_code);
  return " " + clock_time(time_code);
}

std::string day_heading(base::Date d) {
  return base::weekday_name(d.weekday()) + ", " + base::month_name(d.month()) + " " +
         std::to_string(d.day());
}

base::Date first_of_month(base::Date d) {
  return d - (d.day() - 1);
}

base::Date last_of_month(base::Date d) {
  return d + (d.days_in_month() - d.day());
}

bool seek_first_dated(data::Area& remcal, base::Date from, base::Date to) {
  for (base::Date d = from; d <= to; d = d + 1) {
    if (remcal.seek(d.dtos())) return true;
  }
  return false;
}

void Printout::say(int row, int col, std::string_view text) {
  run_.printer.say(row, col, text);
}

void Printout::say(int row, int col, std::string_view text, const std::string& codes) {
  // The empty text moves the head first, so the codes take effect at the text and not across the
  // gap before it.
  run_.printer.say(row, col, "");
  this->codes(codes);
  run_.printer.out(text);
}

void Printout::out(std::string_view text) {
  run_.printer.out(text);
}

void Printout::dashes(int row, int from, int to) {
  // A reversed range prints nothing; cast to size_t, its negative length would become huge.
  if (to >= from) say(row, from, base::repeat('-', static_cast<size_t>(to - from + 1)));
}

void Printout::codes(const std::string& bytes) {
  if (!bytes.empty()) printer::PRINTCODES(run_, bytes);
}

void Printout::eject() {
  run_.printer.eject();
}

int Printout::col() const {
  return run_.printer.pcol();
}

std::string notes_dashes(const CourtCalendar& court, base::Date day, size_t width) {
  const std::string mark = court.mark(day, width - 1);
  if (mark.empty()) return std::string(width, '-');
  // "SUN" in 17 places gives 3 letters, a blank and 13 dashes. The mark must not exceed width - 1,
  // or the unsigned count wraps.
  return mark + " " + std::string(width - mark.size() - 1, '-');
}

void short_list_page_test(Printout& p, int& prow) {
  if (prow >= 50) {
    p.eject();
    prow = 4;
  }
}

void short_list_entry(Printout& p, const data::Area& remcal, int& prow, int col,
                      const CourtCalendar& court) {
  const base::Date day = remcal.date("DAY");
  p.say(prow, col, day.mdy());
  p.say(prow, col + 10, clock_time(remcal.str("TIME")));
  p.say(prow, col + 16, remcal.str("FILE_NMBR") + " " + remcal.str("EVENT1"));
  // FILE_NMBR, a blank and EVENT1 end at col + 57; one blank, then the mark.
  if (const std::string mark = court.mark(day, static_cast<size_t>(80 - (col + 59))); !mark.empty())
    p.say(prow, col + 59, mark);
  const std::string event2 = remcal.str("EVENT2");
  if (!base::trim(event2).empty()) {
    ++prow;
    p.say(prow, col + 23, event2);
  }
  ++prow;
  // Tested only after the whole entry, so one that starts on row 49 and has an EVENT2 still prints
  // on 49 and 50.
  short_list_page_test(p, prow);
}

}  // namespace docket
