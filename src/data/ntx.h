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
// A whole file, the tree built over the entries (already in key order).
std::string serialize_ntx(const NtxContents& ntx);

// An index file's B-tree held in memory, changed one entry at a time; the
// pages a change touches are written back in place (new pages at the end of
// the file), with the header's version counter moved on.
class NtxTree {
 public:
  struct Item {
    uint32_t left = 0;
    IndexEntry entry;
  };
  struct Page {
    std::vector<Item> items;
    uint32_t right = 0;  // the page right of every key
  };

  // Reads the tree of a file; `contents` gets its header and entries.
  static NtxTree parse(std::string_view bytes, const std::string& name_for_errors,
                       NtxContents& contents);

  void insert(const IndexEntry& e);
  bool remove(const IndexEntry& e);  // false when the entry is not there

  // Whether the changes not yet taken left a page without keys (other than
  // the root of an empty index).  Other programs' readers expect every page
  // to hold one, so such a tree is written anew instead.
  bool left_empty_page() const;
  // The changed pages and the header, as (offset, bytes), and forgets them.
  std::vector<std::pair<uint64_t, std::string>> take_changes();

 private:
  struct Split {
    IndexEntry median;
    uint32_t right_page;
  };
  bool insert_into(uint32_t page, const IndexEntry& e, Split& split);
  bool remove_from(uint32_t page, const IndexEntry& e);
  void remove_at(uint32_t page, size_t i);
  bool remove_max(uint32_t page, IndexEntry& out);
  Page& page(uint32_t off);
  uint32_t new_page();
  void touch(uint32_t off) { dirty_.push_back(off); }
  std::string page_bytes(const Page& p) const;

  std::string header_;         // the header page as read
  std::vector<Page> pages_;    // by offset / 1024 - 1
  std::vector<bool> in_tree_;  // pages the tree reaches
  std::vector<uint32_t> dirty_;
  uint32_t root_ = 0;
  size_t key_len_ = 0;
  size_t max_items_ = 0;
  bool header_dirty_ = false;
};

}  // namespace data
