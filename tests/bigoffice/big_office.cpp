/*
 * Builds a large made-up office by writing table files directly instead of going through the data
 * engine. make_tables lets the engine create an empty office, then Maker overwrites the tables it
 * fills through TableWriter, which lays out fixed-width records and hands them to the buffered
 * Out. Random choices come from one generator seeded by the plan, so adding, dropping or moving a
 * draw changes the data made after it. casefile_number and carried work from the index and plan
 * alone, so entries, bills and docket rows can name casefiles without a lookup. Indexes are built
 * last, from the finished tables.
 */
#include "big_office.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <random>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "base/decimal.h"
#include "base/error.h"
#include "base/files.h"
#include "base/text.h"
#include "data/arrays.h"
#include "data/dbf.h"
#include "data/memfile.h"
#include "data/recovery.h"
#include "data/schema.h"
#include "data/workspace.h"

namespace bigoffice {
namespace fs = std::filesystem;

namespace {

using data::FieldType;

// A file written front to back through a large buffer.
class Out {
 public:
  // O_TRUNC empties the file the new office already has under this name. The buffer gets room past
  // the chunk because put appends first and drains after, so a small record can cross the limit
  // without a reallocation.
  explicit Out(const fs::path& p) : path_(p) {
    fd_ = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd_ < 0) throw base::FileError(p.filename().string(), errno, "cannot write " + p.string());
    buf_.reserve(kChunk + 4096);
  }
  // Only closes the descriptor: what is still buffered is lost, so a caller that wants its data on
  // disk must call close().
  ~Out() {
    if (fd_ >= 0) ::close(fd_);
  }
  Out(const Out&) = delete;
  Out& operator=(const Out&) = delete;

  void put(std::string_view b) {
    buf_.append(b);
    if (buf_.size() >= kChunk) drain();
  }
  // Writes `b` at `offset` of what was put so far (everything is drained first).
  void patch(uint64_t offset, std::string_view b) {
    drain();
    // pwrite leaves the file position alone, so a later drain still continues at the end of the
    // file.
    if (::pwrite(fd_, b.data(), b.size(), static_cast<off_t>(offset)) !=
        static_cast<ssize_t>(b.size()))
      fail();
  }
  void close() {
    drain();
    if (::close(fd_) != 0) fail();
    // Marks the file as closed, so the destructor does not close the descriptor again.
    fd_ = -1;
  }

 private:
  static constexpr size_t kChunk = 1 << 20;
  void drain() {
    size_t done = 0;
    // write may take fewer bytes than asked, so the loop goes on from what was done; a call broken
    // off by a signal is repeated.
    while (done < buf_.size()) {
      ssize_t n = ::write(fd_, buf_.data() + done, buf_.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) fail();
      done += static_cast<size_t>(n);
    }
    buf_.clear();
  }
  [[noreturn]] void fail() {
    throw base::FileError(path_.filename().string(), errno, "cannot write " + path_.string());
  }
  fs::path path_;
  int fd_ = -1;
  std::string buf_;
};

// A table file (and its memo file) written record by record: the header
// of an empty table first, the records, the end mark, then the count.
class TableWriter {
 public:
  // The definition is kept by reference and must outlive the writer.
  TableWriter(const fs::path& dir, const data::TableDef& def, base::Date updated)
      : def_(def), dbf_(dir / (def.name + ".DBF")) {
    std::string head = data::DbfTable::empty_table_bytes(def.fields, updated);
    head.pop_back();  // the end mark goes after the records
    header_len_ = head.size();
    dbf_.put(head);
    // Position 0 of a record holds the deletion mark, so the fields start at 1: widths of 6 and 8
    // give offsets 1 and 7 and a record of 15 bytes.
    size_t at = 1;
    for (const auto& f : def.fields) {
      offsets_.push_back(at);
      at += static_cast<size_t>(f.width);
      if (f.type == FieldType::Memo) has_memo_ = true;
    }
    rec_.assign(at, ' ');
    // The memo file is opened only for a table with a memo field, so memo() must not be called for
    // any other table.
    if (has_memo_) {
      dbt_.emplace(dir / (def.name + ".DBT"));
      dbt_->put(data::DbfTable::empty_memo_bytes());
    }
  }

  // Turns a name into the index the setters take. A name the table lacks throws, so a changed
  // table definition stops the build instead of filling the wrong column.
  int field(std::string_view name) const {
    for (size_t i = 0; i < def_.fields.size(); ++i)
      if (def_.fields[i].name == name) return static_cast<int>(i);
    throw std::logic_error("no field " + std::string(name) + " in " + def_.name);
  }

  // Cuts or pads to exactly the field's width, which keeps a long value out of the next field and
  // wipes what this one held before.
  void text(int f, std::string_view v) {
    const auto& d = def_.fields[static_cast<size_t>(f)];
    std::string s = base::pad(v.substr(0, static_cast<size_t>(d.width)), d.width);
    rec_.replace(offsets_[static_cast<size_t>(f)], s.size(), s);
  }
  // Asks for two decimals at most, as the value is counted in cents. A value too wide for the
  // field throws, since cutting it would store a different amount.
  void number(int f, base::Decimal v) {
    const auto& d = def_.fields[static_cast<size_t>(f)];
    auto s = v.to_field(d.width, std::min(d.decimals, 2));
    if (!s) throw std::logic_error(v.to_string() + " does not fit " + d.name);
    std::string t = *s + std::string(static_cast<size_t>(std::max(d.decimals - 2, 0)), '0');
    text(f, base::pad_left(t, static_cast<size_t>(d.width)).substr(0, d.width));
  }
  void date(int f, base::Date v) { text(f, v.dtos()); }
  void logical(int f, bool v) { text(f, v ? "T" : "F"); }
  // Stores the text in whole 512-byte blocks and puts the number of the first one in the field.
  // With the two end bytes, 510 characters fill one block exactly and 511 take two.
  void memo(int f, std::string_view body) {
    std::string b(body);
    b += "\x1A\x1A";
    size_t blocks = (b.size() + 511) / 512;
    b.resize(blocks * 512, '\0');
    dbt_->put(b);
    text(f, base::pad_left(std::to_string(next_block_), 10));
    next_block_ += static_cast<uint32_t>(blocks);
  }
  void deleted(bool d) { rec_[0] = d ? '*' : ' '; }

  // Blanks the record after writing it, so a field the next record does not set stays empty
  // instead of repeating this one.
  void end_record() {
    dbf_.put(rec_);
    ++count_;
    rec_.assign(rec_.size(), ' ');
  }

  // Must be called last: the record count, at byte 4 of the header, and the next free memo block,
  // at the start of the memo file, are known only now. Until then the header describes an empty
  // table and the tail of the data may still sit in the buffer.
  void finish() {
    dbf_.put("\x1A");
    std::string n(4, '\0');
    data::bytes::put32(n, 0, count_);
    dbf_.patch(4, n);
    dbf_.close();
    if (has_memo_) {
      data::bytes::put32(n, 0, next_block_);
      dbt_->patch(0, n);
      dbt_->close();
    }
  }

 private:
  const data::TableDef& def_;
  Out dbf_;
  std::optional<Out> dbt_;
  std::vector<size_t> offsets_;
  std::string rec_;
  size_t header_len_ = 0;
  uint32_t count_ = 0;
  // Block 0 belongs to the memo file's header, so texts start at 1.
  uint32_t next_block_ = 1;
  bool has_memo_ = false;
};

// The lengths of these name and address lists are repeated as plain numbers in the pick calls, so
// a list and its calls must change together.
const std::array<const char*, 48> kSurnames = {
    "SMITH",    "JOHNSON",   "WILLIAMS", "BROWN",     "JONES",    "GARCIA",   "MILLER",
    "DAVIS",    "RODRIGUEZ", "MARTINEZ", "HERNANDEZ", "LOPEZ",    "GONZALEZ", "WILSON",
    "ANDERSON", "THOMAS",    "TAYLOR",   "MOORE",     "JACKSON",  "MARTIN",   "LEE",
    "PEREZ",    "THOMPSON",  "WHITE",    "HARRIS",    "SANCHEZ",  "CLARK",    "RAMIREZ",
    "LEWIS",    "ROBINSON",  "WALKER",   "YOUNG",     "ALLEN",    "KING",     "WRIGHT",
    "SCOTT",    "TORRES",    "NGUYEN",   "HILL",      "FLORES",   "GREEN",    "ADAMS",
    "NELSON",   "BAKER",     "HALL",     "RIVERA",    "CAMPBELL", "MITCHELL"};
const std::array<const char*, 24> kGiven = {
    "JOHN",   "MARY",  "ROBERT",  "PATRICIA", "MICHAEL", "LINDA", "WILLIAM", "BARBARA",
    "DAVID",  "SUSAN", "JAMES",   "JESSICA",  "RICHARD", "SARAH", "JOSEPH",  "KAREN",
    "THOMAS", "NANCY", "CHARLES", "LISA",     "DANIEL",  "BETTY", "MATTHEW", "HELEN"};
const std::array<const char*, 8> kStreets = {"MAIN ST",  "OAK AVE",  "ELM ST",  "PINE RD",
                                             "MAPLE DR", "CEDAR LN", "HILL ST", "LAKE BLVD"};
const std::array<const char*, 6> kCities = {"SPRINGFIELD, IL 62701", "AUSTIN, TX 78701",
                                            "DENVER, CO 80202",      "SALEM, OR 97301",
                                            "DOVER, DE 19901",       "TOPEKA, KS 66603"};

struct Code {
  const char* code;
  const char* descript;
};
// The order matters: entries draw their first part from indexes 0 to 10 and their second from 12
// to 23. Index 11, code 20, is in neither range and reaches only the TWO table.
const std::array<Code, 24> kCodes = {{{"10", "Conference with"}, {"11", "Telephone call to"},
                                      {"12", "Letter to"},       {"13", "Review of"},
                                      {"14", "Drafting of"},     {"15", "Research on"},
                                      {"16", "Hearing before"},  {"17", "Deposition of"},
                                      {"18", "Travel to"},       {"19", "Preparation for"},
                                      {"1A", "conference"},      {"20", "Filing of"},
                                      {"A1", "Client"},          {"A2", "opposing counsel"},
                                      {"A3", "court"},           {"A4", "adjuster"},
                                      {"A5", "witness"},         {"B1", "pleadings"},
                                      {"B2", "discovery"},       {"B3", "settlement offer"},
                                      {"B4", "motion"},          {"B5", "trial brief"},
                                      {"C1", "expert"},          {" 1", "Attorney"}}};

struct Maker {
  const Plan& s;
  fs::path dir;
  std::mt19937_64 rng;

  // Gives 0 to n - 1. n must be above zero, as a remainder by zero is undefined.
  int pick(int n) { return static_cast<int>(rng() % static_cast<uint64_t>(n)); }
  // Both ends are included: the + 1 lets cents(500, 50000) reach 500.00 as well as 5.00.
  base::Decimal cents(int64_t lo, int64_t hi) {
    return base::Decimal::from_cents(
        lo + static_cast<int64_t>(rng() % static_cast<uint64_t>(hi - lo + 1)));
  }
  std::string client(int i) {
    std::string name = std::string(kSurnames[static_cast<size_t>(pick(48))]) + " " +
                       kGiven[static_cast<size_t>(pick(24))];
    if (i % 7 == 0) name += " & SONS";
    return name;
  }
  // A casefile of the office, by number, for an entry.
  std::string some_casefile() { return casefile_number(s, pick(s.casefiles)); }
  std::string some_carried() {
    // Draws until it meets a carried casefile; at 10 percent that takes about ten tries. The limit
    // ends the loop when few or none are carried, and the first casefile then stands in, carried
    // or not.
    for (int tries = 0; tries < 1000; ++tries) {
      int i = pick(s.casefiles);
      if (carried(s, i)) return casefile_number(s, i);
    }
    return casefile_number(s, 0);
  }

  void casefile(TableWriter& w, const std::string& nmbr, int i) {
    // f[0] to f[17] below follow this order, so a name put in the middle shifts each later index.
    // CURRENT and CLOSED must both have all these fields.
    static const char* fields[] = {"FILE_NMBR", "CLIENTNAME", "CSTREET",   "CCITY_ST",   "CPHONE",
                                   "ALTPHONE",  "CONTACT",    "REFERENCE", "CAUSE_NMBR", "HOLD",
                                   "CODE",      "BEGIN_BAL",  "PREV_BAL",  "SER_BAL",    "EXP_BAL",
                                   "PAY_BAL",   "TPREV_BAL",  "OPA_MEMO"};
    std::vector<int> f;
    for (const char* n : fields) f.push_back(w.field(n));
    w.text(f[0], nmbr);
    w.text(f[1], client(i));
    w.text(f[2], std::to_string(100 + pick(9900)) + " " + kStreets[static_cast<size_t>(pick(8))]);
    w.text(f[3], kCities[static_cast<size_t>(pick(6))]);
    char phone[48];
    std::snprintf(phone, sizeof phone, "%03d-%03d-%04d", 200 + pick(700), 200 + pick(700),
                  pick(10000));
    w.text(f[4], phone);
    if (i % 3 == 0) w.text(f[5], phone);
    w.text(f[6], std::string(kGiven[static_cast<size_t>(pick(24))]) + " " +
                     kSurnames[static_cast<size_t>(pick(48))]);
    w.text(f[7], "REF-" + std::to_string(pick(1000000)));
    if (i % 4 == 0) w.text(f[8], "CV-2026-" + std::to_string(10000 + pick(90000)));
    w.logical(f[9], pick(40) == 0);
    w.text(f[10], pick(25) == 0 ? "5" : "1");
    base::Decimal begin = pick(3) == 0 ? cents(0, 250000) : base::Decimal();
    // Drawn once and written to both PREV_BAL and TPREV_BAL, so the two agree. It may be negative,
    // down to -200.00.
    base::Decimal prev = cents(-20000, 500000);
    w.number(f[11], begin);
    w.number(f[12], prev);
    w.number(f[13], base::Decimal());
    w.number(f[14], base::Decimal());
    w.number(f[15], base::Decimal());
    w.number(f[16], prev);
    // pick(100) gives 0 to 99, so 0 percent writes no memo and 100 writes one for each casefile.
    if (pick(100) < s.memo_percent)
      w.memo(f[17], "Other attorney: " + std::string(kSurnames[static_cast<size_t>(pick(48))]) +
                        " & " + kSurnames[static_cast<size_t>(pick(48))] +
                        "\r\nAdjuster: " + kGiven[static_cast<size_t>(pick(24))] + " " +
                        kSurnames[static_cast<size_t>(pick(48))] + "\r\nCourt: District Court");
  }

  void casefiles() {
    TableWriter w(dir, data::table_def("CURRENT"), s.today);
    for (int i = 0; i < s.casefiles; ++i) {
      casefile(w, casefile_number(s, i), i);
      w.end_record();
    }
    w.finish();
    TableWriter c(dir, data::table_def("CLOSED"), s.today);
    int closed = s.closed < 0 ? s.casefiles / 10 : s.closed;
    for (int j = 0; j < closed; ++j) {
      char nmbr[16];
      // 7919 shares no factor with 100000, so numbers do not repeat within 100,000 closed
      // casefiles, and the default tenth stays below that. The leading 0 keeps them apart from
      // CURRENT, where no number starts with it. For j = 13 the product is 102947, hence 002947.
      std::snprintf(nmbr, sizeof nmbr, "0%05d", (j * 7919) % 100000);
      casefile(c, nmbr, j);
      c.end_record();
    }
    c.finish();
  }

  // An entry of a casefile on a day: a service most of the time, else an
  // expense or a payment.
  void entry(TableWriter& w, const std::string& nmbr, base::Date day) {
    std::vector<int> f;
    for (const char* n : {"FILE_NMBR", "DATE", "KIND", "SECOND", "HOURLYRATE", "HOURS", "AMOUNT"})
      f.push_back(w.field(n));
    w.text(f[0], nmbr);
    w.date(f[1], day);
    // Of ten values, seven make a service, two an expense and one a payment.
    int kind = pick(10);
    if (kind < 7) {
      const Code& one = kCodes[static_cast<size_t>(pick(11))];
      const Code& two = kCodes[static_cast<size_t>(12 + pick(12))];
      // Rates run from 100 to 250 in steps of 25 and hours from 0.25 to 8.00 in quarters, so the
      // product is exact in cents: 125 times 2.50 is 312.50.
      base::Decimal rate = base::Decimal::from_int(100 + 25 * pick(7));
      base::Decimal hours = base::Decimal::from_cents(25 * (1 + pick(32)));
      w.text(f[2], "SER");
      w.text(f[3], std::string(one.descript) + " " + two.descript);
      w.number(f[4], rate);
      w.number(f[5], hours);
      w.number(f[6], rate * hours);
    } else if (kind < 9) {
      w.text(f[2], "EXP");
      w.text(f[3], pick(2) ? "Filing fee" : "Copies and postage");
      w.number(f[6], cents(500, 50000));
    } else {
      w.text(f[2], "PAY");
      w.text(f[3], "Payment");
      w.number(f[6], cents(5000, 200000));
    }
  }

  // Days of the month before today's and of today's month up to today.
  base::Date some_day(bool last_month) {
    int y = s.today.year(), m = s.today.month();
    if (last_month) {
      // Stepping back from January lands in December of the year before; the comma keeps both
      // changes under the if.
      if (--m == 0) m = 12, --y;
      // Day 28 exists in every month, so the date is valid even in February.
      return *base::Date::from_ymd(y, m, 1 + pick(28));
    }
    return *base::Date::from_ymd(y, m, 1 + pick(std::max(s.today.day(), 1)));
  }

  void entries() {
    TableWriter w(dir, data::table_def("SERVICE"), s.today);
    for (int i = 0; i < s.entries; ++i) {
      entry(w, some_casefile(), some_day(pick(2) == 0));
      w.end_record();
    }
    w.finish();
    TableWriter c(dir, data::table_def("CODEFIVE"), s.today);
    int carried_entries = s.carried_entries < 0 ? s.entries / 50 : s.carried_entries;
    for (int i = 0; i < carried_entries; ++i) {
      // A day from 1 to 28 less 31 always falls before last month: with today in December, 1
      // November becomes 1 October.
      entry(c, some_carried(), some_day(true) + (-31));
      c.end_record();
    }
    c.finish();
  }

  // The closed months: every casefile's entries of the month and its
  // bill, its amount due brought forward to the next.
  void history() {
    // Leaves the new office's empty HISTORY and BILLS as they are; opening a writer would truncate
    // them.
    if (s.history_months <= 0) return;
    TableWriter h(dir, data::table_def("HISTORY"), s.today);
    TableWriter b(dir, data::table_def("BILLS"), s.today);
    std::vector<int> hf, bf;
    for (const char* n : {"FILE_NMBR", "DATE", "KIND", "SECOND", "HOURLYRATE", "HOURS", "AMOUNT",
                          "MONTH", "BILL_DATE", "CHARGED", "AMOUNT_DUE"})
      hf.push_back(h.field(n));
    for (const char* n : {"FILE_NMBR", "BILL_DATE", "MONTH", "HOLD", "CODE", "PREV_BAL", "SER_BAL",
                          "EXP_BAL", "PAY_BAL", "AMOUNT_DUE", "CHARGES", "CREDITS"})
      bf.push_back(b.field(n));
    std::vector<base::Decimal> balance(static_cast<size_t>(s.casefiles));
    for (auto& v : balance) v = pick(4) == 0 ? cents(0, 100000) : base::Decimal();
    struct Entry {
      base::Date day;
      const char* kind;
      std::string second;
      base::Decimal rate, hours, amount;
    };
    std::vector<Entry> month;
    // Runs from the oldest month to the newest, because each bill opens with the balance the one
    // before it left.
    for (int k = s.history_months; k >= 1; --k) {
      // The closed month k months before the month before today's.
      int y = s.today.year(), m = s.today.month() - 1 - k;
      while (m < 1) m += 12, --y;
      const base::Date first = *base::Date::from_ymd(y, m, 1);
      // The first of the next month: 1 October plus 31 days is 1 November.
      const base::Date billed = first + first.days_in_month();
      char name[32];
      std::snprintf(name, sizeof name, "%04d-%02d", y, m);
      for (int i = 0; i < s.casefiles; ++i) {
        const std::string nmbr = casefile_number(s, i);
        month.clear();
        base::Decimal ser, exp, pay;
        for (int e = 0; e < s.history_per_casefile; ++e) {
          Entry x{first + pick(first.days_in_month()), "SER", "", {}, {}, {}};
          const int kind = pick(10);
          if (kind < 7) {
            const Code& one = kCodes[static_cast<size_t>(pick(11))];
            const Code& two = kCodes[static_cast<size_t>(12 + pick(12))];
            x.second = std::string(one.descript) + " " + two.descript;
            x.rate = base::Decimal::from_int(100 + 25 * pick(7));
            x.hours = base::Decimal::from_cents(25 * (1 + pick(32)));
            x.amount = x.rate * x.hours;
            ser += x.amount;
          } else if (kind < 9) {
            x.kind = "EXP";
            x.second = pick(2) ? "Filing fee" : "Copies and postage";
            x.amount = cents(500, 50000);
            exp += x.amount;
          } else {
            x.kind = "PAY";
            x.second = "Payment";
            x.amount = cents(5000, 200000);
            pay += x.amount;
          }
          month.push_back(std::move(x));
        }
        base::Decimal& bal = balance[static_cast<size_t>(i)];
        // Each HISTORY row carries the month's amount due, so the entries are gathered first and
        // written only when the totals are known. With 100.00 before, 312.50 of services, 20.00 of
        // expenses and 50.00 paid, 382.50 is due.
        const base::Decimal prev = bal, due = prev + ser + exp - pay;
        for (const Entry& x : month) {
          h.text(hf[0], nmbr);
          h.date(hf[1], x.day);
          h.text(hf[2], x.kind);
          h.text(hf[3], x.second);
          h.number(hf[4], x.rate);
          h.number(hf[5], x.hours);
          h.number(hf[6], x.amount);
          h.text(hf[7], name);
          h.date(hf[8], billed);
          // CHARGED is signed, so a month's rows add up to the change in balance. The string_view
          // makes this compare the text of kind and not its address.
          h.number(hf[9], std::string_view(x.kind) == "PAY" ? -x.amount : x.amount);
          h.number(hf[10], due);
          h.end_record();
        }
        b.text(bf[0], nmbr);
        b.date(bf[1], billed);
        b.text(bf[2], name);
        b.logical(bf[3], false);
        b.text(bf[4], "1");
        b.number(bf[5], prev);
        b.number(bf[6], ser);
        b.number(bf[7], exp);
        b.number(bf[8], pay);
        b.number(bf[9], due);
        b.number(bf[10], ser + exp);
        b.number(bf[11], pay);
        b.end_record();
        bal = due;
      }
    }
    h.finish();
    b.finish();
  }

  void codes() {
    TableWriter w(dir, data::table_def("TWO"), s.today);
    int code = w.field("CODE"), descript = w.field("DESCRIPT");
    for (const auto& c : kCodes) {
      w.text(code, c.code);
      w.text(descript, c.descript);
      w.end_record();
    }
    w.finish();
  }

  void docket() {
    static const char* events[] = {"Answer due",  "Deposition",    "Hearing",     "Mediation",
                                   "Trial",       "Discovery due", "Call client", "Brief due",
                                   "Status conf", "Motion hearing"};
    TableWriter w(dir, data::table_def("REMCAL"), s.today);
    int day = w.field("DAY"), time = w.field("TIME"), nmbr = w.field("FILE_NMBR"),
        e1 = w.field("EVENT1"), e2 = w.field("EVENT2"), crit = w.field("CRITICAL"),
        length = w.field("LENGTH");
    for (int i = 0; i < s.docket; ++i) {
      // pick(731) less 365 gives -365 to 365, both ends included.
      w.date(day, s.today + (pick(731) - 365));
      if (pick(4) == 0) {
        w.text(time, "REM  ");
      } else {
        char t[32];
        std::snprintf(t, sizeof t, "%02d:%02d", 8 + pick(10), 15 * pick(4));
        w.text(time, t);
      }
      w.text(nmbr, some_casefile());
      w.text(e1, events[pick(10)]);
      if (pick(3) == 0) w.text(e2, "Room " + std::to_string(100 + pick(400)));
      static const char* kinds[] = {"1", " ", "2", "3"};
      w.text(crit, kinds[pick(4)]);
      w.number(length, base::Decimal::from_cents(10 * pick(50)));
      w.end_record();
    }
    w.finish();
  }
};

}  // namespace

// The first 90,000 numbers are digits: the first one to nine, the last four
// counting.  The numbers past them have a letter third ("15A123"), so they
// meet none of those: the first character one of 35 (a digit or a letter),
// the third one of 26 letters, the last three counting.
std::string casefile_number(const Plan& plan, int i) {
  // Leaves out 4 and 8, which mark a carried casefile, so an uncarried one cannot be taken for it.
  static const char kPlain[] = "01235679";
  static const char kFirst[] = "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  char out[16];
  char second = carried(plan, i) ? (i % 2 ? '8' : '4') : kPlain[i % 8];
  if (i < 90000) {
    // 7919 shares no factor with 10000, so the 10,000 indexes behind one first digit each get
    // their own tail. With the default plan 12345 becomes 210055: first digit 2, second from
    // kPlain[1], and 12345 * 7919 ends in 0055.
    int tail = static_cast<int>((static_cast<int64_t>(i) * 7919) % 10000);
    std::snprintf(out, sizeof out, "%c%c%04d", static_cast<char>('1' + i / 10000), second, tail);
    return out;
  }
  const int j = i - 90000;
  // Each first character covers 26 letters times 1000 tails. Index 123456 gives j = 33456, so the
  // first character is 2, r is 7456, the letter H and the tail 064. The 35 first characters last
  // for 910,000 numbers, enough for the largest office.
  const int r = j % 26000;
  const int tail = static_cast<int>((static_cast<int64_t>(r % 1000) * 7919) % 1000);
  std::snprintf(out, sizeof out, "%c%c%c%03d", kFirst[j / 26000], second,
                static_cast<char>('A' + r / 1000), tail);
  return out;
}

bool carried(const Plan& plan, int i) {
  // Takes no draw, so a casefile gets the same answer wherever it is asked. With seed 1, index 0
  // gives 1 and index 1 gives 8, both below 10 and so carried by default; index 2 gives 15 and is
  // not.
  return static_cast<int>((static_cast<uint64_t>(i) * 7907 + plan.seed) % 100) <
         plan.carried_percent;
}

void make_tables(const fs::path& dir, const Plan& plan) {
  // Maker takes remainders by this count, so it cannot be zero, and above the limit the
  // six-character numbers run out.
  if (plan.casefiles < 1 || plan.casefiles > kMostCasefiles)
    throw std::invalid_argument("casefiles must be 1 to 999,999");
  if (plan.entries < 0 || plan.docket < 0)
    throw std::invalid_argument("counts must not be negative");
  fs::create_directories(dir);
  data::create_office(dir);  // every table and index, the printer models
  // The tables share this generator, so the order of the calls below is part of what a seed gives;
  // codes() alone draws nothing.
  Maker m{plan, dir, std::mt19937_64(plan.seed)};
  m.casefiles();
  m.entries();
  m.history();
  m.codes();
  m.docket();
  // The tables were written here, not through the engine: the stamps the
  // new office took of its empty tables no longer hold.
  fs::remove(dir / data::kStampFile);
  data::Workspace db(dir);
  // The indexes made with the empty tables know none of the records, so they are rebuilt now that
  // each writer has finished and closed its files.
  data::rebuild_indexes(db, nullptr);
  db.use("TWO");
  // UPPER sorts the description without regard to case, which puts "conference" next to
  // "Conference with".
  db.current().create_index("CODE1", "UPPER(descript)");
  db.use("CODEFIVE");
  // DTOS writes a date as year, month and day, so the joined key sorts by casefile and then by
  // date.
  db.current().create_index("CODEFIVE", "file_nmbr+DTOS(DATE)");
  db.close_all();
}

}  // namespace bigoffice
