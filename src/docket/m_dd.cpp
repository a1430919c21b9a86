// The docket display (M_DD) and its day list (M_DDD).
#include "docket/m_dd.h"

#include <algorithm>
#include <cctype>

#include "base/text.h"
#include "docket/court_days.h"
#include "docket/docket_common.h"
#include "docket/removal.h"
#include "entry/calendar.h"
#include "entry/pb1.h"
#include "run/dialogs.h"
#include "run/failure.h"
#include "ui/keys.h"

namespace docket {

namespace {

namespace keys = ui::keys;

// While the day list runs a field is left only with Enter; leaving it
// switches the confirm setting off.
class ConfirmOn {
 public:
  explicit ConfirmOn(ui::FormSettings& s) : s_(s) { s_.confirm = true; }
  ~ConfirmOn() { s_.confirm = false; }
  ConfirmOn(const ConfirmOn&) = delete;
  ConfirmOn& operator=(const ConfirmOn&) = delete;

 private:
  ui::FormSettings& s_;
};

// The last row an entry may take before the page is full.
constexpr int kFullRow = 19;

class DayList {
 public:
  DayList(run::Run& run, base::Date day)
      : run_(run),
        remcal_(run.db.current()),
        day_(day),
        count_(remcal_.reccount()),
        // Wide enough for every record number of the table.
        width_(std::max<size_t>(3, std::to_string(count_).size())) {}

  void run();

 private:
  enum class Answer { Changed, Go };
  void draw_heading();
  void show_entry(int& row);
  Answer prompt(bool final);
  void change_time();

  run::Run& run_;
  data::Area& remcal_;
  base::Date day_;
  uint32_t count_;  // the highest record number that may be marked
  size_t width_;
};

void DayList::draw_heading() {
  ui::Screen& s = run_.screen;
  s.clear(0, 0, 23, 79);
  s.box(0, 0, 23, 79, ui::kFrameDouble);
  s.say(1, 1, "Del  Rec. #    Time   Day       Event                              File#");
  s.say(2, 1, std::string(78, '\xC4'));
  // A day that is no court day says so in the frame above the heading
  // (" Sun 02/28/27: SUN "), where no clearing of the list reaches.
  if (const std::string mark = office_calendar(run_.drives).mark(day_, 50); !mark.empty())
    s.say(0, 3, " " + weekday_date(day_) + ": " + mark + " ");
}

// One entry from `row`, and its second line below when it has one; `row`
// moves past it.
void DayList::show_entry(int& row) {
  ui::Screen& s = run_.screen;
  if (remcal_.deleted()) s.say(row, 1, "*");
  s.say(row, 5, std::to_string(remcal_.recno()));
  s.say(row, 15, remcal_.str("TIME"));
  s.say(row, 22, remcal_.date("DAY").mdy());
  s.say(row, 32, remcal_.str("EVENT1"));
  s.say(row, 67, remcal_.str("FILE_NMBR"));
  const std::string second = remcal_.str("EVENT2");
  if (!base::trim(second).empty()) s.say(++row, 32, second);
  ++row;
}

// The prompt under a full page or after the day's last entry: a record
// number marks that record, "C" asks for one to unmark, anything else goes
// on (Esc too: it leaves the entry blank).  The entry starts blank each
// time, so that Enter always goes on.
DayList::Answer DayList::prompt(bool final) {
  ui::Screen& s = run_.screen;
  s.say(20, 1,
        final ? "  Enter the Rec. No. of the entry to delete, (cr) to continue"
              : "  Enter the Rec. No. of the entry to delete or (CR) TO CONTINUE");
  s.say(21, 1, "  or enter 'c' to correct a deletion (undelete).");
  s.say(22, 1, "  or 't' to change the time of an entry.");
  std::string mark(width_, ' ');
  read_form(run_, {ui::field(21, 50, "MDEL", &mark).picture("@!")});
  const std::string answer = base::trim(mark);
  if (answer == "T") {
    change_time();
    s.clear(3, 1, 22, 78);
    return Answer::Changed;
  }
  if (answer == "C") {
    s.clear(22, 1, 22, 78);
    s.say(22, 1, "  Enter Rec. No. to undelete.");
    std::string back(width_, ' ');
    read_form(run_, {ui::field(22, 31, "MUNDEL", &back)});
    const uint32_t n = record_number(back);
    if (n >= 1 && n <= remcal_.reccount()) {
      remcal_.go_to(n);
      remcal_.recall();
    }
    s.clear(3, 1, 22, 78);
    return Answer::Changed;
  }
  const uint32_t n = record_number(answer);
  s.clear(3, 1, 22, 78);
  if (n >= 1 && n <= count_) {
    remcal_.go_to(n);
    remcal_.delete_record();
    return Answer::Changed;
  }
  return Answer::Go;
}

// "T" in a prompt: a record number and its new time, typed on the 12-hour
// clock as on the Add screen (R for an untimed reminder), asked again until
// it is one; a blank number or Esc changes nothing.
void DayList::change_time() {
  ui::Screen& s = run_.screen;
  s.clear(22, 1, 22, 78);
  s.say(22, 1, "  Enter Rec. No. to change its time.");
  std::string number(width_, ' ');
  if (read_form(run_, {ui::field(22, 38, "MRECNO", &number)}) == keys::Esc) return;
  const uint32_t n = record_number(number);
  if (n < 1 || n > remcal_.reccount()) return;
  std::string time(5, ' ');
  s.say(22, 44, "New time:");
  for (;;) {
    if (read_form(run_, {ui::field(22, 54, "MNEWTIME", &time).picture("!!:!!")}) == keys::Esc)
      return;
    if (time_text_ok(time)) break;
    time = std::string(5, ' ');
  }
  remcal_.go_to(n);
  const std::string code = time_code(time);
  remcal_.replace("TIME", code);
  run::store_changes(run_);
}

void DayList::run() {
  run::Proc proc(run_, "M_DDD");
  ui::PlaceGuard place(run_.keys, ui::WaitPlace{"M_DDD", 2, ""});
  {
    ConfirmOn confirm(run_.forms);
    for (bool shown = false; !shown;) {
      draw_heading();
      int row = 4;
      Answer page = Answer::Go;
      for (remcal_.seek(day_.dtos()); !remcal_.eof() && remcal_.date("DAY") == day_;
           remcal_.skip()) {
        show_entry(row);
        if (row < kFullRow) continue;
        page = prompt(false);
        if (page == Answer::Changed) break;
        row = 4;
      }
      if (page == Answer::Go) page = prompt(true);
      shown = page != Answer::Changed;
    }
  }

  proc.line(3);
  if (any_marked(remcal_)) {
    ui::Screen& s = run_.screen;
    s.clear(3, 1, 22, 78);
    s.box(7, 15, 12, 50, ui::kFrameDouble);
    if (confirm_removal(run_, 17)) {
      remove_marked(run_, "Standby ******* Deleting files");
    } else {
      unmark_all(remcal_);
    }
  }
  run_.screen.restore(run_.SCR_LOGO);
}

}  // namespace

uint32_t record_number(std::string_view text) {
  const std::string t = base::trim(text);
  if (t.empty() || t.size() > 9) return 0;
  for (char c : t)
    if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
  return static_cast<uint32_t>(std::stoul(t));
}

void M_DDD(run::Run& run, base::Date M_DDMDATE) {
  DayList list(run, M_DDMDATE);
  list.run();
}

void M_DD(run::Run& run) {
  run::Proc proc(run, "M_DD");
  ui::PlaceGuard place(run.keys, ui::WaitPlace{"M_DD", 2, ""});
  ui::Screen& s = run.screen;
  s.restore(run.SCR_BACK_G);
  for (;;) {
    s.clear(7, 20, 13, 55);
    s.box(7, 20, 13, 55, ui::kFrameDouble);
    s.say(8, 22, "Enter the date, \x18 to see");
    s.say(9, 22, "calendar or ESC to exit : ");
    std::string text(8, ' ');
    const int k = read_form(run, {ui::field(10, 22, "M_DDMDATE", &text).picture("99/99/99")}, true);
    if (k == keys::Esc) break;
    if (k == keys::Up) {
      {
        run::ScreenGuard whole(s);
        text = entry::CALENDAR(run, run.clock.today());
      }
      s.say(10, 22, text);
    }
    // The date as the Add screen takes it; a blank text, or one that names
    // no day, is the empty date, and finds the entries that have no date.
    proc.line(4);
    const base::Date day = entry::entry_date(text);
    if (!run.db.current().seek(day.dtos())) {
      s.clear(8, 21, 12, 54);
      s.say(8, 22, "*** No entries for that date ***");
      s.say(9, 22, "    Hit any key to continue");
      run.keys.wait_key_bound();
      continue;
    }
    run::ScreenGuard whole(s);
    M_DDD(run, day);
  }
  s.restore(run.SCR_LOGO);
}

}  // namespace docket
