// A bill and the balances it stores are one step.  Before a bill goes to
// the port, the balances it will store are noted in the journal
// (LAWDESK.JNL, run/journal.h) as step "BILL"; once the port has the bill
// (a file port synced, a device or a queue handed the bytes) the balances
// are written to CURRENT, CURRENT is synced, and the journal goes.  A bill
// run notes every bill of its batch (in the journal's lines alone: they are
// read back from it to be stored) and stores their balances when the
// batch is delivered: a file port keeps a batch whole or not at all
// (printer/ports.h), and so the balances are all stored or none.
//
// After a kill or a power cut the next start (finish_bills) stores the
// balances of the bills that reached the port: for a file port those of a
// batch the file holds (it grew past its length when the step began, after
// the start cut back a batch cut short); for any other port every bill
// noted, since it may have printed.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/decimal.h"
#include "office/journal.h"
#include "run/run.h"

namespace billing {

inline constexpr const char* kBillStep = "BILL";

// The balances one bill stores in its casefile's record of CURRENT: the
// client bill the section totals and the amount due, the office preview
// the amount due alone.
struct BillBalances {
  uint32_t recno = 0;
  std::string number;  // FILE_NMBR as the record holds it
  bool client = true;
  base::Decimal ser, exp, pay, tprev;
};

// The bills of one delivery to the port.  Made before the first bill; the
// bills of a batch find it through current() while it lasts.
class BillStore {
 public:
  explicit BillStore(run::Run& run);
  // Left by an error: what reached the port keeps its balances, what did
  // not leaves CURRENT as it was.
  ~BillStore();
  BillStore(const BillStore&) = delete;
  BillStore& operator=(const BillStore&) = delete;

  // The store of the batch under way; nullptr when none is.
  static BillStore* current();

  // The bills the batch is to note, at most (room made for them at once,
  // so that a large batch's notes are not copied as they grow).
  void expect(size_t bills);
  // A bill noted, before its job is ended (its bytes go to the port).
  void add(const BillBalances& b);
  // The bills noted on the disk: before the port makes them durable.
  void ready();
  // The port has the bills: their balances written to CURRENT and synced,
  // the journal removed.
  void store();

 private:
  run::Run& run_;
  std::optional<run::Step> step_;
  std::string port_;  // the port and its length when the step began
  std::vector<BillBalances> noted() const;
  size_t noted_ = 0;  // bills noted in the step
  size_t expected_ = 0;
  BillStore* outer_;
};

// The start's part: a BILL step left by a kill or a power cut finished
// (after the print-job record was dealt with); gives the line to show.
std::string finish_bills(run::Run& run, const run::Journal& journal);

}  // namespace billing
