#include "data/workspace.h"

#include <algorithm>
#include <cerrno>
#include <optional>

#include "base/error.h"
#include "base/files.h"
#include "base/text.h"
#include "data/dbf.h"
#include "data/ntx.h"

namespace data {
namespace fs = std::filesystem;

namespace {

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

// Settings of the workspace the areas read.
struct Shared {
  fs::path dir;
  bool hide_deleted = false;
};

// An open index file: its entries in key order for the walk, and its tree
// for the changes written back page by page.
struct OpenIndex {
  fs::path path;
  KeyDef def;
  NtxContents ntx;
  std::optional<NtxTree> tree;
  std::optional<bytes::OpenFile> file;
};

void load_index(OpenIndex& ix) {
  ix.file.emplace(ix.path);
  ix.tree.emplace(NtxTree::parse(ix.file->read_all(), ix.path.filename().string(), ix.ntx));
}

// The whole file written anew over the entries, and read back.
void write_index(OpenIndex& ix) {
  ix.ntx.version = static_cast<uint16_t>(ix.ntx.version + 1);
  ix.file.reset();
  base::write_file_atomic(ix.path, serialize_ntx(ix.ntx));
  load_index(ix);
}

// The pages a change touched written in place; a change that left a page
// without keys has the whole file written anew, every page holding keys.
void write_changes(OpenIndex& ix) {
  if (ix.tree->left_empty_page()) {
    write_index(ix);
    return;
  }
  for (const auto& [offset, page] : ix.tree->take_changes()) ix.file->write_at(offset, page);
}

}  // namespace

struct Area::Impl {
  const Shared* ws = nullptr;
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
};

// ---- the record sequence of the controlling order ----

namespace {

// Positions in the area's order: record numbers in record order, or index
// entries in key order.
struct Sequence {
  Area::Impl& a;
  OpenIndex* ix;
  size_t size() const { return ix ? ix->ntx.entries.size() : a.t().count(); }
  uint32_t at(size_t i) const {
    return ix ? ix->ntx.entries[i].recno : static_cast<uint32_t>(i + 1);
  }
};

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
  return used() ? impl_->t().count() : 0;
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
  return !impl_->eof && impl_->t().deleted(impl_->recno);
}
int Area::order() const {
  return impl_->order;
}

namespace {

void set_eof(Area::Impl& a) {
  a.eof = true;
  a.recno = a.t().count() + 1;
}

// Whether a record shows: not hidden as deleted and passing the filter.
// Leaves the area on that record.
bool visible_at(Area& area, Area::Impl& a, uint32_t r) {
  a.recno = r;
  a.eof = false;
  if (a.ws->hide_deleted && a.t().deleted(r)) return false;
  if (a.filter && a.filter->test && !a.filter->test(area)) return false;
  return true;
}

// The position of the current record in the order, and whether it is
// there exactly (a record missing from a stale index gives the position
// it would have).
std::pair<size_t, bool> position(Area& area, Area::Impl& a) {
  OpenIndex* ix = a.controlling();
  if (!ix) return {a.recno - 1, true};
  IndexEntry probe{ix->def.build(area), a.recno};
  probe.key = base::pad(probe.key, static_cast<size_t>(ix->ntx.key_length));
  auto& e = ix->ntx.entries;
  auto it = std::lower_bound(e.begin(), e.end(), probe);
  if (it != e.end() && it->recno == a.recno) return {static_cast<size_t>(it - e.begin()), true};
  for (size_t i = 0; i < e.size(); ++i)
    if (e[i].recno == a.recno) return {i, true};
  return {static_cast<size_t>(it - e.begin()), false};
}

}  // namespace

void Area::go_top() {
  Impl& a = *impl_;
  Sequence s{a, a.controlling()};
  a.bof = false;
  a.found = false;
  for (size_t i = 0; i < s.size(); ++i)
    if (visible_at(*this, a, s.at(i))) return;
  set_eof(a);
  a.bof = true;
}

void Area::go_bottom() {
  Impl& a = *impl_;
  Sequence s{a, a.controlling()};
  a.bof = false;
  a.found = false;
  for (size_t i = s.size(); i-- > 0;)
    if (visible_at(*this, a, s.at(i))) return;
  set_eof(a);
  a.bof = true;
}

// A record number that is not in the table leaves the area at end of file
// with the beginning-of-file flag set as well.
void Area::go_to(uint32_t recno) {
  Impl& a = *impl_;
  a.found = false;
  if (recno >= 1 && recno <= a.t().count()) {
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
  a.found = false;
  Sequence s{a, a.controlling()};
  for (; n > 0; --n) {
    a.bof = false;
    if (a.eof) return;
    auto [pos, exact] = position(*this, a);
    size_t i = exact ? pos + 1 : pos;
    for (; i < s.size(); ++i)
      if (visible_at(*this, a, s.at(i))) break;
    if (i >= s.size()) {
      set_eof(a);
      return;
    }
  }
  for (; n < 0; ++n) {
    if (a.eof) {
      go_bottom();
      if (a.eof) return;
      continue;
    }
    uint32_t from = a.recno;
    auto [pos, exact] = position(*this, a);
    (void)exact;
    size_t i = pos;
    bool moved = false;
    while (i-- > 0) {
      if (visible_at(*this, a, s.at(i))) {
        moved = true;
        break;
      }
    }
    if (!moved) {
      a.recno = from;
      a.eof = false;
      a.bof = true;
      return;
    }
    a.bof = false;
  }
}

bool Area::seek(std::string_view key) {
  Impl& a = *impl_;
  OpenIndex* ix = a.controlling();
  if (!ix) fail(a.alias + ": seek without a controlling index");
  a.bof = false;
  a.found = false;
  // A text longer than the key is sought by as much of it as a key holds
  // (a full name in the index of the first ten characters of names).
  key = key.substr(0, static_cast<size_t>(ix->ntx.key_length));
  auto& e = ix->ntx.entries;
  auto it = std::lower_bound(e.begin(), e.end(), key, [](const IndexEntry& x, std::string_view k) {
    return std::string_view(x.key).substr(0, k.size()) < k;
  });
  for (; it != e.end(); ++it) {
    if (std::string_view(it->key).substr(0, key.size()) != key) break;
    if (visible_at(*this, a, it->recno)) {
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
}

std::vector<std::string> Area::index_keys() const {
  std::vector<std::string> out;
  for (const auto& ix : impl_->indexes) out.push_back(ix.ntx.key_text);
  return out;
}

// ---- field values ----

std::string Area::str(std::string_view field) const {
  const Impl& a = *impl_;
  int f = a.field(field);
  const FieldDef& d = a.t().fields()[static_cast<size_t>(f)];
  if (a.eof) return d.type == FieldType::Memo ? std::string() : a.t().blank(f);
  if (d.type == FieldType::Memo) return a.t().memo(a.recno, f);
  return std::string(a.t().raw(a.recno, f));
}

base::Decimal Area::num(std::string_view field) const {
  std::string s = str(field);
  auto v = base::Decimal::parse(s);
  if (!v)
    fail(impl_->alias + ": field " + base::upper(field) + " holds \"" + s + "\", not a number");
  return *v;
}

base::Date Area::date(std::string_view field) const {
  return base::Date::from_dtos(str(field));
}

bool Area::logical(std::string_view field) const {
  std::string s = str(field);
  return !s.empty() && (s[0] == 'T' || s[0] == 't' || s[0] == 'Y' || s[0] == 'y');
}

namespace {

std::string key_of(Area& area, OpenIndex& ix) {
  return base::pad(ix.def.build(area), static_cast<size_t>(ix.ntx.key_length));
}

void remove_entry(OpenIndex& ix, const IndexEntry& old) {
  auto& e = ix.ntx.entries;
  auto it = std::lower_bound(e.begin(), e.end(), old);
  if (it == e.end() || !(*it == old))
    it =
        std::find_if(e.begin(), e.end(), [&](const IndexEntry& x) { return x.recno == old.recno; });
  if (it == e.end()) return;
  ix.tree->remove(*it);
  e.erase(it);
}

void insert_entry(OpenIndex& ix, IndexEntry entry) {
  auto& e = ix.ntx.entries;
  ix.tree->insert(entry);
  e.insert(std::upper_bound(e.begin(), e.end(), entry), std::move(entry));
}

// Runs a change of the current record and brings every open index up to
// date with it.
template <typename Change>
void changing(Area& area, Area::Impl& a, Change change) {
  std::vector<std::string> before;
  for (auto& ix : a.indexes) before.push_back(key_of(area, ix));
  change();
  for (size_t i = 0; i < a.indexes.size(); ++i) {
    OpenIndex& ix = a.indexes[i];
    std::string now = key_of(area, ix);
    if (now == before[i]) continue;
    remove_entry(ix, {before[i], a.recno});
    insert_entry(ix, {now, a.recno});
    write_changes(ix);
  }
}

}  // namespace

void Area::replace(std::string_view field, std::string_view text) {
  Impl& a = *impl_;
  int f = a.field(field);
  if (a.eof) return;  // nothing to change at end of file
  const FieldDef& d = a.t().fields()[static_cast<size_t>(f)];
  size_t w = static_cast<size_t>(d.width);
  switch (d.type) {
    case FieldType::Memo:
      changing(*this, a, [&] { a.t().set_memo(a.recno, f, text); });
      return;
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
      changing(*this, a, [&] { a.t().set_raw(a.recno, f, base::pad(text, w)); });
      return;
  }
}

void Area::replace(std::string_view field, base::Decimal v) {
  Impl& a = *impl_;
  int f = a.field(field);
  if (a.eof) return;
  const FieldDef& d = a.t().fields()[static_cast<size_t>(f)];
  if (d.type != FieldType::Numeric) fail(a.alias + ": " + d.name + " is not a numeric field");
  // Money holds hundredths: places past the second are zeros, so that the
  // point stands where the field's decimals put it.
  int places = std::min(d.decimals, 2);
  std::string t = v.rounded(places).to_string(places) + std::string(d.decimals - places, '0');
  if (t.size() > static_cast<size_t>(d.width))
    fail(a.alias + ": " + v.to_string() + " does not fit field " + d.name);
  t = base::pad_left(t, static_cast<size_t>(d.width));
  changing(*this, a, [&] { a.t().set_raw(a.recno, f, t); });
}

void Area::replace(std::string_view field, base::Date v) {
  Impl& a = *impl_;
  int f = a.field(field);
  if (a.eof) return;
  const FieldDef& d = a.t().fields()[static_cast<size_t>(f)];
  if (d.type != FieldType::Date) fail(a.alias + ": " + d.name + " is not a date field");
  changing(*this, a, [&] { a.t().set_raw(a.recno, f, v.dtos()); });
}

void Area::replace(std::string_view field, bool v) {
  Impl& a = *impl_;
  int f = a.field(field);
  if (a.eof) return;
  const FieldDef& d = a.t().fields()[static_cast<size_t>(f)];
  if (d.type != FieldType::Logical) fail(a.alias + ": " + d.name + " is not a logical field");
  changing(*this, a, [&] { a.t().set_raw(a.recno, f, v ? "T" : "F"); });
}

void Area::append_blank() {
  Impl& a = *impl_;
  uint32_t r = a.t().append_blank();
  a.recno = r;
  a.eof = false;
  a.bof = false;
  a.found = false;
  for (auto& ix : a.indexes) {
    insert_entry(ix, {key_of(*this, ix), r});
    write_changes(ix);
  }
}

void Area::delete_record() {
  Impl& a = *impl_;
  if (!a.eof) a.t().set_deleted(a.recno, true);
}

void Area::recall() {
  Impl& a = *impl_;
  if (!a.eof) a.t().set_deleted(a.recno, false);
}

// ---- whole-file operations ----

namespace {

void build_index(Area& area, Area::Impl& a, OpenIndex& ix) {
  std::vector<IndexEntry> e;
  uint32_t n = a.t().count();
  e.reserve(n);
  for (uint32_t r = 1; r <= n; ++r) {
    a.recno = r;
    a.eof = false;
    e.push_back({key_of(area, ix), r});
  }
  std::sort(e.begin(), e.end());
  ix.ntx.entries = std::move(e);
  write_index(ix);
}

}  // namespace

void Area::reindex() {
  Impl& a = *impl_;
  for (auto& ix : a.indexes) build_index(*this, a, ix);
  go_top();
}

void Area::flush() {
  if (impl_->table) impl_->table->sync();
  for (auto& ix : impl_->indexes)
    if (ix.file) ix.file->sync();
}

void Area::pack() {
  Impl& a = *impl_;
  std::vector<uint32_t> keep;
  for (uint32_t r = 1; r <= a.t().count(); ++r)
    if (!a.t().deleted(r)) keep.push_back(r);
  a.t().rewrite(keep);
  reindex();
}

void Area::zap() {
  Impl& a = *impl_;
  a.t().rewrite({});
  reindex();
}

void Area::create_index(std::string_view file, std::string_view key_text) {
  Impl& a = *impl_;
  a.t();
  const KeyDef* def = find_key(key_text);
  if (!def) fail("unknown index key \"" + std::string(key_text) + "\"");
  OpenIndex ix;
  ix.path = base::path_for_write(a.ws->dir, with_extension(file, ".NTX"));
  ix.def = *def;
  ix.ntx.key_text = def->text;
  ix.ntx.key_length = def->length;
  build_index(*this, a, ix);
  a.indexes.clear();
  a.indexes.push_back(std::move(ix));
  a.order = 1;
  go_top();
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
  for (uint32_t r : in_scope(*this, p, rest)) impl_->t().set_deleted(r, true);
  set_eof(*impl_);
}

void Area::replace_where(const Predicate& p, const std::function<void(Area&)>& change, bool rest) {
  // The records are chosen first, so that a change of a key field does not
  // move the walk.
  for (uint32_t r : in_scope(*this, p, rest)) {
    go_to(r);
    change(*this);
  }
  set_eof(*impl_);
}

namespace {

// Copies the fields of the other area's record that this one has too, and
// its deletion mark: a record moves whole, marked or not.
void copy_fields(Area& to, const Area& from) {
  for (const auto& f : to.fields()) {
    if (!from.has_field(f.name)) continue;
    const auto& src = from.fields();
    auto it = std::find_if(src.begin(), src.end(),
                           [&](const FieldDef& s) { return base::iequals(s.name, f.name); });
    if (it->type == f.type && f.type == FieldType::Numeric) {
      to.replace(f.name, from.num(f.name));
    } else if (f.type == FieldType::Character && it->type != FieldType::Memo) {
      to.replace(f.name, std::string_view(from.str(f.name)));
    } else {
      std::string v = from.str(f.name);
      if (it->type == FieldType::Numeric) v = base::trim(v);
      to.replace(f.name, std::string_view(v));
    }
  }
  if (from.deleted()) to.delete_record();
}

}  // namespace

void Area::copy_to(std::string_view table, const Predicate& p) {
  Impl& a = *impl_;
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
  Area out;
  out.impl_->ws = a.ws;
  out.impl_->table.emplace(DbfTable::open(path));
  out.impl_->alias = base::upper(path.stem().string());
  for (uint32_t r : in_scope(*this, p, false)) {
    go_to(r);
    out.append_blank();
    copy_fields(out, *this);
  }
  set_eof(a);
}

void Area::append_from(std::string_view table, const Predicate& p) {
  Impl& a = *impl_;
  a.t();
  Area in;
  in.impl_->ws = a.ws;
  in.impl_->table.emplace(DbfTable::open(must_find(a.ws->dir, with_extension(table, ".DBF"))));
  in.impl_->alias = base::upper(fs::path(std::string(table)).stem().string());
  for (in.go_top(); !in.eof(); in.skip(1)) {
    if (p && !p(in)) continue;
    append_blank();
    copy_fields(*this, in);
  }
}

// ---- the workspace ----

struct Workspace::Impl {
  Shared shared;
  std::vector<Area> areas;  // 0 unused
  int selected = 1;
};

Workspace::Workspace(fs::path directory) : impl_(std::make_unique<Impl>()) {
  impl_->shared.dir = std::move(directory);
  impl_->areas.reserve(256);
  for (int i = 0; i < 256; ++i) {
    impl_->areas.push_back(Area());
    impl_->areas.back().impl_->ws = &impl_->shared;
  }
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
  if (n < 1 || n > 255) fail("work area " + std::to_string(n) + " out of range");
  impl_->selected = n;
}

void Workspace::select(std::string_view alias) {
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
  return impl_->areas[impl_->selected];
}

Area& Workspace::operator[](std::string_view alias) {
  for (int i = 1; i <= 255; ++i)
    if (impl_->areas[i].used() && base::iequals(impl_->areas[i].alias(), alias))
      return impl_->areas[i];
  fail("alias " + base::upper(alias) + " not found");
}

Area& Workspace::area(int n) {
  if (n < 1 || n > 255) fail("work area " + std::to_string(n) + " out of range");
  return impl_->areas[n];
}

void Workspace::use(std::string_view table, const std::vector<std::string>& indexes) {
  close();
  const fs::path& dir = impl_->shared.dir;
  fs::path path = must_find(dir, with_extension(table, ".DBF"));
  std::string alias = base::upper(path.stem().string());
  for (int i = 1; i <= 255; ++i)
    if (i != impl_->selected && impl_->areas[i].used() && impl_->areas[i].alias() == alias)
      fail("alias " + alias + " already in use");
  Area::Impl fresh;
  fresh.ws = &impl_->shared;
  fresh.table.emplace(DbfTable::open(path));
  fresh.alias = alias;
  for (const auto& name : indexes) {
    OpenIndex ix;
    ix.path = must_find(dir, with_extension(name, ".NTX"));
    std::string fname = ix.path.filename().string();
    load_index(ix);
    const KeyDef* def = find_key(ix.ntx.key_text);
    if (!def) fail(fname + ": unknown key expression \"" + ix.ntx.key_text + "\"");
    if (def->length != ix.ntx.key_length)
      fail(fname + ": key length " + std::to_string(ix.ntx.key_length) + " does not match \"" +
           ix.ntx.key_text + "\"");
    for (const auto& e : ix.ntx.entries)
      if (e.recno < 1 || e.recno > fresh.table->count())
        fail(fname + ": refers to record " + std::to_string(e.recno) + " past the end of " +
             fresh.table->name());
    ix.def = *def;
    fresh.indexes.push_back(std::move(ix));
  }
  fresh.order = fresh.indexes.empty() ? 0 : 1;
  set_eof(fresh);
  *current().impl_ = std::move(fresh);
  // Each key must be one this table's fields can build.
  for (auto& ix : current().impl_->indexes) {
    try {
      (void)ix.def.build(current());
    } catch (const base::DataError& e) {
      std::string why = ix.path.filename().string() + ": key \"" + ix.ntx.key_text +
                        "\" does not fit " + alias + " (" + e.what() + ")";
      close();
      fail(why);
    }
  }
  current().go_top();
}

void Workspace::close() {
  Area& a = current();
  if (!a.used()) return;
  Area::Impl blank;
  blank.ws = &impl_->shared;
  std::swap(*a.impl_, blank);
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

void Workspace::set_deleted(bool hide) {
  impl_->shared.hide_deleted = hide;
}
bool Workspace::deleted_hidden() const {
  return impl_->shared.hide_deleted;
}

bool Workspace::file_exists(std::string_view name) const {
  return base::file_exists(impl_->shared.dir, name);
}

bool Workspace::erase(std::string_view name) {
  return base::erase_file(impl_->shared.dir, name);
}

void Workspace::create_table(const TableDef& def) {
  DbfTable::check_fields(def.fields, def.name);
  const fs::path& dir = impl_->shared.dir;
  bool memo = std::any_of(def.fields.begin(), def.fields.end(),
                          [](const FieldDef& f) { return f.type == FieldType::Memo; });
  if (memo)
    base::write_file_atomic(base::path_for_write(dir, def.name + ".DBT"),
                            DbfTable::empty_memo_bytes());
  base::write_file_atomic(base::path_for_write(dir, with_extension(def.name, ".DBF")),
                          DbfTable::empty_table_bytes(def.fields, today_for_files()));
}

}  // namespace data
