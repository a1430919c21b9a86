// What a bill or an office preview is printed from: the casefile's record
// of CURRENT and its entries of SERVICE.
//
// One casefile is read through the indexes (a seek in CURRENT, a seek and a
// walk in SERVICE).  A run over many casefiles has the engine gather them
// ahead instead (BillFeed, data/gather.h): CURRENT and SERVICE are each
// read once from end to end, and what the run's casefiles need of them is
// held within a fixed amount of memory, a part at a time, so that the run
// reads no record on its own and its memory does not grow with the
// tables.  Both ways give the same records in the same order: a
// casefile's first record of its number, its entries by date and, within
// a date, as they were posted.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/date.h"
#include "base/decimal.h"
#include "run/run.h"

namespace billing {

// The casefile's record of CURRENT.
struct Casefile {
  std::string clientname, cstreet, ccity_st, contact, reference, file_nmbr, code;
  base::Decimal prev_bal;
  bool hold = false;
  uint32_t recno = 0;
};

struct Entry {
  base::Date date;
  std::string second;
  base::Decimal hourlyrate, hours, amount;
};

// The casefile's entries by kind, in index order: by date, entries of one
// date as they were posted.
struct Entries {
  std::vector<Entry> services, expenses, payments;
  int hours_width = 5;  // HOURS and AMOUNT print in their fields' widths
  int amount_width = 8;
  bool none() const { return services.empty() && expenses.empty() && payments.empty(); }
};

struct BillData {
  bool found = false;  // the number is a casefile of CURRENT
  Casefile casefile;
  Entries entries;
};

// One casefile by its number, through the indexes of CURRENT (order 1) and
// SERVICE (order 1); CURRENT is the current area on return, standing on the
// casefile's record (at end of file when there is none).
void read_bill_data(run::Run& run, const std::string& number, BillData& out);

// The casefiles of a run, read ahead in the order they will be billed.
// CURRENT and SERVICE must stay open and unchanged but for the balances
// the bills store.
class BillFeed {
 public:
  // The memory the entries are held in (the casefiles' records take half
  // as much).
  static constexpr size_t kBudget = size_t{12} << 20;

  // `spill`: false when the parts not held are to be read again from the
  // tables rather than from a file of their own (data/gather.h).
  BillFeed(run::Run& run, std::vector<std::string> numbers, size_t budget = kBudget,
           bool spill = true);
  ~BillFeed();
  BillFeed(const BillFeed&) = delete;
  BillFeed& operator=(const BillFeed&) = delete;

  // The data of the casefile of `number` billed next (good until the next
  // call); CURRENT is the current area on return (at end of file when
  // there is no such casefile; where it stands otherwise is not to be
  // relied on).  A number out of the order given is read through the
  // indexes.
  const BillData& next(const std::string& number);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace billing
