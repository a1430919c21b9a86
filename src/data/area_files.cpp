// Whole-file operations: indexes built over a table with their sort,
// reindex, pack, zap and a new index.
#include <cstring>

#include "data/area_impl.h"
#include "data/engine.h"
#include "data/key_sort.h"

namespace data {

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

namespace {

// The keys of one index of a table as they are gathered and sorted.
struct KeyRun {
  OpenIndex* ix;
  fs::path to;
  size_t len;
  std::unique_ptr<KeySort> keys;
  bool sync;

  // The index's own entries that the new file keeps, merged with the keys
  // taken (every record before the first taken, in key order), or none.
  ntx::Tree* old = nullptr;
  size_t old_count = 0;

  void take(uint32_t r, const char* k) { keys->take(r, k); }
  void sort_and_write() {
    ntx::Path at;
    bool more_old = old && old->first(at);
    std::string mine(len, '\0');
    uint32_t mine_recno = 0;
    bool mine_ready = false;
    size_t left = keys->count();
    NtxFile::write_new(
        to, ix->def.text, static_cast<int>(len), old_count + keys->count(),
        [&](char* k, uint32_t& recno) {
          if (left > 0 && !mine_ready) {
            keys->next(mine.data(), mine_recno);
            mine_ready = true;
          }
          // An old entry first where the keys are equal: its
          // record comes before every record taken.
          if (more_old && (!mine_ready || old->key_at(at).substr(0, len) <= mine)) {
            std::string_view key = old->key_at(at);
            std::memset(k, ' ', len);
            std::memcpy(k, key.data(), std::min(len, key.size()));
            recno = old->recno_at(at);
            more_old = old->next(at);
            return;
          }
          std::memcpy(k, mine.data(), len);
          recno = mine_recno;
          mine_ready = false;
          --left;
        },
        sync);
    keys.reset();
  }
};

// The bytes of sort keys the builds over one table hold at once, whatever
// its size: an index of more keys is sorted in pieces through a scratch
// file (see data/key_sort.h).
constexpr size_t kSortBytes = size_t{12} << 20;

// How often long work tells its progress, in records.
constexpr uint32_t kProgressEvery = 4096;

// New index files over every record of the table (deleted ones too), each
// at its path, the table read once for all of them; never read back.
// With `from` past the first record: the records from `from` on, their
// keys merged into the entries each index holds (those of every record
// before `from`).
void build_index_files(Area& area, Impl& a, const DbfTable& t,
                       const std::vector<std::pair<OpenIndex*, fs::path>>& jobs, uint32_t from = 1,
                       bool sync = true) {
  const uint32_t count = t.count();
  const uint32_t n = count >= from ? count - from + 1 : 0;
  std::vector<KeyRun> runs;
  for (const auto& [ix, to] : jobs) {
    const size_t each = kSortBytes / jobs.size() / KeySort::bytes_per_key(ix->key_len);
    runs.push_back({ix, to, ix->key_len,
                    std::make_unique<KeySort>(ix->key_len, std::min<size_t>(n, each),
                                              to.parent_path(), to.filename().string()),
                    sync});
    KeyRun& run = runs.back();
    if (from > 1) {
      run.old = &ix->file.tree();
      run.old_count = from - 1;
    }
  }
  // The records read: every one, or those from `from` on, a piece at a time.
  auto each_record = [&](const std::function<void(uint32_t, const char*)>& fn) {
    if (from <= 1) {
      t.scan(fn);
      return;
    }
    constexpr uint32_t kPiece = 4096;
    std::string piece;
    for (uint32_t r = from; r <= count; r += kPiece) {
      const uint32_t k = std::min(kPiece, count - r + 1);
      piece.resize(static_cast<size_t>(k) * t.record_length());
      t.read_records(r, k, piece.data());
      for (uint32_t j = 0; j < k; ++j)
        fn(r + j, piece.data() + static_cast<size_t>(j) * t.record_length());
    }
  };
  std::string key;
  const Workspace::Progress& progress = a.ws->progress;
  bool any_native =
      std::any_of(runs.begin(), runs.end(), [](const KeyRun& k) { return k.ix->native; });
  if (any_native) {
    each_record([&](uint32_t r, const char* rec) {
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
      if (progress && r % kProgressEvery == 0) progress(a.alias, r, count);
    });
  }
  for (auto& run : runs) {
    if (run.ix->native) continue;
    // A key registered with a builder is built through the area, record by
    // record.
    a.rec.resize(t.record_length());
    for (uint32_t r = std::max<uint32_t>(from, 1); r <= count; ++r) {
      t.read_record(r, a.rec.data());
      a.rec_of = r;
      a.recno = r;
      a.eof = false;
      std::string k = run.ix->def.build(area);
      k.resize(run.len, ' ');
      run.take(r, k.data());
      if (progress && !any_native && r % kProgressEvery == 0) progress(a.alias, r, count);
    }
    a.rec_of = 0;
  }
  // Each index's build ends: the table's records all read for it.
  for (auto& run : runs) {
    if (progress) progress(a.alias, count, count);
    run.sort_and_write();
  }
}

void build_index_file(Area& area, Impl& a, OpenIndex& ix, const DbfTable& t, const fs::path& to) {
  build_index_files(area, a, t, {{&ix, to}});
}

}  // namespace

void open_index_file(Impl& a, OpenIndex& ix, const fs::path& path) {
  ix.file = NtxFile::open(path, a.ws->index_pages);
}

// Each open index of the area paired with a new file beside its own: the
// jobs of the build, and the (new file, old file) pairs it gives.
static std::vector<std::pair<OpenIndex*, fs::path>> jobs_beside(
    Impl& a, std::vector<std::pair<fs::path, fs::path>>& out) {
  std::vector<std::pair<OpenIndex*, fs::path>> jobs;
  for (auto& ix : a.indexes) {
    fs::path target = ix.file.path();
    fs::path tmp = bytes::temp_beside(target);
    jobs.emplace_back(&ix, tmp);
    out.emplace_back(tmp, target);
  }
  return jobs;
}

// Every open index of the area rebuilt from `t` beside its file; gives the
// (new file, old file) pairs.
std::vector<std::pair<fs::path, fs::path>> build_beside(Area& area, Impl& a, const DbfTable& t) {
  std::vector<std::pair<fs::path, fs::path>> out;
  auto jobs = jobs_beside(a, out);
  build_index_files(area, a, t, jobs);
  return out;
}

std::vector<std::pair<fs::path, fs::path>> merge_beside(Area& area, Impl& a, uint32_t from) {
  const DbfTable& t = a.t();
  if (from <= 1) return build_beside(area, a, t);
  // Each index must hold exactly the records before `from`; one that does
  // not is built again over every record.
  for (auto& ix : a.indexes) {
    ntx::Tree& tree = ix.file.tree();
    ntx::Path at;
    uint32_t held = 0;
    for (bool more = tree.first(at); more; more = tree.next(at)) {
      if (tree.recno_at(at) >= from) return build_beside(area, a, t);
      ++held;
    }
    if (held != from - 1) return build_beside(area, a, t);
  }
  std::vector<std::pair<fs::path, fs::path>> out;
  auto jobs = jobs_beside(a, out);
  build_index_files(area, a, t, jobs, from);
  return out;
}

namespace {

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
  writing(a);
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

// The table written again with the records `keep` names (in record
// order), its open indexes built beside it, and all renamed into place.
void Area::keep_only(const std::vector<uint32_t>& keep) {
  Impl& a = *impl_;
  DbfTable& t = a.t();
  fs::path dbf = t.path();
  fs::path tmp = bytes::temp_beside(dbf);
  // The copy written whole goes again when its indexes cannot be built
  // beside it (a full disk): it would keep the room the user must free.
  struct RemovedUnlessKept {
    const fs::path& file;
    bool kept = false;
    ~RemovedUnlessKept() {
      std::error_code ec;
      if (!kept) fs::remove(file, ec);
    }
  } copy{tmp};
  t.write_copy(tmp, keep);
  std::vector<std::pair<fs::path, fs::path>> renames{{tmp, dbf}};
  {
    DbfTable packed = DbfTable::open_records(tmp, a.ws->table_blocks);
    auto more = build_beside(*this, a, packed);
    renames.insert(renames.end(), more.begin(), more.end());
  }
  copy.kept = true;
  replace_together(dbf.parent_path(), renames);
  reopen(a, dbf);
  go_top();
}

void Area::pack() {
  Impl& a = *impl_;
  a.t();
  writing(a);
  commit();
  std::vector<uint32_t> keep;
  a.t().scan([&](uint32_t r, const char* rec) {
    if (rec[0] != '*') keep.push_back(r);
  });
  keep_only(keep);
}

void Area::remove_where(const Predicate& p) {
  Impl& a = *impl_;
  a.t();
  writing(a);
  commit();
  std::vector<uint32_t> keep;
  const uint32_t n = reccount();
  for (uint32_t r = 1; r <= n; ++r) {
    go_to(r);
    if (!p(*this)) keep.push_back(r);
  }
  keep_only(keep);
}

void Area::zap() {
  Impl& a = *impl_;
  a.t();
  writing(a);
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
  writing(a);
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
    Area& area, const std::vector<std::pair<std::string, std::string>>& files_and_keys,
    bool synced) {
  Impl& a = AreaAccess::of(area);
  a.t();
  writing(a);  // the caller renames the files into place inside this step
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
  build_index_files(area, a, a.t(), jobs, 1, synced);
  a.rec_of = 0;
  area.go_top();
  return out;
}

void write_changed_copy(Area& area, const fs::path& to,
                        const std::function<bool(uint32_t recno, const SetNumber& set)>& change) {
  Impl& a = AreaAccess::of(area);
  area.commit();
  const DbfTable& t = a.t();
  char* rec = nullptr;
  const SetNumber set = [&](int f, base::Decimal v) {
    if (f < 0 || static_cast<size_t>(f) >= t.fields().size())
      fail(a.alias + ": no field number " + std::to_string(f));
    const FieldDef& d = t.fields()[static_cast<size_t>(f)];
    if (d.type != FieldType::Numeric) fail(a.alias + ": " + d.name + " is not a numeric field");
    const auto text = number_text(d, v);
    if (!text) fail(a.alias + ": " + v.to_string() + " does not fit field " + d.name);
    std::memcpy(rec + t.offset(f), text->data(), text->size());
  };
  // A failure leaves nothing at `to`.
  t.write_changed_copy(to, [&](uint32_t r, char* bytes) {
    rec = bytes;
    return change(r, set);
  });
}

std::vector<std::pair<fs::path, fs::path>> write_emptied_files(Area& area, const fs::path& dir,
                                                               std::string_view suffix) {
  Impl& a = AreaAccess::of(area);
  area.commit();
  const DbfTable& t = a.t();
  auto beside = [&](const fs::path& target) {
    return dir / (target.filename().string() + std::string(suffix));
  };
  std::vector<std::pair<fs::path, fs::path>> out{{beside(t.path()), t.path()}};
  t.write_copy(out.back().first, {});
  if (t.memo_path()) {
    out.emplace_back(beside(*t.memo_path()), *t.memo_path());
    bytes::Writer w(out.back().first);
    w.put(DbfTable::empty_memo_bytes());
    w.finish();
  }
  DbfTable empty = DbfTable::open_records(out.front().first, a.ws->table_blocks);
  std::vector<std::pair<OpenIndex*, fs::path>> jobs;
  for (auto& ix : a.indexes) {
    out.emplace_back(beside(ix.file.path()), ix.file.path());
    jobs.emplace_back(&ix, out.back().first);
  }
  build_index_files(area, a, empty, jobs);
  a.rec_of = 0;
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
  for (auto& [dir, stamps] : sh.stamps) save_stamps(sh, stamps);
  if (!sh.on_change) return;
  std::vector<std::string> changed;
  changed.swap(changed_);
  for (const auto& t : changed) sh.on_change(db_, t);
}

}  // namespace data
