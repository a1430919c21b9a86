// NTX index files: a 1024-byte header page, then 1024-byte B-tree pages.
//
// Header: signature (6), a version counter, the root page's offset, the
// offset of the first free page, item size (key length + 8), key length,
// decimals, the most items a page holds, half of that, the key text
// (zero-ended, from byte 22) and the unique flag (byte 278).
// A page: the item count, a table of item offsets within the page (one more
// than the most items), then the items: the left page's offset (4 bytes),
// the record number (4 bytes) and the key.  The item after the last holds
// only the page right of every key.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace data {

struct IndexEntry {
  std::string key;
  uint32_t recno = 0;
  bool operator<(const IndexEntry& o) const {
    int c = key.compare(o.key);
    return c != 0 ? c < 0 : recno < o.recno;
  }
  bool operator==(const IndexEntry&) const = default;
};

struct NtxContents {
  std::string key_text;
  int key_length = 0;
  int decimals = 0;
  bool unique = false;
  uint16_t version = 1;
  std::vector<IndexEntry> entries;  // in key order
};

constexpr size_t kNtxPage = 1024;
// The most items a page of an index with this key length holds.
int ntx_max_items(int key_length);

// base::DataError naming the file when the bytes are short or malformed.
NtxContents parse_ntx(std::string_view bytes, const std::string& name_for_errors);
std::string serialize_ntx(const NtxContents& ntx);

}  // namespace data
