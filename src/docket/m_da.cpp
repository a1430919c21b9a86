// The Add screen.  Each entry passes date, file number, time, length, the
// two event lines (or the case name of a trial), the confirmation and the
// kind question, and is then saved: one record, a critical deadline with
// its advance reminders, or the trial set.
#include "docket/m_da.h"

#include <array>
#include <vector>

#include "base/text.h"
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

  run::Run& run_;
  AddValues v_;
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
}

// 2.2 The date, typed or picked from the calendar.  A date out of range, or
// one that names no real day, starts the entry again with the text shown.
Step AddScreen::ask_date() {
  const int k = read_form(run_, {get(4, 29, "FMDATE", &v_.FMDATE, "99/99/99")}, true);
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
  return Step::Next;
}

// 2.3 The file number, typed or picked from the client list; it is not
// looked up in the casefiles.
Step AddScreen::ask_file() {
  const int k = read_form(run_, {get(4, 58, "FMFILE_NMBR", &v_.FMFILE_NMBR, "", 6)}, true);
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
    const int k = read_form(run_, {get(6, 29, "FMTIME", &v_.FMTIME, "!!:!!")}, true);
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
  const int k = read_form(run_, {get(6, 61, "FMLENGTH", &v_.FMLENGTH, "9.9")});
  if (k == keys::Esc) return Step::Leave;
  run_.screen.say_picture(6, 61, v_.FMLENGTH, "99.9");
  return Step::Next;
}

// 2.6 The two event lines; Up or Down ending them asks for the case name
// of a trial instead.
Step AddScreen::ask_events() {
  const int k = read_form(run_,
                          {get(8, 29, "FMEVENT1", &v_.FMEVENT1, "@!", 35),
                           get(9, 29, "FMEVENT2", &v_.FMEVENT2, "@!", 35)},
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
    k = read_form(run_, {get(14, 47, "FMOK", &v_.FMOK, "", 1)});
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
    return read_form(run_, {get(18, 33, "FMCRITICAL", &v_.FMCRITICAL, "9")});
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
    TRIAL1(run_, v_);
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
    // deadline's date after "->" on the second line.
    const std::string second = base::rtrim(v_.FMEVENT2) + "->" + v_.date.mdy();
    for (int days : kReminderDays) {
      Entry r;
      r.day = v_.date - days;
      r.file_nmbr = v_.FMFILE_NMBR;
      r.event1 = v_.FMEVENT1;
      r.event2 = second;
      group.push_back(r);
    }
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

void TRIAL1(run::Run& run, const AddValues& v) {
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
  const std::string second = base::rtrim(v.FMEVENT1) + "-> " + v.date.mdy();
  for (const Preparation& p : kPreparations) {
    Entry e;
    e.day = v.date - p.days;
    e.file_nmbr = v.FMFILE_NMBR;
    e.event1 = p.event1;
    e.event2 = second;
    e.kind = std::string(kSelfImposed);
    set.push_back(e);
  }
  // The seven entries are stored together or not at all.
  store_entries(run, remcal, set);
}

}  // namespace docket
