// Reading a bill's casefile and entries: through the indexes for one
// casefile, gathered ahead by the engine for a run of many.
#include "billing/bill_data.h"

#include <optional>
#include <string_view>
#include <utility>

#include "base/text.h"
#include "data/gather.h"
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

// A casefile number as the tables hold it.
constexpr size_t kNumberWidth = 6;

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

// The fields a bill reads, in the order the gathers keep them.
enum CasefileField {
  kClientname,
  kCstreet,
  kCcityst,
  kContact,
  kReference,
  kFileNmbr,
  kCode,
  kPrevBal,
  kHold
};
enum EntryField { kDate, kKind, kSecond, kHourlyrate, kHours, kAmount };

data::Gather::Plan casefile_plan(size_t budget, bool spill) {
  return {"FILE_NMBR",
          {"CLIENTNAME", "CSTREET", "CCITY_ST", "CONTACT", "REFERENCE", "FILE_NMBR", "CODE",
           "PREV_BAL", "HOLD"},
          "",
          true,
          budget,
          spill};
}

data::Gather::Plan entry_plan(size_t budget, bool spill) {
  return {"FILE_NMBR", {"DATE", "KIND", "SECOND", "HOURLYRATE", "HOURS", "AMOUNT"},
          "DATE",      false,
          budget,      spill};
}

}  // namespace

// The run's casefiles are gathered by number from CURRENT (the first
// record of each, as a seek finds it) and from SERVICE (every entry, by
// date, one date's as they were posted), each table read once.
struct BillFeed::Impl {
  run::Run& run;
  // The run's numbers, in its order, side by side in one text (a run of
  // many casefiles holds a few bytes for each).
  struct Numbers {
    std::string text;
    std::vector<uint32_t> end;  // where each ends in `text`
    explicit Numbers(const std::vector<std::string>& list) {
      end.reserve(list.size());
      for (const std::string& n : list) {
        text += n;
        end.push_back(static_cast<uint32_t>(text.size()));
      }
    }
    size_t size() const { return end.size(); }
    std::string_view operator[](size_t i) const {
      const uint32_t from = i == 0 ? 0 : end[i - 1];
      return std::string_view(text).substr(from, end[i] - from);
    }
  } numbers;
  data::GatherKeys keys;
  std::optional<data::Gather> casefiles, entries;
  size_t place = 0;  // the next place of the list
  int hours_width = 5, amount_width = 8;
  BillData data;
  std::vector<Entry> spare;  // entries given up by a list, their texts' room kept
  std::vector<int> kinds;    // of the casefile's entries

  Impl(run::Run& r, const std::vector<std::string>& n)
      : run(r), numbers(n), keys(n, kNumberWidth) {}

  bool worth_it(const data::Area& current, const data::Area& service) const;
  void casefile_of(const data::Group& g, Casefile& c) const;
  void entries_of(const data::Group& g, Entries& e);
  void list_of(std::vector<Entry>& list, size_t n);
};

// Gathering pays when the run's entries, each read on its own, would cost
// more than a read of the whole of SERVICE (a record read on its own costs
// as much as some sixty read in a pass), and gives what the indexes give
// when they are the ones a bill reads by.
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

// The casefile's fields as read_casefile reads them, into the texts of the
// casefile before.
void BillFeed::Impl::casefile_of(const data::Group& g, Casefile& c) const {
  g.str(0, kClientname, c.clientname);
  g.str(0, kCstreet, c.cstreet);
  g.str(0, kCcityst, c.ccity_st);
  g.str(0, kContact, c.contact);
  g.str(0, kReference, c.reference);
  g.str(0, kFileNmbr, c.file_nmbr);
  g.str(0, kCode, c.code);
  c.prev_bal = g.num(0, kPrevBal);
  c.hold = g.logical(0, kHold);
  c.recno = g.recno(0);
}

// A list of `n` entries; the entries it gives up or takes keep the room of
// their texts.
void BillFeed::Impl::list_of(std::vector<Entry>& list, size_t n) {
  for (; list.size() > n; list.pop_back()) spare.push_back(std::move(list.back()));
  for (; list.size() < n && !spare.empty(); spare.pop_back())
    list.push_back(std::move(spare.back()));
  list.resize(n);
}

// The casefile's entries as read_entries lists them, written over those of
// the casefile before, so that their texts' room is used again.
void BillFeed::Impl::entries_of(const data::Group& g, Entries& e) {
  e.hours_width = hours_width;
  e.amount_width = amount_width;
  kinds.resize(g.size());
  size_t of_kind[4] = {0, 0, 0, 0};
  for (size_t i = 0; i < g.size(); ++i) {
    const std::string_view kind = g.bytes(i, kKind);
    kinds[i] = kind == "SER" ? 0 : kind == "EXP" ? 1 : kind == "PAY" ? 2 : 3;
    ++of_kind[kinds[i]];
  }
  std::vector<Entry>* lists[3] = {&e.services, &e.expenses, &e.payments};
  for (size_t k = 0; k < 3; ++k) list_of(*lists[k], of_kind[k]);
  size_t listed[3] = {0, 0, 0};
  for (size_t i = 0; i < g.size(); ++i) {
    // The numbers of every entry are read, as a walk through the index
    // reads them (one that holds no number stops the bill the same way).
    const base::Decimal rate = g.num(i, kHourlyrate), hours = g.num(i, kHours),
                        amount = g.num(i, kAmount);
    const int kind = kinds[i];
    if (kind > 2) continue;
    Entry& to = (*lists[kind])[listed[kind]++];
    to.date = g.date(i, kDate);
    g.str(i, kSecond, to.second);
    to.hourlyrate = rate;
    to.hours = hours;
    to.amount = amount;
  }
}

BillFeed::BillFeed(run::Run& run, std::vector<std::string> numbers, size_t budget, bool spill)
    : impl_(std::make_unique<Impl>(run, numbers)) {
  Impl& a = *impl_;
  // The list is kept in the run's own form from here on.
  std::vector<std::string>().swap(numbers);
  data::Area& current = run.db["CURRENT"];
  data::Area& service = run.db["SERVICE"];
  a.hours_width = field_width(service, "HOURS", 5);
  a.amount_width = field_width(service, "AMOUNT", 8);
  if (!a.worth_it(current, service)) return;
  a.casefiles.emplace(current, a.keys, casefile_plan(budget / 2, spill));
  a.entries.emplace(service, a.keys, entry_plan(budget, spill));
}

BillFeed::~BillFeed() = default;

const BillData& BillFeed::next(const std::string& number) {
  Impl& a = *impl_;
  BillData& out = a.data;
  const size_t place = a.place;
  const bool in_order = place < a.numbers.size() && a.numbers[place] == number;
  if (in_order) ++a.place;
  const data::Group* casefile = in_order && a.casefiles ? a.casefiles->at(place) : nullptr;
  if (casefile == nullptr) {
    read_bill_data(a.run, number, out);
    return out;
  }
  a.run.db.select("CURRENT");
  out.found = casefile->size() != 0;
  if (!out.found) {
    // Where a seek that finds nothing leaves the area.
    data::Area& cur = a.run.db.current();
    run::OrderGuard by_number(cur, 1);
    cur.seek(number);
    return out;
  }
  a.casefile_of(*casefile, out.casefile);
  if (const data::Group* entries = a.entries->at(place))
    a.entries_of(*entries, out.entries);
  else
    read_entries(a.run, number, out.entries);
  // The next casefile's entries are on their way while this one is printed.
  a.entries->prefetch(place + 1);
  return out;
}

}  // namespace billing
