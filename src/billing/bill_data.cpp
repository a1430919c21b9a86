// Reading a bill's casefile and entries: through the indexes for one
// casefile, ahead in passes over the tables for a run of many.
#include "billing/bill_data.h"

#include <sys/mman.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// What a date field holds (a DTOS text) as a number in the same order.
uint64_t date_order(const char* raw) {
  uint64_t v;
  std::memcpy(&v, raw, sizeof v);
  return __builtin_bswap64(v);
}

// The length of a text without its trailing blanks.
size_t trimmed_length(const char* p, size_t n) {
#if defined(__SSE2__)
  const __m128i blanks = _mm_set1_epi8(' ');
  for (; n >= 16; n -= 16) {
    const __m128i piece = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 16));
    const auto others =
        ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(piece, blanks))) & 0xFFFFu;
    if (others != 0) return n - 16 + static_cast<size_t>(32 - __builtin_clz(others));
  }
#endif
  while (n > 0 && p[n - 1] == ' ') --n;
  return n;
}

// Eight bytes read as text, the first at the lowest address.
constexpr uint64_t kEightBlanks = 0x2020202020202020ull;
constexpr uint64_t kHighNibbles = 0xF0F0F0F0F0F0F0F0ull;
constexpr uint64_t kEightZeros = 0x3030303030303030ull;

bool eight_digits(uint64_t v) {
  return (v & kHighNibbles) == kEightZeros &&
         ((v + 0x0606060606060606ull) & kHighNibbles) == kEightZeros;
}

// The number eight digits write.
uint64_t value_of_digits(uint64_t v) {
  v -= kEightZeros;
  v = v * 10 + (v >> 8);
  v = ((v & 0x000000FF000000FFull) * (100 + (1000000ull << 32)) +
       ((v >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32))) >>
      32;
  return v & 0xFFFFFFFFu;
}

// 0x80 in each byte that is a blank.
uint64_t blank_bytes(uint64_t v) {
  const uint64_t t = v ^ kEightBlanks;
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  return ~(((t & kLow7) + kLow7) | t | kLow7);
}

// A numeric field of at most eight bytes in the form the tables write it
// (blanks, then digits, with "." before the last two of them or none) as
// hundredths; false for any other text (a sign, a point elsewhere ...),
// which base::Decimal::parse reads.  The eight bytes before the field's
// end are read.
bool plain_cents(const char* p, size_t n, int64_t& cents) {
  if (n == 0 || n > 8) return false;
  uint64_t v;
  std::memcpy(&v, p + n - 8, 8);
  if (n < 8) {
    const uint64_t before = ~uint64_t{0} >> (8 * n);
    v = (v & ~before) | (kEightBlanks & before);
  }
  if (v == kEightBlanks) {
    cents = 0;
    return true;
  }
  uint64_t scale = 100;
  uint64_t most_blanks = ~uint64_t{0} >> 8;  // one digit at least
  if (((v >> 40) & 0xFF) == '.') {           // the point taken out, the digits closed up
    v = ((v & 0xFFFFFFFFFFull) << 8) | (v & 0xFFFF000000000000ull) | ' ';
    scale = 1;
    most_blanks = ~uint64_t{0} >> 16;  // two after the point
  }
  const uint64_t blanks = blank_bytes(v);
  const uint64_t leading = (blanks >> 7) * 0xFF;
  if ((leading & (leading + 1)) != 0 || (leading & ~most_blanks) != 0) return false;
  v += blanks >> 3;  // the leading blanks as zeros
  if (!eight_digits(v)) return false;
  cents = static_cast<int64_t>(value_of_digits(v) * scale);
  return true;
}

}  // namespace

// The run's casefiles are the distinct numbers of its list, each with its
// record of CURRENT and how many entries it has.  A pass takes the next
// casefiles of the list whose entries fit in the pass's memory and gathers
// their records of SERVICE in one read of the table, each casefile's side
// by side in record order, each record packed to the fields a bill reads;
// they are then sorted by date (so one date's stay as they were posted).
struct BillFeed::Impl {
  run::Run& run;
  std::vector<std::string> numbers;
  size_t pass_bytes;
  size_t noted_records;
  bool ahead = false;  // false: every casefile through the indexes

  std::vector<int> id_of;  // per place in the list: the casefile, -1 for none read ahead
  NumberTable ids{0};
  // Per casefile of the run.
  struct Slot {
    size_t start = 0;     // where its entries begin in `records`
    uint32_t bytes = 0;   // its entries packed
    uint32_t used = 0;    // the bytes of those gathered so far
    uint32_t recno = 0;   // its record of CURRENT, 0 for none
    uint32_t count = 0;   // its entries
    uint32_t filled = 0;  // its entries gathered so far
    uint32_t pass = 0;    // the pass that gathered it (0: none)
  };
  std::vector<Slot> of;

  // The pass under way: the places of the list up to pass_end.  Casefiles
  // are numbered in the order the list first names them, so a pass's are
  // mostly the numbers from `lowest` on, `span` of them.
  size_t pass_end = 0;
  uint32_t passes = 0;
  uint32_t lowest = 0, span = 0;
  bool dense = false;  // the pass's casefiles are just those
  bool in_pass(uint32_t id) const {
    return dense ? id - lowest < span : id < of.size() && of[id].pass == passes;
  }
  // Per record of SERVICE (recno - 1) as it was counted: its casefile, kNoCasefile for
  // none of the run's.
  static constexpr uint32_t kNoCasefile = ~uint32_t{0};
  std::vector<uint32_t> casefile_of_record;
  PassMemory records;  // the entries gathered, casefile by casefile
  size_t room = 0;     // the bytes `records` holds
  struct Item {
    uint64_t date;
    uint32_t at;    // where the entry is among the casefile's
    uint32_t kind;  // 0 services, 1 expenses, 2 payments, 3 none of them
  };
  std::vector<Item> items;  // the casefile's entries as they are sorted
  size_t record_len = 0;
  size_t place = 0;  // the place of the list billed next
  BillData data;     // the casefile billed now
  // Entries of the bills before, kept with the room of their texts for the
  // bills to come.
  std::vector<Entry> spare;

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
    Span file_nmbr, date, kind, second, hourlyrate, hours, amount;
  };
  Spans where{};
  int casefile_of(std::string_view rec) const { return ids.find(where.file_nmbr.of(rec.data())); }

  // An entry packed: the length of SECOND without its trailing blanks, the
  // kind (as Item::kind), the bytes of DATE, HOURLYRATE, HOURS and AMOUNT
  // as stored (after ten bytes, so that the eight before a number's end
  // are the entry's own), then SECOND without its trailing blanks.
  struct Packing {
    size_t date = 2, hourlyrate = 0, hours = 0, amount = 0, second = 0;
  };
  Packing packing{};
  size_t second_length(const char* rec) const {
    return trimmed_length(rec + where.second.at, where.second.len);
  }
  size_t packed_size(size_t second_len) const { return packing.second + second_len; }
  static uint8_t kind_of(std::string_view kind) {
    return kind == "SER" ? 0 : kind == "EXP" ? 1 : kind == "PAY" ? 2 : 3;
  }
  void pack(const char* rec, size_t second_len, char* to) const {
    to[0] = static_cast<char>(second_len);
    to[1] = static_cast<char>(kind_of(where.kind.of(rec)));
    std::memcpy(to + packing.date, rec + where.date.at, where.date.len);
    std::memcpy(to + packing.hourlyrate, rec + where.hourlyrate.at, where.hourlyrate.len);
    std::memcpy(to + packing.hours, rec + where.hours.at, where.hours.len);
    std::memcpy(to + packing.amount, rec + where.amount.at, where.amount.len);
    std::memcpy(to + packing.second, rec + where.second.at, second_len);
  }

  void gather(size_t from);
  void entries_of(int id, Entries& e);
  // Asks the processor for the casefile's entries ahead of their use (they
  // lie far from the last casefile's).
  void fetch(int id) const {
    const Slot& c = of[static_cast<size_t>(id)];
    const char* at = records.get() + c.start;
    for (size_t k = 0; k < c.used; k += 64) __builtin_prefetch(at + k);
  }
  // A record of the fields an entry packs, for the reads of a field from
  // its record (Area::num, str).
  std::string scratch;
  base::Decimal number(const char* entry, size_t packed_at, const Span& span, int field) {
    const char* raw = entry + packed_at;
    if (int64_t cents; plain_cents(raw, span.len, cents)) return base::Decimal::from_cents(cents);
    return other_number(raw, span, field);
  }
  base::Decimal other_number(const char* raw, const Span& span, int field);
  bool seconds_as_stored = false;  // SECOND reads as its bytes stand
  void second_of(const char* entry, std::string& out);
  void list_of(std::vector<Entry>& list, size_t n);
  // The dates of the entries, as their fields' bytes (item.date) read: a
  // month's entries hold few of them, so each is worked out once.
  struct KnownDate {
    uint64_t bytes = 0;
    base::Date date;
    bool known = false;
  };
  static constexpr size_t kKnownDates = 256;
  std::vector<KnownDate> known_dates = std::vector<KnownDate>(kKnownDates);
  base::Date date_of(uint64_t bytes, const char* raw) {
    KnownDate& k = known_dates[static_cast<size_t>((bytes * 0x9E3779B97F4A7C15ull) >> 56)];
    if (!k.known || k.bytes != bytes) k = {bytes, base::Date::from_dtos({raw, 8}), true};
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
    id_of[i] = ids.add(numbers[i], *key, static_cast<int>(of.size()));
    if (id_of[i] == static_cast<int>(of.size())) of.emplace_back();
  }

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
      if (id >= 0 && of[static_cast<size_t>(id)].recno == 0) of[static_cast<size_t>(id)].recno = r;
    });
  }

  reader.emplace(service);
  f = {reader->field("FILE_NMBR"), reader->field("DATE"),       reader->field("KIND"),
       reader->field("SECOND"),    reader->field("HOURLYRATE"), reader->field("HOURS"),
       reader->field("AMOUNT")};
  hours_width = field_width(service, "HOURS", 5);
  amount_width = field_width(service, "AMOUNT", 8);
  record_len = reader->record_length();
  scratch.assign(record_len, ' ');
  {
    auto span = [&](int field) {
      const std::string_view bytes = reader->raw(scratch, field);
      return Span{static_cast<size_t>(bytes.data() - scratch.data()), bytes.size()};
    };
    where = {span(f.file_nmbr),  span(f.date),  span(f.kind),  span(f.second),
             span(f.hourlyrate), span(f.hours), span(f.amount)};
  }
  // Whether SECOND reads as its bytes stand (a table in the program's own
  // code page): every byte value tried.
  seconds_as_stored = where.second.len > 0;
  for (size_t from = 0; from < 256 && seconds_as_stored; from += where.second.len) {
    for (size_t k = 0; k < where.second.len; ++k)
      scratch[where.second.at + k] = static_cast<char>((from + k) & 0xFF);
    std::string text;
    reader->str(scratch, f.second, text);
    seconds_as_stored = text == std::string_view(scratch).substr(where.second.at, where.second.len);
  }
  scratch.assign(record_len, ' ');
  packing.hourlyrate = packing.date + where.date.len;
  packing.hours = packing.hourlyrate + where.hourlyrate.len;
  packing.amount = packing.hours + where.hours.len;
  packing.second = packing.amount + where.amount.len;
  casefile_of_record.assign(std::min<size_t>(service.reccount(), noted_records), kNoCasefile);
  // A casefile whose entries would take more than 2 GiB packed is past
  // what a pass counts: the run then reads through the indexes.
  constexpr uint32_t kMostBytes = uint32_t{1} << 31;
  bool too_many = false;
  service.scan_runs([&](uint32_t first, uint32_t n, const char* recs) {
    for (uint32_t k = 0; k < n; ++k) {
      const char* rec = recs + k * record_len;
      const int id = casefile_of({rec, record_len});
      if (id < 0) continue;
      Slot& c = of[static_cast<size_t>(id)];
      ++c.count;
      c.bytes += static_cast<uint32_t>(packed_size(second_length(rec)));
      too_many |= c.bytes > kMostBytes;
      if (first + k - 1 < casefile_of_record.size())
        casefile_of_record[first + k - 1] = static_cast<uint32_t>(id);
    }
  });
  if (too_many) ahead = false;
}

// The pass that gathers the casefiles of the list from place `from` on.
void BillFeed::Impl::gather(size_t from) {
  ++passes;
  size_t n = 0;  // bytes
  size_t end = from;
  uint32_t low = ~uint32_t{0}, high = 0, taken = 0;
  for (; end < numbers.size(); ++end) {
    const int id = id_of[end];
    if (id < 0 || of[static_cast<size_t>(id)].pass == passes) continue;
    Slot& c = of[static_cast<size_t>(id)];
    if (end > from && n + c.bytes > pass_bytes) break;
    c.pass = passes;
    c.start = n;
    c.filled = 0;
    c.used = 0;
    n += c.bytes;
    low = std::min(low, static_cast<uint32_t>(id));
    high = std::max(high, static_cast<uint32_t>(id));
    ++taken;
  }
  lowest = low;
  span = taken == 0 ? 0 : high - low + 1;
  dense = span == taken;
  pass_end = end;
  if (n > room) {
    room = n;
    records = PassMemory(room);
  }
  if (n == 0) return;
  // Each entry goes to its casefile's place, which is far from the last
  // one's: the places are asked for some records ahead of the copies.
  struct Waiting {
    const char* rec;
    size_t second_len;
    char* to;
  };
  constexpr size_t kAhead = 32;
  Waiting waiting[kAhead];
  run.db["SERVICE"].scan_runs([&](uint32_t first, uint32_t count_of_run, const char* recs) {
    size_t queued = 0;
    for (uint32_t j = 0; j < count_of_run; ++j) {
      const char* rec = recs + static_cast<size_t>(j) * record_len;
      const uint32_t r = first + j - 1;
      // The casefile of a record some way on is asked for now.
      constexpr uint32_t kSlotAhead = 16;
      if (const uint32_t on = r + kSlotAhead; on < casefile_of_record.size()) {
        if (const uint32_t later = casefile_of_record[on]; later - lowest < span)
          __builtin_prefetch(&of[later]);
      }
      // A record past those noted (or added since they were counted) is
      // found by its number.
      const uint32_t id = r < casefile_of_record.size()
                              ? casefile_of_record[r]
                              : static_cast<uint32_t>(casefile_of({rec, record_len}));
      if (!in_pass(id)) continue;
      Slot& c = of[id];
      const size_t second_len = second_length(rec);
      const auto size = static_cast<uint32_t>(packed_size(second_len));
      // A table that changed since the entries were counted gives no more
      // than the room counted.
      if (c.filled >= c.count || c.used + size > c.bytes) continue;
      Waiting& w = waiting[queued++ % kAhead];
      if (queued > kAhead) pack(w.rec, w.second_len, w.to);
      w = {rec, second_len, records.get() + c.start + c.used};
      ++c.filled;
      c.used += size;
      __builtin_prefetch(w.to, 1);
      __builtin_prefetch(w.to + size - 1, 1);
    }
    // The records of the run are good only until it ends.
    for (size_t k = queued > kAhead ? queued - kAhead : 0; k < queued; ++k) {
      const Waiting& w = waiting[k % kAhead];
      pack(w.rec, w.second_len, w.to);
    }
  });
}

// A numeric field of an entry as Area::num reads it (the same error for a
// field that holds no number).
base::Decimal BillFeed::Impl::other_number(const char* raw, const Span& span, int field) {
  if (auto v = base::Decimal::parse({raw, span.len})) return *v;
  std::memcpy(scratch.data() + span.at, raw, span.len);
  return reader->num(scratch, field);
}

// An entry's SECOND with its trailing blanks, as Area::str reads it.
void BillFeed::Impl::second_of(const char* entry, std::string& out) {
  const auto len = static_cast<unsigned char>(entry[0]);
  if (seconds_as_stored) {
    out.resize(where.second.len);
    std::memcpy(out.data(), entry + packing.second, len);
    std::memset(out.data() + len, ' ', where.second.len - len);
    return;
  }
  char* to = scratch.data() + where.second.at;
  std::memcpy(to, entry + packing.second, len);
  std::memset(to + len, ' ', where.second.len - len);
  reader->str(scratch, f.second, out);
}

// A list of `n` entries; the entries it gives up or takes keep the room of
// their texts.
void BillFeed::Impl::list_of(std::vector<Entry>& list, size_t n) {
  for (; list.size() > n; list.pop_back()) spare.push_back(std::move(list.back()));
  for (; list.size() < n && !spare.empty(); spare.pop_back())
    list.push_back(std::move(spare.back()));
  list.resize(n);
}

// The casefile's entries gathered by the pass, by date.  The entries of
// the casefile before are written over, so that their texts' room is used
// again.
void BillFeed::Impl::entries_of(int id, Entries& e) {
  e.hours_width = hours_width;
  e.amount_width = amount_width;
  const Slot& c = of[static_cast<size_t>(id)];
  const char* mine = records.get() + c.start;
  const size_t n = c.filled;
  items.clear();
  size_t of_kind[4] = {0, 0, 0, 0};
  for (uint32_t k = 0, at = 0; k < n; ++k) {
    const char* entry = mine + at;
    const auto which = static_cast<uint8_t>(entry[1]);
    ++of_kind[which];
    items.push_back({date_order(entry + packing.date), at, which});
    at += static_cast<uint32_t>(packed_size(static_cast<unsigned char>(entry[0])));
  }
  // By date, one date's as they came: a casefile has few entries, and
  // those of a bill are mostly posted in the order of their dates.
  constexpr size_t kFew = 64;
  if (n <= kFew) {
    for (size_t k = 1; k < n; ++k) {
      const Item item = items[k];
      size_t j = k;
      for (; j > 0 && items[j - 1].date > item.date; --j) items[j] = items[j - 1];
      items[j] = item;
    }
  } else {
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& x, const Item& y) { return x.date < y.date; });
  }
  std::vector<Entry>* lists[3] = {&e.services, &e.expenses, &e.payments};
  for (size_t k = 0; k < 3; ++k) list_of(*lists[k], of_kind[k]);
  size_t listed[3] = {0, 0, 0};
  for (const Item& item : items) {
    const char* entry = mine + item.at;
    // The numbers of every entry are read, as a walk through the index
    // reads them (one that holds no number stops the bill the same way).
    const base::Decimal rate = number(entry, packing.hourlyrate, where.hourlyrate, f.hourlyrate),
                        hours = number(entry, packing.hours, where.hours, f.hours),
                        amount = number(entry, packing.amount, where.amount, f.amount);
    if (item.kind > 2) continue;
    Entry& to = (*lists[item.kind])[listed[item.kind]++];
    to.date = date_of(item.date, entry + packing.date);
    second_of(entry, to.second);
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
  const uint32_t r = a.of[static_cast<size_t>(id)].recno;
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
  if (a.of[static_cast<size_t>(id)].pass != a.passes || place >= a.pass_end) a.gather(place);
  a.entries_of(id, out.entries);
  // The next casefile's records are on their way while this one is printed.
  if (const size_t after = place + 1; after < a.pass_end && a.id_of[after] >= 0 &&
                                      a.of[static_cast<size_t>(a.id_of[after])].pass == a.passes)
    a.fetch(a.id_of[after]);
  return out;
}

}  // namespace billing
