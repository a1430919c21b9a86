#include "data/workspace.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <set>

#include "base/error.h"
#include "base/files.h"
#include "base/text.h"
#include "data/cache.h"
#include "data/codepage.h"
#include "data/dbf.h"
#include "data/engine.h"
#include "data/keys.h"
#include "data/ntx.h"
#include "data/recovery.h"
#include "data/schema.h"

namespace data {
namespace fs = std::filesystem;

namespace {

// What the engine keeps in memory of the files: blocks of the tables and
// pages of the indexes, each up to a fixed size whatever the size of the
// files.
constexpr size_t kTableBlock = 4096;
constexpr size_t kTableBlocks = 6144;  // 24 MiB
constexpr size_t kIndexPages = 8192;   // 8 MiB
// Records gathered before a batch of appends is written.
constexpr size_t kBatchBytes = 1 << 18;

[[noreturn]] void fail(const std::string& why) {
  throw base::DataError(why);
}

std::string with_extension(std::string_view name, std::string_view ext) {
  std::string n(name);
  if (n.find('.') == std::string::npos) n += ext;
  return n;
}

fs::path must_find(const fs::path& dir, const std::string& name) {
  auto p = base::find_file(dir, name);
  if (!p) throw base::FileError(base::upper(name), ENOENT, "cannot open " + base::upper(name));
  return *p;
}

// ASCII letters made upper case, as the keys' UPPER() makes them.
void to_upper(char* p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (p[i] >= 'a' && p[i] <= 'z') p[i] = static_cast<char>(p[i] - 'a' + 'A');
}

// A number as a numeric field holds it, right-aligned with the field's
// decimals; nullopt when it does not fit.  Money holds hundredths: places
// past the second are zeros, so that the point stands where the field's
// decimals put it.
std::optional<std::string> number_text(const FieldDef& d, base::Decimal v) {
  const int places = std::min(d.decimals, 2);
  const int zeros = std::max(d.decimals - places, 0);
  if (d.width < zeros) return std::nullopt;
  std::optional<std::string> t = v.to_field(d.width - zeros, places);
  if (t) t->append(static_cast<size_t>(zeros), '0');
  return t;
}

}  // namespace

// Settings of the workspace the areas read, and what they share.
struct Shared {
  fs::path dir;
  bool hide_deleted = false;
  BlockCache table_blocks{kTableBlock, kTableBlocks};
  BlockCache index_pages{kNtxPage, kIndexPages};
  std::set<fs::path> ready;           // directories whose leftovers were seen to
  std::map<fs::path, Stamps> stamps;  // by directory
  Workspace::OutsideChange on_change;
  Workspace::Progress progress;
  Workspace* workspace = nullptr;
  // While every index is rebuilt, the tables found changed elsewhere are
  // noted here instead of being seen to at once.
  std::vector<std::string>* changed_during_rebuild = nullptr;
  int changing = 0;  // areas with a change of their record under way

  // The first touch of a directory: a replacement a kill interrupted is
  // finished and half-written files are removed, before anything is read.
  void make_ready(const fs::path& d) {
    if (d.empty() || ready.count(d)) return;
    ready.insert(d);
    recover_directory(d);
  }
  Stamps& stamps_of(const fs::path& d) {
    auto it = stamps.find(d);
    if (it == stamps.end()) {
      it = stamps.emplace(d, Stamps()).first;
      it->second.load(d);
    }
    return it->second;
  }
};

// An open index file with the key it is built by: pieces of the record's
// bytes, or the builder of a registered key.
struct OpenIndex {
  NtxFile file;
  KeyDef def;
  struct Piece {
    size_t at;
    size_t len;
    bool upper;
  };
  std::vector<Piece> pieces;
  bool native = false;
  size_t key_len = 0;
};

struct Area::Impl {
  Shared* ws = nullptr;
  std::optional<DbfTable> table;
  std::string alias;
  std::vector<OpenIndex> indexes;
  int order = 0;
  uint32_t recno = 1;
  bool eof = true;
  bool bof = true;
  bool found = false;
  std::optional<Condition> filter;
  std::optional<Condition> locate;

  // The current record as the area holds it, and its changes not yet written.
  std::string rec;
  uint32_t rec_of = 0;                           // the record `rec` holds (0: none)
  bool dirty = false;                            // `rec` differs from the record in the file
  bool changing = false;                         // a change of the record is under way (orig, held)
  bool new_record = false;                       // the change began with an append
  bool appended = false;                         // the new record is in the file and counted
  std::string orig;                              // the record as in the file before the change
  std::vector<std::optional<std::string>> held;  // the key each index holds for it
  bool wrote = false;                            // this program changed the table while it was open

  // The place of the walk in the controlling index.
  ntx::Path path;
  uint64_t path_gen = 0;
  int path_order = -1;
  uint32_t path_recno = 0;
  int direction = 0;  // of the steps counted below
  uint64_t steps = 0;

  DbfTable& t() {
    if (!table) fail("no table in use in this work area");
    return *table;
  }
  const DbfTable& t() const {
    if (!table) fail("no table in use in this work area");
    return *table;
  }
  int field(std::string_view name) const {
    int i = t().field_index(name);
    if (i < 0) fail(alias + ": no field " + base::upper(name));
    return i;
  }
  OpenIndex* controlling() {
    return order >= 1 && order <= static_cast<int>(indexes.size()) ? &indexes[order - 1] : nullptr;
  }
  uint32_t count() const { return t().count(); }
  // A new record not yet written: held in `rec` alone, numbered after the
  // table's last record.
  bool pending_append() const { return new_record && !appended; }
  void forget_place() { path_order = -1; }
};

// Whether a change of the area's record is under way; the workspace counts
// them, so that writing them all is nothing when there are none.
void set_changing(Area::Impl& a, bool on) {
  if (a.changing == on) return;
  a.changing = on;
  if (on)
    ++a.ws->changing;
  else
    --a.ws->changing;
}

// What the engine's own functions reach of an area.
struct AreaAccess {
  static Area::Impl& of(Area& a) { return *a.impl_; }
  static Area make(Shared* ws) {
    Area a;
    a.impl_->ws = ws;
    return a;
  }
};

namespace {

using Impl = Area::Impl;

// ---- the current record ----

const std::string& record(Impl& a) {
  if (a.rec_of != a.recno) {
    a.rec.resize(a.t().record_length());
    a.t().read_record(a.recno, a.rec.data());
    a.rec_of = a.recno;
  }
  return a.rec;
}

std::string key_of(Area& area, Impl& a, OpenIndex& ix, const char* rec) {
  std::string key;
  if (ix.native) {
    key.reserve(ix.key_len);
    for (const auto& p : ix.pieces) {
      size_t at = key.size();
      key.append(rec + p.at, p.len);
      if (p.upper) to_upper(key.data() + at, p.len);
    }
  } else {
    // A registered builder reads the area's current record.
    (void)a;
    key = ix.def.build(area);
  }
  key.resize(ix.key_len, ' ');
  return key;
}

// The changes of the current record begin: what the file and each index
// hold for it is noted, for the writes and for undoing them.
void begin_change(Area& area, Impl& a) {
  if (a.changing) return;
  record(a);
  a.orig = a.rec;
  a.held.assign(a.indexes.size(), std::nullopt);
  for (size_t i = 0; i < a.indexes.size(); ++i)
    a.held[i] = key_of(area, a, a.indexes[i], a.rec.data());
  set_changing(a, true);
  a.new_record = false;
}

// An entry of the record under any key: a stale index may hold it under
// a key its fields no longer give.
bool remove_anywhere(OpenIndex& ix, std::string_view key, uint32_t recno) {
  if (ix.file.remove(key, recno)) return true;
  ntx::Path p;
  auto& tree = ix.file.tree();
  for (bool more = tree.first(p); more; more = tree.next(p)) {
    if (tree.recno_at(p) == recno) {
      std::string k(tree.key_at(p));
      return ix.file.remove(k, recno);
    }
  }
  return false;
}

// Whether the bytes [at, at + len) of a record are part of the index's key:
// a change elsewhere leaves a key built from pieces of fields as it was.
bool key_reads(const OpenIndex& ix, size_t at, size_t len) {
  if (!ix.native) return true;
  for (const auto& p : ix.pieces)
    if (p.at < at + len && at < p.at + p.len) return true;
  return false;
}

// Each index whose key of the current record changed gets the new entry
// in place of the old one; `at` and `len` say which bytes of the record
// changed (all of them by default).
void sync_indexes(Area& area, Impl& a, size_t at = 0, size_t len = std::string::npos) {
  // A new record gets its entries once the table counts it: an index never
  // names a record the table does not have.
  if (a.pending_append()) return;
  for (size_t i = 0; i < a.indexes.size(); ++i) {
    OpenIndex& ix = a.indexes[i];
    // Every sync leaves the held key the record's key: bytes outside the
    // key's pieces leave it so.
    if (a.held[i] && !key_reads(ix, at, len == std::string::npos ? a.rec.size() : len)) continue;
    std::string want = key_of(area, a, ix, a.rec.data());
    if (a.held[i] && *a.held[i] == want) continue;
    // The old entry and the new one are written together: one write when
    // they share a page.
    ix.file.begin_batch();
    try {
      if (a.held[i]) {
        remove_anywhere(ix, *a.held[i], a.recno);
        a.held[i].reset();
      }
      ix.file.insert(want, a.recno);
      ix.file.end_batch();
    } catch (...) {
      ix.file.cancel_batch();
      throw;
    }
    a.held[i] = want;
  }
}

void commit(Area& area, Impl& a) {
  // A write that fails half-way has changed the file too: this program's
  // own change, never one seen as made elsewhere.
  if (a.pending_append()) {
    // The whole record and the end mark, then the count: other readers,
    // and the files after a kill, have the record whole or not at all.
    a.wrote = true;
    a.recno = a.rec_of = a.t().append_records(a.rec);
    a.appended = true;
    a.dirty = false;
  } else if (a.dirty) {
    a.wrote = true;
    a.t().write_record(a.recno, a.rec);
    a.dirty = false;
  }
  if (!a.changing) return;
  sync_indexes(area, a);
  set_changing(a, false);
  a.new_record = a.appended = false;
}

void drop_changes(Area& area, Impl& a) {
  if (!a.changing) return;
  DbfTable& t = a.t();
  if (a.new_record) {
    // The new record goes, with the index entries made for it; one not yet
    // written was never in the files.
    if (a.appended) {
      for (size_t i = 0; i < a.indexes.size(); ++i)
        if (a.held[i]) remove_anywhere(a.indexes[i], *a.held[i], a.recno);
      a.wrote = true;
      t.drop_last();
    }
    a.dirty = a.new_record = a.appended = false;
    set_changing(a, false);
    a.rec_of = 0;
    a.eof = true;
    a.recno = t.count() + 1;
    return;
  }
  // The record goes back as it was, and so do the index entries moved.
  if (!a.dirty) {
    a.wrote = true;
    t.write_record(a.recno, a.orig);
  }
  a.dirty = false;
  a.rec = a.orig;
  for (size_t i = 0; i < a.indexes.size(); ++i) {
    OpenIndex& ix = a.indexes[i];
    std::string was = key_of(area, a, ix, a.orig.data());
    if (a.held[i] && *a.held[i] == was) continue;
    if (a.held[i]) remove_anywhere(ix, *a.held[i], a.recno);
    a.held[i].reset();
    ix.file.insert(was, a.recno);
    a.held[i] = was;
  }
  set_changing(a, false);
}

void set_eof(Impl& a) {
  a.eof = true;
  a.recno = a.count() + 1;
  a.forget_place();
}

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

void Area::commit() {
  if (used()) data::commit(*this, *impl_);
}

void Area::drop_changes() {
  if (used()) data::drop_changes(*this, *impl_);
}

// ---- moving in the controlling order ----

void Area::go_top() {
  Impl& a = *impl_;
  a.t();
  commit();
  a.bof = false;
  a.found = false;
  a.direction = 0;
  if (OpenIndex* ix = a.controlling()) {
    auto& tree = ix->file.tree();
    uint32_t last = 0;
    for (bool more = tree.first(a.path); more; more = tree.next(a.path)) {
      uint32_t r = entry_recno(a, *ix);
      count_step(a, *ix, 1, last, r);
      last = r;
      if (visible_at(*this, a, r)) {
        place_at(a, *ix, r);
        return;
      }
    }
  } else {
    for (uint32_t r = 1; r <= a.count(); ++r)
      if (visible_at(*this, a, r)) return;
  }
  set_eof(a);
  a.bof = true;
}

void Area::go_bottom() {
  Impl& a = *impl_;
  a.t();
  commit();
  a.bof = false;
  a.found = false;
  a.direction = 0;
  if (OpenIndex* ix = a.controlling()) {
    auto& tree = ix->file.tree();
    uint32_t last = 0;
    for (bool more = tree.last(a.path); more; more = tree.prev(a.path)) {
      uint32_t r = entry_recno(a, *ix);
      count_step(a, *ix, -1, last, r);
      last = r;
      if (visible_at(*this, a, r)) {
        place_at(a, *ix, r);
        return;
      }
    }
  } else {
    for (uint32_t r = a.count(); r >= 1; --r)
      if (visible_at(*this, a, r)) return;
  }
  set_eof(a);
  a.bof = true;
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

namespace {

// A field of record bytes as the area reads it: a text in code page 437, a
// memo's text, other fields as stored.
std::string field_text(const Impl& a, int f, std::string_view rec) {
  const FieldDef& d = a.t().fields()[static_cast<size_t>(f)];
  std::string_view raw(rec.data() + a.t().offset(f), static_cast<size_t>(d.width));
  if (d.type == FieldType::Memo) return to_437(a.t().memo(raw), a.t().code_page());
  if (d.type == FieldType::Character) return to_437(raw, a.t().code_page());
  return std::string(raw);
}

base::Decimal number_of(const Impl& a, std::string_view field, const std::string& s) {
  auto v = base::Decimal::parse(s);
  if (!v) fail(a.alias + ": field " + base::upper(field) + " holds \"" + s + "\", not a number");
  return *v;
}

bool logical_of(const std::string& s) {
  return !s.empty() && (s[0] == 'T' || s[0] == 't' || s[0] == 'Y' || s[0] == 'y');
}

}  // namespace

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

// ---- records read in bulk ----

void Area::scan(const std::function<void(uint32_t, std::string_view)>& fn) {
  Impl& a = *impl_;
  a.t();
  commit();
  const bool hide = a.ws->hide_deleted;
  if (!a.filter || !a.filter->test) {
    a.t().scan([&](uint32_t r, const char* rec) {
      if (!(hide && rec[0] == '*')) fn(r, std::string_view(rec, a.t().record_length()));
    });
    return;
  }
  // The filter reads the area's record: the area stands on each record
  // while it is tested, and goes back where it was.
  const uint32_t recno = a.recno;
  const bool eof = a.eof, bof = a.bof, found = a.found;
  struct Back {
    Impl& a;
    uint32_t recno;
    bool eof, bof, found;
    ~Back() {
      a.recno = recno;
      a.eof = eof;
      a.bof = bof;
      a.found = found;
      a.rec_of = 0;
    }
  } back{a, recno, eof, bof, found};
  a.t().scan([&](uint32_t r, const char* rec) {
    if (hide && rec[0] == '*') return;
    a.rec.assign(rec, a.t().record_length());
    a.rec_of = r;
    a.recno = r;
    a.eof = false;
    if (a.filter->test(*this)) fn(r, std::string_view(rec, a.t().record_length()));
  });
}

void Area::scan_runs(const std::function<void(uint32_t, uint32_t, const char*)>& fn) {
  Impl& a = *impl_;
  if (a.filter && a.filter->test) {
    scan([&](uint32_t r, std::string_view rec) { fn(r, 1, rec.data()); });
    return;
  }
  a.t();
  commit();
  const bool hide = a.ws->hide_deleted;
  const size_t len = a.t().record_length();
  a.t().scan_pieces([&](uint32_t first, uint32_t n, const char* recs) {
    if (!hide) {
      fn(first, n, recs);
      return;
    }
    // The records hidden as deleted break the piece into runs.
    uint32_t from = 0;
    for (uint32_t i = 0; i < n; ++i) {
      if (recs[static_cast<size_t>(i) * len] != '*') continue;
      if (i > from) fn(first + from, i - from, recs + static_cast<size_t>(from) * len);
      from = i + 1;
    }
    if (n > from) fn(first + from, n - from, recs + static_cast<size_t>(from) * len);
  });
}

bool Area::filtered() const {
  return impl_->filter && impl_->filter->test;
}

RecordReader::RecordReader(const Area& area) : a_(area.impl_.get()) {
  a_->t();
}

int RecordReader::field(std::string_view name) const {
  return a_->field(name);
}

std::string_view RecordReader::raw(std::string_view rec, int f) const {
  return rec.substr(a_->t().offset(f),
                    static_cast<size_t>(a_->t().fields()[static_cast<size_t>(f)].width));
}

size_t RecordReader::record_length() const {
  return a_->t().record_length();
}

size_t RecordReader::offset(int f) const {
  return a_->t().offset(f);
}

std::string RecordReader::str(std::string_view rec, int f) const {
  return field_text(*a_, f, rec);
}

void RecordReader::str(std::string_view rec, int f, std::string& out) const {
  if (a_->t().fields()[static_cast<size_t>(f)].type == FieldType::Character &&
      a_->t().code_page() == CodePage::Dos437) {
    out.assign(raw(rec, f));
    return;
  }
  out = field_text(*a_, f, rec);
}

base::Decimal RecordReader::num(std::string_view rec, int f) const {
  return number_of(*a_, a_->t().fields()[static_cast<size_t>(f)].name, str(rec, f));
}

base::Date RecordReader::date(std::string_view rec, int f) const {
  return base::Date::from_dtos(str(rec, f));
}

bool RecordReader::logical(std::string_view rec, int f) const {
  return logical_of(str(rec, f));
}

namespace {

// Puts the bytes of one field into the current record's changes.
void set_field(Area& area, Impl& a, int f, std::string_view bytes) {
  begin_change(area, a);
  const size_t at = a.t().offset(f);
  std::memcpy(a.rec.data() + at, bytes.data(), bytes.size());
  a.dirty = true;
  sync_indexes(area, a, at, bytes.size());
}

}  // namespace

void Area::replace(std::string_view field, std::string_view text) {
  Impl& a = *impl_;
  int f = a.field(field);
  if (a.eof) return;  // nothing to change at end of file
  const FieldDef& d = a.t().fields()[static_cast<size_t>(f)];
  size_t w = static_cast<size_t>(d.width);
  switch (d.type) {
    case FieldType::Memo: {
      std::string_view ref(record(a).data() + a.t().offset(f), w);
      // Unchanged: no new blocks.  A reference that cannot be read is
      // written over with the new text.
      std::string stored = from_437(text, a.t().code_page());
      bool same = false;
      try {
        same = a.t().memo(ref) == stored;
      } catch (const base::DataError&) {
      }
      if (same) return;
      std::string r = a.t().write_memo(stored);
      set_field(*this, a, f, r);
      return;
    }
    case FieldType::Numeric: {
      auto v = base::Decimal::parse(text);
      if (!v) fail(a.alias + ": \"" + std::string(text) + "\" is not a number for " + d.name);
      replace(field, *v);
      return;
    }
    case FieldType::Date:
      replace(field, base::Date::from_dtos(text));
      return;
    case FieldType::Logical:
      replace(field,
              !text.empty() && std::string_view("TtYy").find(text[0]) != std::string_view::npos);
      return;
    case FieldType::Character:
      set_field(*this, a, f, from_437(base::pad(text, w), a.t().code_page()));
      return;
  }
}

void Area::replace(std::string_view field, base::Decimal v) {
  replace_field(impl_->field(field), v);
}

void Area::replace_field(int f, base::Decimal v) {
  Impl& a = *impl_;
  if (f < 0 || static_cast<size_t>(f) >= a.t().fields().size())
    fail(a.alias + ": no field number " + std::to_string(f));
  if (a.eof) return;
  const FieldDef& d = a.t().fields()[static_cast<size_t>(f)];
  if (d.type != FieldType::Numeric) fail(a.alias + ": " + d.name + " is not a numeric field");
  auto t = number_text(d, v);
  if (!t) fail(a.alias + ": " + v.to_string() + " does not fit field " + d.name);
  set_field(*this, a, f, *t);
}

void Area::replace(std::string_view field, base::Date v) {
  Impl& a = *impl_;
  int f = a.field(field);
  if (a.eof) return;
  const FieldDef& d = a.t().fields()[static_cast<size_t>(f)];
  if (d.type != FieldType::Date) fail(a.alias + ": " + d.name + " is not a date field");
  set_field(*this, a, f, v.dtos());
}

void Area::replace(std::string_view field, bool v) {
  Impl& a = *impl_;
  int f = a.field(field);
  if (a.eof) return;
  const FieldDef& d = a.t().fields()[static_cast<size_t>(f)];
  if (d.type != FieldType::Logical) fail(a.alias + ": " + d.name + " is not a logical field");
  set_field(*this, a, f, v ? "T" : "F");
}

void Area::append_blank() {
  Impl& a = *impl_;
  a.t();
  commit();
  // The blank record is the area's own until its commit writes it whole
  // (record and end mark, then the count, then its index entries); until
  // then the files do not have it, and a kill leaves no trace of it.
  std::string blank(a.t().record_length(), ' ');
  a.recno = a.count() + 1;
  a.rec = blank;
  a.rec_of = a.recno;
  a.orig = blank;
  a.held.assign(a.indexes.size(), std::nullopt);
  set_changing(a, true);
  a.new_record = true;
  a.appended = false;
  a.dirty = true;
  a.eof = false;
  a.bof = false;
  a.found = false;
  a.forget_place();
}

void Area::delete_record() {
  Impl& a = *impl_;
  if (a.eof) return;
  begin_change(*this, a);
  a.rec[0] = '*';
  a.dirty = true;
  commit();
}

void Area::recall() {
  Impl& a = *impl_;
  if (a.eof) return;
  begin_change(*this, a);
  a.rec[0] = ' ';
  a.dirty = true;
  commit();
}

void Area::drop_appended(uint32_t keep) {
  Impl& a = *impl_;
  DbfTable& t = a.t();
  data::drop_changes(*this, a);
  // The last record first, its index entries before its count: a call cut
  // short by a failing write leaves every index naming only records the
  // table counts, and the next call goes on from there.
  while (t.count() > keep) {
    const uint32_t r = t.count();
    a.recno = r;
    a.eof = false;
    const std::string rec = record(a);
    for (OpenIndex& ix : a.indexes) remove_anywhere(ix, key_of(*this, a, ix, rec.data()), r);
    a.wrote = true;
    t.drop_last();
  }
  a.rec_of = 0;
  a.bof = a.found = false;
  set_eof(a);
}

// ---- whole-file operations ----

namespace {

// The key of an index resolved against a table's fields: pieces of the
// record's bytes.  base::DataError when the table lacks a field of it.
OpenIndex resolve_key(const DbfTable& t, const KeyDef& def, const std::string& file_name,
                      const std::string& alias) {
  OpenIndex ix;
  ix.def = def;
  ix.key_len = static_cast<size_t>(def.length);
  if (const auto* pieces = key_pieces(def.text)) {
    ix.native = true;
    for (const auto& p : *pieces) {
      int f = t.field_index(p.field);
      if (f < 0)
        fail(file_name + ": key \"" + def.text + "\" does not fit " + alias + " (" + alias +
             ": no field " + p.field + ")");
      size_t width = static_cast<size_t>(t.fields()[static_cast<size_t>(f)].width);
      size_t from = std::min(p.from, width);
      size_t len = std::min(p.length, width - from);
      ix.pieces.push_back({t.offset(f) + from, len, p.upper});
    }
  }
  return ix;
}

// Sorting keys without a string each: the first sixteen bytes of a key as
// two numbers, any rest in one block beside them, the record number last.
struct SortItem {
  uint64_t head;
  uint64_t head2;
  uint32_t recno;
};

uint64_t word_of(const char* key, size_t len, size_t from) {
  uint64_t h = 0;
  for (size_t i = from; i < from + 8; ++i)
    h = (h << 8) | (i < len ? static_cast<uint8_t>(key[i]) : 0u);
  return h;
}

// The keys of one index of a table as they are gathered and sorted.
struct KeyRun {
  OpenIndex* ix;
  fs::path to;
  size_t len;
  size_t rest;
  std::vector<SortItem> items;
  std::string tails;

  void take(uint32_t r, const char* k) {
    items[r - 1] = {word_of(k, len, 0), word_of(k, len, 8), r};
    if (rest) std::memcpy(tails.data() + static_cast<size_t>(r - 1) * rest, k + 16, rest);
  }
  void sort_and_write() {
    std::sort(items.begin(), items.end(), [&](const SortItem& x, const SortItem& y) {
      if (x.head != y.head) return x.head < y.head;
      if (x.head2 != y.head2) return x.head2 < y.head2;
      if (rest) {
        int c = std::memcmp(tails.data() + static_cast<size_t>(x.recno - 1) * rest,
                            tails.data() + static_cast<size_t>(y.recno - 1) * rest, rest);
        if (c != 0) return c < 0;
      }
      return x.recno < y.recno;
    });
    size_t i = 0;
    NtxFile::write_new(
        to, ix->def.text, static_cast<int>(len), items.size(), [&](char* k, uint32_t& recno) {
          const SortItem& it = items[i++];
          for (size_t b = 0; b < std::min<size_t>(16, len); ++b) {
            uint64_t w = b < 8 ? it.head : it.head2;
            k[b] = static_cast<char>((w >> (8 * (7 - b % 8))) & 0xFF);
          }
          if (rest)
            std::memcpy(k + 16, tails.data() + static_cast<size_t>(it.recno - 1) * rest, rest);
          recno = it.recno;
        });
    items = {};
    tails = {};
  }
};

// How often long work tells its progress, in records.
constexpr uint32_t kProgressEvery = 4096;

// New index files over every record of the table (deleted ones too), each
// at its path, the table read once for all of them; never read back.
void build_index_files(Area& area, Impl& a, const DbfTable& t,
                       const std::vector<std::pair<OpenIndex*, fs::path>>& jobs) {
  const uint32_t n = t.count();
  std::vector<KeyRun> runs;
  for (const auto& [ix, to] : jobs) {
    size_t rest = ix->key_len > 16 ? ix->key_len - 16 : 0;
    runs.push_back({ix, to, ix->key_len, rest, std::vector<SortItem>(n),
                    std::string(static_cast<size_t>(n) * rest, '\0')});
  }
  std::string key;
  const Workspace::Progress& progress = a.ws->progress;
  bool any_native =
      std::any_of(runs.begin(), runs.end(), [](const KeyRun& k) { return k.ix->native; });
  if (any_native) {
    t.scan([&](uint32_t r, const char* rec) {
      for (auto& run : runs) {
        if (!run.ix->native) continue;
        key.assign(run.len, ' ');
        size_t at = 0;
        for (const auto& p : run.ix->pieces) {
          size_t take_len = std::min(p.len, run.len - at);
          std::memcpy(key.data() + at, rec + p.at, take_len);
          if (p.upper) to_upper(key.data() + at, take_len);
          at += take_len;
          if (at == run.len) break;
        }
        run.take(r, key.data());
      }
      if (progress && r % kProgressEvery == 0) progress(a.alias, r, n);
    });
  }
  for (auto& run : runs) {
    if (run.ix->native) continue;
    // A key registered with a builder is built through the area, record by
    // record.
    a.rec.resize(t.record_length());
    for (uint32_t r = 1; r <= n; ++r) {
      t.read_record(r, a.rec.data());
      a.rec_of = r;
      a.recno = r;
      a.eof = false;
      std::string k = run.ix->def.build(area);
      k.resize(run.len, ' ');
      run.take(r, k.data());
      if (progress && !any_native && r % kProgressEvery == 0) progress(a.alias, r, n);
    }
    a.rec_of = 0;
  }
  // Each index's build ends: the table's records all read for it.
  for (auto& run : runs) {
    if (progress) progress(a.alias, n, n);
    run.sort_and_write();
  }
}

void build_index_file(Area& area, Impl& a, OpenIndex& ix, const DbfTable& t, const fs::path& to) {
  build_index_files(area, a, t, {{&ix, to}});
}

void open_index_file(Impl& a, OpenIndex& ix, const fs::path& path) {
  ix.file = NtxFile::open(path, a.ws->index_pages);
}

// Every open index of the area rebuilt from `t` beside its file; gives the
// (new file, old file) pairs.
std::vector<std::pair<fs::path, fs::path>> build_beside(Area& area, Impl& a, const DbfTable& t) {
  std::vector<std::pair<fs::path, fs::path>> out;
  std::vector<std::pair<OpenIndex*, fs::path>> jobs;
  for (auto& ix : a.indexes) {
    fs::path target = ix.file.path();
    fs::path tmp = bytes::temp_beside(target);
    jobs.emplace_back(&ix, tmp);
    out.emplace_back(tmp, target);
  }
  build_index_files(area, a, t, jobs);
  return out;
}

// The table and its indexes opened again after their files were replaced.
void reopen(Impl& a, const fs::path& dbf) {
  a.table.reset();
  a.table.emplace(DbfTable::open(dbf, a.ws->table_blocks));
  for (auto& ix : a.indexes) open_index_file(a, ix, fs::path(ix.file.path()));
  a.rec_of = 0;
  a.dirty = a.new_record = a.appended = false;
  set_changing(a, false);
  a.wrote = true;
  a.forget_place();
}

}  // namespace

void Area::reindex() {
  Impl& a = *impl_;
  a.t();
  commit();
  for (const auto& [tmp, target] : build_beside(*this, a, a.t())) bytes::rename_synced(tmp, target);
  for (auto& ix : a.indexes) open_index_file(a, ix, fs::path(ix.file.path()));
  a.rec_of = 0;
  go_top();
}

void Area::flush() {
  Impl& a = *impl_;
  if (!a.table) return;
  commit();
  a.table->sync();
  for (auto& ix : a.indexes) ix.file.sync();
}

void Area::pack() {
  Impl& a = *impl_;
  commit();
  DbfTable& t = a.t();
  std::vector<uint32_t> keep;
  t.scan([&](uint32_t r, const char* rec) {
    if (rec[0] != '*') keep.push_back(r);
  });
  fs::path dbf = t.path();
  fs::path tmp = bytes::temp_beside(dbf);
  t.write_copy(tmp, keep);
  std::vector<std::pair<fs::path, fs::path>> renames{{tmp, dbf}};
  {
    DbfTable packed = DbfTable::open_records(tmp, a.ws->table_blocks);
    auto more = build_beside(*this, a, packed);
    renames.insert(renames.end(), more.begin(), more.end());
  }
  replace_together(dbf.parent_path(), renames);
  reopen(a, dbf);
  go_top();
}

void Area::zap() {
  Impl& a = *impl_;
  commit();
  DbfTable& t = a.t();
  fs::path dbf = t.path();
  fs::path tmp = bytes::temp_beside(dbf);
  t.write_copy(tmp, {});
  std::vector<std::pair<fs::path, fs::path>> renames{{tmp, dbf}};
  if (t.memo_path()) {
    // The memo file starts again with the table: the two are renamed
    // together, the table first.
    fs::path memo = *t.memo_path();
    fs::path mtmp = bytes::temp_beside(memo);
    bytes::Writer w(mtmp);
    w.put(DbfTable::empty_memo_bytes());
    w.finish();
    renames.emplace_back(mtmp, memo);
  }
  {
    DbfTable empty = DbfTable::open_records(tmp, a.ws->table_blocks);
    auto more = build_beside(*this, a, empty);
    renames.insert(renames.end(), more.begin(), more.end());
  }
  replace_together(dbf.parent_path(), renames);
  reopen(a, dbf);
  go_top();
}

void Area::create_index(std::string_view file, std::string_view key_text) {
  Impl& a = *impl_;
  a.t();
  commit();
  const KeyDef* def = find_key(key_text);
  if (!def) fail("unknown index key \"" + std::string(key_text) + "\"");
  fs::path target = base::path_for_write(a.ws->dir, with_extension(file, ".NTX"));
  OpenIndex ix = resolve_key(a.t(), *def, target.filename().string(), a.alias);
  fs::path tmp = bytes::temp_beside(target);
  build_index_file(*this, a, ix, a.t(), tmp);
  bytes::rename_synced(tmp, target);
  a.indexes.clear();
  open_index_file(a, ix, target);
  a.indexes.push_back(std::move(ix));
  a.order = 1;
  a.rec_of = 0;
  go_top();
}

std::vector<std::filesystem::path> build_indexes_beside(
    Area& area, const std::vector<std::pair<std::string, std::string>>& files_and_keys) {
  Impl& a = AreaAccess::of(area);
  a.t();
  area.commit();
  std::vector<OpenIndex> ixs;
  std::vector<std::pair<OpenIndex*, fs::path>> jobs;
  std::vector<fs::path> out;
  ixs.reserve(files_and_keys.size());
  for (const auto& [file, key_text] : files_and_keys) {
    const KeyDef* def = find_key(key_text);
    if (!def) fail("unknown index key \"" + key_text + "\"");
    fs::path target = base::path_for_write(a.ws->dir, with_extension(file, ".NTX"));
    ixs.push_back(resolve_key(a.t(), *def, target.filename().string(), a.alias));
    out.push_back(bytes::temp_beside(target));
  }
  for (size_t i = 0; i < ixs.size(); ++i) jobs.emplace_back(&ixs[i], out[i]);
  build_index_files(area, a, a.t(), jobs);
  a.rec_of = 0;
  area.go_top();
  return out;
}

RebuildingAll::RebuildingAll(Workspace& db) : db_(db) {
  AreaAccess::of(db.area(1)).ws->changed_during_rebuild = &changed_;
}

RebuildingAll::~RebuildingAll() {
  AreaAccess::of(db_.area(1)).ws->changed_during_rebuild = nullptr;
}

void RebuildingAll::done() {
  Shared& sh = *AreaAccess::of(db_.area(1)).ws;
  sh.changed_during_rebuild = nullptr;
  if (!sh.on_change) return;
  std::vector<std::string> changed;
  changed.swap(changed_);
  for (const auto& t : changed) sh.on_change(db_, t);
}

// ---- conditions ----

void Area::set_filter(Condition c) {
  impl_->filter = std::move(c);
}
void Area::clear_filter() {
  impl_->filter.reset();
}

bool Area::locate(Condition c) {
  impl_->locate = std::move(c);
  go_top();
  while (!eof()) {
    if (!impl_->locate->test || impl_->locate->test(*this)) return impl_->found = true;
    skip(1);
  }
  return impl_->found = false;
}

bool Area::continue_locate() {
  if (!impl_->locate) return impl_->found = false;
  skip(1);
  while (!eof()) {
    if (!impl_->locate->test || impl_->locate->test(*this)) return impl_->found = true;
    skip(1);
  }
  return impl_->found = false;
}

namespace {

// The records a scope command reaches, in the area's order.
std::vector<uint32_t> in_scope(Area& area, const Predicate& p, bool rest) {
  std::vector<uint32_t> out;
  if (!rest) area.go_top();
  while (!area.eof()) {
    if (!p || p(area)) out.push_back(area.recno());
    area.skip(1);
  }
  return out;
}

}  // namespace

int Area::count(const Predicate& p, bool rest) {
  return static_cast<int>(in_scope(*this, p, rest).size());
}

void Area::delete_where(const Predicate& p, bool rest) {
  for (uint32_t r : in_scope(*this, p, rest)) {
    go_to(r);
    delete_record();
  }
  set_eof(*impl_);
}

void Area::replace_where(const Predicate& p, const std::function<void(Area&)>& change, bool rest) {
  // The records are chosen first, so that a change of a key field does not
  // move the walk.
  for (uint32_t r : in_scope(*this, p, rest)) {
    go_to(r);
    change(*this);
  }
  commit();
  set_eof(*impl_);
}

void Area::change_records(const std::vector<uint32_t>& recnos,
                          const std::function<void(Area&)>& change) {
  Impl& a = *impl_;
  DbfTable& t = a.t();
  commit();
  const uint32_t back = a.recno;
  const bool back_eof = a.eof, back_bof = a.bof;
  const size_t len = t.record_length();
  // The records are read ahead a piece at a time; the changed ones gather
  // in a run of records side by side, with what they were before.
  const uint32_t per_piece = static_cast<uint32_t>(std::max<size_t>(1, kBatchBytes / len));
  std::string piece;
  uint32_t piece_first = 0, piece_n = 0;
  std::string run, was;
  uint32_t run_first = 0;
  auto write_run = [&] {
    if (run.empty()) return;
    // A write that fails half-way has changed the file too.
    a.wrote = true;
    try {
      t.write_records(run_first, run);
    } catch (...) {
      // The run's records go back as they were, in the file (a write cut
      // short) and in the indexes.
      try {
        t.write_records(run_first, was);
      } catch (...) {
      }
      for (size_t k = 0; k * len < run.size(); ++k) {
        const auto r = static_cast<uint32_t>(run_first + k);
        for (auto& ix : a.indexes) {
          std::string now = key_of(*this, a, ix, run.data() + k * len);
          std::string then = key_of(*this, a, ix, was.data() + k * len);
          if (now == then) continue;
          remove_anywhere(ix, now, r);
          ix.file.insert(then, r);
        }
      }
      a.rec_of = 0;
      run.clear();
      was.clear();
      throw;
    }
    run.clear();
    was.clear();
  };
  uint32_t last = 0;
  for (uint32_t r : recnos) {
    if (r < 1 || r > t.count()) continue;
    // A record met again (the list was not in rising order) is read after
    // its changes are written.
    if (r <= last) {
      write_run();
      piece_n = 0;
    }
    last = r;
    if (r < piece_first || r >= piece_first + piece_n) {
      piece_first = r;
      piece_n = std::min(per_piece, t.count() - r + 1);
      piece.resize(static_cast<size_t>(piece_n) * len);
      t.read_records(piece_first, piece_n, piece.data());
    }
    a.rec.assign(piece.data() + static_cast<size_t>(r - piece_first) * len, len);
    a.rec_of = r;
    a.recno = r;
    a.eof = a.bof = false;
    a.forget_place();
    try {
      change(*this);
    } catch (...) {
      // The records changed before are written; this one is as it was.
      drop_changes();
      try {
        write_run();
      } catch (...) {
      }
      a.rec_of = 0;
      throw;
    }
    if (a.rec_of != r || a.recno != r) continue;  // the change moved the area or wrote the record
    if (!a.dirty && !a.changing) continue;
    if (!run.empty() && r != run_first + run.size() / len) write_run();
    if (run.empty()) run_first = r;
    run += a.rec;
    was += a.changing ? a.orig : a.rec;
    a.dirty = false;
    if (a.changing) {
      sync_indexes(*this, a);
      set_changing(a, false);
      a.new_record = false;
    }
    if (run.size() >= kBatchBytes) write_run();
  }
  write_run();
  a.rec_of = 0;
  if (back_eof) {
    set_eof(a);
    a.bof = back_bof;
  } else {
    go_to(back);
  }
}

namespace {

// How the records of one table become records of another: field by field
// under the same names, each keeping its deletion mark.
class RecordCopier {
 public:
  RecordCopier(const DbfTable& from, DbfTable& to) : from_(from), to_(to) {
    const auto& tf = to.fields();
    same_ = from.fields().size() == tf.size() && from.record_length() == to.record_length();
    for (size_t i = 0; i < tf.size(); ++i) {
      int s = from.field_index(tf[i].name);
      source_.push_back(s);
      if (s != static_cast<int>(i)) same_ = false;
      if (s >= 0) {
        const FieldDef& sf = from.fields()[static_cast<size_t>(s)];
        if (sf.type != tf[i].type || sf.width != tf[i].width || sf.decimals != tf[i].decimals ||
            sf.type == FieldType::Memo)
          same_ = false;
      }
    }
  }

  // The record of the other table for the record `rec` of this one.
  std::string copy(const char* rec) {
    if (same_) return std::string(rec, to_.record_length());
    std::string out(to_.record_length(), ' ');
    out[0] = rec[0] == '*' ? '*' : ' ';
    const auto& tf = to_.fields();
    for (size_t i = 0; i < tf.size(); ++i) {
      if (source_[i] < 0) continue;
      int s = source_[i];
      const FieldDef& f = tf[i];
      const FieldDef& sf = from_.fields()[static_cast<size_t>(s)];
      std::string_view raw(rec + from_.offset(s), static_cast<size_t>(sf.width));
      std::string v = value(f, sf, raw);
      std::memcpy(out.data() + to_.offset(static_cast<int>(i)), v.data(), v.size());
    }
    return out;
  }

 private:
  std::string value(const FieldDef& f, const FieldDef& sf, std::string_view raw) {
    size_t w = static_cast<size_t>(f.width);
    if (f.type == FieldType::Numeric && sf.type == FieldType::Numeric) {
      auto d = base::Decimal::parse(raw);
      if (!d)
        fail(from_.name() + ": field " + sf.name + " holds \"" + std::string(raw) +
             "\", not a number");
      auto t = number_text(f, *d);
      if (!t) fail(to_.name() + ": " + d->to_string() + " does not fit field " + f.name);
      return *t;
    }
    if (f.type == FieldType::Character && sf.type != FieldType::Memo) return base::pad(raw, w);
    std::string v = sf.type == FieldType::Memo ? from_.memo(raw) : std::string(raw);
    if (sf.type == FieldType::Numeric) v = base::trim(v);
    switch (f.type) {
      case FieldType::Numeric: {
        auto d = base::Decimal::parse(v);
        if (!d) fail(to_.name() + ": \"" + v + "\" is not a number for " + f.name);
        auto t = number_text(f, *d);
        if (!t) fail(to_.name() + ": " + d->to_string() + " does not fit field " + f.name);
        return *t;
      }
      case FieldType::Date:
        return base::Date::from_dtos(v).dtos();
      case FieldType::Logical:
        return !v.empty() && std::string_view("TtYy").find(v[0]) != std::string_view::npos ? "T"
                                                                                           : "F";
      case FieldType::Memo:
        return to_.write_memo(v);
      case FieldType::Character:
        return base::pad(v, w);
    }
    return std::string(w, ' ');
  }

  const DbfTable& from_;
  DbfTable& to_;
  std::vector<int> source_;
  bool same_ = true;
};

}  // namespace

void Area::copy_to(std::string_view table, const Predicate& p) {
  Impl& a = *impl_;
  commit();
  a.ws->make_ready(a.ws->dir);
  std::string file = with_extension(table, ".DBF");
  fs::path path = base::path_for_write(a.ws->dir, file);
  const auto& fields = a.t().fields();
  bool memo = std::any_of(fields.begin(), fields.end(),
                          [](const FieldDef& f) { return f.type == FieldType::Memo; });
  if (memo) {
    fs::path m = path.parent_path() / (path.stem().string() + ".DBT");
    base::write_file_atomic(base::path_for_write(a.ws->dir, m.filename().string()),
                            DbfTable::empty_memo_bytes());
  }
  base::write_file_atomic(path, DbfTable::empty_table_bytes(fields, today_for_files()));
  DbfTable out = DbfTable::open(path, a.ws->table_blocks);
  RecordCopier copier(a.t(), out);
  std::string batch;
  for (uint32_t r : in_scope(*this, p, false)) {
    go_to(r);
    batch += copier.copy(record(a).data());
    if (batch.size() >= kBatchBytes) {
      out.append_records(batch);
      batch.clear();
    }
  }
  if (!batch.empty()) out.append_records(batch);
  set_eof(a);
}

void Area::append_from(std::string_view table, const Predicate& p) {
  Impl& a = *impl_;
  a.t();
  commit();
  if (a.ws->workspace) a.ws->workspace->commit_all();
  a.ws->make_ready(a.ws->dir);
  Area in = AreaAccess::make(a.ws);
  Impl& src = AreaAccess::of(in);
  src.table.emplace(
      DbfTable::open(must_find(a.ws->dir, with_extension(table, ".DBF")), a.ws->table_blocks));
  src.alias = base::upper(fs::path(std::string(table)).stem().string());
  RecordCopier copier(*src.table, a.t());
  // Records are written a batch at a time, then their index entries.  Once
  // more records have come than the table had, the indexes are no longer
  // kept record by record: they are built again over the whole table at
  // the end, which is many times faster than as many inserts.
  const uint32_t had = a.t().count();
  const uint32_t rebuild_after = std::max<uint32_t>(had, 4096);
  bool rebuild = false;
  std::vector<std::string> batch;
  size_t bytes_in_batch = 0;
  uint32_t appended = 0, last = 0;
  auto write_batch = [&] {
    if (batch.empty()) return;
    std::string recs;
    recs.reserve(bytes_in_batch);
    for (const auto& r : batch) recs += r;
    a.wrote = true;
    uint32_t first = a.t().append_records(recs);
    appended += static_cast<uint32_t>(batch.size());
    last = first + static_cast<uint32_t>(batch.size()) - 1;
    if (!rebuild && appended > rebuild_after && !a.indexes.empty()) rebuild = true;
    if (!rebuild) {
      for (auto& ix : a.indexes) ix.file.begin_batch();
      try {
        for (size_t k = 0; k < batch.size(); ++k) {
          uint32_t r = first + static_cast<uint32_t>(k);
          a.recno = r;
          a.eof = false;
          a.rec = batch[k];
          a.rec_of = r;
          for (auto& ix : a.indexes) ix.file.insert(key_of(*this, a, ix, batch[k].data()), r);
        }
      } catch (...) {
        for (auto& ix : a.indexes) ix.file.end_batch();
        throw;
      }
      for (auto& ix : a.indexes) ix.file.end_batch();
    }
    batch.clear();
    bytes_in_batch = 0;
  };
  auto rebuild_indexes = [&] {
    for (const auto& [tmp, target] : build_beside(*this, a, a.t()))
      bytes::rename_synced(tmp, target);
    for (auto& ix : a.indexes) open_index_file(a, ix, fs::path(ix.file.path()));
    a.rec_of = 0;
  };
  try {
    // The source is read in large pieces; the predicate reads each record
    // through the source's area, standing on it.
    const bool hide = a.ws->hide_deleted;
    const size_t len = src.t().record_length();
    src.t().scan([&](uint32_t r, const char* rec) {
      if (hide && rec[0] == '*') return;
      src.rec.assign(rec, len);
      src.rec_of = r;
      src.recno = r;
      src.eof = false;
      if (p && !p(in)) return;
      batch.push_back(copier.copy(rec));
      bytes_in_batch += batch.back().size();
      if (bytes_in_batch >= kBatchBytes) write_batch();
    });
    write_batch();
    if (rebuild) rebuild_indexes();
  } catch (...) {
    // The records written stay; their indexes are made to hold them.
    if (rebuild) {
      try {
        rebuild_indexes();
      } catch (...) {  // the failure that stopped the appends is the one told
      }
    }
    a.rec_of = 0;
    a.forget_place();
    throw;
  }
  if (last != 0) {
    a.recno = last;
    a.eof = false;
    a.bof = false;
    a.found = false;
  }
  a.rec_of = 0;
  a.forget_place();
}

// ---- the workspace ----

struct Workspace::Impl {
  Shared shared;
  std::vector<Area> areas;  // 0 unused
  int selected = 1;
};

Workspace::Workspace(fs::path directory) : impl_(std::make_unique<Impl>()) {
  impl_->shared.dir = std::move(directory);
  impl_->shared.workspace = this;
  impl_->areas.reserve(256);
  for (int i = 0; i < 256; ++i) impl_->areas.push_back(AreaAccess::make(&impl_->shared));
}

void Workspace::set_progress(Progress progress) {
  impl_->shared.progress = std::move(progress);
}

Workspace::~Workspace() {
  try {
    close_all();
  } catch (...) {
    // A file that cannot be written now was reported when it was last
    // written; there is no one left to tell.
  }
}

void Workspace::set_directory(fs::path dir) {
  impl_->shared.dir = std::move(dir);
}
const fs::path& Workspace::directory() const {
  return impl_->shared.dir;
}

void Workspace::select(int n) {
  commit_all();
  if (n < 1 || n > 255) fail("work area " + std::to_string(n) + " out of range");
  impl_->selected = n;
}

void Workspace::select(std::string_view alias) {
  commit_all();
  const Area& now = impl_->areas[impl_->selected];
  if (now.used() && base::iequals(now.alias(), alias)) return;
  for (int i = 1; i <= 255; ++i) {
    if (impl_->areas[i].used() && base::iequals(impl_->areas[i].alias(), alias)) {
      impl_->selected = i;
      return;
    }
  }
  fail("alias " + base::upper(alias) + " not found");
}

int Workspace::selected() const {
  return impl_->selected;
}

int Workspace::next_free_area() const {
  for (int i = 1; i <= 255; ++i)
    if (!impl_->areas[i].used()) return i;
  fail("no free work area");
}

Area& Workspace::current() {
  commit_all();
  return impl_->areas[impl_->selected];
}

Area& Workspace::operator[](std::string_view alias) {
  commit_all();
  for (int i = 1; i <= 255; ++i)
    if (impl_->areas[i].used() && base::iequals(impl_->areas[i].alias(), alias))
      return impl_->areas[i];
  fail("alias " + base::upper(alias) + " not found");
}

Area& Workspace::area(int n) {
  commit_all();
  if (n < 1 || n > 255) fail("work area " + std::to_string(n) + " out of range");
  return impl_->areas[n];
}

void Workspace::on_outside_change(OutsideChange handler) {
  impl_->shared.on_change = std::move(handler);
}

namespace {

// The office's index files of a table rebuilt, those that exist.
void rebuild_office_indexes(Workspace& db, const std::string& table) {
  int was = db.selected();
  db.select(db.next_free_area());
  try {
    for (const auto& ix : office_indexes()) {
      if (!base::iequals(ix.table, table) || !db.file_exists(ix.file + ".NTX")) continue;
      db.use(table);
      db.current().create_index(ix.file, ix.key);
    }
  } catch (...) {
    db.close();
    db.select(was);
    throw;
  }
  db.close();
  db.select(was);
}

}  // namespace

void Workspace::use(std::string_view table, const std::vector<std::string>& indexes) {
  close();
  Shared& sh = impl_->shared;
  const fs::path& dir = sh.dir;
  sh.make_ready(dir);
  fs::path path = must_find(dir, with_extension(table, ".DBF"));
  std::string alias = base::upper(path.stem().string());
  for (int i = 1; i <= 255; ++i)
    if (i != impl_->selected && impl_->areas[i].used() && impl_->areas[i].alias() == alias)
      fail("alias " + alias + " already in use");

  // Another program's change is seen to before any index of the table is read.
  Stamps& stamps = sh.stamps_of(dir);
  std::string key = path.filename().string();
  Stamp now = stamp_of(path), was;
  if (stamps.find(key, was) && !(was == now)) {
    stamps.set(key, now);  // noticed once
    if (sh.changed_during_rebuild)
      sh.changed_during_rebuild->push_back(alias);
    else if (sh.on_change)
      sh.on_change(*this, alias);
    else
      rebuild_office_indexes(*this, alias);
    stamps.save();
  } else if (!stamps.find(key, was)) {
    stamps.set(key, now);
  }

  Area::Impl fresh;
  fresh.ws = &sh;
  fresh.table.emplace(DbfTable::open(path, sh.table_blocks));
  fresh.alias = alias;
  for (const auto& name : indexes) {
    fs::path ipath = must_find(dir, with_extension(name, ".NTX"));
    std::string fname = ipath.filename().string();
    NtxFile file = NtxFile::open(ipath, sh.index_pages);
    const KeyDef* def = find_key(file.key_text());
    if (!def) fail(fname + ": unknown key expression \"" + file.key_text() + "\"");
    if (def->length != file.key_length())
      fail(fname + ": key length " + std::to_string(file.key_length()) + " does not match \"" +
           file.key_text() + "\"");
    OpenIndex ix = resolve_key(*fresh.table, *def, fname, alias);
    ix.file = std::move(file);
    fresh.indexes.push_back(std::move(ix));
  }
  fresh.order = fresh.indexes.empty() ? 0 : 1;
  set_eof(fresh);
  AreaAccess::of(current()) = std::move(fresh);
  // Each key must be one this table's fields can build.
  for (auto& ix : AreaAccess::of(current()).indexes) {
    if (ix.native) continue;
    try {
      (void)ix.def.build(current());
    } catch (const base::DataError& e) {
      std::string why = ix.file.name() + ": key \"" + ix.file.key_text() + "\" does not fit " +
                        alias + " (" + e.what() + ")";
      close();
      fail(why);
    }
  }
  current().go_top();
}

void Workspace::close() {
  Area& area = current();
  if (!area.used()) return;
  Area::Impl& a = AreaAccess::of(area);
  area.commit();
  fs::path p = a.t().path();
  Stamps& stamps = impl_->shared.stamps_of(p.parent_path());
  if (a.wrote) stamps.set(p.filename().string(), stamp_of(p));
  stamps.save();
  Area::Impl blank;
  blank.ws = &impl_->shared;
  std::swap(a, blank);
}

void Workspace::close_all() {
  for (int i = 1; i <= 255; ++i) {
    if (!impl_->areas[i].used()) continue;
    impl_->selected = i;
    close();
  }
  impl_->selected = 1;
}

void Workspace::flush() {
  for (int i = 1; i <= 255; ++i)
    if (impl_->areas[i].used()) impl_->areas[i].flush();
}

void Workspace::commit_all() {
  // Done once no area has changes left (a failed write keeps its own).
  for (int i = 1; i <= 255 && impl_->shared.changing != 0; ++i)
    if (impl_->areas[i].used()) impl_->areas[i].commit();
}

bool Workspace::changes_pending() const {
  return impl_->shared.changing != 0;
}

void Workspace::drop_all_changes() {
  for (int i = 1; i <= 255 && impl_->shared.changing != 0; ++i)
    if (impl_->areas[i].used()) impl_->areas[i].drop_changes();
}

void Workspace::set_deleted(bool hide) {
  commit_all();
  impl_->shared.hide_deleted = hide;
}
bool Workspace::deleted_hidden() const {
  return impl_->shared.hide_deleted;
}

bool Workspace::file_exists(std::string_view name) const {
  const_cast<Workspace*>(this)->commit_all();
  impl_->shared.make_ready(impl_->shared.dir);
  return base::file_exists(impl_->shared.dir, name);
}

bool Workspace::erase(std::string_view name) {
  commit_all();
  impl_->shared.make_ready(impl_->shared.dir);
  return base::erase_file(impl_->shared.dir, name);
}

void Workspace::create_table(const TableDef& def) {
  DbfTable::check_fields(def.fields, def.name);
  const fs::path& dir = impl_->shared.dir;
  impl_->shared.make_ready(dir);
  bool memo = std::any_of(def.fields.begin(), def.fields.end(),
                          [](const FieldDef& f) { return f.type == FieldType::Memo; });
  if (memo)
    base::write_file_atomic(base::path_for_write(dir, def.name + ".DBT"),
                            DbfTable::empty_memo_bytes());
  base::write_file_atomic(base::path_for_write(dir, with_extension(def.name, ".DBF")),
                          DbfTable::empty_table_bytes(def.fields, today_for_files()));
}

}  // namespace data
