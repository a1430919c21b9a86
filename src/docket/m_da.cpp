// The Add screen.  Each entry passes date, file number, time, length, the
// two event lines (or the case name of a trial), the confirmation and the
// kind question, and is then saved: one record, a critical deadline with
// its advance reminders, or the trial set.
#include "docket/m_da.h"

#include <algorithm>
#include <array>
#include <vector>

#include "base/text.h"
#include "docket/court_days.h"
#include "docket/docket_common.h"
#include "entry/calendar.h"
#include "entry/pb1.h"
#include "entry/pick_lists.h"
#include "run/dialogs.h"
#include "run/failure.h"
#include "ui/keys.h"
#include "ui/lightbar.h"

namespace docket {

namespace {

namespace keys = ui::keys;

// How a step ended: go on, start the entry again at its date, or leave.
enum class Step { Next, Again, Leave };

bool up_or_down(int key) {
  return key == keys::Up || key == keys::Down;
}

// The days before a critical deadline on which its reminders fall, in the
// order they are appended.
constexpr std::array<int, 3> kReminderDays{2, 5, 7};

struct Preparation {
  int days;
  const char* event1;
};
constexpr std::array<Preparation, 6> kPreparations{{
    {5, "PREPARE MOTION IN LIMINE RE:"},
    {7, "PREPARE TRIAL NOTEBOOK RE:"},
    {11, "MUST AMEND PETITION NOW RE:"},
    {30, "PREPARE SPECIAL ISSUES RE:"},
    {40, "MUST SUPPLEMENT DISCOVERY RE:"},
    {60, "TWO MONTHS UNTIL TRIAL RE:"},
}};

// EVENT2's width: a moved entry's note goes after its text only up to it.
constexpr size_t kEvent2Width = 33;

// What the Add screen says in the free row under the event lines (row 10)
// after an entry whose computed dates fall on days that are no court day:
// "Not court days: 05/25/25 SUN" or, with court days = move, "Moved to
// court days: 05/25/25 SUN->05/23/25"; cut to the frame with "...".
std::string placed_note(const std::vector<Placed>& placed, bool move) {
  std::string items;
  for (const Placed& p : placed) {
    if (p.mark.empty()) continue;
    const std::string what = p.mark.rfind("HOLIDAY", 0) == 0 ? "HOLIDAY" : p.mark;
    items += (items.empty() ? "" : ", ") + p.computed.mdy() + " " + what +
             (p.moved() ? "->" + p.day.mdy() : "");
  }
  if (items.empty()) return "";
  std::string note = (move ? "Moved to court days: " : "Not court days: ") + items;
  constexpr size_t kRoom = 56;
  if (note.size() > kRoom) note = note.substr(0, kRoom - 3) + "...";
  return note;
}

// Whether the office has no casefile yet (the client list is empty).
bool no_casefiles(const run::Run& run) {
  return std::all_of(run.A1.begin(), run.A1.end(),
                     [](const std::string& line) { return base::trim(line).empty(); });
}

class AddScreen {
 public:
  explicit AddScreen(run::Run& run) : run_(run) {}
  void run();

 private:
  void start_entry();
  Step ask_date();
  Step ask_file();
  Step ask_time();
  Step ask_length();
  Step ask_events();
  Step confirm();
  Step ask_kind();
  void save();
  void append_with_reminders();

  void show_date_mark();

  run::Run& run_;
  AddValues v_;
  std::string note_;  // shown under the event lines at the next entry's start
};

// 2.1 The screen of one entry, with the values carried over shown.
void AddScreen::start_entry() {
  v_.FMLENGTH = base::Decimal();
  v_.FMEVENT1 = std::string(35, ' ');
  v_.FMEVENT2 = std::string(35, ' ');
  // A trial begun on an entry that was then declined is not a trial of the
  // next one.
  v_.FMCRITICAL = " ";
  ui::Screen& s = run_.screen;
  s.say(1, 25, "REMINDER CALANDER INPUT SCREEN");
  s.clear(2, 12, 11, 71);
  s.box(2, 12, 11, 71, ui::kFrameDouble);
  s.say(4, 23, "DATE:");
  s.say(4, 48, "File No.:");
  s.say(6, 23, "TIME:");
  s.say(6, 46, "Length or (cr)");
  s.say(8, 22, "EVENT:");
  s.say(4, 29, v_.FMDATE);
  s.say(4, 58, v_.FMFILE_NMBR);
  s.say_picture(6, 29, v_.FMTIME, "!!:!!");
  show_date_mark();
  if (!note_.empty()) s.say(10, 14, note_);
  note_.clear();
}

// A date that is no court day is marked after the date entry ("SUN",
// "HOLIDAY"), in the blank columns before "File No.:".
void AddScreen::show_date_mark() {
  const base::Date d = entry::entry_date(v_.FMDATE);
  run_.screen.say(4, 38, base::pad(office_calendar(run_.drives).mark(d, 9), 9));
}

// 2.2 The date, typed or picked from the calendar.  A date out of range, or
// one that names no real day, starts the entry again with the text shown.
Step AddScreen::ask_date() {
  const int k = read_form(run_, {ui::field(4, 29, "FMDATE", &v_.FMDATE).picture("99/99/99")}, true);
  if (k == keys::Esc) return Step::Leave;
  if (up_or_down(k)) {
    std::string picked;
    {
      run::ScreenGuard whole(run_.screen);
      picked = entry::CALENDAR(run_, run_.clock.today());
    }
    if (base::trim(picked).empty()) return Step::Leave;
    v_.FMDATE = picked;
  }
  v_.date = entry::entry_date(v_.FMDATE);
  if (v_.date.empty()) return Step::Again;
  run_.screen.say(4, 29, v_.FMDATE);
  show_date_mark();
  return Step::Next;
}

// 2.3 The file number, typed or picked from the client list; it is not
// looked up in the casefiles.
// Up or Down in an office without casefiles says so and reads the number
// again.
Step AddScreen::ask_file() {
  int k = 0;
  for (;;) {
    k = read_form(run_, {ui::field(4, 58, "FMFILE_NMBR", &v_.FMFILE_NMBR).width(6)}, true);
    if (!up_or_down(k) || !no_casefiles(run_)) break;
    run_.screen.say(5, 48, "No casefiles yet");
  }
  run_.screen.say(5, 48, std::string(16, ' '));
  if (k == keys::Esc) return Step::Leave;
  if (up_or_down(k)) {
    const std::string picked = entry::pick_client(run_);
    if (base::trim(picked).empty()) return Step::Leave;
    v_.FMFILE_NMBR = picked;
  }
  run_.screen.say(4, 58, v_.FMFILE_NMBR);
  return Step::Next;
}

// 2.4 The time: typed, chosen from the time menu (Up), or R for an untimed
// reminder.  Anything else is blanked and asked again.
Step AddScreen::ask_time() {
  for (;;) {
    const int k = read_form(run_, {ui::field(6, 29, "FMTIME", &v_.FMTIME).picture("!!:!!")}, true);
    if (k == keys::Esc) return Step::Leave;
    if (k == keys::Up) {
      ui::Image whole = run_.screen.save();
      TIMESCR(run_, v_.FMTIME);
      if (base::trim(v_.FMTIME).empty()) return Step::Leave;
      run_.screen.restore(whole);
    }
    if (time_text_ok(v_.FMTIME)) break;
    v_.FMTIME = std::string(5, ' ');
  }
  run_.screen.say_picture(6, 29, v_.FMTIME, "!!:!!");
  return Step::Next;
}

// 2.5 The length; Up and Down do not end this read.
Step AddScreen::ask_length() {
  const int k = read_form(run_, {ui::field(6, 61, "FMLENGTH", &v_.FMLENGTH).picture("9.9")});
  if (k == keys::Esc) return Step::Leave;
  run_.screen.say_picture(6, 61, v_.FMLENGTH, "99.9");
  return Step::Next;
}

// 2.6 The two event lines; Up or Down ending them asks for the case name
// of a trial instead.
Step AddScreen::ask_events() {
  const int k = read_form(run_,
                          {ui::field(8, 29, "FMEVENT1", &v_.FMEVENT1).picture("@!").width(35),
                           ui::field(9, 29, "FMEVENT2", &v_.FMEVENT2).picture("@!").width(35)},
                          true);
  if (k == keys::Esc) return Step::Leave;
  if (up_or_down(k)) {
    const std::string name = entry::LOOK2(run_, 18, 4, v_.FMEVENT2);
    if (base::trim(base::substr(name, 1, 10)).empty()) return Step::Leave;
    v_.FMEVENT1 = base::pad(name, 20) + std::string(15, ' ');
    run_.screen.say(8, 29, "***TRIAL TODAY ON***" + std::string(15, ' '));
    run_.screen.say(9, 29, v_.FMEVENT1);
    v_.FMCRITICAL = "4";
    return Step::Next;
  }
  run_.screen.say(8, 29, v_.FMEVENT1);
  run_.screen.say(9, 29, v_.FMEVENT2);
  return Step::Next;
}

// 2.7 "N" starts the entry again with its date, file number and time.
Step AddScreen::confirm() {
  int k = 0;
  {
    run::ScreenGuard under(run_.screen, 13, 12, 18, 66);
    ui::Screen& s = run_.screen;
    s.clear(13, 22, 15, 51);
    s.box(13, 22, 15, 51, ui::kFrameDouble);
    s.say(14, 24, "Is everyting OK (Y/N)?");
    k = read_form(run_, {ui::field(14, 47, "FMOK", &v_.FMOK).width(1)});
  }
  if (k == keys::Esc) return Step::Leave;
  if (v_.FMOK == "N" || v_.FMOK == "n") {
    v_.FMOK = "Y";
    return Step::Again;
  }
  return Step::Next;
}

// 2.8 The kind: asked until it is 1, 2 or 3.  Esc at the first question
// leaves; Esc at a repeated one saves the entry with a blank kind.
Step AddScreen::ask_kind() {
  run::ScreenGuard under(run_.screen, 13, 21, 20, 62);
  ui::Screen& s = run_.screen;
  s.clear(13, 21, 20, 62);
  s.box(13, 21, 20, 62, ui::kFrameDouble);
  s.say(15, 24, "IS THIS (1) JUST A REMINDER ?");
  s.say(16, 32, "(2) SELF IMPOSED DEADLINE ?");
  s.say(17, 32, "(3) CRITICAL DEADLINE ?");
  s.say(18, 27, "--->");
  auto read_kind = [&] {
    v_.FMCRITICAL = " ";
    return read_form(run_, {ui::field(18, 33, "FMCRITICAL", &v_.FMCRITICAL).picture("9")});
  };
  if (read_kind() == keys::Esc) return Step::Leave;
  while (v_.FMCRITICAL != kReminder && v_.FMCRITICAL != kSelfImposed &&
         v_.FMCRITICAL != kCritical) {
    if (read_kind() == keys::Esc) {
      v_.FMCRITICAL = " ";
      break;
    }
  }
  return Step::Next;
}

// 2.9 The records of the entry.
void AddScreen::save() {
  if (v_.FMCRITICAL == "4") {
    v_.FMCRITICAL = std::string(kCritical);
    note_ = TRIAL1(run_, v_);
    v_.FMCRITICAL = std::string(kSelfImposed);
    return;
  }
  append_with_reminders();
}

void AddScreen::append_with_reminders() {
  data::Area& remcal = run_.db.current();
  Entry e;
  e.length = v_.FMLENGTH;
  e.day = v_.date;
  e.file_nmbr = v_.FMFILE_NMBR;
  e.time = time_code(v_.FMTIME);
  e.event1 = v_.FMEVENT1;
  e.event2 = v_.FMEVENT2;
  e.kind = v_.FMCRITICAL;
  std::vector<Entry> group{e};
  if (v_.FMCRITICAL == kCritical) {
    // The advance reminders of a critical deadline: untimed, no kind, the
    // deadline's date after "->" on the second line.  With court days =
    // move one on a day that is no court day comes on the court day before.
    const std::string second = base::rtrim(v_.FMEVENT2) + "->" + v_.date.mdy();
    const CourtCalendar& court = office_calendar(run_.drives);
    const bool move = move_to_court_days(run_.drives);
    std::vector<Placed> placed;
    for (int days : kReminderDays) {
      const Placed at = place_reminder(court, move, v_.date - days);
      placed.push_back(at);
      Entry r;
      r.day = at.day;
      r.file_nmbr = v_.FMFILE_NMBR;
      r.event1 = v_.FMEVENT1;
      r.event2 = moved_line(second, at, kEvent2Width);
      group.push_back(r);
    }
    note_ = placed_note(placed, move);
  }
  // The deadline and its reminders are stored together or not at all.
  store_entries(run_, remcal, group);
}

void AddScreen::run() {
  run::Proc proc(run_, "M_DA");
  ui::PlaceGuard place(run_.keys, ui::WaitPlace{"M_DA", 2, ""});
  run_.screen.restore(run_.SCR_BACK_G);
  for (;;) {
    start_entry();
    const Step date = ask_date();
    if (date == Step::Leave) break;
    if (date == Step::Again) continue;
    if (ask_file() == Step::Leave || ask_time() == Step::Leave || ask_length() == Step::Leave ||
        ask_events() == Step::Leave)
      break;
    const Step ok = confirm();
    if (ok == Step::Leave) break;
    if (ok == Step::Again) continue;
    if (v_.FMCRITICAL != "4" && ask_kind() == Step::Leave) break;
    proc.line(9);
    save();
    proc.line(2);
  }
  run_.screen.restore(run_.SCR_LOGO);
}

}  // namespace

void M_DA(run::Run& run) {
  AddScreen screen(run);
  screen.run();
}

void TIMESCR(run::Run& run, std::string& time_text) {
  run::Proc proc(run, "TIMESCR");
  struct Choice {
    const char* prompt;
    const char* value;
  };
  static constexpr std::array<Choice, 20> kTimes{{
      {" 07:00 AM  ", "07:00"}, {" 07:30 AM  ", "07:30"}, {" 08:00 AM  ", "08:00"},
      {" 08:30 AM  ", "08:30"}, {" 09:00 AM  ", "09:00"}, {" 09:30 AM  ", "09:30"},
      {" 10:00 AM  ", "10:00"}, {" 10:30 AM  ", "10:30"}, {" 11:00 AM  ", "11:00"},
      {" 11:30 AM  ", "11:30"}, {" 12:00 PM ", "12:00"},  {" 12:30 PM ", "12:30"},
      {" 01:00 PM ", "01:00"},  {" 01:30 PM ", "01:30"},  {" 02:00 PM ", "02:00"},
      {" 02:30 PM ", "02:30"},  {" 03:00 PM ", "03:00"},  {" 03:30 PM ", "03:30"},
      {" 04:00 PM ", "04:00"},  {" 04:30 PM ", "04:30"},
  }};
  run.screen.box(3, 22, 14, 44, ui::kFrameDouble);
  std::vector<ui::Prompt> prompts;
  for (size_t i = 0; i < kTimes.size(); ++i) {
    const int row = 4 + static_cast<int>(i % 10);
    const int col = i < 10 ? 23 : 34;
    prompts.push_back({row, col, kTimes[i].prompt, ""});
  }
  ui::LightBarOptions options;
  options.wrap = run.wrap;
  ui::PlaceGuard place(run.keys, {"TIMESCR", 1, ""});
  run.LEVEL1 = 6;
  run.LEVEL1 = ui::menu_to(run.screen, run.keys, prompts, run.LEVEL1, options);
  if (run.LEVEL1 >= 1 && run.LEVEL1 <= static_cast<int>(kTimes.size()))
    time_text = kTimes[static_cast<size_t>(run.LEVEL1 - 1)].value;
}

std::string TRIAL1(run::Run& run, const AddValues& v) {
  run::Proc proc(run, "TRIAL1");
  data::Area& remcal = run.db.current();
  Entry trial;
  trial.day = v.date;
  trial.time = time_code(v.FMTIME);
  trial.file_nmbr = v.FMFILE_NMBR;
  trial.event1 = "**** TRIAL TODAY ****  RE: -->";
  trial.event2 = v.FMEVENT1;
  trial.kind = std::string(kCritical);
  std::vector<Entry> set{trial};

  // The preparation deadlines name the case and the trial's date after "-> ".
  // With court days = move one on a day that is no court day comes on the
  // court day before.
  const std::string second = base::rtrim(v.FMEVENT1) + "-> " + v.date.mdy();
  const CourtCalendar& court = office_calendar(run.drives);
  const bool move = move_to_court_days(run.drives);
  std::vector<Placed> placed;
  for (const Preparation& p : kPreparations) {
    const Placed at = place_reminder(court, move, v.date - p.days);
    placed.push_back(at);
    Entry e;
    e.day = at.day;
    e.file_nmbr = v.FMFILE_NMBR;
    e.event1 = p.event1;
    e.event2 = moved_line(second, at, kEvent2Width);
    e.kind = std::string(kSelfImposed);
    set.push_back(e);
  }
  // The seven entries are stored together or not at all.
  store_entries(run, remcal, set);
  return placed_note(placed, move);
}

}  // namespace docket
