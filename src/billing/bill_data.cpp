// Reading a bill's casefile and entries: through the indexes for one
// casefile, ahead in passes over the tables for a run of many.
#include "billing/bill_data.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "base/text.h"
#include "data/keys.h"
#include "data/workspace.h"
#include "run/guards.h"

namespace billing {

namespace {

// The entries of the casefiles a pass gathers: at most this many bytes of
// records at a time.
constexpr size_t kPassBytes = size_t{16} << 20;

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

// The run's casefiles are the distinct numbers of its list, each with its
// record of CURRENT and how many entries it has.  A pass takes the next
// casefiles of the list whose entries fit in kPassBytes, gathers their
// records of SERVICE in one read of the table, and sorts each casefile's by
// date (they come in record order, so one date's stay as they were posted).
struct BillFeed::Impl {
  run::Run& run;
  std::vector<std::string> numbers;
  bool ahead = false;  // false: every casefile through the indexes

  std::vector<int> id_of;  // per place in the list: the casefile, -1 for none read ahead
  std::unordered_map<uint64_t, int> ids;
  std::vector<uint32_t> recno;  // per casefile: its record of CURRENT, 0 for none
  std::vector<uint32_t> count;  // per casefile: its entries

  // The pass under way: the places [pass_begin, pass_end) of the list.
  size_t pass_begin = 0, pass_end = 0;
  std::vector<uint32_t> pass_of;  // per casefile: the pass that gathered it, plus one
  std::vector<uint32_t> first;    // per casefile: its first record in `records`
  std::string records;            // the entries gathered, record after record
  size_t record_len = 0;
  uint32_t passes = 0;
  size_t place = 0;  // the place of the list billed next
  BillData data;     // the casefile billed now

  // Where the fields of SERVICE's records are.
  struct Fields {
    int file_nmbr, date, kind, second, hourlyrate, hours, amount;
  };
  std::optional<data::RecordReader> reader;
  Fields f{};
  int hours_width = 5, amount_width = 8;

  Impl(run::Run& r, std::vector<std::string> n) : run(r), numbers(std::move(n)) {}

  bool worth_it(const data::Area& current, const data::Area& service) const;
  void prepare();
  void gather(size_t from);
  void entries_of(int id, Entries& e);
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

  id_of.assign(numbers.size(), -1);
  for (size_t i = 0; i < numbers.size(); ++i) {
    const auto key = packed(numbers[i]);
    if (!key) continue;
    auto [it, fresh] = ids.emplace(*key, static_cast<int>(recno.size()));
    if (fresh) recno.push_back(0);
    id_of[i] = it->second;
  }
  count.assign(recno.size(), 0);
  pass_of.assign(recno.size(), 0);
  first.assign(recno.size(), 0);

  // Each casefile's record: the first of its number, as a seek finds it.
  {
    data::RecordReader cur(current);
    const int number = cur.field("FILE_NMBR");
    current.scan([&](uint32_t r, std::string_view rec) {
      const auto key = packed(cur.raw(rec, number));
      if (!key) return;
      auto it = ids.find(*key);
      if (it != ids.end() && recno[static_cast<size_t>(it->second)] == 0)
        recno[static_cast<size_t>(it->second)] = r;
    });
  }

  reader.emplace(service);
  f = {reader->field("FILE_NMBR"), reader->field("DATE"),       reader->field("KIND"),
       reader->field("SECOND"),    reader->field("HOURLYRATE"), reader->field("HOURS"),
       reader->field("AMOUNT")};
  hours_width = field_width(service, "HOURS", 5);
  amount_width = field_width(service, "AMOUNT", 8);
  service.scan([&](uint32_t, std::string_view rec) {
    record_len = rec.size();
    const auto key = packed(reader->raw(rec, f.file_nmbr));
    if (!key) return;
    auto it = ids.find(*key);
    if (it != ids.end()) ++count[static_cast<size_t>(it->second)];
  });
}

// The pass that gathers the casefiles of the list from place `from` on.
void BillFeed::Impl::gather(size_t from) {
  ++passes;
  pass_begin = from;
  size_t bytes = 0;
  size_t end = from;
  for (; end < numbers.size(); ++end) {
    const int id = id_of[end];
    if (id < 0 || pass_of[static_cast<size_t>(id)] == passes) continue;
    const size_t more = count[static_cast<size_t>(id)] * record_len;
    if (end > from && bytes + more > kPassBytes) break;
    pass_of[static_cast<size_t>(id)] = passes;
    first[static_cast<size_t>(id)] = static_cast<uint32_t>(bytes / std::max<size_t>(record_len, 1));
    bytes += more;
  }
  pass_end = end;
  records.assign(bytes, ' ');
  if (bytes == 0) return;

  std::vector<uint32_t> filled(first);
  data::Area& service = run.db["SERVICE"];
  service.scan([&](uint32_t, std::string_view rec) {
    const auto key = packed(reader->raw(rec, f.file_nmbr));
    if (!key) return;
    auto it = ids.find(*key);
    if (it == ids.end()) return;
    const auto id = static_cast<size_t>(it->second);
    if (pass_of[id] != passes) return;
    std::memcpy(records.data() + static_cast<size_t>(filled[id]++) * record_len, rec.data(),
                record_len);
  });
}

// The casefile's entries gathered by the pass, by date.
void BillFeed::Impl::entries_of(int id, Entries& e) {
  clear_entries(e);
  e.hours_width = hours_width;
  e.amount_width = amount_width;
  const auto i = static_cast<size_t>(id);
  const size_t n = count[i];
  std::vector<std::string_view> recs;
  recs.reserve(n);
  for (size_t k = 0; k < n; ++k)
    recs.emplace_back(records.data() + (first[i] + k) * record_len, record_len);
  std::stable_sort(recs.begin(), recs.end(), [&](std::string_view x, std::string_view y) {
    return reader->raw(x, f.date) < reader->raw(y, f.date);
  });
  for (std::string_view rec : recs) {
    add_entry(
        e, reader->str(rec, f.kind),
        Entry{reader->date(rec, f.date), reader->str(rec, f.second), reader->num(rec, f.hourlyrate),
              reader->num(rec, f.hours), reader->num(rec, f.amount)});
  }
}

BillFeed::BillFeed(run::Run& run, std::vector<std::string> numbers)
    : impl_(std::make_unique<Impl>(run, std::move(numbers))) {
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
  read_casefile(cur, out.casefile);
  if (place >= a.pass_end || a.passes == 0) a.gather(place);
  a.entries_of(id, out.entries);
  return out;
}

}  // namespace billing
