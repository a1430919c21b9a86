// What a bill or an office preview is printed from: the casefile's record
// of CURRENT and its entries of SERVICE.
//
// One casefile is read through the indexes (a seek in CURRENT, a seek and a
// walk in SERVICE).  A run over many casefiles reads them ahead instead
// (BillFeed): SERVICE is read from end to end a few times, each pass
// gathering the entries of the next casefiles of the run, as many as a
// fixed amount of memory holds, so that the run reads no entry on its own
// and its memory does not grow with the tables.  Both ways give the same
// records in the same order: a casefile's first record of its number, its
// entries by date and, within a date, as they were posted.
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
  // The entries a pass gathers: at most this many bytes of them, each
  // packed to the fields a bill reads (its text without trailing blanks).
  static constexpr size_t kPassBytes = size_t{16} << 20;
  // The records of SERVICE whose casefile the first read notes, so that a
  // pass finds them by record number (the others by their numbers): a
  // bound on the memory that would otherwise grow with the table.
  static constexpr size_t kNotedRecords = size_t{1} << 21;

  BillFeed(run::Run& run, std::vector<std::string> numbers, size_t pass_bytes = kPassBytes,
           size_t noted_records = kNotedRecords);
  ~BillFeed();
  BillFeed(const BillFeed&) = delete;
  BillFeed& operator=(const BillFeed&) = delete;

  // The data of the casefile of `number` billed next (good until the next
  // call); CURRENT is the current area on return, standing on its record
  // (at end of file when there is none).  A number out of the order given
  // is read through the indexes.
  const BillData& next(const std::string& number);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace billing
