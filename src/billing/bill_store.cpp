#include "billing/bill_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <vector>

#include "base/error.h"
#include "base/files.h"
#include "base/text.h"
#include "data/workspace.h"
#include "printer/ports.h"
#include "run/failure.h"
#include "run/guards.h"

namespace billing {

namespace {

BillStore* current_store = nullptr;

// The port file's length now; -1 when there is none.
long long file_length(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// "file LENGTH PATH" for a file port, "other" for any other.
std::string port_line(run::Run& run) {
  if (const auto* file = dynamic_cast<const printer::FilePort*>(run.printer.port()))
    return "file " + std::to_string(std::max(file_length(file->path()), 0LL)) + " " + file->path();
  return "other";
}

// Whether the bills of a step whose port line is `port` reached the port.
bool reached_port(const std::string& port) {
  std::istringstream words(port);
  std::string kind;
  long long length = 0;
  words >> kind >> length;
  if (kind != "file") return true;  // a device or a queue may have printed it
  std::string path;
  std::getline(words >> std::ws, path);
  return file_length(path) > length;
}

std::string bill_line(const BillBalances& b) {
  return std::to_string(b.recno) + " " + (b.client ? "C " : "P ") + b.ser.to_string() + " " +
         b.exp.to_string() + " " + b.pay.to_string() + " " + b.tprev.to_string() + " " + b.number;
}

std::optional<BillBalances> read_bill_line(const std::string& line) {
  std::istringstream words(line);
  BillBalances b;
  std::string kind, ser, exp, pay, tprev;
  if (!(words >> b.recno >> kind >> ser >> exp >> pay >> tprev)) return std::nullopt;
  words.get();  // the blank before the number, which keeps its own blanks
  std::getline(words, b.number);
  const auto s = base::Decimal::parse(ser), e = base::Decimal::parse(exp),
             p = base::Decimal::parse(pay), t = base::Decimal::parse(tprev);
  if (!s || !e || !p || !t) return std::nullopt;
  b.client = kind == "C";
  b.ser = *s;
  b.exp = *e;
  b.pay = *p;
  b.tprev = *t;
  return b;
}

void put_balances(data::Area& cur, const BillBalances& b) {
  if (b.client) {
    cur.replace("SER_BAL", b.ser);
    cur.replace("EXP_BAL", b.exp);
    cur.replace("PAY_BAL", b.pay);
  }
  cur.replace("TPREV_BAL", b.tprev);
}

// Each bill's balances in its casefile's record (found again by number
// when the record no longer holds it), then CURRENT synced.  The records
// are changed in record order, neighbours written together, so that
// CURRENT is read once from end to end whatever the run's order; a record
// of two bills keeps the later one's.
void write_balances(data::Area& cur, const std::vector<BillBalances>& bills) {
  const bool at_end = cur.eof();
  const uint32_t at = cur.recno();
  std::vector<const BillBalances*> by_record;
  for (const BillBalances& b : bills)
    if (b.recno != 0 && b.recno <= cur.reccount()) by_record.push_back(&b);
  std::stable_sort(
      by_record.begin(), by_record.end(),
      [](const BillBalances* x, const BillBalances* y) { return x->recno < y->recno; });
  std::vector<uint32_t> recnos;
  recnos.reserve(by_record.size());
  for (const BillBalances* b : by_record) recnos.push_back(b->recno);
  std::vector<const BillBalances*> elsewhere;
  size_t next = 0;
  cur.change_records(recnos, [&](data::Area& a) {
    const BillBalances& b = *by_record[next++];
    if (base::rtrim(a.str("FILE_NMBR")) == base::rtrim(b.number))
      put_balances(a, b);
    else
      elsewhere.push_back(&b);
  });
  for (const BillBalances* b : elsewhere) {
    run::OrderGuard in_order(cur, 0);
    bool found = false;
    for (cur.go_top(); !cur.eof() && !found; cur.skip())
      found = base::rtrim(cur.str("FILE_NMBR")) == base::rtrim(b->number);
    if (!found) continue;
    cur.skip(-1);
    put_balances(cur, *b);
  }
  cur.flush();
  // The record pointer back where the caller had it.
  if (at_end) {
    cur.go_bottom();
    cur.skip();
  } else {
    cur.go_to(at);
  }
}

}  // namespace

BillStore::BillStore(run::Run& run) : run_(run), outer_(current_store) {
  current_store = this;
}

BillStore::~BillStore() {
  current_store = outer_;
  if (!step_) return;
  // Left by an error (the port refused and the user gave up, or another
  // failure): the bills that reached the port keep their balances, the
  // others leave CURRENT as it was.  Should that fail too, the journal
  // stays and the next start finishes it.
  try {
    if (reached_port(port_)) {
      step_->sync();
      write_balances(run_.db["CURRENT"], noted());
    }
    step_->finish();
  } catch (...) {
  }
}

BillStore* BillStore::current() {
  return current_store;
}

void BillStore::expect(size_t bills) {
  expected_ = bills;
}

// The bills noted, read back from the journal once it holds them: the run
// keeps no second list of them while it prints.
std::vector<BillBalances> BillStore::noted() const {
  std::vector<BillBalances> bills;
  bills.reserve(noted_);
  const base::Fd fd(::open(base::path_for_write(run::journal_dir(run_), run::kJournalFile).c_str(),
                           O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) throw base::FileError(run::kJournalFile, errno, "cannot read the journal");
  constexpr std::string_view kBill = "bill ";
  std::string piece, line;
  piece.resize(size_t{1} << 20);
  for (;;) {
    const ssize_t n = ::read(fd.get(), piece.data(), piece.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw base::FileError(run::kJournalFile, errno, "cannot read the journal");
    if (n == 0) break;
    for (const char c : std::string_view(piece.data(), static_cast<size_t>(n))) {
      if (c != '\n') {
        line.push_back(c);
        continue;
      }
      if (line.rfind(kBill, 0) == 0)
        if (std::optional<BillBalances> b = read_bill_line(line.substr(kBill.size())))
          bills.push_back(std::move(*b));
      line.clear();
    }
  }
  return bills;
}

void BillStore::add(const BillBalances& b) {
  if (!step_) {
    run::with_retry(run_, [&] {
      port_ = port_line(run_);
      step_.emplace(run::journal_dir(run_), kBillStep, run::JournalLines{{"port", port_}});
    });
    // A bill's line: its record, kind, four figures and number.
    constexpr size_t kLine = 72;
    step_->reserve(expected_ * kLine);
  }
  step_->add("bill", bill_line(b));
  ++noted_;
}

void BillStore::ready() {
  if (step_) run::with_retry(run_, [&] { step_->sync(); });
}

void BillStore::store() {
  if (!step_) return;
  ready();
  run::with_retry(run_, [&] { write_balances(run_.db["CURRENT"], noted()); });
  run::with_retry(run_, [&] { step_->finish(); });
  step_.reset();
  noted_ = 0;
}

std::string finish_bills(run::Run& run, const run::Journal& journal) {
  run::Proc proc(run, "BILL");
  const std::filesystem::path dir = run::journal_dir(run);
  std::vector<BillBalances> bills;
  for (const std::string& line : journal.values("bill"))
    if (std::optional<BillBalances> b = read_bill_line(line)) bills.push_back(std::move(*b));
  const bool printed = reached_port(journal.value("port"));
  if (printed && !bills.empty()) {
    run.db.close_all();
    run.db.select(1);
    run::with_retry(run, [&] {
      run.db.use("CURRENT");
      write_balances(run.db.current(), bills);
    });
    run.db.close_all();
  }
  run::Step::remove(dir);
  const std::string n = std::to_string(bills.size()) + (bills.size() == 1 ? " bill" : " bills");
  if (printed) return "The balances of " + n + " printed when the last run ended have been stored";
  return n + " not printed when the last run ended: their balances are as before";
}

}  // namespace billing
