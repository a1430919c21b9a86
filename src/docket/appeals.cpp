// The appellate timetable (M_DPA) with its form (M_DPAS), printout
// (M_DPAP) and ticklers (M_DPAM).
#include "docket/appeals.h"

#include "base/text.h"
#include "docket/court_days.h"
#include "docket/docket_common.h"
#include "docket/removal.h"
#include "entry/calendar.h"
#include "entry/pick_lists.h"
#include "run/dialogs.h"
#include "run/failure.h"
#include "run/guards.h"
#include "ui/keys.h"

namespace docket {

namespace {

namespace keys = ui::keys;

// Up and Down both end a form read with up_down set; ask_file and ask_judgement take either one as
// the call for a lookup.
bool up_or_down(int key) {
  return key == keys::Up || key == keys::Down;
}

// A line of a printed schedule: at `row`, the judgement date plus `days`
// at column 0 (kNote: "Note: ->", kText: nothing), then `text` at column 10.
constexpr int kNote = -1, kText = -2;
struct Line {
  int row;
  int days;
  const char* text;
};

// The schedule with a motion for new trial. A kText row carries on the words of the row above it,
// so the two must stay neighbours. With a judgement of 03/01/99 the first row prints 03/31/99, 30
// days later. The day counts here and those in ticklers() are kept apart, so a changed deadline
// needs both edited.
const std::vector<Line> kMotionSteps = {
    {12, 30, "30 Days - File Motion For New Trial [T.R.C.P. 329b]"},
    {14, 75, "75 Days - Motion for New Trial overruled by law [T.R.C.P. 329b]."},
    {15, kText, "   Serve notice of limitation of appeal [T.R.A.P. 40(a)(4)]"},
    {17, 90, "90 Days - File bond [T.R.A.P. 40(a)(1)]. Request clerk to prepare "},
    {18, kText, "   transcript & Statement of Facts [T.R.A.P. 51]"},
    {20, 100, "100 Days- File record with court of appeals [T.R.A.P. 54(a)] and"},
    {21, kText, "   deposit $50.00 cost [T.R.A.P 13(a)]"},
    {23, kNote, "Appellant's brief due within 30 days after filing"},
    {24, kText, "   record with appeals court. [T.R.A.P. 74(k)]"},
    {26, kNote, "Appellee's brief due within 25 days of appellant's"},
    {27, kText, "   brief. [T.R.A.P. 74(m)]"},
    {29, kNote, "Within 15 days after rendition of judgement, file motion"},
    {30, kText, "   for rehearing. [T.R.A.P. 100(a)]"},
};
// The row of the closing rule, two below the last text row (30 here, 27 in the other schedule); it
// must move when rows are added.
constexpr int kMotionEnd = 32;

// The shorter schedule, counted from the judgement alone: 15, 30 and 60 days. M_DPAP picks between
// the two tables by MMOTION.
const std::vector<Line> kNoMotionSteps = {
    {12, 15, "15 Days - File notice of Limitation of appeal [T.R.A.P. 40(a)(4)]"},
    {14, 30, "30 Days - File bond. [T.R.A.P. 40(A)(1)].  Request Clerk to prepare"},
    {15, kText, "   transcript and statement of facts. [T.R.A.P. 51]"},
    {17, 60, "60 Days - File record with court of appeals. [T.R.A.P. 54(a)]."},
    {18, kText, "   Deposit $50.00 as cost. [T.R.A.P. 13(a)"},
    {20, kNote, "Appellant's brief due within 30 days after filing"},
    {21, kText, "   record with appeals court. [T.R.A.P. 74(k)]"},
    {23, kNote, "Appellee's brief due within 25 days of appellant's"},
    {24, kText, "   brief. [T.R.A.P. 74(m)]"},
    {26, kNote, "Within 15 days after rendition of judgement, file motion"},
    {27, kText, "   for rehearing. [T.R.A.P. 100(a)]"},
};
constexpr int kNoMotionEnd = 29;

const std::string kRule(79, '=');

// The line printed in the free row under a step that falls on a day that is
// no court day: "   falls on Sun 02/28/27: next court day Mon 03/01/27", a
// holiday named after the date ("   falls on Mon 05/31/27 (Memorial Day):
// ..."), cut to the page.
std::string court_day_line(const CourtCalendar& court, const Placed& step) {
  if (step.mark.empty()) return "";
  const std::string next = ": next court day " + weekday_date(court.next_court_day(step.computed));
  std::string falls = "   falls on " + weekday_date(step.computed);
  if (auto h = court.holiday(step.computed)) {
    const size_t room = 69 - falls.size() - next.size() - 3;
    falls += " (" + h->name.substr(0, room) + ")";
  }
  return falls + next;
}

// A message box for two seconds, or until a key.
void notice(run::Run& run, std::string_view text) {
  run::PRINTF(run, text);
  run.keys.inkey(2);
  run::PRINTF(run, "", false);
}

// Holds the answers and the two area numbers for one stay on the screen. The answers outlive a
// pass of the loop, so the next pass offers the last file number, date and motion answer again.
class AppealsScreen {
 public:
  explicit AppealsScreen(run::Run& run) : run_(run) {}
  void run();

 private:
  // Next goes on to the following question, Again starts over at the file number, and Leave ends
  // the loop and puts the tables back.
  enum class Step { Next, Again, Leave };
  void open_tables();
  void close_tables();
  Step ask_file();
  Step ask_judgement();
  Step ask_motion();
  Step ask_ticklers();

  run::Run& run_;
  AppealValues v_;
  int home_ = 1;    // the area that held REMCAL, and holds CURRENT meanwhile
  int docket_ = 2;  // the area of REMCAL meanwhile
};

// CURRENT in REMCAL's place, REMCAL in area 2 (in another free area when
// REMCAL's place is area 2 itself).
void AppealsScreen::open_tables() {
  // The area number is taken first, because opening CURRENT there replaces the table it held.
  home_ = docket_area(run_);
  run_.db.select(home_);
  run::with_retry(run_, [&] { run_.db.use("CURRENT", {"CURRNMBR"}); });
  // With REMCAL's place in area 1, CURRENT goes to 1 and REMCAL to 2. With its place in area 2,
  // CURRENT is already open there by now, so the free area found is another one.
  docket_ = home_ == 2 ? run_.db.next_free_area() : 2;
  run_.db.select(docket_);
  open_remcal(run_);
  // CURRENT is left selected, since the seek and the printout work on the selected area.
  run_.db.select(home_);
}

void AppealsScreen::close_tables() {
  run_.db.close_all();
  reopen_docket(run_, home_);
}

// 3.1 and 3.2: the file number, typed or picked, sought among the casefiles.
AppealsScreen::Step AppealsScreen::ask_file() {
  run_.db.select(home_);
  const int k =
      read_form(run_, {ui::field(5, 33, "MFILE_NMBR", &v_.MFILE_NMBR).picture("999999")}, true);
  if (k == keys::Esc) return Step::Leave;
  if (up_or_down(k)) {
    const std::string picked = entry::pick_client(run_);
    if (base::trim(picked).empty()) return Step::Leave;
    v_.MFILE_NMBR = picked;
  }
  // Nothing typed finds nothing: the prompt again.
  if (base::trim(v_.MFILE_NMBR).empty()) return Step::Again;
  if (!run_.db.current().seek(v_.MFILE_NMBR)) {
    notice(run_, "CAN'T FIND THE CLIENT - ENTER CORRECT FILE NUMBER");
    v_.MFILE_NMBR = std::string(6, ' ');
    return Step::Again;
  }
  run_.screen.say_picture(5, 33, v_.MFILE_NMBR, "999999");
  return Step::Next;
}

// 3.3 and 3.4: the judgement date, typed or picked.  A date out of range or
// one that names no day is refused and the pass starts again.
AppealsScreen::Step AppealsScreen::ask_judgement() {
  const int k =
      read_form(run_, {ui::field(8, 32, "MJUDGEMENT", &v_.MJUDGEMENT).picture("99/99/99")}, true);
  if (up_or_down(k)) {
    std::string picked;
    {
      run::ScreenGuard whole(run_.screen);
      picked = entry::CALENDAR(run_, run_.clock.today());
    }
    if (base::trim(picked).empty()) return Step::Leave;
    v_.MJUDGEMENT = base::Date::from_mdy(picked);
    run_.screen.say(8, 32, v_.MJUDGEMENT.mdy());
  }
  if (k == keys::Esc) return Step::Leave;
  if (v_.MJUDGEMENT.empty()) {
    notice(run_, "INCORRECT DATE - HIT ANY KEY");
    v_.MJUDGEMENT = base::Date();
    run_.screen.say(8, 32, v_.MJUDGEMENT.mdy());
    return Step::Again;
  }
  run_.screen.say(8, 32, v_.MJUDGEMENT.mdy());
  return Step::Next;
}

// 3.5 The motion answer, from its last value.
AppealsScreen::Step AppealsScreen::ask_motion() {
  const int k = read_form(run_, {ui::field(11, 34, "MMOTION", &v_.MMOTION).picture("Y")});
  if (k == keys::Esc) return Step::Leave;
  run_.screen.say(11, 34, v_.MMOTION ? "Y" : "N");
  return Step::Next;
}

// 3.7 The ticklers question, yes each time.
AppealsScreen::Step AppealsScreen::ask_ticklers() {
  v_.MTICKLERS = true;
  run_.screen.say(12, 7, "Would you like to make ticklers for these dates? (YN)");
  const int k = read_form(run_, {ui::field(12, 61, "MTICKLERS", &v_.MTICKLERS).picture("Y")});
  if (k == keys::Esc) return Step::Leave;
  if (v_.MTICKLERS) M_DPAM(run_, v_);
  return Step::Next;
}

// Opens the tables, draws the form once and repeats the questions until one gives Leave. Each
// Leave breaks to the same ending, which gives REMCAL its area back.
void AppealsScreen::run() {
  run::Proc proc(run_, "M_DPA");
  ui::PlaceGuard place(run_.keys, ui::WaitPlace{"M_DPA", 3, ""});
  run_.screen.restore(run_.SCR_BACK_G);
  proc.line(2);
  open_tables();
  M_DPAS(run_, v_);
  proc.line(3);
  for (;;) {
    const Step file = ask_file();
    if (file == Step::Leave) break;
    if (file == Step::Again) continue;
    const Step date = ask_judgement();
    if (date == Step::Leave) break;
    if (date == Step::Again) continue;
    if (ask_motion() == Step::Leave) break;
    // Printing comes before the ticklers question. Esc at the printer prompt skips only the
    // printout, and the question still follows.
    M_DPAP(run_, v_);
    if (ask_ticklers() == Step::Leave) break;
  }
  proc.line(4);
  close_tables();
  run_.screen.restore(run_.SCR_LOGO);
}

}  // namespace

// Each tickler falls five days before its printed deadline, for example 25 for the 30-day motion
// and 95 for the 100-day record. The exception is the brief at 80 days, whose printed line is an
// undated note. The lists are static, so the returned reference stays good.
const std::vector<Tickler>& ticklers(bool motion) {
  static const std::vector<Tickler> kMotion = {{25, "Must file New Trial"},
                                               {70, "File app. limit"},
                                               {85, "File app. bond"},
                                               {95, "File record ct. app."}};
  static const std::vector<Tickler> kNoMotion = {{10, "File app. limit"},
                                                 {25, "File app. bond"},
                                                 {55, "File record ct. app."},
                                                 {80, "App. brief due"}};
  return motion ? kMotion : kNoMotion;
}

void M_DPA(run::Run& run) {
  AppealsScreen screen(run);
  screen.run();
}

// The places of the three values are the same as in ask_file, ask_judgement and ask_motion, which
// rewrite them later; a move here must be made there too.
void M_DPAS(run::Run& run, const AppealValues& v) {
  ui::Screen& s = run.screen;
  s.box(1, 4, 13, 75, ui::kFrameDouble + " ");
  s.say(2, 22, "What is the file number of our client?");
  s.say(3, 23, "(Enter No. or \x18 to see lookup table)");
  s.say(6, 26, "What is the date of Judgement?");
  s.say(9, 16, "Was or is a MOTION FOR NEW TRIAL filed or to be filed?");
  s.say(10, 34, "Yes or No?");
  s.say_picture(5, 33, v.MFILE_NMBR, "999999");
  s.say(8, 32, v.MJUDGEMENT.mdy());
  s.say(11, 34, v.MMOTION ? "Y" : "N");
}

void M_DPAP(run::Run& run, const AppealValues& v) {
  run::Proc proc(run, "M_DPAP");
  run::PRINTF(run, "Position printer and hit return");
  const int k = run.keys.wait_key_bound();
  run::PRINTF(run, "", false);
  if (k == keys::Esc) return;

  proc.line(2);
  const data::Area& current = run.db.current();
  const base::Date j = v.MJUDGEMENT;
  run::PrintJob job(run);
  ui::PrintDevice& p = run.printer;
  p.say(3, 0, "Appellate timetable for " + current.str("CLIENTNAME"));
  p.say(3, 70, run.clock.today().mdy());
  p.say(4, 0, "  Ref: " + current.str("REFERENCE") + " File No.: " + current.str("FILE_NMBR"));
  const std::string heading =
      v.MMOTION ? "Motion for New Trial filed by any party" : "No Motion for New Trial filed";
  p.say(6, base::CENTER(heading), heading);
  // The date stands over the last eight blanks after the words.
  p.say(8, 22, "Judgement signed on");
  p.say(8, 42, j.mdy());
  p.say(10, 0, kRule);

  proc.line(5);
  // A step on a day that is no court day gets a line in the blank row under
  // its text; with "court days = move" its date is the next court day.
  const CourtCalendar& court = office_calendar(run.drives);
  const bool move = move_to_court_days(run.drives);
  std::string under;
  int last_row = 0;
  auto flush = [&] {
    if (!under.empty()) p.say(last_row + 1, 10, under);
    under.clear();
  };
  for (const Line& l : v.MMOTION ? kMotionSteps : kNoMotionSteps) {
    if (l.days != kText) flush();
    if (l.days >= 0) {
      const Placed step = place_deadline(court, move, j + l.days);
      p.say(l.row, 0, step.day.mdy());
      under = court_day_line(court, step);
    }
    if (l.days == kNote) p.say(l.row, 0, "Note: ->");
    p.say(l.row, 10, l.text);
    last_row = l.row;
  }
  flush();
  p.say(v.MMOTION ? kMotionEnd : kNoMotionEnd, 0, kRule);
  p.eject();
  job.finish();
}

void M_DPAM(run::Run& run, const AppealValues& v) {
  run::Proc proc(run, "M_DPAM");
  const std::string client = base::substr(run.db.current().str("CLIENTNAME"), 1, 20);
  run::SelectGuard keep(run);
  run.db.select("REMCAL");
  std::vector<Entry> group;
  // With "court days = move" a tickler on a day that is no court day comes
  // on the court day before, and its second line says so.
  const CourtCalendar& court = office_calendar(run.drives);
  const bool move = move_to_court_days(run.drives);
  for (const Tickler& t : ticklers(v.MMOTION)) {
    Entry e;
    const Placed at = place_reminder(court, move, v.MJUDGEMENT + t.days);
    e.day = at.day;
    e.event1 = t.text;
    e.file_nmbr = v.MFILE_NMBR;
    e.kind = std::string(kCritical);
    e.event2 = moved_line(client, at, 33);
    group.push_back(e);
  }
  // The four ticklers are stored together or not at all.
  store_entries(run, run.db.current(), group);
}

}  // namespace docket
