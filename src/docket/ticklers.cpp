// The tickler lists by casefile number (FILENMBR) and of critical
// deadlines (M_DPC).
#include "docket/ticklers.h"

#include <exception>
#include <string>

#include "base/text.h"
#include "docket/printout.h"
#include "entry/pick_lists.h"
#include "run/failure.h"
#include "run/guards.h"
#include "ui/form.h"
#include "ui/keys.h"
#include "ui/print_device.h"
#include "ui/screen.h"

namespace docket {

namespace keys = ui::keys;

namespace {

data::Area& docket_table(run::Run& run) {
  return run.db["REMCAL"];
}

// The print job of a File# visit: begun by the first list, and left open
// on a normal return for the print menu's eject.  Leaving by an error
// routes the output back (the job then ends with what it holds).
class VisitJob {
 public:
  explicit VisitJob(run::Run& run)
      : printer_(run.printer), unwinding_(std::uncaught_exceptions()) {}
  ~VisitJob() {
    if (std::uncaught_exceptions() > unwinding_ && printer_.routed()) {
      try {
        printer_.route_to_printer(false);
      } catch (...) {  // the error already leaving is the one reported
      }
    }
  }
  VisitJob(const VisitJob&) = delete;
  VisitJob& operator=(const VisitJob&) = delete;
  void begin() {
    if (!printer_.routed()) printer_.route_to_printer(true);
  }

 private:
  ui::PrintDevice& printer_;
  int unwinding_;
};

// Waits for a key of the screen; true when it was Esc.
bool esc_pressed(run::Run& run) {
  return run.keys.wait_key_bound() == keys::Esc;
}

}  // namespace

void FILENMBR(run::Run& run) {
  run::Proc proc(run, "FILENMBR");
  ui::PlaceGuard place(run.keys, ui::WaitPlace{"FILENMBR", 1, ""});
  ui::Screen& s = run.screen;
  data::Area& remcal = docket_table(run);
  Printout p(run);
  VisitJob job(run);

  // 1. The print row is kept for the whole visit.
  s.restore(run.SCR_BACK_G);
  int prow = 1;
  for (;;) {
    // 2.1: the number.
    std::string number(6, ' ');
    s.clear(7, 12, 15, 62);
    s.box(7, 12, 15, 62, ui::kFrameDouble);
    s.say(8, 14, "Enter file number, \x18 for ");
    s.say(9, 14, "look-up table or (ESC) to exit");
    ui::Form form(s, run.keys, run.forms);
    form.add(ui::field(10, 14, "MFILE", &number).exits({keys::Up, keys::Down}));
    const int key = form.read().exit_key;

    // 2.2, 2.3: Esc leaves; Up picks the casefile from the client list,
    // whose Esc searches for a number no casefile normally has.
    if (key == keys::Esc) break;
    if (key == keys::Up) {
      number = entry::pick_client(run);
      if (base::trim(number).empty()) number = "111111";
      s.say(10, 14, number);
    }
    number = base::pad(number, 6);

    // 2.4, 2.5: the search.
    if (!remcal.seek(number)) {
      s.say(11, 14, "No ticklers with that file number ");
      s.say(12, 14, "Hit any key to continue, ESC to exit");
      if (esc_pressed(run)) break;
      s.clear(11, 14, 14, 61);
      continue;
    }

    // 2.6 to 2.8: the list.
    s.say(13, 14, "Position printer and hit any key, ESC to exit");
    if (esc_pressed(run)) break;
    s.say(14, 14, "Printing");
    proc.line(7);
    job.begin();
    prow += 3;
    p.say(prow, 26, "Ticklers for file number ->", p.bold());
    p.out(number);
    p.bold_off();
    prow += 2;
    const CourtCalendar& court = office_calendar(run.drives);
    for (; !remcal.eof() && remcal.str("FILE_NMBR") == number; remcal.skip()) {
      run.MGO = true;
      short_list_entry(p, remcal, prow, 3, court);
    }
    s.clear(11, 14, 14, 61);
  }
  s.restore(run.SCR_LOGO);
}

void M_DPC(run::Run& run) {
  run::Proc proc(run, "M_DPC");
  ui::PlaceGuard place(run.keys, ui::WaitPlace{"M_DPC", 1, ""});
  ui::Screen& s = run.screen;
  data::Area& remcal = docket_table(run);
  const base::Date today = run.clock.today();
  auto critical = [&] { return !remcal.eof() && is_critical(remcal); };

  // 1, 2: the first critical deadline dated today or later.
  s.restore(run.SCR_BACK_G);
  s.clear(7, 15, 12, 54);
  s.box(7, 15, 12, 54, ui::kFrameDouble);
  remcal.seek("3");
  while (critical() && remcal.date("DAY") < today) remcal.skip();
  if (!critical()) {
    s.say(8, 17, "No critical deadlines found that are");
    s.say(9, 17, "dated later than today ");
    s.say(10, 17, "Hit any key to continue");
    run.keys.wait_key_bound();
    s.restore(run.SCR_LOGO);
    return;
  }

  // 3: the printer.
  s.say(9, 17, "Position printer and hit (cr)");
  if (esc_pressed(run)) {
    s.restore(run.SCR_LOGO);
    return;
  }
  s.say(13, 17, "Printing...");

  // 4, 5: every critical deadline from the first on, those dated before
  // today passed over.
  proc.line(4);
  {
    run::PrintJob job(run);
    Printout p(run);
    p.say(4, 18, "Critical Ticklers from today's date forward", p.bold());
    p.bold_off();
    int prow = 6;
    const CourtCalendar& court = office_calendar(run.drives);
    remcal.seek("3");
    for (; critical(); remcal.skip()) {
      if (remcal.date("DAY") >= today) short_list_entry(p, remcal, prow, 3, court);
    }
    p.eject();
  }
  s.restore(run.SCR_LOGO);
}

}  // namespace docket
