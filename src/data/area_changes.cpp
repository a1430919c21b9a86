// The changes of the current record: begun, put into the record and its
// index entries, committed to the files or dropped.
#include <cstring>

#include "data/area_impl.h"

namespace data {

namespace {

// The changes of the current record begin: what the file and each index
// hold for it is noted, for the writes and for undoing them.
void begin_change(Area& area, Impl& a) {
  writing(a);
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
  if (a.changing || a.dirty) writing(a);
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
  writing(a);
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

// Puts the bytes of one field into the current record's changes.
void set_field(Area& area, Impl& a, int f, std::string_view bytes) {
  begin_change(area, a);
  const size_t at = a.t().offset(f);
  std::memcpy(a.rec.data() + at, bytes.data(), bytes.size());
  a.dirty = true;
  sync_indexes(area, a, at, bytes.size());
}

}  // namespace

void Area::commit() {
  if (used()) data::commit(*this, *impl_);
}

void Area::drop_changes() {
  if (used()) data::drop_changes(*this, *impl_);
}

void Area::replace(std::string_view field, std::string_view text) {
  Impl& a = *impl_;
  int f = a.field(field);
  if (a.eof) return;  // nothing to change at end of file
  const FieldDef& d = a.t().fields()[static_cast<size_t>(f)];
  size_t w = static_cast<size_t>(d.width);
  switch (d.type) {
    case FieldType::Memo: {
      writing(a);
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
      // A blank text leaves the number blank, as an appended record has it.
      if (text.find_first_not_of(' ') == std::string_view::npos) {
        set_field(*this, a, f, std::string(w, ' '));
        return;
      }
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
  writing(a);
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
  t.end_at_count();
  a.rec_of = 0;
  a.bof = a.found = false;
  set_eof(a);
}

void Area::change_records(const std::vector<uint32_t>& recnos,
                          const std::function<void(Area&)>& change) {
  Impl& a = *impl_;
  writing(a);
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

}  // namespace data
