// A table's records copied to a new table, and another table's records
// appended to the area's.
#include <cstring>

#include "data/area_impl.h"

namespace data {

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
    std::string out;
    copy(rec, out);
    return out;
  }
  // The same into `out`, reusing its room.
  void copy(const char* rec, std::string& out) {
    if (same_) {
      out.assign(rec, to_.record_length());
      return;
    }
    out.assign(to_.record_length(), ' ');
    out[0] = rec[0] == '*' ? '*' : ' ';
    const auto& tf = to_.fields();
    for (size_t i = 0; i < tf.size(); ++i) {
      if (source_[i] < 0) continue;
      int s = source_[i];
      const FieldDef& f = tf[i];
      const FieldDef& sf = from_.fields()[static_cast<size_t>(s)];
      std::string_view raw(rec + from_.offset(s), static_cast<size_t>(sf.width));
      if (sf.type == f.type && sf.width == f.width && as_written(f, raw)) {
        // A field of the same form in both, its bytes as this program
        // writes them: as they are.
        std::memcpy(out.data() + to_.offset(static_cast<int>(i)), raw.data(), raw.size());
        continue;
      }
      std::string v = value(f, sf, raw);
      std::memcpy(out.data() + to_.offset(static_cast<int>(i)), v.data(), v.size());
    }
  }

 private:
  // Whether the bytes of a field are those `value` would make of them for
  // a field of the same type, width and decimals: a text; a number right
  // aligned with its decimals, no sign but a minus before a value that is
  // not 0, no leading zero; a date of eight digits that is a day.
  static bool as_written(const FieldDef& f, std::string_view raw) {
    switch (f.type) {
      case FieldType::Character:
        return true;
      case FieldType::Numeric: {
        if (f.decimals > 2 || raw.size() > 14) return false;
        size_t i = 0;
        while (i < raw.size() && raw[i] == ' ') ++i;
        bool neg = i < raw.size() && raw[i] == '-';
        if (neg) ++i;
        const size_t whole = i;
        while (i < raw.size() && raw[i] >= '0' && raw[i] <= '9') ++i;
        const size_t digits = i - whole;
        if (digits == 0 || (digits > 1 && raw[whole] == '0')) return false;
        bool nonzero = false;
        for (size_t k = whole; k < i; ++k) nonzero = nonzero || raw[k] != '0';
        if (f.decimals > 0) {
          if (i >= raw.size() || raw[i] != '.') return false;
          ++i;
          if (raw.size() - i != static_cast<size_t>(f.decimals)) return false;
          for (size_t k = i; k < raw.size(); ++k) {
            if (raw[k] < '0' || raw[k] > '9') return false;
            nonzero = nonzero || raw[k] != '0';
          }
        } else if (i != raw.size()) {
          return false;
        }
        return !neg || nonzero;
      }
      case FieldType::Date: {
        if (raw.size() != 8) return false;
        for (char c : raw)
          if (c < '0' || c > '9') return false;
        auto n = [&](size_t from, size_t len) {
          int v = 0;
          for (size_t k = from; k < from + len; ++k) v = v * 10 + (raw[k] - '0');
          return v;
        };
        const base::Date d = base::Date::from_dtos(raw);
        return !d.empty() && d.year() == n(0, 4) && d.month() == n(4, 2) && d.day() == n(6, 2);
      }
      default:
        return false;
    }
  }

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
  if (a.ws->steps.shared())
    a.ws->steps.writing(base::upper(fs::path(std::string(table)).stem().string()));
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

void Area::append_from(std::string_view table, const Predicate& p, const Finish& finish) {
  Impl& a = *impl_;
  a.t();
  writing(a);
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
  // many records have come, the indexes are no longer kept record by
  // record: the keys of the records from then on are sorted at the end and
  // merged with the entries each index holds into a new file, which is
  // many times faster than as many inserts (and the file comes out as a
  // build over the whole table makes it).
  constexpr uint32_t kInsertedEach = 4096;
  bool rebuild = false;
  uint32_t merge_from = 0;
  // The batch's records side by side, each of the table's record length.
  const size_t to_len = a.t().record_length();
  std::string batch, one;
  batch.reserve(kBatchBytes + to_len);
  uint32_t in_batch = 0;
  uint32_t appended = 0, last = 0;
  auto write_batch = [&] {
    if (in_batch == 0) return;
    a.wrote = true;
    uint32_t first = a.t().append_records(batch);
    appended += in_batch;
    last = first + in_batch - 1;
    if (!rebuild && appended > kInsertedEach && !a.indexes.empty()) {
      rebuild = true;
      merge_from = first;
    }
    if (!rebuild) {
      for (auto& ix : a.indexes) ix.file.begin_batch();
      try {
        for (uint32_t k = 0; k < in_batch; ++k) {
          uint32_t r = first + k;
          const char* rec = batch.data() + static_cast<size_t>(k) * to_len;
          a.recno = r;
          a.eof = false;
          a.rec.assign(rec, to_len);
          a.rec_of = r;
          for (auto& ix : a.indexes) ix.file.insert(key_of(*this, a, ix, rec), r);
        }
      } catch (...) {
        for (auto& ix : a.indexes) ix.file.end_batch();
        throw;
      }
      for (auto& ix : a.indexes) ix.file.end_batch();
    }
    batch.clear();
    in_batch = 0;
  };
  auto rebuild_indexes = [&] {
    for (const auto& [tmp, target] : merge_beside(*this, a, merge_from))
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
      copier.copy(rec, one);
      if (finish) finish(in, one);
      batch += one;
      ++in_batch;
      if (batch.size() >= kBatchBytes) write_batch();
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

}  // namespace data
