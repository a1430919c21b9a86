// One DBF table (dBASE III layout) with its DBT memo file, read and
// written record by record: blocks of the table file are kept in the
// workspace's bounded block cache, never the whole file.
//
// Table file: a 32-byte header (version 0x03, or 0x83 with a memo file; the
// last update as YY MM DD; the record count; header and record lengths;
// at byte 29 the code page mark, 0x01 for DOS code page 437), 32-byte field
// descriptors, byte 0x0D, then the records, each a deletion flag (' ' or
// '*') and the fields side by side, then byte 0x1A.
// Memo file: 512-byte blocks; the header block holds the next free block
// number; each text starts on a block of its own and ends with 0x1A 0x1A.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/date.h"
#include "data/bytes.h"
#include "data/cache.h"
#include "data/codepage.h"
#include "data/table_def.h"

namespace data {

// The code page mark of the tables this program writes: DOS code page 437.
constexpr uint8_t kCodePage437 = 0x01;

class DbfTable {
 public:
  // Opens a table file and, when it has memo fields, the memo file beside
  // it.  base::FileError when a file cannot be opened, base::DataError when
  // one is short or malformed (the header's counts are checked against the
  // file's size before anything is read by them).
  static DbfTable open(const std::filesystem::path& dbf, BlockCache& cache);
  // The records of a table file alone, without its memo file (a new table
  // written beside the one it replaces, read for its indexes).
  static DbfTable open_records(const std::filesystem::path& dbf, BlockCache& cache);

  // The bytes of an empty table file and of an empty memo file.
  static std::string empty_table_bytes(const std::vector<FieldDef>& fields, base::Date updated);
  static std::string empty_memo_bytes();
  // Checks a field list: names, types and widths a table file can hold.
  static void check_fields(const std::vector<FieldDef>& fields, const std::string& table);

  DbfTable(DbfTable&&) noexcept;
  DbfTable& operator=(DbfTable&&) noexcept;
  ~DbfTable();

  const std::string& name() const { return name_; }  // file name, for messages
  const std::filesystem::path& path() const { return path_; }
  const std::optional<std::filesystem::path>& memo_path() const { return memo_path_; }
  const std::vector<FieldDef>& fields() const { return fields_; }
  size_t offset(int field) const { return offsets_[static_cast<size_t>(field)]; }
  size_t record_length() const { return record_len_; }
  bool has_memo() const { return memo_path_.has_value(); }
  uint32_t count() const { return count_; }
  uint8_t code_page_mark() const { return static_cast<uint8_t>(head_[29]); }
  CodePage code_page() const { return code_page_; }
  // The field of that name (any case), found through a table of the names
  // made when the table was opened; -1 when there is none.
  int field_index(std::string_view field) const;

  // Record recno (1..count()) into `out` (record_length() bytes).
  void read_record(uint32_t recno, char* out) const;
  // Every record in record order, read in large pieces past the block
  // cache: fn(recno, record bytes).
  void scan(const std::function<void(uint32_t, const char*)>& fn) const;
  // The same records a piece at a time: fn(first recno, n, the n records
  // side by side).
  void scan_pieces(const std::function<void(uint32_t, uint32_t, const char*)>& fn) const;
  // The memo text a reference names ("" for a blank one); base::DataError
  // naming the memo file when the reference is not a block of it.
  std::string memo(std::string_view ref) const;

  // Records first .. first + n - 1 into `out` (n record_length() bytes),
  // read in one piece past the block cache.
  void read_records(uint32_t first, uint32_t n, char* out) const;
  // The whole record written in one write.
  void write_record(uint32_t recno, std::string_view rec);
  // Records side by side, from record `first` on, written in one write.
  void write_records(uint32_t first, std::string_view recs);
  // Records appended after the last one: the records and the end mark in
  // one write, then the header with the new count, so that a reader never
  // counts a record that is not all there.  Gives the first new number.
  uint32_t append_records(std::string_view recs);
  // The last record taken back (its count written down by one): for a new
  // record whose index entries could not all be written.
  void drop_last();
  // After records were taken back: the end mark written behind the last
  // counted record and the file cut there, so that a reader that reads to
  // the end mark (as other programs do) reads no record taken back.
  void end_at_count();
  // A text written into new blocks of the memo file (then its header);
  // gives the reference a record holds for it.
  std::string write_memo(std::string_view text);
  void sync();  // the table and memo files to the disk
  // Another desk changed the files: (with `reopen`, opened again first,
  // so that a network file system reads them from its server) the count and the
  // memo file's next block read from their headers, and every block held
  // of the table forgotten.  The fields stay as they were; base::DataError
  // when the header no longer matches them.
  void reload(bool reopen);

  // A table file holding the records `keep` picks (in record order),
  // written and synced at `to`.
  void write_copy(const std::filesystem::path& to, const std::vector<uint32_t>& keep) const;
  // The whole table written and synced at `to` as writes of its records
  // in place would leave it: each record's bytes (deleted ones too) given
  // first to `change` (its number, the bytes) to rewrite, which tells
  // whether it wrote the record; the header dated as a write dates it when
  // one did.
  void write_changed_copy(const std::filesystem::path& to,
                          const std::function<bool(uint32_t, char*)>& change) const;

 private:
  DbfTable() = default;
  void load_header(bool find_memo);
  void load_memo();
  void write_header();
  uint64_t record_at(uint32_t recno) const;
  void patch_cache(uint64_t offset, std::string_view data);

  std::filesystem::path path_;
  std::string name_;
  bytes::OpenFile file_;
  BlockCache* cache_ = nullptr;
  uint64_t cache_id_ = 0;
  std::string head_;  // the 32 header bytes as last written
  std::string descriptors_;
  std::vector<FieldDef> fields_;
  std::vector<size_t> offsets_;                    // of each field within a record
  std::vector<std::pair<uint64_t, int>> by_name_;  // hash of the upper-case name, field
  uint32_t count_ = 0;
  size_t header_len_ = 0;
  size_t record_len_ = 0;
  bool dated_ = false;  // the header carries today's date and this program's mark
  CodePage code_page_ = CodePage::Dos437;

  std::optional<std::filesystem::path> memo_path_;
  std::optional<bytes::OpenFile> memo_file_;
  uint32_t memo_next_ = 0;
  uint64_t memo_size_ = 0;
};

base::Date today_for_files();

}  // namespace data
