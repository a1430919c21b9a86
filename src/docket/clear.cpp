// Clear Some (M_DCS) and Clear All (M_DCA).
#include "docket/clear.h"

#include <algorithm>
#include <vector>

#include "base/error.h"
#include "base/text.h"
#include "docket/court_days.h"
#include "docket/docket_common.h"
#include "docket/removal.h"
#include "run/dialogs.h"
#include "run/failure.h"

namespace docket {

namespace {

// How many days from today are sought for the first entry not yet past.
constexpr int kDaysSought = 365;

// The first entry of the first day from today, within a year, that has
// one; false when none of those days has an entry.
bool place_at_today(data::Area& remcal, base::Date today) {
  for (int d = 0; d < kDaysSought; ++d)
    if (remcal.seek((today + d).dtos())) return true;
  return false;
}

// Offers the entry for removal: Y marks it and gives true; N, or Esc,
// leaves it unmarked.
bool offer(run::Run& run, data::Area& remcal) {
  ui::Screen& s = run.screen;
  s.clear(8, 13, 11, 59);
  s.say(8, 14, remcal.date("DAY").mdy());
  // A day that is no court day: its mark after the date, in the row's blank.
  if (const std::string mark = office_calendar(run.drives).mark(remcal.date("DAY"), 35);
      !mark.empty())
    s.say(8, 24, mark);
  s.say(9, 14, remcal.str("FILE_NMBR") + " " + remcal.str("TIME") + " " + remcal.str("EVENT1"));
  s.say(10, 27, remcal.str("EVENT2"));
  s.say(11, 14, "Do you want to delete this record (Y/N)?");
  bool yes = false;
  read_form(run, {ui::field(11, 55, "MYES", &yes).picture("@Y")});  // Esc leaves it at no
  if (!yes) return false;
  remcal.delete_record();
  return true;
}

void no_entries(run::Run& run) {
  run::PRINTF(run, "No entries, hit any key");
  run.keys.wait_key_bound();
  run::PRINTF(run, "", false);
}

}  // namespace

void M_DCS(run::Run& run) {
  run::Proc proc(run, "M_DCS");
  ui::PlaceGuard place(run.keys, ui::WaitPlace{"M_DCS", 3, ""});
  ui::Screen& s = run.screen;
  s.restore(run.SCR_BACK_G);
  s.box(7, 12, 12, 60, ui::kFrameDouble);
  s.clear(8, 13, 11, 59);

  // From today's place backwards to the first entry: every self-imposed
  // deadline dated before today is offered, the other kinds passed over.
  // A year from today without an entry gives no place to start from.
  data::Area& remcal = run.db.current();
  const base::Date today = run.clock.today();
  if (!place_at_today(remcal, today)) {
    no_entries(run);
    s.restore(run.SCR_LOGO);
    return;
  }
  remcal.skip(-1);
  bool met = false, marked = false;
  for (; !remcal.eof() && !remcal.bof(); remcal.skip(-1)) {
    if (remcal.str("CRITICAL") != kSelfImposed || !(remcal.date("DAY") < today)) continue;
    met = true;
    if (offer(run, remcal)) marked = true;
  }
  if (!met) no_entries(run);

  proc.line(5);
  if (marked) {
    s.clear(8, 13, 11, 59);
    if (confirm_removal(run, 14)) {
      try {
        remove_marked(run, "standby -- deleting");
      } catch (const run::WriteAbandoned&) {
        // Given up (N to a write that failed): as without deleting.
        run::PRINTF(run, "", false);
        run.db.select(docket_area(run));
        unmark_all(run.db.current());
        throw;
      }
    } else {
      unmark_all(remcal);
    }
  }
  s.restore(run.SCR_LOGO);
}

void M_DCA(run::Run& run) {
  run::Proc proc(run, "M_DCA");
  const int area = docket_area(run);
  run::PRINTF(run, "standby -- deleting");
  const base::Date today = run.clock.today();
  run.db.select(area);
  data::Area& remcal = run.db.current();
  // The entries this marks, chosen first: a write that fails asks the
  // retry question, Y marks them again, N (here or in the removal) takes
  // the marks back, so that the docket is as it was before.
  std::vector<uint32_t> marked;
  remcal.count([&](const data::Area& a) {
    if (!a.deleted() && a.date("DAY") < today && a.str("CRITICAL") != kSelfImposed)
      marked.push_back(a.recno());
    return false;
  });
  std::sort(marked.begin(), marked.end());
  auto of_marked = [&](const data::Area& a) {
    return std::binary_search(marked.begin(), marked.end(), a.recno());
  };
  auto unmark = [&] {
    try {
      run.db.select(area);
      data::Area& docket = run.db.current();
      docket.drop_changes();
      docket.replace_where([&](const data::Area& a) { return of_marked(a) && a.deleted(); },
                           [](data::Area& a) { a.recall(); });
      docket.go_top();
    } catch (const base::FileError& e) {
      throw run::ProgramExit{run::kExitFailure,
                             run::where_failed(run) + ", " +
                                 run::write_error(run, e.file(), e.sys_errno()) +
                                 " - past docket entries are left marked for removal"};
    }
  };
  proc.line(2);
  run::with_retry(
      run,
      [&] {
        try {
          remcal.delete_where([&](const data::Area& a) { return of_marked(a) && !a.deleted(); });
        } catch (const base::FileError&) {
          remcal.drop_changes();  // not for the question's key wait to write again
          throw;
        }
      },
      unmark);
  proc.line(3);
  try {
    removal_steps(run, area);
  } catch (const run::WriteAbandoned&) {
    run::PRINTF(run, "", false);
    unmark();
    throw;
  }
  run::PRINTF(run, "", false);
}

}  // namespace docket
