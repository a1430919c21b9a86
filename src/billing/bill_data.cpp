// Reading a bill's casefile and entries: through the indexes for one
// casefile, ahead in passes over the tables for a run of many.
#include "billing/bill_data.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <string_view>
#include <utility>

#include "base/text.h"
#include "data/keys.h"
#include "data/workspace.h"
#include "run/guards.h"

namespace billing {

namespace {

int field_width(const data::Area& area, std::string_view name, int fallback) {
  for (const data::FieldDef& f : area.fields())
    if (base::iequals(f.name, name)) return f.width;
  return fallback;
}

void read_casefile(const data::Area& cur, Casefile& c) {
  c.clientname = cur.str("CLIENTNAME");
  c.cstreet = cur.str("CSTREET");
  c.ccity_st = cur.str("CCITY_ST");
  c.contact = cur.str("CONTACT");
  c.reference = cur.str("REFERENCE");
  c.file_nmbr = cur.str("FILE_NMBR");
  c.code = cur.str("CODE");
  c.prev_bal = cur.num("PREV_BAL");
  c.hold = cur.logical("HOLD");
  c.recno = cur.recno();
}

void clear_entries(Entries& e) {
  e.services.clear();
  e.expenses.clear();
  e.payments.clear();
}

void add_entry(Entries& e, const std::string& kind, Entry entry) {
  if (kind == "SER")
    e.services.push_back(std::move(entry));
  else if (kind == "EXP")
    e.expenses.push_back(std::move(entry));
  else if (kind == "PAY")
    e.payments.push_back(std::move(entry));
}

// The casefile's entries from SERVICE through its index (order 1); selects
// CURRENT again.
void read_entries(run::Run& run, const std::string& file_nmbr, Entries& e) {
  clear_entries(e);
  run.db.select("SERVICE");
  data::Area& service = run.db.current();
  e.hours_width = field_width(service, "HOURS", 5);
  e.amount_width = field_width(service, "AMOUNT", 8);
  {
    run::OrderGuard order(service, 1);
    service.seek(file_nmbr);
    for (; !service.eof() && service.str("FILE_NMBR") == file_nmbr; service.skip()) {
      add_entry(e, service.str("KIND"),
                Entry{service.date("DATE"), service.str("SECOND"), service.num("HOURLYRATE"),
                      service.num("HOURS"), service.num("AMOUNT")});
    }
  }
  run.db.select("CURRENT");
}

// A casefile number as a table holds it: six characters, each a plain
// ASCII one, packed into a number.  Other numbers are read through the
// indexes.
constexpr size_t kNumberWidth = 6;

std::optional<uint64_t> packed(std::string_view number) {
  if (number.size() != kNumberWidth) return std::nullopt;
  uint64_t v = 0;
  for (char ch : number) {
    const auto b = static_cast<unsigned char>(ch);
    if (b >= 0x80) return std::nullopt;
    v = (v << 8) | b;
  }
  return v;
}

// Whether an area's first index is the one of that key text.
bool first_index_is(const data::Area& area, std::string_view key_text) {
  const std::vector<std::string> keys = area.index_keys();
  return !keys.empty() && data::find_key(keys[0]) != nullptr &&
         data::find_key(keys[0]) == data::find_key(key_text);
}

bool has_field(const data::Area& area, std::string_view name, data::FieldType type, int width) {
  for (const data::FieldDef& f : area.fields())
    if (base::iequals(f.name, name)) return f.type == type && f.width == width;
  return false;
}

}  // namespace

void read_bill_data(run::Run& run, const std::string& number, BillData& out) {
  run.db.select("CURRENT");
  data::Area& cur = run.db.current();
  run::OrderGuard by_number(cur, 1);
  out.found = cur.seek(number);
  if (!out.found) return;
  read_casefile(cur, out.casefile);
  read_entries(run, number, out.entries);
}

// ---- the feed ----

namespace {

// Casefile numbers to the casefiles of a run: a number of six digits
// through a table of every such number, any other through a hash of its
// packed characters.
class NumberTable {
 public:
  static constexpr int kNone = -1;
  explicit NumberTable(size_t expected) {
    size_t n = 16;
    while (n < expected * 2) n *= 2;
    keys_.assign(n, kFree);
    ids_.assign(n, kNone);
    mask_ = n - 1;
  }
  // The six digits of a number as one value, -1 for another number.
  static int digits(std::string_view number) {
    if (number.size() != kNumberWidth) return -1;
    int v = 0;
    for (char ch : number) {
      if (ch < '0' || ch > '9') return -1;
      v = v * 10 + (ch - '0');
    }
    return v;
  }
  // The casefile of `number` (packed as `key`), `next` when it is new.
  int add(std::string_view number, uint64_t key, int next) {
    if (const int v = digits(number); v >= 0) {
      if (by_digits_.empty()) by_digits_.assign(kDigitValues, kNone);
      int& id = by_digits_[static_cast<size_t>(v)];
      if (id == kNone) id = next;
      return id;
    }
    size_t i = slot(key);
    if (keys_[i] == kFree) {
      keys_[i] = key;
      ids_[i] = next;
    }
    return ids_[i];
  }
  int find_digits(int v) const {
    return by_digits_.empty() ? kNone : by_digits_[static_cast<size_t>(v)];
  }
  int find(std::string_view number) const {
    if (const int v = digits(number); v >= 0) return find_digits(v);
    const auto key = packed(number);
    return key ? ids_[slot(*key)] : kNone;
  }

 private:
  static constexpr size_t kDigitValues = 1000000;
  static constexpr uint64_t kFree = ~uint64_t{0};
  size_t slot(uint64_t key) const {
    size_t i = static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 20) & mask_;
    while (keys_[i] != key && keys_[i] != kFree) i = (i + 1) & mask_;
    return i;
  }
  std::vector<int> by_digits_;
  std::vector<uint64_t> keys_;
  std::vector<int> ids_;
  size_t mask_ = 0;
};

// The memory a pass gathers its entries in, asked of the system in large
// pages where it gives them: the pass fills it once from end to end, and a
// large page is one fault where small ones are hundreds.
class PassMemory {
 public:
  PassMemory() = default;
  explicit PassMemory(size_t bytes) : size_(std::max<size_t>(bytes, 1)) {
    void* p = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    data_ = static_cast<char*>(p);
    ::madvise(data_, size_, MADV_HUGEPAGE);  // a hint: without large pages it works the same
  }
  ~PassMemory() {
    if (data_ != nullptr) ::munmap(data_, size_);
  }
  PassMemory(PassMemory&& o) noexcept
      : data_(std::exchange(o.data_, nullptr)), size_(std::exchange(o.size_, 0)) {}
  PassMemory& operator=(PassMemory&& o) noexcept {
    if (this != &o) {
      if (data_ != nullptr) ::munmap(data_, size_);
      data_ = std::exchange(o.data_, nullptr);
      size_ = std::exchange(o.size_, 0);
    }
    return *this;
  }
  char* get() const { return data_; }

 private:
  char* data_ = nullptr;
  size_t size_ = 0;
};

// A DTOS text (or what a date field holds) as a number in the same order.
uint64_t date_order(std::string_view raw) {
  uint64_t v = 0;
  for (size_t i = 0; i < 8; ++i)
    v = (v << 8) | (i < raw.size() ? static_cast<unsigned char>(raw[i]) : 0u);
  return v;
}

}  // namespace

// The run's casefiles are the distinct numbers of its list, each with its
// record of CURRENT and how many entries it has.  A pass takes the next
// casefiles of the list whose entries fit in the pass's memory and gathers
// their records of SERVICE in one read of the table, each casefile's side
// by side in record order; they are then sorted by date (so one date's
// stay as they were posted).
struct BillFeed::Impl {
  run::Run& run;
  std::vector<std::string> numbers;
  size_t pass_bytes;
  size_t noted_records;
  bool ahead = false;  // false: every casefile through the indexes

  std::vector<int> id_of;  // per place in the list: the casefile, -1 for none read ahead
  NumberTable ids{0};
  std::vector<uint32_t> recno;  // per casefile: its record of CURRENT, 0 for none
  std::vector<uint32_t> count;  // per casefile: its entries

  // The pass under way: the places of the list up to pass_end.
  size_t pass_end = 0;
  uint32_t passes = 0;
  std::vector<uint32_t> pass_of;  // per casefile: the pass that gathered it (0: none)
  std::vector<uint32_t> start;    // per casefile: its first record in `records`
  std::vector<uint32_t> filled;   // per casefile: its records gathered so far
  // Per record of SERVICE (recno - 1) as it was counted: its casefile, kNoCasefile for
  // none of the run's.
  static constexpr uint32_t kNoCasefile = ~uint32_t{0};
  std::vector<uint32_t> casefile_of_record;
  PassMemory records;  // the entries gathered, casefile by casefile
  size_t room = 0;     // the records `records` holds
  struct Item {
    uint64_t date;
    const char* rec;
    uint8_t kind;  // 0 services, 1 expenses, 2 payments, 3 none of them
  };
  std::vector<Item> items;  // the casefile's entries as they are sorted
  size_t record_len = 0;
  size_t place = 0;  // the place of the list billed next
  BillData data;     // the casefile billed now

  // Where the fields of CURRENT's records are.
  std::optional<data::RecordReader> casefiles;
  struct CasefileFields {
    int clientname, cstreet, ccity_st, contact, reference, file_nmbr, code, prev_bal, hold;
  };
  CasefileFields cf{};
  // The casefile's fields from its record's bytes, as read_casefile reads
  // them, into the texts of the casefile before.
  void casefile_of(const data::Area& cur, Casefile& c) const {
    const std::string_view rec = cur.record_bytes();
    const data::RecordReader& r = *casefiles;
    r.str(rec, cf.clientname, c.clientname);
    r.str(rec, cf.cstreet, c.cstreet);
    r.str(rec, cf.ccity_st, c.ccity_st);
    r.str(rec, cf.contact, c.contact);
    r.str(rec, cf.reference, c.reference);
    r.str(rec, cf.file_nmbr, c.file_nmbr);
    r.str(rec, cf.code, c.code);
    c.prev_bal = r.num(rec, cf.prev_bal);
    c.hold = r.logical(rec, cf.hold);
    c.recno = cur.recno();
  }

  // Where the fields of SERVICE's records are.
  struct Fields {
    int file_nmbr, date, kind, second, hourlyrate, hours, amount;
  };
  std::optional<data::RecordReader> reader;
  Fields f{};
  int hours_width = 5, amount_width = 8;

  Impl(run::Run& r, std::vector<std::string> n, size_t bytes, size_t noted)
      : run(r), numbers(std::move(n)), pass_bytes(bytes), noted_records(noted) {}

  bool worth_it(const data::Area& current, const data::Area& service) const;
  void prepare();
  // Where a field's bytes are in a record, found once for the many reads.
  struct Span {
    size_t at = 0, len = 0;
    std::string_view of(const char* rec) const { return {rec + at, len}; }
  };
  struct Spans {
    Span file_nmbr, date, kind, hourlyrate, hours, amount;
  };
  Spans where{};
  int casefile_of(std::string_view rec) const { return ids.find(where.file_nmbr.of(rec.data())); }
  void gather(size_t from);
  void entries_of(int id, Entries& e);
  // Asks the processor for the casefile's records ahead of their use (they
  // lie scattered over the pass's memory).
  void fetch(int id) const {
    const auto i = static_cast<size_t>(id);
    const char* recs = records.get() + static_cast<size_t>(start[i]) * record_len;
    for (size_t at = 0; at < count[i] * record_len; at += 64) __builtin_prefetch(recs + at);
  }
  base::Decimal number(std::string_view rec, const Span& span, int field) const;
  // The dates of the entries, as their fields' bytes (item.date) read: a
  // month's entries hold few of them, so each is worked out once.
  struct KnownDate {
    uint64_t bytes = 0;
    base::Date date;
    bool known = false;
  };
  static constexpr size_t kKnownDates = 256;
  std::vector<KnownDate> known_dates = std::vector<KnownDate>(kKnownDates);
  base::Date date_of(uint64_t bytes, std::string_view rec) {
    KnownDate& k = known_dates[static_cast<size_t>((bytes * 0x9E3779B97F4A7C15ull) >> 56)];
    if (!k.known || k.bytes != bytes) k = {bytes, reader->date(rec, f.date), true};
    return k.date;
  }
};

// Reading ahead pays when the run's entries, each read on its own, would
// cost more than passes over the whole of SERVICE (a record read on its own
// costs as much as some sixty read in a pass).
bool BillFeed::Impl::worth_it(const data::Area& current, const data::Area& service) const {
  if (current.filtered() || service.filtered()) return false;
  if (!first_index_is(current, "file_nmbr") || !first_index_is(service, "file_nmbr+DTOS(DATE)"))
    return false;
  if (!has_field(current, "FILE_NMBR", data::FieldType::Character, kNumberWidth) ||
      !has_field(service, "FILE_NMBR", data::FieldType::Character, kNumberWidth) ||
      !has_field(service, "DATE", data::FieldType::Date, 8))
    return false;
  const double casefiles = std::max<uint32_t>(current.reccount(), 1);
  const double entries = service.reccount();
  const double each = (entries / casefiles + 2) * static_cast<double>(numbers.size());
  return each * 64 >= entries + casefiles;
}

void BillFeed::Impl::prepare() {
  data::Area& current = run.db["CURRENT"];
  data::Area& service = run.db["SERVICE"];
  if (!worth_it(current, service)) return;
  ahead = true;

  ids = NumberTable(numbers.size());
  id_of.assign(numbers.size(), -1);
  for (size_t i = 0; i < numbers.size(); ++i) {
    const auto key = packed(numbers[i]);
    if (!key) continue;
    id_of[i] = ids.add(numbers[i], *key, static_cast<int>(recno.size()));
    if (id_of[i] == static_cast<int>(recno.size())) recno.push_back(0);
  }
  count.assign(recno.size(), 0);
  pass_of.assign(recno.size(), 0);
  start.assign(recno.size(), 0);
  filled.assign(recno.size(), 0);

  casefiles.emplace(current);
  const data::RecordReader& c = *casefiles;
  cf = {c.field("CLIENTNAME"), c.field("CSTREET"),   c.field("CCITY_ST"),
        c.field("CONTACT"),    c.field("REFERENCE"), c.field("FILE_NMBR"),
        c.field("CODE"),       c.field("PREV_BAL"),  c.field("HOLD")};
  // Each casefile's record: the first of its number, as a seek finds it.
  {
    data::RecordReader cur(current);
    const int number = cur.field("FILE_NMBR");
    current.scan([&](uint32_t r, std::string_view rec) {
      const int id = ids.find(cur.raw(rec, number));
      if (id >= 0 && recno[static_cast<size_t>(id)] == 0) recno[static_cast<size_t>(id)] = r;
    });
  }

  reader.emplace(service);
  f = {reader->field("FILE_NMBR"), reader->field("DATE"),       reader->field("KIND"),
       reader->field("SECOND"),    reader->field("HOURLYRATE"), reader->field("HOURS"),
       reader->field("AMOUNT")};
  hours_width = field_width(service, "HOURS", 5);
  amount_width = field_width(service, "AMOUNT", 8);
  record_len = reader->record_length();
  {
    const std::string probe(record_len, ' ');
    auto span = [&](int field) {
      const std::string_view bytes = reader->raw(probe, field);
      return Span{static_cast<size_t>(bytes.data() - probe.data()), bytes.size()};
    };
    where = {span(f.file_nmbr),  span(f.date),  span(f.kind),
             span(f.hourlyrate), span(f.hours), span(f.amount)};
  }
  casefile_of_record.assign(std::min<size_t>(service.reccount(), noted_records), kNoCasefile);
  service.scan_runs([&](uint32_t first, uint32_t n, const char* recs) {
    for (uint32_t k = 0; k < n; ++k) {
      const int id = casefile_of({recs + k * record_len, record_len});
      if (id < 0) continue;
      ++count[static_cast<size_t>(id)];
      if (first + k - 1 < casefile_of_record.size())
        casefile_of_record[first + k - 1] = static_cast<uint32_t>(id);
    }
  });
}

// The pass that gathers the casefiles of the list from place `from` on.
void BillFeed::Impl::gather(size_t from) {
  ++passes;
  size_t n = 0;  // records
  size_t end = from;
  for (; end < numbers.size(); ++end) {
    const int id = id_of[end];
    if (id < 0 || pass_of[static_cast<size_t>(id)] == passes) continue;
    const auto i = static_cast<size_t>(id);
    if (end > from && (n + count[i]) * record_len > pass_bytes) break;
    pass_of[i] = passes;
    start[i] = static_cast<uint32_t>(n);
    filled[i] = 0;
    n += count[i];
  }
  pass_end = end;
  if (n > room) {
    room = n;
    records = PassMemory(room * record_len);
  }
  if (n == 0) return;
  // Each record goes to its casefile's place, which is far from the last
  // one's: the places are asked for some records ahead of the copies.
  constexpr size_t kAhead = 32;
  std::vector<char> waiting(kAhead * record_len);
  char* to[kAhead];
  size_t queued = 0;
  auto copy = [&](size_t j) {
    const size_t k = j % kAhead;
    std::memcpy(to[k], waiting.data() + k * record_len, record_len);
  };
  const uint32_t pass = passes;
  run.db["SERVICE"].scan_runs([&](uint32_t first, uint32_t count_of_run, const char* recs) {
    for (uint32_t j = 0; j < count_of_run; ++j) {
      const char* rec = recs + static_cast<size_t>(j) * record_len;
      const uint32_t r = first + j - 1;
      // A record past those noted (or added since they were counted) is
      // found by its number.
      const int id = r < casefile_of_record.size() ? static_cast<int>(casefile_of_record[r])
                                                   : casefile_of({rec, record_len});
      if (id < 0 || pass_of[static_cast<size_t>(id)] != pass) continue;
      const auto i = static_cast<size_t>(id);
      // A table that changed since the entries were counted gives no more
      // than the room counted.
      if (filled[i] >= count[i]) continue;
      if (queued >= kAhead) copy(queued - kAhead);
      const size_t k = queued++ % kAhead;
      to[k] = records.get() + static_cast<size_t>(start[i] + filled[i]++) * record_len;
      __builtin_prefetch(to[k], 1);
      __builtin_prefetch(to[k] + record_len - 1, 1);
      std::memcpy(waiting.data() + k * record_len, rec, record_len);
    }
  });
  for (size_t j = queued >= kAhead ? queued - kAhead : 0; j < queued; ++j) copy(j);
}

// A numeric field as Area::num reads it (the same error for a field that
// holds no number).
base::Decimal BillFeed::Impl::number(std::string_view rec, const Span& span, int field) const {
  if (auto v = base::Decimal::parse(span.of(rec.data()))) return *v;
  return reader->num(rec, field);
}

// The casefile's entries gathered by the pass, by date.  The entries of
// the casefile before are written over, so that their texts' room is used
// again.
void BillFeed::Impl::entries_of(int id, Entries& e) {
  e.hours_width = hours_width;
  e.amount_width = amount_width;
  const auto i = static_cast<size_t>(id);
  const char* mine = records.get() + static_cast<size_t>(start[i]) * record_len;
  const size_t n = filled[i];
  items.clear();
  size_t of_kind[4] = {0, 0, 0, 0};
  for (size_t k = 0; k < n; ++k) {
    const char* rec = mine + k * record_len;
    const std::string_view kind = where.kind.of(rec);
    const uint8_t which = kind == "SER" ? 0 : kind == "EXP" ? 1 : kind == "PAY" ? 2 : 3;
    ++of_kind[which];
    items.push_back({date_order(where.date.of(rec)), rec, which});
  }
  std::stable_sort(items.begin(), items.end(),
                   [](const Item& x, const Item& y) { return x.date < y.date; });
  std::vector<Entry>* lists[3] = {&e.services, &e.expenses, &e.payments};
  for (size_t k = 0; k < 3; ++k) lists[k]->resize(of_kind[k]);
  size_t filled[3] = {0, 0, 0};
  for (const Item& item : items) {
    const std::string_view rec(item.rec, record_len);
    // The numbers of every entry are read, as a walk through the index
    // reads them (one that holds no number stops the bill the same way).
    const base::Decimal rate = number(rec, where.hourlyrate, f.hourlyrate),
                        hours = number(rec, where.hours, f.hours),
                        amount = number(rec, where.amount, f.amount);
    if (item.kind > 2) continue;
    Entry& to = (*lists[item.kind])[filled[item.kind]++];
    to.date = date_of(item.date, rec);
    reader->str(rec, f.second, to.second);
    to.hourlyrate = rate;
    to.hours = hours;
    to.amount = amount;
  }
}

BillFeed::BillFeed(run::Run& run, std::vector<std::string> numbers, size_t pass_bytes,
                   size_t noted_records)
    : impl_(std::make_unique<Impl>(run, std::move(numbers), pass_bytes, noted_records)) {
  impl_->prepare();
}

BillFeed::~BillFeed() = default;

const BillData& BillFeed::next(const std::string& number) {
  Impl& a = *impl_;
  BillData& out = a.data;
  const size_t place = a.place;
  const bool in_order = place < a.numbers.size() && a.numbers[place] == number;
  if (in_order) ++a.place;
  if (!a.ahead || !in_order || a.id_of[place] < 0) {
    read_bill_data(a.run, number, out);
    return out;
  }
  const int id = a.id_of[place];
  const uint32_t r = a.recno[static_cast<size_t>(id)];
  a.run.db.select("CURRENT");
  data::Area& cur = a.run.db.current();
  out.found = r != 0;
  if (!out.found) {
    // Where a seek that finds nothing leaves the area.
    run::OrderGuard by_number(cur, 1);
    cur.seek(number);
    return out;
  }
  cur.go_to(r);
  a.casefile_of(cur, out.casefile);
  if (a.pass_of[static_cast<size_t>(id)] != a.passes || place >= a.pass_end) a.gather(place);
  a.entries_of(id, out.entries);
  // The next casefile's records are on their way while this one is printed.
  if (const size_t after = place + 1; after < a.pass_end && a.id_of[after] >= 0 &&
                                      a.pass_of[static_cast<size_t>(a.id_of[after])] == a.passes)
    a.fetch(a.id_of[after]);
  return out;
}

}  // namespace billing
