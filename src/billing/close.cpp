// The month-end close (ZB1), the setting aside of carried entries
// (CODEFIVE) and their restore for a bill (ADDCODEF).
#include "billing/close.h"

#include <string>
#include <vector>

#include "base/text.h"
#include "run/failure.h"
#include "run/guards.h"
#include "ui/form.h"
#include "ui/keyboard.h"
#include "ui/screen.h"

namespace billing {

namespace {

// USE in the selected area, with the retry question when a file will not open.
void use(run::Run& run, std::string_view table, const std::vector<std::string>& indexes = {}) {
  run::with_retry(run, [&] { run.db.use(table, indexes); });
}

// The four work areas of the casefile menus, each on its first record,
// CURRENT selected.
void open_casefile_areas(run::Run& run) {
  run.db.select(4);
  use(run, "CLOSED", {"CLOSNMBR", "CLOSNAME"});
  run.db.select(3);
  use(run, "TWO", {"CODE"});
  run.db.select(2);
  use(run, "SERVICE", {"SFILE_NMBR"});
  run.db.select(1);
  use(run, "CURRENT", {"CURRNMBR", "CURRNAME"});
}

}  // namespace

bool is_carried(std::string_view file_nmbr) {
  return file_nmbr.size() >= 2 && (file_nmbr[1] == '4' || file_nmbr[1] == '8');
}

void ADDCODEF(run::Run& run) {
  run::Proc proc(run, "ADDCODEF");
  run::SelectOnExit on_exit(run, "CURRENT");
  // The casefile number is compared at its full width, so a blank or short
  // number never takes another casefile's entries.
  const std::string number = base::pad(run.MFILE_NMBR, 6);
  auto of_casefile = [&](const data::Area& a) {
    return base::pad(a.str("FILE_NMBR"), 6) == number;
  };

  proc.line(1);
  run.db.select("SERVICE");
  run.db.current().append_from("CODEFIVE", of_casefile);

  proc.line(2);
  run.db.select(run.db.next_free_area());
  use(run, "CODEFIVE");
  data::Area& codefive = run.db.current();
  codefive.delete_where(of_casefile);
  codefive.pack();
  run.db.close();
}

void CODEFIVE(run::Run& run) {
  run::Proc proc(run, "CODEFIVE");
  run::SelectGuard keep(run);
  run.db.select(run.db.next_free_area());
  use(run, "CODEFIVE");
  run.db.current().append_from("SERVICE",
                               [](const data::Area& a) { return is_carried(a.str("FILE_NMBR")); });
  run.db.close();
}

void ZB1(run::Run& run) {
  run::Proc proc(run, "ZB1");
  ui::PlaceGuard place(run.keys, ui::WaitPlace{"ZB1", 1, ""});
  ui::Screen& s = run.screen;

  run.screen.restore(run.SCR_BACK_G);
  s.box(1, 8, 13, 70, ui::kFrameSingle + " ");
  s.say(3, 10, "THIS PROGRAM ZEROS ACCOUNTS IN ANTICIPATION OF");
  s.say(4, 10, "NEXT MONTHS BILLING ");
  s.say(6, 10, "ALL BILLING SHOULD BE COMPLETED BEFORE THIS PROGRAM");
  s.say(7, 10, "IS RUN");
  s.say(9, 10, "TYPE -ZERO- ANY THING ELSE WILL ABORT PROGRAM");
  std::string answer(4, ' ');
  ui::Form form(s, run.keys, run.forms);
  form.add(11, 46, "ANSWER", &answer);
  form.read();
  if (base::upper(answer) != "ZERO") {
    run.screen.restore(run.SCR_LOGO);
    return;
  }

  run.screen.restore(run.SCR_BACK_G);
  s.say(5, 5, "**** MONTH END CLOSE, PLEASE STANDBY ****");

  // Every casefile's amount due becomes next month's brought-forward balance.
  proc.line(4);
  run.db.select("CURRENT");
  run.db.current().replace_where([](const data::Area&) { return true; },
                                 [](data::Area& a) { a.replace("PREV_BAL", a.num("TPREV_BAL")); });

  proc.line(5);
  run.db.close_all();
  CODEFIVE(run);

  proc.line(6);
  run.db.select(1);
  use(run, "SERVICE", {"SFILE_NMBR"});
  run.db.current().zap();
  run.db.current().reindex();
  run.db.close_all();

  proc.line(7);
  open_casefile_areas(run);
  run.screen.restore(run.SCR_LOGO);
}

}  // namespace billing
