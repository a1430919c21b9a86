// Records read in bulk: a table's records in file order, whole or in runs,
// and the fields read out of record bytes.
#include "data/area_impl.h"

namespace data {

// ---- records read in bulk ----

void Area::scan(const std::function<void(uint32_t, std::string_view)>& fn) {
  Impl& a = *impl_;
  a.t();
  commit();
  const bool hide = a.ws->hide_deleted;
  // A filter without a test function counts as no filter, so the area's position is left alone on
  // this path.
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
  // The destructor puts the position back, so it also happens when the test or fn throws. Setting
  // rec_of to 0 marks the buffer as belonging to no record, since it still holds the last record
  // tested.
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
    // fn runs while the area still stands on the record, but its view points into the scan's
    // bytes, not into a.rec.
    if (a.filter->test(*this)) fn(r, std::string_view(rec, a.t().record_length()));
  });
}

void Area::scan_runs(const std::function<void(uint32_t, uint32_t, const char*)>& fn) {
  Impl& a = *impl_;
  // With a filter each record must be tested singly, so every run handed out has length 1.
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
    // With first 101, n 5 and only i = 2 deleted, fn gets (101, 2) here and (104, 2) after the
    // loop. Adjacent deleted records give no empty run, because i then equals from.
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

// The result is a view into rec and lives no longer than those bytes.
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
  // Character fields in code page 437 are copied as they stand, which reuses the storage of out
  // across calls; any other field goes through field_text.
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

}  // namespace data
