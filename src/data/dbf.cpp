#include "data/dbf.h"

#include <cerrno>
#include <chrono>
#include <ctime>

#include "base/error.h"
#include "base/files.h"
#include "base/text.h"

namespace data {
namespace fs = std::filesystem;
using bytes::get16;
using bytes::get32;
using bytes::put16;
using bytes::put32;

namespace {

constexpr size_t kBlock = 512;

[[noreturn]] void bad(const std::string& file, const std::string& why) {
  throw base::DataError(file + ": " + why);
}

bool valid_type(char t) {
  return t == 'C' || t == 'N' || t == 'D' || t == 'L' || t == 'M';
}

}  // namespace

base::Date today_for_files() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  auto d = base::Date::from_ymd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return d ? *d : base::Date();
}

void DbfTable::check_fields(const std::vector<FieldDef>& fields, const std::string& table) {
  if (fields.empty()) bad(table, "a table needs at least one field");
  if (fields.size() > 255) bad(table, "too many fields");
  for (const auto& f : fields) {
    if (f.name.empty() || f.name.size() > 10) bad(table, "field name \"" + f.name + "\" too long");
    char t = static_cast<char>(f.type);
    if (!valid_type(t)) bad(table, "field " + f.name + " has an unknown type");
    if (f.width < 1 || f.width > 255) bad(table, "field " + f.name + " has a width out of range");
    if (t == 'D' && f.width != 8) bad(table, "date field " + f.name + " must be 8 wide");
    if (t == 'L' && f.width != 1) bad(table, "logical field " + f.name + " must be 1 wide");
    if (t == 'M' && f.width != 10) bad(table, "memo field " + f.name + " must be 10 wide");
    if (f.decimals < 0 || (t == 'N' && f.decimals > 0 && f.decimals > f.width - 2) ||
        (t != 'N' && f.decimals != 0))
      bad(table, "field " + f.name + " has decimals out of range");
  }
}

std::string DbfTable::empty_table_bytes(const std::vector<FieldDef>& fields, base::Date updated) {
  bool memo = false;
  size_t reclen = 1;
  for (const auto& f : fields) {
    memo = memo || f.type == FieldType::Memo;
    reclen += static_cast<size_t>(f.width);
  }
  size_t hlen = 32 + 32 * fields.size() + 1;
  std::string b(hlen, '\0');
  b[0] = static_cast<char>(memo ? 0x83 : 0x03);
  if (!updated.empty()) {
    b[1] = static_cast<char>(updated.year() - 1900);
    b[2] = static_cast<char>(updated.month());
    b[3] = static_cast<char>(updated.day());
  }
  put32(b, 4, 0);
  put16(b, 8, static_cast<uint32_t>(hlen));
  put16(b, 10, static_cast<uint32_t>(reclen));
  size_t at = 32;
  uint32_t offset = 1;
  for (const auto& f : fields) {
    std::string name = base::upper(f.name);
    for (size_t i = 0; i < name.size() && i < 10; ++i) b[at + i] = name[i];
    b[at + 11] = static_cast<char>(f.type);
    put32(b, at + 12, offset);
    b[at + 16] = static_cast<char>(f.width);
    b[at + 17] = static_cast<char>(f.decimals);
    offset += static_cast<uint32_t>(f.width);
    at += 32;
  }
  b[at] = '\x0D';
  b.push_back('\x1A');
  return b;
}

std::string DbfTable::empty_memo_bytes() {
  std::string b(kBlock, '\0');
  put32(b, 0, 1);
  b[16] = '\x03';
  return b;
}

DbfTable DbfTable::open(const fs::path& dbf) {
  DbfTable t;
  t.path_ = dbf;
  t.name_ = dbf.filename().string();
  t.file_ = bytes::OpenFile(dbf);
  t.load_table(t.file_.read_all());
  if (!t.memo_path_) return t;
  t.memo_file_.emplace(*t.memo_path_);
  t.load_memo();
  return t;
}

void DbfTable::load_table(std::string b) {
  const std::string& n = name_;
  if (b.size() < 32) bad(n, "file is shorter than a table header");
  uint8_t version = static_cast<uint8_t>(b[0]);
  if (version != 0x03 && version != 0x83) bad(n, "not a dBASE III table (version byte)");
  version_ = version;
  uint32_t count = get32(b, 4);
  size_t hlen = get16(b, 8);
  size_t reclen = get16(b, 10);
  if (hlen < 32 + 1 || hlen > b.size()) bad(n, "header length out of range");
  std::vector<FieldDef> fields;
  std::vector<size_t> offsets;
  size_t at = 32;
  size_t off = 1;
  bool memo = false;
  for (;;) {
    if (at >= hlen) bad(n, "field list not ended by 0x0D");
    if (b[at] == '\x0D') break;
    if (at + 32 > hlen) bad(n, "field descriptor cut short");
    std::string_view raw(b.data() + at, 11);
    std::string name(raw.substr(0, raw.find('\0')));
    FieldDef f{base::upper(base::trim(name)), FieldType::Character, 0, 0};
    char type = b[at + 11];
    if (!valid_type(type)) bad(n, "field " + f.name + " has unknown type");
    f.type = static_cast<FieldType>(type);
    f.width = static_cast<uint8_t>(b[at + 16]);
    f.decimals = static_cast<uint8_t>(b[at + 17]);
    if (f.name.empty() || f.width == 0) bad(n, "field descriptor malformed");
    if (f.type != FieldType::Numeric) f.decimals = 0;
    memo = memo || f.type == FieldType::Memo;
    fields.push_back(f);
    offsets.push_back(off);
    off += static_cast<size_t>(f.width);
    at += 32;
  }
  if (fields.empty()) bad(n, "table has no fields");
  if (off != reclen) bad(n, "record length does not match the fields");
  uint64_t need = static_cast<uint64_t>(hlen) + static_cast<uint64_t>(count) * reclen;
  if (need > b.size()) bad(n, "file is shorter than its record count says");
  fields_ = std::move(fields);
  offsets_ = std::move(offsets);
  count_ = count;
  header_len_ = hlen;
  record_len_ = reclen;
  data_ = std::move(b);
  data_.resize(static_cast<size_t>(need));  // drop the end mark and anything after it
  if (memo) {
    std::string stem = path_.stem().string();
    fs::path dir = path_.parent_path();
    auto p = base::find_file(dir.empty() ? fs::path(".") : dir, stem + ".DBT");
    if (!p) throw base::FileError(stem + ".DBT", ENOENT, "cannot open " + stem + ".DBT");
    memo_path_ = *p;
  }
}

void DbfTable::load_memo() {
  memo_ = memo_file_->read_all();
  std::string mname = memo_path_->filename().string();
  if (memo_.size() < kBlock) bad(mname, "memo file is shorter than its header block");
  uint32_t next = get32(memo_, 0);
  if (next == 0) bad(mname, "memo file header has no next free block");
}

int DbfTable::field_index(std::string_view field) const {
  for (size_t i = 0; i < fields_.size(); ++i)
    if (base::iequals(fields_[i].name, field)) return static_cast<int>(i);
  return -1;
}

size_t DbfTable::record_at(uint32_t recno) const {
  if (recno < 1 || recno > count_) bad(name_, "record " + std::to_string(recno) + " out of range");
  return header_len_ + static_cast<size_t>(recno - 1) * record_len_;
}

std::string_view DbfTable::raw(uint32_t recno, int field) const {
  size_t at = record_at(recno) + offsets_[static_cast<size_t>(field)];
  return std::string_view(data_).substr(
      at, static_cast<size_t>(fields_[static_cast<size_t>(field)].width));
}

bool DbfTable::deleted(uint32_t recno) const {
  return data_[record_at(recno)] == '*';
}

std::string DbfTable::blank(int field) const {
  return std::string(static_cast<size_t>(fields_[static_cast<size_t>(field)].width), ' ');
}

std::string DbfTable::memo(uint32_t recno, int field) const {
  std::string ref = base::trim(raw(recno, field));
  if (ref.empty() || !memo_file_) return "";
  uint64_t block = 0;
  for (char c : ref) {
    if (c < '0' || c > '9') bad(name_, "memo reference \"" + ref + "\" is not a block number");
    block = block * 10 + static_cast<uint64_t>(c - '0');
    if (block > 0xFFFFFFFFull) bad(name_, "memo reference out of range");
  }
  if (block == 0) return "";
  std::string mname = memo_path_->filename().string();
  uint64_t start = block * kBlock;
  if (start >= memo_.size()) bad(mname, "memo block " + ref + " past the end of the file");
  size_t end = memo_.find('\x1A', static_cast<size_t>(start));
  if (end == std::string::npos) bad(mname, "memo text at block " + ref + " not ended");
  return memo_.substr(static_cast<size_t>(start), end - static_cast<size_t>(start));
}

void DbfTable::set_raw(uint32_t recno, int field, std::string_view v) {
  const FieldDef& f = fields_[static_cast<size_t>(field)];
  if (v.size() != static_cast<size_t>(f.width)) bad(name_, "value does not fit field " + f.name);
  size_t at = record_at(recno) + offsets_[static_cast<size_t>(field)];
  file_.write_at(at, v);
  data_.replace(at, v.size(), v);
  mark_updated();
}

void DbfTable::set_deleted(uint32_t recno, bool del) {
  size_t at = record_at(recno);
  std::string flag(1, del ? '*' : ' ');
  file_.write_at(at, flag);
  data_[at] = flag[0];
  mark_updated();
}

void DbfTable::set_memo(uint32_t recno, int field, std::string_view text) {
  if (!memo_file_) bad(name_, "table has no memo file");
  std::string mname = memo_path_->filename().string();
  // Unchanged: no new blocks.  A reference that cannot be read is written
  // over with the new text.
  bool same = false;
  try {
    same = memo(recno, field) == text;
  } catch (const base::DataError&) {
  }
  if (same) return;
  std::string body(text);
  for (char& c : body)
    if (c == '\x1A') c = ' ';  // the end mark cannot stand inside a text
  if (body.empty()) {
    set_raw(recno, field, std::string(10, ' '));
    return;
  }
  uint32_t next = get32(memo_, 0);
  body += "\x1A\x1A";
  size_t blocks = (body.size() + kBlock - 1) / kBlock;
  body.resize(blocks * kBlock, '\0');
  uint64_t start = static_cast<uint64_t>(next) * kBlock;
  if (memo_.size() < start) memo_.resize(static_cast<size_t>(start), '\0');
  memo_file_->write_at(start, body);
  memo_.replace(static_cast<size_t>(start),
                std::min(body.size(), memo_.size() - static_cast<size_t>(start)), body);
  std::string head(4, '\0');
  put32(head, 0, next + static_cast<uint32_t>(blocks));
  memo_file_->write_at(0, head);
  memo_.replace(0, 4, head);
  set_raw(recno, field, base::pad_left(std::to_string(next), 10));
}

std::string DbfTable::header_bytes() const {
  std::string h = data_.substr(0, 32);
  base::Date d = today_for_files();
  if (!d.empty()) {
    h[1] = static_cast<char>(d.year() - 1900);
    h[2] = static_cast<char>(d.month());
    h[3] = static_cast<char>(d.day());
  }
  put32(h, 4, count_);
  return h;
}

void DbfTable::write_header() {
  std::string h = header_bytes();
  file_.write_at(0, h);
  data_.replace(0, 32, h);
  dated_ = true;
}

// A changed record dates the table as an append does, once while it is
// open.
void DbfTable::mark_updated() {
  if (!dated_) write_header();
}

uint32_t DbfTable::append_blank() {
  std::string rec(record_len_, ' ');
  size_t at = header_len_ + static_cast<size_t>(count_) * record_len_;
  // The record and the end mark go first, the count after: a crash between
  // the two leaves the old count, and the table reads as before.
  file_.write_at(at, rec + '\x1A');
  data_.resize(at);
  data_ += rec;
  ++count_;
  write_header();
  return count_;
}

void DbfTable::sync() {
  file_.sync();
  if (memo_file_) memo_file_->sync();
}

void DbfTable::rewrite(const std::vector<uint32_t>& keep) {
  std::string out = data_.substr(0, header_len_);
  out.reserve(header_len_ + keep.size() * record_len_ + 1);
  for (uint32_t r : keep) out.append(data_, record_at(r), record_len_);
  out.push_back('\x1A');
  uint32_t old_count = count_;
  count_ = static_cast<uint32_t>(keep.size());
  std::string h = header_bytes();
  out.replace(0, 32, h);
  count_ = old_count;
  base::write_file_atomic(path_, out);
  file_ = bytes::OpenFile(path_);
  load_table(file_.read_all());
  // The memo file starts again only once no record refers to it: a crash
  // before this leaves the old texts, unused.
  if (count_ == 0 && memo_path_) {
    base::write_file_atomic(*memo_path_, empty_memo_bytes());
    memo_file_.emplace(*memo_path_);
    load_memo();
  }
}

}  // namespace data
