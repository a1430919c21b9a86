// NTX index files: a 1024-byte header page, then 1024-byte B-tree pages.
//
// Header: signature (6), a version counter, the root page's offset, the
// offset of the first free page, item size (key length + 8), key length,
// decimals, the most items a page holds, half of that, the key text
// (zero-ended, from byte 22) and the unique flag (byte 278).
// A page: the item count, a table of item offsets within the page (one more
// than the most items), then the items: the left page's offset (4 bytes),
// the record number (4 bytes) and the key.  The item after the last holds
// only the page right of every key.  Every page but the root of an empty
// index holds at least one key; a page given up by a change is kept on the
// free list of the header (an empty page whose only pointer is the next
// free page) and used again before the file grows.
//
// An index is worked on page by page: a seek, a step of a walk, an insert
// or a removal reads only the pages on its path (through the workspace's
// bounded page cache) and writes only those it changes.  Every page is
// checked as it is read: its items within the page and in key order, its
// keys within those of the page above it, its pages inside the file.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/bytes.h"
#include "data/cache.h"
#include "data/errors.h"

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

// The whole tree of a file read into its entries; IndexDamaged (a
// base::DataError) naming the file when the bytes are short or malformed.
NtxContents parse_ntx(std::string_view bytes, const std::string& name_for_errors);
// A whole file, the tree built over the entries (already in key order).
std::string serialize_ntx(const NtxContents& ntx);

// ---- the tree's pages and its changes, whatever holds the bytes ----

namespace ntx {

struct Layout {
  std::string name;  // the file's name, for messages
  size_t key_len = 0;
  size_t item_size = 0;
  size_t max_items = 0;
  size_t half = 0;
};

// Reads pages of one file.  A page comes back checked (see above); an
// offset that is not a page of the file is damage.
class PageSource {
 public:
  virtual ~PageSource() = default;
  virtual const char* page(uint32_t off) = 0;
  // Where the next new page goes: the end of the file, in whole pages.
  virtual uint32_t end() const = 0;
};

// A place in the tree: the pages from the root down, each with the slot
// the walk went through; the last is the item the place is on.
struct Path {
  struct Step {
    uint32_t page;
    uint32_t slot;
  };
  std::vector<Step> steps;
  bool empty() const { return steps.empty(); }
};

// One change of a tree (an insert or a removal, or many of them in a
// batch): pages read from the source, changed copies kept until commit.
class Change;

// Reading and changing a tree over a page source.
class Tree {
 public:
  Tree(PageSource& src, Layout layout, uint32_t root, uint32_t free_head);

  const Layout& layout() const { return L_; }
  uint32_t root() const { return root_; }
  uint32_t free_head() const { return free_; }

  // Walks: false when there is no such entry.
  bool first(Path& p);
  bool last(Path& p);
  bool next(Path& p);
  bool prev(Path& p);
  // The first entry whose key begins with `prefix` or follows it.
  bool lower_bound(std::string_view prefix, Path& p);
  // The entry of this key and record, wherever equal keys stand.
  bool find(std::string_view key, uint32_t recno, Path& p);
  // The entry a place is on.
  std::string_view key_at(const Path& p);
  uint32_t recno_at(const Path& p);

  // Changes, written when `commit` gives the pages.
  void insert(std::string_view key, uint32_t recno);
  bool remove(std::string_view key, uint32_t recno);
  // The changed pages (new pages past the old end first) and whether the
  // header's root or free page moved; the tree then reads from the source
  // again, which the caller has brought up to date with them.
  struct Written {
    std::vector<std::pair<uint32_t, std::string>> pages;
    bool header = false;
  };
  Written take_writes();
  // After the writes were made: the tree reads the source again.
  void confirm();
  // After a write of them failed, or for changes not yet taken: the tree
  // as it was before them.
  void drop_writes();
  bool has_writes() const;
  size_t pages_changed() const;

 private:
  friend class Change;
  PageSource& src_;
  Layout L_;
  uint32_t root_;
  uint32_t free_;
  std::unique_ptr<Change> change_;
  uint32_t saved_root_, saved_free_;
  Change& change();
  const char* view(uint32_t off);
  uint32_t child(const char* parent, uint32_t slot);
  void descend_first(Path& p, uint32_t page);
  void descend_last(Path& p, uint32_t page);

 public:
  ~Tree();
  Tree(Tree&&) noexcept;
};

// The pages of a tree built over entries in key order, written in one
// pass, children before their parents; gives the root's offset.
// `next(key, recno)` fills the next entry (key of the layout's length).
uint32_t build_pages(const Layout& L, size_t count,
                     const std::function<void(char* key, uint32_t& recno)>& next,
                     const std::function<void(std::string_view page)>& put);
std::string header_page(const Layout& L, std::string_view key_text, uint32_t root, uint16_t version,
                        int decimals, bool unique);

}  // namespace ntx

// An index file's tree held in memory (the bytes of a whole file), changed
// one entry at a time; the pages a change touches are given back to be
// written in place (new pages at the end of the file), with the header's
// version counter moved on.
class NtxTree {
 public:
  // Reads the tree of a file; `contents` gets its header and entries.
  static NtxTree parse(std::string_view bytes, const std::string& name_for_errors,
                       NtxContents& contents);

  void insert(const IndexEntry& e);
  bool remove(const IndexEntry& e);  // false when the entry is not there

  // The changed pages and the header, as (offset, bytes), and forgets them.
  std::vector<std::pair<uint64_t, std::string>> take_changes();

  NtxTree(NtxTree&&) noexcept;
  ~NtxTree();

 private:
  struct Impl;
  NtxTree();
  std::unique_ptr<Impl> impl_;
};

// An open index file: the tree read and changed page by page through the
// workspace's page cache.
class NtxFile {
 public:
  static NtxFile open(const std::filesystem::path& path, BlockCache& pages);
  // A new file at `path` over `count` entries in key order (see
  // ntx::build_pages), synced (unless not `sync`: see bytes::Writer::finish);
  // never read back.
  static void write_new(const std::filesystem::path& path, std::string_view key_text,
                        int key_length, size_t count,
                        const std::function<void(char* key, uint32_t& recno)>& next,
                        bool sync = true);

  NtxFile();  // no file yet
  NtxFile(NtxFile&&) noexcept;
  NtxFile& operator=(NtxFile&&) noexcept;
  ~NtxFile();

  const std::filesystem::path& path() const { return path_; }
  std::string name() const { return path_.filename().string(); }
  const std::string& key_text() const { return key_text_; }
  int key_length() const { return key_len_; }

  ntx::Tree& tree() { return *tree_; }
  // Goes up with every change: a place found before it is looked up again.
  uint64_t generation() const { return generation_; }

  // A change of one entry, written at once, or with many others at the
  // end of a batch.  A write that fails leaves the file as it was before
  // the change and raises base::FileError.
  void insert(std::string_view key, uint32_t recno);
  bool remove(std::string_view key, uint32_t recno);
  void begin_batch();
  void end_batch();
  // A batch given up after a failure: its changes not yet written are
  // forgotten, the file as it was.
  void cancel_batch();
  void sync();
  // Another desk changed the file: its header read again and every page
  // held of it forgotten (`reopen`: the file opened again first, so that
  // a network file system reads it from its server).  The generation goes
  // up.  IndexDamaged when the file is no longer an index of this key.
  void reload(bool reopen);

 private:
  class Source;
  void write_out();
  std::filesystem::path path_;
  std::string key_text_;
  int key_len_ = 0;
  std::string header_;
  std::unique_ptr<Source> source_;
  std::unique_ptr<ntx::Tree> tree_;
  uint64_t generation_ = 0;
  int batch_ = 0;
  bool header_moved_ = false;  // the version counter was moved on since the file was opened
};

}  // namespace data
