// The closed months kept in HISTORY and BILLS by the month-end close.
#include "billing/history.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/text.h"
#include "billing/bill.h"
#include "billing/close.h"
#include "data/schema.h"
#include "run/guards.h"

namespace billing {

namespace {

constexpr const char* kKeptTables[] = {"HISTORY", "BILLS"};

// The area that holds `table` already (the close runs with the casefile
// menus' areas open), or none.
data::Area* open_area(data::Workspace& db, std::string_view table) {
  for (int n = 1; n <= 255; ++n) {
    data::Area& a = db.area(n);
    if (a.used() && a.alias() == table) return &a;
  }
  return nullptr;
}

// A table for the length of a stage: the area that has it open, or the
// table opened in the next free area (closed again at the end).
class Held {
 public:
  Held(run::Run& run, std::string_view table, const std::vector<std::string>& indexes = {})
      : db_(run.db), keep_(run) {
    area_ = open_area(db_, table);
    if (area_) return;
    own_ = db_.next_free_area();
    db_.select(own_);
    db_.use(table, indexes);
    area_ = &db_.current();
  }
  ~Held() {
    if (!own_) return;
    db_.select(own_);
    db_.close();
  }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  data::Area& operator*() { return *area_; }
  data::Area* operator->() { return area_; }

 private:
  data::Workspace& db_;
  run::SelectGuard keep_;
  data::Area* area_ = nullptr;
  int own_ = 0;
};

std::vector<std::string> index_files(std::string_view table) {
  std::vector<std::string> out;
  for (const data::IndexDef& ix : data::office_indexes())
    if (ix.table == table) out.push_back(ix.file);
  return out;
}

// A casefile as its bill of the month stands.
struct MonthBill {
  std::string number;  // six characters
  bool in_current = false;
  uint32_t recno = 0;  // its record of CURRENT
  bool has_entries = false;
  bool carried = false;
  bool billed = false;
  bool hold = false;
  std::string code;
  base::Decimal prev_bal, tprev_bal, amount_due;
  std::string amount_due_text;  // as HISTORY's AMOUNT_DUE holds it
  EntrySums sums;
  base::Decimal charges, credits;  // of the entries new to HISTORY
};

using Counts = std::unordered_map<std::string, int>;

std::string_view trimmed(std::string_view v) {
  while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
  return v;
}

// A casefile number (six characters) as one integer.
uint64_t key_of(std::string_view number) {
  uint64_t k = 0;
  for (size_t i = 0; i < 6; ++i)
    k = (k << 8) | static_cast<unsigned char>(i < number.size() ? number[i] : ' ');
  return k;
}

// The month's casefiles by number, each a place in a list: the million
// entries of a month look their casefile up once each, in a table of
// open addressing small enough to stay in the processor's cache.
class Casefiles {
 public:
  explicit Casefiles(size_t expected) { grow(expected * 2); }

  std::vector<MonthBill> list;

  // The place of the casefile of this number, or kNoPlace.
  uint32_t find(std::string_view number) const {
    const uint64_t k = key_of(number);
    for (size_t i = home(k);; i = (i + 1) & mask_) {
      if (keys_[i] == k) return places_[i];
      if (keys_[i] == kEmpty) return kNoPlace;
    }
  }
  static constexpr uint32_t kNoPlace = ~uint32_t{0};

  // The place of the casefile of this number, made where it has none.
  uint32_t place(std::string_view number) {
    const uint64_t k = key_of(number);
    for (size_t i = home(k);; i = (i + 1) & mask_) {
      if (keys_[i] == k) return places_[i];
      if (keys_[i] != kEmpty) continue;
      keys_[i] = k;
      places_[i] = static_cast<uint32_t>(list.size());
      list.emplace_back();
      list.back().number = base::pad(number, 6);
      if (list.size() * 2 > keys_.size()) grow(keys_.size() * 2);
      return static_cast<uint32_t>(list.size() - 1);
    }
  }

 private:
  static constexpr uint64_t kEmpty = ~uint64_t{0};  // no number is eight bytes
  size_t home(uint64_t k) const {
    return static_cast<size_t>((k * 0x9E3779B97F4A7C15ull) >> shift_);
  }
  void grow(size_t want) {
    size_t n = 1024;
    int bits = 10;
    while (n < want) {
      n <<= 1;
      ++bits;
    }
    keys_.assign(n, kEmpty);
    places_.assign(n, 0);
    mask_ = n - 1;
    shift_ = 64 - bits;
    for (size_t p = 0; p < list.size(); ++p) {
      const uint64_t k = key_of(list[p].number);
      size_t i = home(k);
      while (keys_[i] != kEmpty) i = (i + 1) & mask_;
      keys_[i] = k;
      places_[i] = static_cast<uint32_t>(p);
    }
  }
  std::vector<uint64_t> keys_;
  std::vector<uint32_t> places_;
  size_t mask_ = 0;
  int shift_ = 0;
};

// A number as the field holds it, in its own bytes; DataError naming the
// table and the field when it does not fit.
void put_number(const data::Area& a, const data::RecordReader& r, std::string& rec, int f,
                base::Decimal v) {
  const data::FieldDef& d = a.fields()[static_cast<size_t>(f)];
  if (v.to_field(d.width, d.decimals, rec.data() + r.offset(f), rec.size() - r.offset(f)) == 0)
    throw base::DataError(a.alias() + ": " + v.to_string() + " does not fit field " + d.name);
}

std::string number_text(const data::Area& a, int f, base::Decimal v) {
  const data::FieldDef& d = a.fields()[static_cast<size_t>(f)];
  const auto text = v.to_field(d.width, d.decimals);
  if (!text)
    throw base::DataError(a.alias() + ": " + v.to_string() + " does not fit field " + d.name);
  return *text;
}

// A text into its field's bytes, padded or cut to the field's width.
void put_text(const data::Area& a, const data::RecordReader& r, std::string& rec, int f,
              std::string_view text) {
  const size_t w = static_cast<size_t>(a.fields()[static_cast<size_t>(f)].width);
  std::string v = base::pad(text, w);
  rec.replace(r.offset(f), w, v.substr(0, w));
}

int paused = 0;
constexpr uint32_t kNone = ~uint32_t{0};

}  // namespace

std::string entry_identity(const data::RecordReader& rec, std::string_view bytes) {
  // Numbers by their value: a blank number of SERVICE is a 0 once kept.
  std::string id = rec.date(bytes, rec.field("DATE")).dtos();
  for (const char* f : {"KIND", "SECOND"}) id += '\x1f' + base::rtrim(rec.str(bytes, rec.field(f)));
  for (const char* f : {"HOURLYRATE", "HOURS", "AMOUNT"})
    id += '\x1f' + rec.num(bytes, rec.field(f)).to_string();
  return id;
}

struct MonthEntries::Impl {
  Casefiles casefiles{1024};
  std::vector<uint32_t> of_entry;  // each record's casefile, by record number
  base::Date day, latest;          // the latest entry dated on or before the day
};

namespace {

// SERVICE read once: each casefile number's sums, and the casefile of each
// record.
MonthEntries::Impl read_entries(run::Run& run, base::Date day) {
  run::SelectGuard keep(run);
  MonthEntries::Impl m;
  m.day = day;
  Held service(run, "SERVICE");
  run::OrderGuard record_order(*service, 0);
  m.of_entry.assign(service->reccount() + 1, kNone);
  const data::RecordReader rec(*service);
  const int file_nmbr = rec.field("FILE_NMBR"), kind_field = rec.field("KIND"),
            amount = rec.field("AMOUNT"), date = rec.field("DATE");
  std::string number;
  std::string latest_bytes;  // a date of eight digits is in order as text
  service->scan([&](uint32_t recno, std::string_view bytes) {
    rec.str(bytes, file_nmbr, number);
    const uint32_t at = m.casefiles.place(number);
    if (recno < m.of_entry.size()) m.of_entry[recno] = at;
    MonthBill& c = m.casefiles.list[at];
    c.has_entries = true;
    const std::string_view kind = trimmed(rec.raw(bytes, kind_field));
    if (kind == "SER")
      c.sums.ser += rec.num(bytes, amount);
    else if (kind == "EXP")
      c.sums.exp += rec.num(bytes, amount);
    else if (kind == "PAY")
      c.sums.pay += rec.num(bytes, amount);
    const std::string_view raw = rec.raw(bytes, date);
    if (raw <= latest_bytes) return;
    const base::Date d = rec.date(bytes, date);
    if (d.empty() || d > day || d <= m.latest) return;
    m.latest = d;
    if (d.dtos() == raw) latest_bytes = raw;
  });
  return m;
}

}  // namespace

MonthEntries::MonthEntries(run::Run& run)
    : impl_(std::make_unique<Impl>(read_entries(run, run.clock.today()))) {}
MonthEntries::~MonthEntries() = default;

const EntrySums* MonthEntries::sums_of(std::string_view number) const {
  const uint32_t at = impl_->casefiles.find(number);
  return at == Casefiles::kNoPlace ? nullptr : &impl_->casefiles.list[at].sums;
}

HistoryPaused::HistoryPaused() {
  ++paused;
}
HistoryPaused::~HistoryPaused() {
  --paused;
}

run::JournalLines HistoryMark::lines() const {
  return {{"history", std::to_string(history)},
          {"bills", std::to_string(bills)},
          {"billdate", bill_date.dtos()}};
}

HistoryMark HistoryMark::from(const run::Journal& journal) {
  HistoryMark m;
  m.history = static_cast<uint32_t>(std::stoul(journal.value("history")));
  m.bills = static_cast<uint32_t>(std::stoul(journal.value("bills")));
  m.bill_date = base::Date::from_dtos(journal.value("billdate"));
  return m;
}

std::string month_closed(base::Date latest, base::Date day) {
  const base::Date d = latest.empty() ? day : latest;
  return d.dtos().substr(0, 4) + "-" + d.dtos().substr(4, 2);
}

HistoryMark prepare_history(run::Run& run) {
  run::SelectGuard keep(run);
  data::Workspace& db = run.db;
  HistoryMark mark;
  mark.bill_date = run.clock.today();
  if (paused) return mark;
  for (const char* table : kKeptTables) {
    const std::string name = table;
    if (!db.file_exists(name + ".DBF")) {
      data::TableDef def = data::table_def(name);
      if (name == "HISTORY") {
        // The entries as the office's SERVICE holds them, then the month's.
        Held service(run, "SERVICE");
        std::vector<data::FieldDef> fields = service->fields();
        const std::vector<data::FieldDef>& all = def.fields;
        const size_t entry = data::table_def("SERVICE").fields.size();
        fields.insert(fields.end(), all.begin() + static_cast<std::ptrdiff_t>(entry), all.end());
        def.fields = fields;
      }
      db.create_table(def);
    }
    for (const data::IndexDef& ix : data::office_indexes()) {
      if (ix.table != name || db.file_exists(ix.file + ".NTX")) continue;
      Held t(run, name);
      t->create_index(ix.file, ix.key);
    }
    Held t(run, name);
    (name == "HISTORY" ? mark.history : mark.bills) = t->reccount();
  }
  return mark;
}

void keep_month(run::Run& run, const HistoryMark& mark, bool recovering, MonthEntries* as_read) {
  if (paused) return;
  run::SelectGuard keep(run);
  const std::vector<std::string> no_index;
  Held history(run, "HISTORY", recovering ? no_index : index_files("HISTORY"));
  Held bills(run, "BILLS", recovering ? no_index : index_files("BILLS"));
  // What an interrupted close appended goes first.
  history->drop_appended(mark.history);
  bills->drop_appended(mark.bills);

  // The month's entries by casefile: as the close read them (taken from it:
  // a stage done again reads them anew), or read now.
  MonthEntries::Impl entries;
  if (as_read && as_read->impl_) entries = std::move(*std::exchange(as_read->impl_, nullptr));
  if (entries.day != mark.bill_date) entries = read_entries(run, mark.bill_date);
  Casefiles& casefiles = entries.casefiles;
  const std::vector<uint32_t>& of_entry = entries.of_entry;
  const base::Date latest = entries.latest;
  // Every casefile as CURRENT holds it, in record order (the first record
  // of a number twice in CURRENT is the casefile, as a seek finds it).
  Held current(run, "CURRENT");
  std::vector<uint32_t> of_current(current->reccount() + 1, kNone);
  {
    run::OrderGuard record_order(*current, 0);
    const data::RecordReader rec(*current);
    const int file_nmbr = rec.field("FILE_NMBR"), tprev = rec.field("TPREV_BAL"),
              prev = rec.field("PREV_BAL"), code = rec.field("CODE"), hold = rec.field("HOLD");
    std::string number;
    current->scan([&](uint32_t recno, std::string_view bytes) {
      rec.str(bytes, file_nmbr, number);
      const uint32_t at = casefiles.place(number);
      MonthBill& c = casefiles.list[at];
      if (c.in_current) return;
      c.in_current = true;
      c.recno = recno;
      if (recno < of_current.size()) of_current[recno] = at;
      c.carried = is_carried(number);
      rec.str(bytes, code, c.code);
      c.hold = rec.logical(bytes, hold);
      c.prev_bal = rec.num(bytes, prev);
      c.tprev_bal = rec.num(bytes, tprev);
    });
  }

  const std::string month = month_closed(latest, mark.bill_date);

  // Each casefile's bill.
  std::vector<std::string> carried_billed;
  for (MonthBill& c : casefiles.list) {
    if (!c.in_current) continue;
    c.amount_due = amount_due(c.prev_bal, c.code, c.hold, c.sums);
    c.billed = c.has_entries && (!c.carried || c.tprev_bal == c.amount_due);
    if (c.billed && c.carried) carried_billed.push_back(c.number);
  }

  // The entries of the carried casefiles billed now that HISTORY has
  // already (a bill of the whole history lists them again).
  std::unordered_map<std::string, Counts> kept;
  if (!carried_billed.empty()) {
    for (const std::string& n : carried_billed) kept[n];
    const data::RecordReader rec(*history);
    auto note = [&](data::Area& h) {
      auto it = kept.find(base::pad(h.str("FILE_NMBR"), 6));
      if (it != kept.end()) ++it->second[entry_identity(rec, h.record_bytes())];
    };
    if (recovering) {
      for (history->go_top(); !history->eof(); history->skip()) note(*history);
    } else {
      run::OrderGuard by_number(*history, 1);
      for (const std::string& n : carried_billed)
        for (history->seek(n); !history->eof() && base::pad(history->str("FILE_NMBR"), 6) == n;
             history->skip())
          note(*history);
    }
  }

  // The entries, as SERVICE holds them, with what the month adds to each.
  // What the copy needs of each casefile stands in small lists of their
  // own (a million entries reach them in no order).
  enum : uint8_t { kCopied = 1, kLooked = 2, kOfCasefile = 4, kCharged = 8, kDueMade = 16 };
  std::vector<uint8_t> how(casefiles.list.size(), 0);
  std::vector<base::Decimal> charges(casefiles.list.size()), credits(casefiles.list.size());
  for (size_t i = 0; i < casefiles.list.size(); ++i) {
    const MonthBill& c = casefiles.list[i];
    if (!c.in_current || !c.carried) {
      how[i] = kCopied;
    } else if (c.billed) {
      // still in CODEFIVE when not billed, kept when billed
      how[i] = kCopied | (kept.count(c.number) ? kLooked : 0);
    }
    if (c.in_current) how[i] |= kOfCasefile | (c.code == "5" || c.hold ? 0 : kCharged);
  }
  {
    const data::RecordReader h(*history);
    const int f_kind = h.field("KIND"), f_amount = h.field("AMOUNT"), f_month = h.field("MONTH"),
              f_bill = h.field("BILL_DATE"), f_charged = h.field("CHARGED"),
              f_due = h.field("AMOUNT_DUE");
    auto field_bytes = [&](int f, std::string_view text) {
      const size_t w = static_cast<size_t>(history->fields()[static_cast<size_t>(f)].width);
      return base::pad(text, w).substr(0, w);
    };
    const std::string month_bytes = field_bytes(f_month, month),
                      bill_date = field_bytes(f_bill, mark.bill_date.dtos());
    const size_t due_width =
        static_cast<size_t>(history->fields()[static_cast<size_t>(f_due)].width);
    std::string due_texts(casefiles.list.size() * due_width, ' ');
    std::optional<data::RecordReader> from;  // SERVICE's fields
    auto place_of = [&](const data::Area& a) {
      const uint32_t r = a.recno();
      return r < of_entry.size() ? of_entry[r] : kNone;
    };
    history->append_from(
        "SERVICE",
        [&](const data::Area& a) {
          const uint32_t at = place_of(a);
          if (at == kNone) return true;
          if (!(how[at] & kCopied)) return false;
          if (!(how[at] & kLooked)) return true;
          Counts& seen_before = kept.find(casefiles.list[at].number)->second;
          if (!from) from.emplace(a);
          auto seen = seen_before.find(entry_identity(*from, a.record_bytes()));
          if (seen != seen_before.end() && seen->second > 0) {
            --seen->second;
            return false;
          }
          return true;
        },
        [&](const data::Area& a, std::string& rec) {
          rec.replace(h.offset(f_month), month_bytes.size(), month_bytes);
          const uint32_t at = place_of(a);
          if (at == kNone || !(how[at] & kOfCasefile)) return;  // a number of no casefile
          // What the entry adds to the amount due: a service unless the
          // casefile's services are not charged ("5") or on hold, an
          // expense, less a payment.
          const std::string_view kind = trimmed(h.raw(rec, f_kind));
          base::Decimal added;
          if (kind == "SER") {
            if (how[at] & kCharged) added = h.num(rec, f_amount);
          } else if (kind == "EXP") {
            added = h.num(rec, f_amount);
          } else if (kind == "PAY") {
            added = -h.num(rec, f_amount);
          }
          if (added < base::Decimal())
            credits[at] -= added;
          else
            charges[at] += added;
          rec.replace(h.offset(f_bill), bill_date.size(), bill_date);
          put_number(*history, h, rec, f_charged, added);
          char* due = due_texts.data() + static_cast<size_t>(at) * due_width;
          if (!(how[at] & kDueMade)) {
            const std::string text = number_text(*history, f_due, casefiles.list[at].amount_due);
            std::copy(text.begin(), text.end(), due);
            how[at] |= kDueMade;
          }
          rec.replace(h.offset(f_due), due_width, due, due_width);
        });
  }
  for (size_t i = 0; i < casefiles.list.size(); ++i) {
    casefiles.list[i].charges = charges[i];
    casefiles.list[i].credits = credits[i];
  }
  history->flush();

  // Each bill, from the casefile's record of CURRENT.
  {
    const data::RecordReader b(*bills);
    const int f_bill = b.field("BILL_DATE"), f_month = b.field("MONTH"), f_ser = b.field("SER_BAL"),
              f_exp = b.field("EXP_BAL"), f_pay = b.field("PAY_BAL"),
              f_bdue = b.field("AMOUNT_DUE"), f_charges = b.field("CHARGES"),
              f_credits = b.field("CREDITS");
    const std::string bill_date = mark.bill_date.dtos();
    auto bill_of = [&](const data::Area& a) -> const MonthBill* {
      const uint32_t r = a.recno();
      if (r >= of_current.size() || of_current[r] == kNone) return nullptr;
      const MonthBill& c = casefiles.list[of_current[r]];
      return c.billed ? &c : nullptr;
    };
    bills->append_from(
        "CURRENT", [&](const data::Area& a) { return bill_of(a) != nullptr; },
        [&](const data::Area& a, std::string& rec) {
          const MonthBill& c = *bill_of(a);
          rec[0] = ' ';  // a bill, whatever became of the casefile's record
          put_text(*bills, b, rec, f_bill, bill_date);
          put_text(*bills, b, rec, f_month, month);
          put_number(*bills, b, rec, f_ser, c.code == "5" ? base::Decimal() : c.sums.ser);
          put_number(*bills, b, rec, f_exp, c.sums.exp);
          put_number(*bills, b, rec, f_pay, c.sums.pay);
          put_number(*bills, b, rec, f_bdue, c.amount_due);
          put_number(*bills, b, rec, f_charges, c.charges);
          put_number(*bills, b, rec, f_credits, c.credits);
        });
  }
  bills->flush();
}

}  // namespace billing
