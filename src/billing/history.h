// The closed months kept: at the month-end close every entry of SERVICE
// that a bill took in reaches table HISTORY (with the month closed, the
// bill's date, what the entry added to the amount due and the casefile's
// amount due), and every casefile's bill reaches table BILLS (brought
// forward, services, expenses, payments, amount due, and what its entries
// new to HISTORY charged and credited), before SERVICE is emptied.
// Closing a casefile leaves both tables as they are.
//
// Which bills a close keeps:
// - a casefile that is not carried: its bill of the month, as the close
//   brings it forward (the entries of SERVICE, billed or not), whenever it
//   has entries this month (a close of no entries keeps no bills, so a
//   close run twice keeps the month once);
// - a carried casefile: only when it was billed this month (it has entries
//   in SERVICE and the amount due of its last bill or preview is what they
//   give); its entries then reach HISTORY, each once: an entry that a
//   bill of the whole history brings back from CODEFIVE, and that an
//   earlier close already kept, is not kept again.
//
// The bill's date is the day of the close (the bill run keeps no date);
// the month closed is the month of the latest entry dated on or before it
// (the close's own month when SERVICE has none).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/date.h"
#include "billing/bill.h"
#include "data/workspace.h"
#include "office/journal.h"
#include "run/run.h"

namespace billing {

// Where HISTORY and BILLS stood when a close began: what the close's
// journal keeps so that an interrupted close keeps the month once.
struct HistoryMark {
  uint32_t history = 0, bills = 0;
  base::Date bill_date;

  run::JournalLines lines() const;
  static HistoryMark from(const run::Journal& journal);
};

// HISTORY and BILLS with their index files, made where the office has none
// yet (an office older than them gets them at its next close, asked
// nothing; HISTORY takes the office's SERVICE fields).  Then where they
// stand, with the run's date as the bill's date.  Leaves the selected area
// as it was.
HistoryMark prepare_history(run::Run& run);

// The month's entries as the close finds them in SERVICE, read once for
// the balances it brings forward and for the month it keeps: each casefile
// number's sums, and each record's casefile.
class MonthEntries {
 public:
  explicit MonthEntries(run::Run& run);  // leaves the selected area as it was
  ~MonthEntries();
  MonthEntries(const MonthEntries&) = delete;
  MonthEntries& operator=(const MonthEntries&) = delete;

  // The sums of the entries of the casefile number (six characters), or
  // none where SERVICE has no entry of it; until keep_month takes them.
  const EntrySums* sums_of(std::string_view number) const;

  struct Impl;

 private:
  friend void keep_month(run::Run&, const HistoryMark&, bool, MonthEntries*);
  std::unique_ptr<Impl> impl_;
};

// The close's stage that keeps the month: SERVICE and CURRENT as the close
// found them, HISTORY and BILLS cut back to `mark` and the month appended.
// `month`: SERVICE as the close read it (unchanged since), which the stage
// takes (a stage done again reads SERVICE anew), or none to read it here.  `recovering`: the
// tables' index files may be out of step (the start rebuilds them after), so they are neither read
// nor kept.  Every file the stage writes is synced before it returns.
void keep_month(run::Run& run, const HistoryMark& mark, bool recovering,
                MonthEntries* month = nullptr);

// The close as it was before it kept the months, for measuring what
// keeping them costs (bench/): while one lives, prepare_history makes no
// table and keep_month keeps nothing.
class HistoryPaused {
 public:
  HistoryPaused();
  ~HistoryPaused();
  HistoryPaused(const HistoryPaused&) = delete;
  HistoryPaused& operator=(const HistoryPaused&) = delete;
};

// An entry of SERVICE, CODEFIVE or HISTORY by what it says (date, kind,
// description, rate, hours, amount): the close keeps a carried entry that
// a bill brings back from CODEFIVE only where HISTORY holds no entry of
// the casefile that says the same (matched one for one).
std::string entry_identity(const data::RecordReader& rec, std::string_view bytes);

// The month as the close names it ("2026-12") for SERVICE's latest entry
// date on or before `day`, or `day`'s own month.
std::string month_closed(base::Date latest, base::Date day);

}  // namespace billing
