// A work area: its table and indexes, the record it stands on, its moves in
// the controlling order and the values of its fields.
#include <cstring>

#include "data/area_impl.h"

namespace data {

namespace {

// Whether a record shows: not hidden as deleted and passing the filter.
// Leaves the area on that record.
bool visible_at(Area& area, Impl& a, uint32_t r) {
  a.recno = r;
  a.eof = false;
  if (a.ws->hide_deleted && record(a)[0] == '*') return false;
  if (a.filter && a.filter->test && !a.filter->test(area)) return false;
  return true;
}

[[noreturn]] void index_damaged(OpenIndex& ix, const std::string& why) {
  throw IndexDamaged(ix.file.name(), why);
}

// The record an index entry names, checked against the table.
uint32_t entry_recno(Impl& a, OpenIndex& ix) {
  uint32_t r = ix.file.tree().recno_at(a.path);
  if (r < 1 || r > a.t().count())
    index_damaged(ix, "refers to record " + std::to_string(r) + " past the end of " + a.t().name());
  return r;
}

void place_at(Impl& a, OpenIndex& ix, uint32_t r) {
  a.path_gen = ix.file.generation();
  a.path_order = a.order;
  a.path_recno = r;
}

// A step of a walk in one direction: no entry of a sound index comes twice,
// and a walk meets no more entries than the table has records.
void count_step(Impl& a, OpenIndex& ix, int direction, uint32_t from, uint32_t to) {
  if (direction != a.direction) {
    a.direction = direction;
    a.steps = 0;
  }
  if (to == from) index_damaged(ix, "record " + std::to_string(to) + " is in the index twice");
  if (++a.steps > static_cast<uint64_t>(a.t().count()) + 1)
    index_damaged(ix, "more entries than " + a.t().name() + " has records");
}

// Puts the walk's place on the current record; false when the record is
// not in the index (a stale one), the place then where it would stand.
bool find_place(Area& area, Impl& a, OpenIndex& ix) {
  if (a.path_order == a.order && a.path_gen == ix.file.generation() && a.path_recno == a.recno &&
      !a.path.empty())
    return true;
  a.direction = 0;
  std::string key = key_of(area, a, ix, record(a).data());
  auto& tree = ix.file.tree();
  if (tree.find(key, a.recno, a.path)) {
    place_at(a, ix, a.recno);
    return true;
  }
  a.forget_place();
  if (!tree.lower_bound(key, a.path)) a.path.steps.clear();
  while (!a.path.empty() && tree.key_at(a.path) == key && tree.recno_at(a.path) < a.recno)
    if (!tree.next(a.path)) a.path.steps.clear();
  return false;
}

// The first record that shows from one end of the controlling order (or of
// the table): the top walking forward (1), the bottom walking back (-1).
void go_end(Area& area, Impl& a, int direction) {
  a.t();
  area.commit();
  a.bof = false;
  a.found = false;
  a.direction = 0;
  const bool forward = direction > 0;
  if (OpenIndex* ix = a.controlling()) {
    auto& tree = ix->file.tree();
    uint32_t last = 0;
    for (bool more = forward ? tree.first(a.path) : tree.last(a.path); more;
         more = forward ? tree.next(a.path) : tree.prev(a.path)) {
      uint32_t r = entry_recno(a, *ix);
      count_step(a, *ix, direction, last, r);
      last = r;
      if (visible_at(area, a, r)) {
        place_at(a, *ix, r);
        return;
      }
    }
  } else {
    const uint32_t n = a.count();
    for (uint32_t i = 0; i < n; ++i)
      if (visible_at(area, a, forward ? i + 1 : n - i)) return;
  }
  set_eof(a);
  a.bof = true;
}

}  // namespace

Area::Area() : impl_(std::make_unique<Impl>()) {}
Area::~Area() = default;
Area::Area(Area&&) noexcept = default;
Area& Area::operator=(Area&&) noexcept = default;

bool Area::used() const {
  return impl_->table.has_value();
}
const std::string& Area::alias() const {
  return impl_->alias;
}
const std::vector<FieldDef>& Area::fields() const {
  return impl_->t().fields();
}
bool Area::has_field(std::string_view name) const {
  return used() && impl_->t().field_index(name) >= 0;
}

uint32_t Area::recno() const {
  return impl_->recno;
}
uint32_t Area::reccount() const {
  return used() ? impl_->count() + (impl_->pending_append() ? 1 : 0) : 0;
}
bool Area::eof() const {
  return impl_->eof;
}
bool Area::bof() const {
  return impl_->bof;
}
bool Area::found() const {
  return impl_->found;
}
bool Area::deleted() const {
  return !impl_->eof && record(*impl_)[0] == '*';
}
int Area::order() const {
  return impl_->order;
}

// ---- moving in the controlling order ----

void Area::go_top() {
  go_end(*this, *impl_, 1);
}

void Area::go_bottom() {
  go_end(*this, *impl_, -1);
}

// A record number that is not in the table leaves the area at end of file
// with the beginning-of-file flag set as well.
void Area::go_to(uint32_t recno) {
  Impl& a = *impl_;
  a.t();
  commit();
  a.found = false;
  a.forget_place();
  if (recno >= 1 && recno <= a.count()) {
    a.recno = recno;
    a.eof = false;
    a.bof = false;
  } else {
    set_eof(a);
    a.bof = true;
  }
}

void Area::skip(int n) {
  Impl& a = *impl_;
  a.t();
  commit();
  a.found = false;
  OpenIndex* ix = a.controlling();
  for (; n > 0; --n) {
    a.bof = false;
    if (a.eof) return;
    uint32_t from = a.recno;
    if (!ix) {
      uint32_t r = from + 1;
      while (r <= a.count() && !visible_at(*this, a, r)) ++r;
      if (r > a.count()) {
        set_eof(a);
        return;
      }
      continue;
    }
    auto& tree = ix->file.tree();
    bool exact = find_place(*this, a, *ix);
    bool more = exact ? tree.next(a.path) : !a.path.empty();
    uint32_t last = from;
    for (; more; more = tree.next(a.path)) {
      uint32_t r = entry_recno(a, *ix);
      count_step(a, *ix, 1, last, r);
      last = r;
      if (visible_at(*this, a, r)) break;
    }
    if (!more) {
      set_eof(a);
      return;
    }
    place_at(a, *ix, a.recno);
  }
  for (; n < 0; ++n) {
    if (a.eof) {
      go_bottom();
      if (a.eof) return;
      continue;
    }
    uint32_t from = a.recno;
    bool moved = false;
    if (!ix) {
      for (uint32_t r = from; r-- > 1;) {
        if (visible_at(*this, a, r)) {
          moved = true;
          break;
        }
      }
    } else {
      auto& tree = ix->file.tree();
      bool exact = find_place(*this, a, *ix);
      bool more = a.path.empty() ? tree.last(a.path) : tree.prev(a.path);
      (void)exact;
      uint32_t last = from;
      for (; more; more = tree.prev(a.path)) {
        uint32_t r = entry_recno(a, *ix);
        count_step(a, *ix, -1, last, r);
        last = r;
        if (visible_at(*this, a, r)) {
          moved = true;
          break;
        }
      }
      if (moved) place_at(a, *ix, a.recno);
    }
    if (!moved) {
      a.recno = from;
      a.eof = false;
      a.bof = true;
      a.forget_place();
      return;
    }
    a.bof = false;
  }
}

bool Area::seek(std::string_view key) {
  Impl& a = *impl_;
  OpenIndex* ix = a.controlling();
  if (!ix) fail(a.alias + ": seek without a controlling index");
  commit();
  a.bof = false;
  a.found = false;
  a.direction = 0;
  // A text longer than the key is sought by as much of it as a key holds
  // (a full name in the index of the first ten characters of names).
  std::string sought = from_437(key.substr(0, ix->key_len), a.t().code_page());
  key = sought;
  auto& tree = ix->file.tree();
  uint32_t last = 0;
  for (bool more = tree.lower_bound(key, a.path); more; more = tree.next(a.path)) {
    if (tree.key_at(a.path).substr(0, key.size()) != key) break;
    uint32_t r = entry_recno(a, *ix);
    count_step(a, *ix, 1, last, r);
    last = r;
    if (visible_at(*this, a, r)) {
      place_at(a, *ix, r);
      a.found = true;
      return true;
    }
  }
  set_eof(a);
  return false;
}

void Area::set_order(int n) {
  Impl& a = *impl_;
  if (n < 0 || n > static_cast<int>(a.indexes.size()))
    fail(a.alias + ": no index of order " + std::to_string(n));
  a.order = n;
  a.forget_place();
}

std::vector<std::string> Area::index_keys() const {
  std::vector<std::string> out;
  for (const auto& ix : impl_->indexes) out.push_back(ix.file.key_text());
  return out;
}

// ---- field values ----

std::string Area::str(std::string_view field) const {
  Impl& a = *impl_;
  int f = a.field(field);
  const FieldDef& d = a.t().fields()[static_cast<size_t>(f)];
  if (a.eof)
    return d.type == FieldType::Memo ? std::string()
                                     : std::string(static_cast<size_t>(d.width), ' ');
  return field_text(a, f, record(a));
}

base::Decimal Area::num(std::string_view field) const {
  return number_of(*impl_, field, str(field));
}

base::Date Area::date(std::string_view field) const {
  return base::Date::from_dtos(str(field));
}

bool Area::logical(std::string_view field) const {
  return logical_of(str(field));
}

std::string_view Area::record_bytes() const {
  Impl& a = *impl_;
  if (a.eof) return {};
  return record(a);
}

}  // namespace data
