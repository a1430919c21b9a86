/*
 * Reads and writes a dBASE III table and its memo file, trusting no length or count from a header
 * until it has been checked against the file's size. Opening loads the header into the field list,
 * record offsets and a name lookup that the later calls depend on. Single records are read through
 * the shared block cache, while scans and bulk reads go straight to the file, so a write goes to
 * the file first and is then patched into the blocks held. Whatever changes the record count
 * rewrites the header last. Memo texts bypass the cache and are reached by the block number stored
 * in a record.
 */
#include "data/dbf.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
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

// A memo reference times this size is the byte where its text starts, so block 3 begins at byte
// 1536.
constexpr size_t kBlock = 512;
// A scan aims at pieces of 65536 bytes, rounded down to whole records.
constexpr size_t kScanChunk = 1 << 16;

// Being noreturn, it can stand as the last statement of a function that gives a value, as in
// memo().
[[noreturn]] void bad(const std::string& file, const std::string& why) {
  throw base::DataError(file + ": " + why);
}

bool valid_type(char t) {
  return t == 'C' || t == 'N' || t == 'D' || t == 'L' || t == 'M';
}

// FNV-1a over the name with a to z folded to upper case, so a name hashes alike in any case.
// Different names may still share a hash, which is why field_index compares the names as well.
uint64_t name_hash(std::string_view name) {
  uint64_t h = 1469598103934665603ull;
  for (char c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    h = (h ^ static_cast<uint8_t>(c)) * 1099511628211ull;
  }
  return h;
}

}  // namespace

// The local date, or an empty one when from_ymd refuses it; the header writers then leave the old
// date bytes alone. The C library counts years from 1900 and months from 0, hence the two
// additions.
base::Date today_for_files() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  auto d = base::Date::from_ymd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return d ? *d : base::Date();
}

// Throws at the first rule broken. The limits also keep the header's 16-bit lengths from
// overflowing: 255 fields of 255 bytes make a record of 65026 bytes and a header of 8193.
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
    // Two places of a numeric width are kept for the point and a digit before it, so width 5
    // allows at most 3 decimals. The test for more than 0 lets a number 1 wide without decimals
    // pass, since 0 is greater than 1 - 2.
    if (f.decimals < 0 || (t == 'N' && f.decimals > 0 && f.decimals > f.width - 2) ||
        (t != 'N' && f.decimals != 0))
      bad(table, "field " + f.name + " has decimals out of range");
  }
}

// Fields of widths 10 and 8 give a header of 32 + 64 + 1 = 97 bytes, a record of 19 with its
// deletion flag, field offsets 1 and 11, and a file of 98 bytes with the end mark.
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
    // The year is kept in one byte as years since 1900, so 2024 is stored as 124.
    b[1] = static_cast<char>(updated.year() - 1900);
    b[2] = static_cast<char>(updated.month());
    b[3] = static_cast<char>(updated.day());
  }
  put32(b, 4, 0);
  put16(b, 8, static_cast<uint32_t>(hlen));
  put16(b, 10, static_cast<uint32_t>(reclen));
  b[29] = static_cast<char>(kCodePage437);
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
  // After the loop this is the header's last byte, the one the header length counts beyond the
  // descriptors.
  b[at] = '\x0D';
  b.push_back('\x1A');
  return b;
}

// Block 0 is the header itself, so the first free block is 1.
std::string DbfTable::empty_memo_bytes() {
  std::string b(kBlock, '\0');
  put32(b, 0, 1);
  b[16] = '\x03';
  return b;
}

DbfTable::DbfTable(DbfTable&&) noexcept = default;
DbfTable& DbfTable::operator=(DbfTable&&) noexcept = default;

// The cache must outlive the table. The id is still 0 when load_header throws during opening, and
// then there is nothing to forget.
DbfTable::~DbfTable() {
  if (cache_ != nullptr && cache_id_ != 0) cache_->forget(cache_id_);
}

DbfTable DbfTable::open(const fs::path& dbf, BlockCache& cache) {
  DbfTable t;
  t.path_ = dbf;
  t.name_ = dbf.filename().string();
  t.file_ = bytes::OpenFile(dbf);
  t.cache_ = &cache;
  t.load_header(true);
  t.cache_id_ = BlockCache::new_file();
  if (t.memo_path_) t.load_memo();
  return t;
}

// The memo path stays unset even when the table has memo fields: has_memo() is false, memo() gives
// an empty text and write_memo() throws.
DbfTable DbfTable::open_records(const fs::path& dbf, BlockCache& cache) {
  DbfTable t;
  t.path_ = dbf;
  t.name_ = dbf.filename().string();
  t.file_ = bytes::OpenFile(dbf);
  t.cache_ = &cache;
  t.load_header(false);
  t.cache_id_ = BlockCache::new_file();
  return t;
}

// Reads the file directly, as the table has no cache id yet. The field list, count and lengths are
// set only after the checks on them have passed.
void DbfTable::load_header(bool find_memo) {
  const std::string& n = name_;
  uint64_t size = file_.size();
  head_.assign(32, '\0');
  if (size < 32 || file_.read_at(0, head_.data(), 32) < 32)
    bad(n, "file is shorter than a table header");
  uint8_t version = static_cast<uint8_t>(head_[0]);
  if (version != 0x03 && version != 0x83) bad(n, "not a dBASE III table (version byte)");
  auto cp = code_page_of_mark(static_cast<uint8_t>(head_[29]));
  if (!cp) {
    char mark[8];
    std::snprintf(mark, sizeof mark, "0x%02X", static_cast<uint8_t>(head_[29]));
    bad(n, std::string("code page mark ") + mark + " is not one this program can read");
  }
  code_page_ = *cp;
  uint32_t count = get32(head_, 4);
  size_t hlen = get16(head_, 8);
  size_t reclen = get16(head_, 10);
  // The least header is 32 bytes and the 0x0D, though a table without fields is refused further
  // down.
  if (hlen < 32 + 1 || hlen > size) bad(n, "header length out of range");
  std::string b(hlen, '\0');
  if (file_.read_at(0, b.data(), hlen) < hlen) bad(n, "header length out of range");
  std::vector<FieldDef> fields;
  std::vector<size_t> offsets;
  size_t at = 32;
  size_t off = 1;
  bool memo = false;
  for (;;) {
    // This test has to come before b[at] is read, or a list without its end byte would be read
    // past the buffer.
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
    // Decimals mean something for numbers only; check_fields likewise refuses them on other types.
    if (f.type != FieldType::Numeric) f.decimals = 0;
    memo = memo || f.type == FieldType::Memo;
    fields.push_back(f);
    offsets.push_back(off);
    off += static_cast<size_t>(f.width);
    at += 32;
  }
  if (fields.empty()) bad(n, "table has no fields");
  // The sum of the deletion flag and the widths must equal the stored length, so each field lies
  // inside its record. It also means the record length is never 0, which scan_pieces divides by.
  if (off != reclen) bad(n, "record length does not match the fields");
  // Worked out in 64 bits, because a 32-bit count times the record length can pass 4 GB.
  uint64_t need = static_cast<uint64_t>(hlen) + static_cast<uint64_t>(count) * reclen;
  if (need > size) bad(n, "file is shorter than its record count says");
  // Everything from byte 32 to the header's end is kept, the 0x0D and what follows it included, so
  // that copies have the header length the first 32 bytes state.
  descriptors_ = b.substr(32);
  fields_ = std::move(fields);
  offsets_ = std::move(offsets);
  by_name_.clear();
  for (size_t i = 0; i < fields_.size(); ++i)
    by_name_.emplace_back(name_hash(fields_[i].name), static_cast<int>(i));
  // Sorted by hash and then field number, as the binary search in field_index needs; of two fields
  // with the same name the first is found.
  std::sort(by_name_.begin(), by_name_.end());
  count_ = count;
  header_len_ = hlen;
  record_len_ = reclen;
  if (memo && find_memo) {
    std::string stem = path_.stem().string();
    fs::path dir = path_.parent_path();
    auto p = base::find_file(dir.empty() ? fs::path(".") : dir, stem + ".DBT");
    if (!p) throw base::FileError(stem + ".DBT", ENOENT, "cannot open " + stem + ".DBT");
    memo_path_ = *p;
  }
}

// Also run by reload, as the next free block and the size move when others write. A next block of
// 0 is refused because it would name the header.
void DbfTable::load_memo() {
  memo_file_.emplace(*memo_path_);
  std::string mname = memo_path_->filename().string();
  memo_size_ = memo_file_->size();
  char head[4];
  if (memo_size_ < kBlock || memo_file_->read_at(0, head, 4) < 4)
    bad(mname, "memo file is shorter than its header block");
  memo_next_ = get32(head);
  if (memo_next_ == 0) bad(mname, "memo file header has no next free block");
}

int DbfTable::field_index(std::string_view field) const {
  uint64_t h = name_hash(field);
  // Paired with -1 the key sorts before field 0, so the search lands on the first entry with this
  // hash.
  auto it = std::lower_bound(by_name_.begin(), by_name_.end(), std::make_pair(h, -1));
  for (; it != by_name_.end() && it->first == h; ++it) {
    const std::string& name = fields_[static_cast<size_t>(it->second)].name;  // upper case
    if (name.size() != field.size()) continue;
    bool same = true;
    for (size_t i = 0; i < name.size() && same; ++i) {
      char c = field[i];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      same = c == name[i];
    }
    if (same) return it->second;
  }
  return -1;
}

// Doubles as the range check for record numbers. With a header of 97 bytes and records of 19,
// record 3 starts at 97 + 2 * 19 = 135.
uint64_t DbfTable::record_at(uint32_t recno) const {
  if (recno < 1 || recno > count_) bad(name_, "record " + std::to_string(recno) + " out of range");
  return header_len_ + static_cast<uint64_t>(recno - 1) * record_len_;
}

// A record may lie across blocks: with blocks of 4096 bytes, a 100-byte record at byte 4050 takes
// 46 bytes from block 0 and 54 from block 1.
void DbfTable::read_record(uint32_t recno, char* out) const {
  uint64_t at = record_at(recno);
  const size_t bs = cache_->block_size();
  size_t done = 0;
  while (done < record_len_) {
    uint64_t pos = at + done;
    uint64_t n = pos / bs;
    size_t in = static_cast<size_t>(pos % bs);
    char* block = cache_->find(cache_id_, n);
    if (block == nullptr) {
      block = cache_->add(cache_id_, n);
      try {
        file_.read_at(n * bs, block, bs);
      } catch (...) {
        // The block was entered in the cache before it was filled; left there after a failed read,
        // it would be found next time and taken for the file's bytes.
        cache_->forget(cache_id_, n);
        throw;
      }
    }
    size_t take = std::min(record_len_ - done, bs - in);
    std::memcpy(out + done, block + in, take);
    done += take;
  }
}

// The record pointer is good only during the call, since the next piece overwrites the buffer.
void DbfTable::scan(const std::function<void(uint32_t, const char*)>& fn) const {
  scan_pieces([&](uint32_t first, uint32_t n, const char* recs) {
    for (uint32_t i = 0; i < n; ++i) fn(first + i, recs + static_cast<size_t>(i) * record_len_);
  });
}

void DbfTable::scan_pieces(const std::function<void(uint32_t, uint32_t, const char*)>& fn) const {
  if (count_ == 0) return;
  // A record longer than the piece size still gets a piece of its own. For 1000 records of 100
  // bytes, the pieces hold 655 and 345.
  size_t per = std::max<size_t>(1, kScanChunk / record_len_);
  std::string buf(per * record_len_, '\0');
  for (uint32_t first = 1; first <= count_;) {
    uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(per, count_ - first + 1));
    size_t want = static_cast<size_t>(n) * record_len_;
    if (file_.read_at(record_at(first), buf.data(), want) < want)
      bad(name_, "file is shorter than its record count says");
    fn(first, n, buf.data());
    first += n;
  }
}

// Changes only blocks already held; the others will be read from the file when needed. Callers
// write the file first, so a failed write leaves the cache as it was.
void DbfTable::patch_cache(uint64_t at, std::string_view data) {
  const size_t bs = cache_->block_size();
  size_t done = 0;
  while (done < data.size()) {
    uint64_t pos = at + done;
    uint64_t n = pos / bs;
    size_t in = static_cast<size_t>(pos % bs);
    size_t take = std::min(data.size() - done, bs - in);
    if (char* block = cache_->find(cache_id_, n)) std::memcpy(block + in, data.data() + done, take);
    done += take;
  }
}

// The new header is built in a copy and becomes head_ only after it is written, so a failed write
// leaves head_ and dated_ unchanged.
void DbfTable::write_header() {
  std::string h = head_;
  base::Date d = today_for_files();
  if (!d.empty()) {
    h[1] = static_cast<char>(d.year() - 1900);
    h[2] = static_cast<char>(d.month());
    h[3] = static_cast<char>(d.day());
  }
  put32(h, 4, count_);
  // A table without a mark is taken as this program's own code page.
  if (h[29] == 0) h[29] = static_cast<char>(kCodePage437);
  file_.write_at(0, h);
  patch_cache(0, h);
  head_ = h;
  dated_ = true;
}

void DbfTable::read_records(uint32_t first, uint32_t n, char* out) const {
  if (n == 0) return;
  record_at(first + n - 1);  // all of them in the table
  const size_t want = static_cast<size_t>(n) * record_len_;
  if (file_.read_at(record_at(first), out, want) < want)
    bad(name_, "file is shorter than its record count says");
}

void DbfTable::write_record(uint32_t recno, std::string_view rec) {
  if (rec.size() != record_len_) bad(name_, "record of the wrong length");
  write_records(recno, rec);
}

void DbfTable::write_records(uint32_t first, std::string_view recs) {
  if (recs.empty() || recs.size() % record_len_ != 0) bad(name_, "records of the wrong length");
  // Called for its check alone: the last record must be in the table before any byte is written.
  // New records go through append_records.
  record_at(first + static_cast<uint32_t>(recs.size() / record_len_) - 1);
  uint64_t at = record_at(first);
  file_.write_at(at, recs);
  patch_cache(at, recs);
  // A changed record dates the table as an append does, once while it is open.
  if (!dated_) write_header();
}

uint32_t DbfTable::append_records(std::string_view recs) {
  if (recs.empty() || recs.size() % record_len_ != 0) bad(name_, "records of the wrong length");
  uint32_t n = static_cast<uint32_t>(recs.size() / record_len_);
  // This is where the old end mark stands; the first new record overwrites it.
  uint64_t at = header_len_ + static_cast<uint64_t>(count_) * record_len_;
  std::string out;
  out.reserve(recs.size() + 1);
  out.append(recs);
  out.push_back('\x1A');
  // The records and the end mark go first, the count after: a crash between
  // the two leaves the old count, and the table reads as before.
  file_.write_at(at, out);
  patch_cache(at, out);
  uint32_t first = count_ + 1;
  // write_header takes the count from count_, so it is raised beforehand and put back if the write
  // fails. The bytes already written then lie behind the counted records.
  count_ += n;
  try {
    write_header();
  } catch (...) {
    count_ -= n;
    throw;
  }
  return first;
}

// Only the header changes; the record's bytes stay in the file until end_at_count cuts them off or
// an append overwrites them.
void DbfTable::drop_last() {
  if (count_ == 0) return;
  --count_;
  try {
    write_header();
  } catch (...) {
    ++count_;
    throw;
  }
}

void DbfTable::end_at_count() {
  const uint64_t end = header_len_ + static_cast<uint64_t>(count_) * record_len_;
  // One byte past the records is the end mark; a file no longer than that has nothing to cut.
  if (file_.size() <= end + 1) return;
  file_.write_at(end, "\x1A");
  patch_cache(end, "\x1A");
  file_.truncate(end + 1);
}

// A blank reference, a 0 or a table opened without its memo file gives an empty text. Reference 12
// is read from byte 6144 on, and the text runs to the first 0x1A, however many blocks that takes.
std::string DbfTable::memo(std::string_view ref_field) const {
  std::string ref = base::trim(ref_field);
  if (ref.empty() || !memo_file_) return "";
  uint64_t block = 0;
  for (char c : ref) {
    if (c < '0' || c > '9') bad(name_, "memo reference \"" + ref + "\" is not a block number");
    block = block * 10 + static_cast<uint64_t>(c - '0');
    // Tested after each digit, so a long row of digits is refused before the 64-bit number can
    // overflow.
    if (block > 0xFFFFFFFFull) bad(name_, "memo reference out of range");
  }
  if (block == 0) return "";
  std::string mname = memo_path_->filename().string();
  uint64_t start = block * kBlock;
  if (start >= memo_size_) bad(mname, "memo block " + ref + " past the end of the file");
  std::string out;
  char buf[4096];
  for (uint64_t at = start; at < memo_size_;) {
    size_t n = memo_file_->read_at(at, buf, sizeof buf);
    if (n == 0) break;
    const void* end = std::memchr(buf, '\x1A', n);
    if (end != nullptr) {
      out.append(buf, static_cast<size_t>(static_cast<const char*>(end) - buf));
      return out;
    }
    out.append(buf, n);
    at += n;
  }
  bad(mname, "memo text at block " + ref + " not ended");
}

// Each text goes into new blocks; those of the text it replaces are not used again. With its two
// end marks a text of 510 bytes fills one block, and one of 511 takes two.
std::string DbfTable::write_memo(std::string_view text) {
  if (!memo_file_) bad(name_, "table has no memo file");
  std::string body(text);
  for (char& c : body)
    if (c == '\x1A') c = ' ';  // the end mark cannot stand inside a text
  // An empty text uses no block: the blank reference is what memo() reads back as empty.
  if (body.empty()) return std::string(10, ' ');
  body += "\x1A\x1A";
  size_t blocks = (body.size() + kBlock - 1) / kBlock;
  body.resize(blocks * kBlock, '\0');
  // The next free block is taken from the header, but never past the end
  // of the file: blocks the file does not have hold nothing, and a damaged
  // header must not make the file grow by its number.
  uint64_t end_block = (memo_size_ + kBlock - 1) / kBlock;
  uint64_t block = std::min<uint64_t>(memo_next_, end_block);
  // Block 0 holds the header and must not be overwritten by a text.
  if (block == 0) block = 1;
  if (block + blocks > 0xFFFFFFFFull) bad(memo_path_->filename().string(), "memo file full");
  // The text is written before the header that moves the next free block past it, so a header
  // never counts blocks not yet written.
  memo_file_->write_at(block * kBlock, body);
  memo_size_ = std::max<uint64_t>(memo_size_, block * kBlock + body.size());
  std::string head(4, '\0');
  put32(head, 0, static_cast<uint32_t>(block + blocks));
  memo_file_->write_at(0, head);
  memo_next_ = static_cast<uint32_t>(block + blocks);
  return base::pad_left(std::to_string(block), 10);
}

// The table is opened and checked through a separate handle, which replaces the present one only
// after the checks pass; a failure before that leaves the old count and table handle in use.
void DbfTable::reload(bool reopen) {
  reopen = reopen || file_.replaced() || (memo_file_ && memo_file_->replaced());
  bytes::OpenFile opened;
  if (reopen) opened = bytes::OpenFile(path_);
  bytes::OpenFile& file = reopen ? opened : file_;
  std::string head(32, '\0');
  const uint64_t size = file.size();
  if (size < 32 || file.read_at(0, head.data(), 32) < 32)
    bad(name_, "file is shorter than a table header");
  // Only the two lengths are compared, as the field offsets held in memory depend on them.
  if (get16(head, 8) != header_len_ || get16(head, 10) != record_len_)
    bad(name_, "the table's fields were changed by another desk");
  const uint32_t count = get32(head, 4);
  if (header_len_ + static_cast<uint64_t>(count) * record_len_ > size)
    bad(name_, "file is shorter than its record count says");
  if (memo_path_) {
    if (reopen) {
      memo_file_.reset();
      memo_file_.emplace(*memo_path_);
    }
    load_memo();
  }
  if (reopen) file_ = std::move(opened);
  head_ = head;
  count_ = count;
  // Blocks held from before may carry the other desk's old bytes, so they must be read anew.
  cache_->forget(cache_id_);
}

void DbfTable::sync() {
  file_.sync();
  if (memo_file_) memo_file_->sync();
}

namespace {

// The header of a copy: dated as a write dates it, with `count` records.
std::string copy_header(std::string h, uint32_t count) {
  base::Date d = today_for_files();
  if (!d.empty()) {
    h[1] = static_cast<char>(d.year() - 1900);
    h[2] = static_cast<char>(d.month());
    h[3] = static_cast<char>(d.day());
  }
  put32(h, 4, count);
  if (h[29] == 0) h[29] = static_cast<char>(kCodePage437);
  return h;
}

}  // namespace

// The numbers in keep must be ascending, without repeats, and within the table. The header's count
// is taken from its size in advance, and the single pass would never return to a number out of
// order. For 2 and 5 it writes record 2, then waits for 5.
void DbfTable::write_copy(const fs::path& to, const std::vector<uint32_t>& keep) const {
  bytes::Writer w(to);
  w.put(copy_header(head_, static_cast<uint32_t>(keep.size())));
  w.put(descriptors_);
  size_t k = 0;
  if (!keep.empty()) {  // an empty copy (a zap) reads no record
    scan([&](uint32_t r, const char* rec) {
      if (k < keep.size() && keep[k] == r) {
        w.put(std::string_view(rec, record_len_));
        ++k;
      }
    });
  }
  w.put("\x1A");
  w.finish();
}

// The copy starts with the old header, as it is known only at the end whether a record was
// changed; an unchanged table thus keeps its date.
void DbfTable::write_changed_copy(const fs::path& to,
                                  const std::function<bool(uint32_t, char*)>& change) const {
  bytes::Writer w(to);
  w.put(head_);
  w.put(descriptors_);
  bool wrote = false;
  std::string piece;
  scan_pieces([&](uint32_t first, uint32_t n, const char* recs) {
    piece.assign(recs, static_cast<size_t>(n) * record_len_);
    // The call to change stands left of the || so that it runs for each record, even after one has
    // already been changed.
    for (uint32_t i = 0; i < n; ++i)
      wrote = change(first + i, piece.data() + static_cast<size_t>(i) * record_len_) || wrote;
    w.put(piece);
  });
  w.put("\x1A");
  // The new header is as long as the old, 32 bytes, and so can be laid over it in place.
  if (wrote) w.patch(0, copy_header(head_, count_));
  w.finish();
}

}  // namespace data
