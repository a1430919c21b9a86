// One DBF table (dBASE III layout) with its DBT memo file, held in memory
// and written through to the files on every change.
//
// Table file: a 32-byte header (version 0x03, or 0x83 with a memo file; the
// last update as YY MM DD; the record count; header and record lengths),
// 32-byte field descriptors, byte 0x0D, then the records, each a deletion
// flag (' ' or '*') and the fields side by side, then byte 0x1A.
// Memo file: 512-byte blocks; the header block holds the next free block
// number; each text starts on a block of its own and ends with 0x1A 0x1A.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/date.h"
#include "data/bytes.h"
#include "data/table_def.h"

namespace data {

class DbfTable {
 public:
  // Opens a table file and, when it has memo fields, the memo file beside
  // it.  base::FileError when a file cannot be opened, base::DataError when
  // one is short or malformed.
  static DbfTable open(const std::filesystem::path& dbf);

  // The bytes of an empty table file and of an empty memo file.
  static std::string empty_table_bytes(const std::vector<FieldDef>& fields, base::Date updated);
  static std::string empty_memo_bytes();
  // Checks a field list: names, types and widths a table file can hold.
  static void check_fields(const std::vector<FieldDef>& fields, const std::string& table);

  const std::string& name() const { return name_; }  // file name, for messages
  const std::vector<FieldDef>& fields() const { return fields_; }
  bool has_memo() const { return memo_file_.has_value(); }
  uint32_t count() const { return count_; }
  int field_index(std::string_view field) const;  // -1 when there is none

  // recno 1..count()
  std::string_view raw(uint32_t recno, int field) const;
  bool deleted(uint32_t recno) const;
  std::string memo(uint32_t recno, int field) const;
  // The blank value of a field as a record holds it.
  std::string blank(int field) const;

  void set_raw(uint32_t recno, int field, std::string_view bytes);  // exactly the width
  void set_deleted(uint32_t recno, bool del);
  void set_memo(uint32_t recno, int field, std::string_view text);
  uint32_t append_blank();  // the new record number
  void sync();              // the table and memo files to the disk

  // Writes a new table file holding the records `keep` picks (in record
  // order), synced and renamed over the old one.  With none kept (zap) the
  // memo file starts again empty.
  void rewrite(const std::vector<uint32_t>& keep);

 private:
  DbfTable() = default;
  void load_table(std::string bytes);
  void load_memo();
  std::string header_bytes() const;
  size_t record_at(uint32_t recno) const;
  void write_header();
  void mark_updated();  // the header's date of last update made today's

  std::filesystem::path path_;
  std::string name_;
  bytes::OpenFile file_;
  std::string data_;  // the whole table file as last written
  std::vector<FieldDef> fields_;
  std::vector<size_t> offsets_;  // of each field within a record
  uint32_t count_ = 0;
  size_t header_len_ = 0;
  size_t record_len_ = 0;
  uint8_t version_ = 0x03;
  bool dated_ = false;  // the header carries today's date

  std::optional<std::filesystem::path> memo_path_;
  std::optional<bytes::OpenFile> memo_file_;
  std::string memo_;  // the whole memo file
};

base::Date today_for_files();

}  // namespace data
