/*
 * Reads, searches, changes and builds NTX index files: B-trees of fixed-length keys with record
 * numbers, in pages that follow one header page. Tree works through a PageSource, which gives
 * checked pages from a cached file or from bytes in memory. A change gathers whole page images
 * beside the source; the owner takes them with take_writes, stores them and calls confirm, or
 * calls drop_writes to return to the former root and free list. Entries already in order are built
 * into a tree in one pass by build_pages, children before parents.
 */
#include "data/ntx.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <unordered_set>

#include "base/error.h"

namespace data {
using bytes::get16;
using bytes::get32;
using bytes::put16;
using bytes::put32;

namespace {

// Byte places in the header page. The key text and its ending zero have the 256 bytes from 22 to
// 277, so the unique flag comes at 278.
constexpr size_t kKeyTextAt = 22;
constexpr size_t kKeyTextMax = 256;
constexpr size_t kUniqueAt = 278;
// Limits the levels walked down, so that page links forming a loop end in an error and not in an
// endless descent.
constexpr size_t kMaxDepth = 32;

[[noreturn]] void damaged(const std::string& file, const std::string& why) {
  throw IndexDamaged(file, why);
}

std::string page_name(uint32_t off) {
  return "page " + std::to_string(off);
}

// ---- a page as stored: items reached through the offset table ----

inline uint32_t count_of(const char* p) {
  return get16(p);
}
// A page starts with its item count and a table of 16-bit offsets; the items' order in the bytes
// need not be their key order. Item `count` exists too, but has a left page only: the link after
// the last key.
inline const char* item_of(const char* p, uint32_t i) {
  return p + get16(p + 2 + 2 * i);
}
inline uint32_t ptr_of(const char* p, uint32_t i) {
  return get32(item_of(p, i));
}
inline uint32_t recno_of(const char* p, uint32_t i) {
  return get32(item_of(p, i) + 4);
}
inline const char* key_of(const char* p, uint32_t i) {
  return item_of(p, i) + 8;
}
// Item 0 has a link even in a page without keys, so this holds for an empty page as well. One link
// is enough, as check_page refuses pages that mix zero and set links.
inline bool leaf(const char* p) {
  return ptr_of(p, 0) == 0;
}

// Orders by key bytes, then by record number, which gives equal keys a definite place. `key` must
// hold at least key_len bytes, since memcmp reads that many.
int compare_entry(const ntx::Layout& L, const char* p, uint32_t i, std::string_view key,
                  uint32_t recno) {
  int c = std::memcmp(key_of(p, i), key.data(), L.key_len);
  if (c != 0) return c;
  uint32_t r = recno_of(p, i);
  return r < recno ? -1 : (r > recno ? 1 : 0);
}

// The first item after (key, recno) in the page.
uint32_t upper_bound_in(const ntx::Layout& L, const char* p, std::string_view key, uint32_t recno) {
  // Items before lo are known to be not after the entry, items from hi on to be after it. Among
  // records 2, 5, 9 of one key, record 5 gives slot 2, past its equal.
  uint32_t lo = 0, hi = count_of(p);
  while (lo < hi) {
    uint32_t mid = (lo + hi) / 2;
    if (compare_entry(L, p, mid, key, recno) <= 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

// The first item not before (key, recno) in the page.
uint32_t lower_bound_in(const ntx::Layout& L, const char* p, std::string_view key, uint32_t recno) {
  // An equal item moves hi down to it, so among records 2, 5, 9 of one key record 5 gives slot 1.
  // Record 10 gives 3, the count, which is the slot of the last link.
  uint32_t lo = 0, hi = count_of(p);
  while (lo < hi) {
    uint32_t mid = (lo + hi) / 2;
    if (compare_entry(L, p, mid, key, recno) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

// The first item whose key's first prefix.size() bytes are not before the prefix.
uint32_t prefix_bound_in(const char* p, std::string_view prefix) {
  // The prefix must be no longer than a key. An empty one compares equal to every key and gives
  // slot 0.
  uint32_t lo = 0, hi = count_of(p);
  while (lo < hi) {
    uint32_t mid = (lo + hi) / 2;
    if (std::memcmp(key_of(p, mid), prefix.data(), prefix.size()) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

// A page as it is read from a file: its items inside the page, at most the
// most a page holds, its pages inside the file, all linked or none (a
// leaf), and its keys in order.
void check_page(const ntx::Layout& L, const char* p, uint32_t off, uint64_t file_size) {
  uint32_t n = count_of(p);
  if (n > L.max_items) damaged(L.name, page_name(off) + " holds too many items");
  bool linked = false, unlinked = false;
  // Runs to n inclusive: the last link has an offset as well, but takes 4 bytes instead of a whole
  // item.
  for (uint32_t i = 0; i <= n; ++i) {
    size_t o = get16(p + 2 + 2 * i);
    size_t need = i < n ? L.item_size : 4;
    if (o < 2 || o + need > kNtxPage) damaged(L.name, "item offset past the page end");
    uint32_t left = get32(p + o);
    if (left == 0) {
      unlinked = true;
    } else {
      // Offset 0 is the header page, so a link must lie at least one page in, on a page boundary,
      // with its whole page inside the file.
      if (left % kNtxPage != 0 || left < kNtxPage || left + kNtxPage > file_size)
        damaged(L.name, "page offset " + std::to_string(left) + " out of range");
      linked = true;
    }
  }
  if (linked && unlinked) damaged(L.name, page_name(off) + " mixes branch and leaf items");
  // Equal neighbours pass whatever their record numbers; Tree::find copes with equal keys out of
  // record order.
  for (uint32_t i = 1; i < n; ++i)
    if (std::memcmp(key_of(p, i - 1), key_of(p, i), L.key_len) > 0)
      damaged(L.name, "keys out of order in " + page_name(off));
}

// ---- a page taken apart for a change ----

struct Node {
  std::string items;  // count * item_size bytes: left page, record, key
  // the link after the last item: 0 in a leaf, the next free page in a freed one
  uint32_t right = 0;
};

struct NodeOps {
  const ntx::Layout& L;
  uint32_t count(const Node& n) const {
    return static_cast<uint32_t>(n.items.size() / L.item_size);
  }
  char* at(Node& n, uint32_t i) const {
    return n.items.data() + static_cast<size_t>(i) * L.item_size;
  }
  // An i equal to the count means the link after the last item. set_ptr keeps the same rule, so
  // callers need no special case for the last child.
  uint32_t ptr(Node& n, uint32_t i) const { return i < count(n) ? get32(at(n, i)) : n.right; }
  void set_ptr(Node& n, uint32_t i, uint32_t v) const {
    if (i < count(n))
      put32(at(n, i), v);
    else
      n.right = v;
  }
  bool is_leaf(Node& n) const { return ptr(n, 0) == 0; }
  // The item i (left page, record, key) as bytes.
  std::string item(Node& n, uint32_t i) const {
    return n.items.substr(static_cast<size_t>(i) * L.item_size, L.item_size);
  }
  // Record and key of an item without its left page.
  std::string entry(Node& n, uint32_t i) const { return item(n, i).substr(4); }
  void set_entry(Node& n, uint32_t i, std::string_view e) const {
    std::memcpy(at(n, i) + 4, e.data(), L.item_size - 4);
  }
  void insert(Node& n, uint32_t i, uint32_t left, std::string_view entry) const {
    std::string it(L.item_size, '\0');
    put32(it.data(), left);
    std::memcpy(it.data() + 4, entry.data(), L.item_size - 4);
    n.items.insert(static_cast<size_t>(i) * L.item_size, it);
  }
  void erase(Node& n, uint32_t i) const {
    n.items.erase(static_cast<size_t>(i) * L.item_size, L.item_size);
  }

  Node decode(const char* p) const {
    Node n;
    uint32_t c = count_of(p);
    // Items are copied in table order, so the node's bytes lie in key order even where those of
    // the page did not.
    n.items.resize(static_cast<size_t>(c) * L.item_size);
    for (uint32_t i = 0; i < c; ++i)
      std::memcpy(n.items.data() + static_cast<size_t>(i) * L.item_size, item_of(p, i),
                  L.item_size);
    n.right = ptr_of(p, c);
    return n;
  }
  std::string encode(const Node& n) const {
    std::string b(kNtxPage, '\0');
    // The count must be at most max_items. All max_items + 1 table slots are filled, not just
    // those in use, and the last link goes where item c would start. With 62 items at most, the
    // items begin at 2 + 2 * 63 = 128.
    size_t base = 2 + 2 * (L.max_items + 1);
    uint32_t c = static_cast<uint32_t>(n.items.size() / L.item_size);
    put16(b, 0, c);
    for (size_t i = 0; i <= L.max_items; ++i)
      put16(b, 2 + 2 * i, static_cast<uint32_t>(base + i * L.item_size));
    std::memcpy(b.data() + base, n.items.data(), n.items.size());
    put32(b, base + static_cast<size_t>(c) * L.item_size, n.right);
    return b;
  }
};

std::string entry_bytes(std::string_view key, uint32_t recno) {
  std::string e(4 + key.size(), '\0');
  put32(e.data(), recno);
  std::memcpy(e.data() + 4, key.data(), key.size());
  return e;
}

}  // namespace

int ntx_max_items(int key_length) {
  // An item takes key_length + 8 bytes and 2 in the offset table; the one taken off leaves room
  // for the last link and its offset. With pages of 1024 bytes and a key of 6: 1022 / 16 = 63, so
  // 62 items.
  return static_cast<int>((kNtxPage - 2) / static_cast<size_t>(key_length + 10)) - 1;
}

namespace ntx {

// ---- a change in progress ----

class Change {
 public:
  // New pages are given out from end_ on, while old_end_ stays where the stored pages ended;
  // take_writes tells new pages from old by it.
  explicit Change(uint32_t end) : end_(end), old_end_(end) {}
  std::map<uint32_t, std::string> pages;  // changed pages as they will be written
  uint32_t end_;
  uint32_t old_end_;
};

Tree::Tree(PageSource& src, Layout layout, uint32_t root, uint32_t free_head)
    : src_(src),
      L_(std::move(layout)),
      root_(root),
      free_(free_head),
      saved_root_(root),
      saved_free_(free_head) {}
Tree::~Tree() = default;
Tree::Tree(Tree&&) noexcept = default;

Change& Tree::change() {
  // The first use notes the root and free list for drop_writes. Later calls join the same change,
  // so several inserts and removes can be taken together.
  if (!change_) {
    change_ = std::make_unique<Change>(src_.end());
    saved_root_ = root_;
    saved_free_ = free_;
  }
  return *change_;
}

bool Tree::has_writes() const {
  return change_ != nullptr &&
         (!change_->pages.empty() || root_ != saved_root_ || free_ != saved_free_);
}

size_t Tree::pages_changed() const {
  return change_ ? change_->pages.size() : 0;
}

const char* Tree::view(uint32_t off) {
  // A changed page hides the stored one, so later steps of a change see the earlier ones. The
  // pointer must not be kept once a new image of the same page is set.
  if (change_) {
    auto it = change_->pages.find(off);
    if (it != change_->pages.end()) return it->second.data();
  }
  return src_.page(off);
}

// The page at `slot` of a page, checked against the keys around the slot:
// every key below it lies between them.
uint32_t Tree::child(const char* parent, uint32_t slot) {
  uint32_t n = count_of(parent);
  uint32_t off = ptr_of(parent, slot);
  // Copied before the child is fetched, so the comparison does not need the parent's bytes to stay
  // in place. An empty string means no bound on that side.
  std::string lo = slot > 0 ? std::string(key_of(parent, slot - 1), L_.key_len) : std::string();
  std::string hi = slot < n ? std::string(key_of(parent, slot), L_.key_len) : std::string();
  const char* c = view(off);
  uint32_t cn = count_of(c);
  // The first and last key are enough, because the keys within a page are in order.
  if (cn > 0) {
    if (!lo.empty() && std::memcmp(key_of(c, 0), lo.data(), L_.key_len) < 0)
      damaged(L_.name, "keys of " + page_name(off) + " out of order with the page above it");
    if (!hi.empty() && std::memcmp(key_of(c, cn - 1), hi.data(), L_.key_len) > 0)
      damaged(L_.name, "keys of " + page_name(off) + " out of order with the page above it");
  }
  return off;
}

// Each step above the leaf keeps the slot of the child taken, which is also the slot of the item
// that follows that child's entries. next relies on this when it climbs.
void Tree::descend_first(Path& p, uint32_t off) {
  for (;;) {
    if (p.steps.size() > kMaxDepth) damaged(L_.name, "index tree too deep");
    const char* pg = view(off);
    if (leaf(pg)) {
      p.steps.push_back({off, 0});
      // A leaf without keys is allowed as the root alone, where it means an empty tree.
      if (count_of(pg) == 0 && p.steps.size() > 1)
        damaged(L_.name, page_name(off) + " holds no key");
      return;
    }
    p.steps.push_back({off, 0});
    off = child(pg, 0);
  }
}

void Tree::descend_last(Path& p, uint32_t off) {
  for (;;) {
    if (p.steps.size() > kMaxDepth) damaged(L_.name, "index tree too deep");
    const char* pg = view(off);
    uint32_t n = count_of(pg);
    if (leaf(pg)) {
      if (n == 0) {
        if (p.steps.size() > 0) damaged(L_.name, page_name(off) + " holds no key");
        p.steps.push_back({off, 0});
        return;
      }
      p.steps.push_back({off, n - 1});
      return;
    }
    // Slot n is the last link and not an item; prev comes back from it to item n - 1.
    p.steps.push_back({off, n});
    off = child(pg, n);
  }
}

bool Tree::first(Path& p) {
  p.steps.clear();
  descend_first(p, root_);
  // In an empty tree the path is left empty, just as when next or prev runs off an end.
  if (count_of(view(p.steps.back().page)) == 0) {
    p.steps.clear();
    return false;
  }
  return true;
}

bool Tree::last(Path& p) {
  p.steps.clear();
  descend_last(p, root_);
  if (count_of(view(p.steps.back().page)) == 0) {
    p.steps.clear();
    return false;
  }
  return true;
}

bool Tree::next(Path& p) {
  if (p.empty()) return false;
  auto& top = p.steps.back();
  const char* pg = view(top.page);
  // After an item of a branch page comes the smallest entry below the link to its right.
  if (!leaf(pg)) {
    top.slot += 1;
    uint32_t c = child(pg, top.slot);
    descend_first(p, c);
    return true;
  }
  if (top.slot + 1 < count_of(pg)) {
    ++top.slot;
    return true;
  }
  // The leaf is used up. The item after a child's entries has the child's own slot, so the first
  // page upwards whose slot is below its count holds the next entry; a slot equal to the count
  // means that page is used up too.
  p.steps.pop_back();
  while (!p.empty()) {
    auto& s = p.steps.back();
    if (s.slot < count_of(view(s.page))) return true;
    p.steps.pop_back();
  }
  return false;
}

bool Tree::prev(Path& p) {
  if (p.empty()) return false;
  auto& top = p.steps.back();
  const char* pg = view(top.page);
  // Before an item of a branch page comes the greatest entry below its left page, and that link
  // has the item's own slot.
  if (!leaf(pg)) {
    uint32_t c = child(pg, top.slot);
    descend_last(p, c);
    return true;
  }
  if (top.slot > 0) {
    --top.slot;
    return true;
  }
  p.steps.pop_back();
  while (!p.empty()) {
    auto& s = p.steps.back();
    // Before the entries of child `slot` comes item slot - 1; slot 0 has none, so the page above
    // is tried.
    if (s.slot > 0) {
      --s.slot;
      return true;
    }
    p.steps.pop_back();
  }
  return false;
}

// True means only that an entry not before the prefix was found; the caller must compare the key
// to know whether it matches.
bool Tree::lower_bound(std::string_view prefix, Path& p) {
  p.steps.clear();
  prefix = prefix.substr(0, L_.key_len);
  uint32_t off = root_;
  for (;;) {
    if (p.steps.size() > kMaxDepth) damaged(L_.name, "index tree too deep");
    const char* pg = view(off);
    // A match in a branch page need not be the first one, as the page to its left may hold earlier
    // ones, so the search goes on down to a leaf.
    uint32_t i = prefix_bound_in(pg, prefix);
    p.steps.push_back({off, i});
    if (leaf(pg)) break;
    off = child(pg, i);
  }
  // When the leaf holds nothing from the prefix on, the answer is the nearest item above it, found
  // by climbing as in next.
  while (!p.empty()) {
    auto& s = p.steps.back();
    if (s.slot < count_of(view(s.page))) return true;
    p.steps.pop_back();
  }
  return false;
}

// `key` must have exactly key_len bytes: the binary search reads that many, and the run of equal
// keys is compared whole.
bool Tree::find(std::string_view key, uint32_t recno, Path& p) {
  p.steps.clear();
  uint32_t off = root_;
  for (;;) {
    if (p.steps.size() > kMaxDepth) damaged(L_.name, "index tree too deep");
    const char* pg = view(off);
    uint32_t i = lower_bound_in(L_, pg, key, recno);
    p.steps.push_back({off, i});
    // Branch pages hold entries of their own, so the search can end above the leaves, with the
    // path ending there too.
    if (i < count_of(pg) && compare_entry(L_, pg, i, key, recno) == 0) return true;
    if (leaf(pg)) break;
    off = child(pg, i);
  }
  // A file of another program may keep equal keys out of record order, so
  // that the search misses the entry: then the run of equal keys is looked
  // through.
  if (!lower_bound(key, p)) return false;
  for (;;) {
    if (key_at(p) != key) return false;
    if (recno_at(p) == recno) return true;
    if (!next(p)) return false;
  }
}

// The path must not be empty. The result points into the page, so it is to be used or copied
// before the tree changes.
std::string_view Tree::key_at(const Path& p) {
  const auto& s = p.steps.back();
  return std::string_view(key_of(view(s.page), s.slot), L_.key_len);
}

uint32_t Tree::recno_at(const Path& p) {
  const auto& s = p.steps.back();
  return recno_of(view(s.page), s.slot);
}

void Tree::insert(std::string_view key, uint32_t recno) {
  // Checked before change() is called, so a key of the wrong length adds nothing to a change.
  if (key.size() != L_.key_len) throw base::DataError(L_.name + ": index key of the wrong length");
  Change& c = change();
  NodeOps ops{L_};
  std::vector<Path::Step> path;
  uint32_t off = root_;
  for (;;) {
    if (path.size() > kMaxDepth) damaged(L_.name, "index tree too deep");
    const char* pg = view(off);
    // Searches past equal entries, so an entry given twice is stored twice. In a branch page the
    // slot is that of the child entered, which is where the median goes if that child splits.
    uint32_t i = upper_bound_in(L_, pg, key, recno);
    path.push_back({off, i});
    if (leaf(pg)) break;
    off = child(pg, i);
  }
  // Takes the head of the free list, or else a page at the end. A head that cannot be read, holds
  // items or is the root ends the use of the list: free_ becomes 0 and the file grows instead.
  auto alloc = [&]() -> uint32_t {
    while (free_ != 0) {
      uint32_t f = free_;
      const char* pg = nullptr;
      try {
        pg = view(f);
      } catch (const base::DataError&) {
        pg = nullptr;
      }
      if (pg == nullptr || count_of(pg) != 0 || f == root_) {
        free_ = 0;
        break;
      }
      // In a page without items link 0 is the last link, where free_page put the next free page. A
      // value off a page boundary, at or past end_, or equal to the page itself ends the list.
      uint32_t next = ptr_of(pg, 0);
      free_ = (next % kNtxPage == 0 && next < c.end_ && next != f) ? next : 0;
      return f;
    }
    uint32_t f = c.end_;
    c.end_ += static_cast<uint32_t>(kNtxPage);
    return f;
  };

  std::string entry = entry_bytes(key, recno);
  Node node = ops.decode(view(path.back().page));
  ops.insert(node, path.back().slot, 0, entry);
  // From the leaf up: `node` is the page of this level with one entry added, and the loop goes on
  // only while pages split.
  for (size_t level = path.size(); level-- > 0;) {
    uint32_t here = path[level].page;
    if (ops.count(node) <= L_.max_items) {
      c.pages[here] = ops.encode(node);
      return;
    }
    // The page splits: the left half stays, the right half goes to a new
    // page, the middle item goes up.
    uint32_t mid = ops.count(node) / 2;
    std::string median = ops.entry(node, mid);
    Node right;
    right.items = node.items.substr(static_cast<size_t>(mid + 1) * L_.item_size);
    right.right = node.right;
    node.right = ops.ptr(node, mid);
    node.items.resize(static_cast<size_t>(mid) * L_.item_size);
    uint32_t right_off = alloc();
    c.pages[here] = ops.encode(node);
    c.pages[right_off] = ops.encode(right);
    // The root itself split. An insert adds a level here alone, above the whole tree, so the
    // leaves stay at one depth.
    if (level == 0) {
      Node top;
      top.right = right_off;
      ops.insert(top, 0, here, median);
      uint32_t top_off = alloc();
      c.pages[top_off] = ops.encode(top);
      root_ = top_off;
      return;
    }
    // The parent's link at `slot` led to the page that split. It is turned to the right half
    // first; then the median goes in before it, with the left half as its left page.
    uint32_t slot = path[level - 1].slot;
    node = ops.decode(view(path[level - 1].page));
    ops.set_ptr(node, slot, right_off);
    ops.insert(node, slot, here, median);
  }
}

bool Tree::remove(std::string_view key, uint32_t recno) {
  if (key.size() != L_.key_len) return false;
  Path p;
  // A missing entry is noticed before change() is called, so false means that nothing was added to
  // the change.
  if (!find(key, recno, p)) return false;
  Change& c = change();
  NodeOps ops{L_};
  // A freed page is written without items, with the former head of the list as its last link: the
  // form alloc looks for.
  auto free_page = [&](uint32_t off) {
    Node f;
    f.right = free_;
    c.pages[off] = ops.encode(f);
    free_ = off;
  };

  // An item of a branch page takes the greatest entry below its left page
  // in its place; that entry goes from its leaf.
  {
    auto [off, i] = p.steps.back();
    const char* pg = view(off);
    if (!leaf(pg)) {
      uint32_t down = child(pg, i);
      for (;;) {
        if (p.steps.size() > kMaxDepth) damaged(L_.name, "index tree too deep");
        const char* q = view(down);
        uint32_t n = count_of(q);
        if (leaf(q)) {
          if (n == 0) damaged(L_.name, page_name(down) + " holds no key");
          // The path is carried on to the leaf with the slot of each child taken, because the
          // repair below climbs it.
          p.steps.push_back({down, n - 1});
          break;
        }
        p.steps.push_back({down, n});
        down = child(q, n);
      }
      Node lf = ops.decode(view(p.steps.back().page));
      std::string pred = ops.entry(lf, p.steps.back().slot);
      ops.erase(lf, p.steps.back().slot);
      c.pages[p.steps.back().page] = ops.encode(lf);
      Node top = ops.decode(view(off));
      // Record and key alone are replaced; the item's left page is still the subtree the
      // predecessor came from.
      ops.set_entry(top, i, pred);
      c.pages[off] = ops.encode(top);
    } else {
      Node n = ops.decode(pg);
      ops.erase(n, i);
      c.pages[off] = ops.encode(n);
    }
  }

  // Pages left with fewer than half the items a page holds take one from
  // a neighbour or are merged with it, from the leaf up.
  for (size_t level = p.steps.size() - 1;; --level) {
    uint32_t off = p.steps[level].page;
    Node n = ops.decode(view(off));
    if (level == 0) {
      // The root may hold fewer than half. Without items but with a last link it has a single
      // child, which becomes the root, and the tree loses a level. A leaf root without items stays
      // as the empty tree.
      if (ops.count(n) == 0 && n.right != 0) {
        root_ = n.right;
        free_page(off);
      }
      return true;
    }
    if (ops.count(n) >= L_.half) return true;
    uint32_t poff = p.steps[level - 1].page;
    // The page's slot in its parent: item s - 1 parts it from its left neighbour, item s from its
    // right one.
    uint32_t s = p.steps[level - 1].slot;
    Node par = ops.decode(view(poff));
    uint32_t pc = ops.count(par);
    bool is_leaf = ops.is_leaf(n);
    auto sibling = [&](uint32_t slot, Node& out) {
      uint32_t so = ops.ptr(par, slot);
      out = ops.decode(view(so));
      if (ops.is_leaf(out) != is_leaf)
        damaged(L_.name, page_name(so) + " is not at the depth of its neighbour");
      return so;
    };
    Node ls, rs;
    uint32_t lo = 0, ro = 0;
    if (s > 0) {
      lo = sibling(s - 1, ls);
      // Entries turn through the parent to keep their order: the separator comes down to the front
      // of this page, and the neighbour's last entry goes up in its place. The neighbour's last
      // child crosses over as the left page of the item that came down.
      if (ops.count(ls) > L_.half) {
        uint32_t last = ops.count(ls) - 1;
        ops.insert(n, 0, ls.right, ops.entry(par, s - 1));
        ops.set_entry(par, s - 1, ops.entry(ls, last));
        ls.right = ops.ptr(ls, last);
        ops.erase(ls, last);
        c.pages[lo] = ops.encode(ls);
        c.pages[off] = ops.encode(n);
        c.pages[poff] = ops.encode(par);
        return true;
      }
    }
    if (s < pc) {
      ro = sibling(s + 1, rs);
      // The mirror image: the separator is added at the end, with this page's old last link as its
      // left page, and the neighbour's first child becomes the new last link.
      if (ops.count(rs) > L_.half) {
        ops.insert(n, ops.count(n), n.right, ops.entry(par, s));
        n.right = ops.ptr(rs, 0);
        ops.set_entry(par, s, ops.entry(rs, 0));
        ops.erase(rs, 0);
        c.pages[ro] = ops.encode(rs);
        c.pages[off] = ops.encode(n);
        c.pages[poff] = ops.encode(par);
        return true;
      }
    }
    // No neighbour can spare an entry, so two pages and their separator become one. They fit: with
    // 62 items at most and a half of 31, that is at most 31 + 1 + 30 = 62.
    if (s > 0) {
      ops.insert(ls, ops.count(ls), ls.right, ops.entry(par, s - 1));
      ls.items += n.items;
      ls.right = n.right;
      // Erasing the separator takes the link to the left page with it. Slot s - 1 then holds the
      // link to the page about to be freed, so it is set to the merged page.
      ops.erase(par, s - 1);
      ops.set_ptr(par, s - 1, lo);
      c.pages[lo] = ops.encode(ls);
      free_page(off);
    } else if (s < pc) {
      ops.insert(n, ops.count(n), n.right, ops.entry(par, s));
      n.items += rs.items;
      n.right = rs.right;
      ops.erase(par, s);
      ops.set_ptr(par, s, off);
      c.pages[off] = ops.encode(n);
      free_page(ro);
    } else {
      return true;  // a page without neighbours: the root above it is mended next
    }
    // The parent has lost an item and may now be short itself, so the loop looks at it next.
    c.pages[poff] = ops.encode(par);
  }
}

// Hands over the images and ends the change, while root_ and free_ keep their new values. The
// pages must be stored before the tree is read again, and confirm or drop_writes has to follow.
Tree::Written Tree::take_writes() {
  Written w;
  if (!change_) return w;
  std::vector<std::pair<uint32_t, std::string>> fresh, old;
  for (auto& [off, page] : change_->pages)
    (off >= change_->old_end_ ? fresh : old).emplace_back(off, std::move(page));
  // New pages first: until they are written nothing refers to them, so a
  // write that fails there leaves the file as it was.
  w.pages = std::move(fresh);
  for (auto& x : old) w.pages.push_back(std::move(x));
  w.header = root_ != saved_root_ || free_ != saved_free_;
  change_.reset();
  return w;
}

// Goes back to where the change began, which may undo more than the last insert or remove when
// several were gathered.
void Tree::drop_writes() {
  change_.reset();
  root_ = saved_root_;
  free_ = saved_free_;
}

void Tree::confirm() {
  change_.reset();
  saved_root_ = root_;
  saved_free_ = free_;
}

// ---- building a tree over entries in order ----

uint32_t build_pages(const Layout& L, size_t count,
                     const std::function<void(char* key, uint32_t& recno)>& next,
                     const std::function<void(std::string_view page)>& put) {
  const size_t max = L.max_items;
  const size_t base = 2 + 2 * (max + 1);
  // Page 0 is left to the header. `put` must store the pages one after another from here on, or
  // the offsets given out would not hold.
  uint32_t next_off = static_cast<uint32_t>(kNtxPage);
  std::string empty(kNtxPage, '\0');
  for (size_t i = 0; i <= max; ++i)
    put16(empty, 2 + 2 * i, static_cast<uint32_t>(base + i * L.item_size));

  auto emit = [&](std::string& page) {
    put(page);
    uint32_t off = next_off;
    next_off += static_cast<uint32_t>(kNtxPage);
    return off;
  };
  auto fill = [&](std::string& page, size_t i, uint32_t left) {
    char* at = page.data() + base + i * L.item_size;
    put32(at, left);
    uint32_t recno = 0;
    next(at + 8, recno);
    put32(at + 4, recno);
  };
  // The subtree over the next n entries, its children before it.
  std::function<uint32_t(size_t)> build = [&](size_t n) -> uint32_t {
    std::string page = empty;
    // A count of 0 ends here too and gives one empty leaf, so an empty index still has a root.
    if (n <= max) {
      put16(page, 0, static_cast<uint32_t>(n));
      for (size_t i = 0; i < n; ++i) fill(page, i, 0);
      return emit(page);
    }
    // The smallest height that holds n items; the children one lower.
    uint64_t below = max;  // what a subtree one level lower holds
    while ((below + 1) * (max + 1) - 1 < n) below = (below + 1) * (max + 1) - 1;
    // With c children, c - 1 entries stand between them, so c is (n + 1) / (below + 1) rounded up.
    // With 62 items a page and n = 100: (100 + 1 + 62) / 63 = 2 children, 99 entries for them,
    // hence 50, one in this page, and 49.
    size_t children = static_cast<size_t>((n + 1 + below) / (below + 1));
    size_t in_children = n - (children - 1);
    size_t each = in_children / children, extra = in_children % children;
    put16(page, 0, static_cast<uint32_t>(children - 1));
    for (size_t c = 0; c < children; ++c) {
      // `next` gives entries in key order, so the child must be built before the entry that parts
      // it from the next child is taken.
      uint32_t sub = build(each + (c < extra ? 1 : 0));
      if (c + 1 < children)
        fill(page, c, sub);
      else
        put32(page.data() + base + c * L.item_size, sub);
    }
    return emit(page);
  };
  return build(count);
}

std::string header_page(const Layout& L, std::string_view key_text, uint32_t root, uint16_t version,
                        int decimals, bool unique) {
  std::string h(kNtxPage, '\0');
  put16(h, 0, 6);
  put16(h, 2, version);
  put32(h, 4, root);
  put32(h, 8, 0);
  put16(h, 12, static_cast<uint32_t>(L.item_size));
  put16(h, 14, static_cast<uint32_t>(L.key_len));
  put16(h, 16, static_cast<uint32_t>(decimals));
  put16(h, 18, static_cast<uint32_t>(L.max_items));
  put16(h, 20, static_cast<uint32_t>(L.max_items / 2));
  // Cut to 255 bytes, so that at least one zero follows the text; read_header refuses a text
  // without one.
  std::string_view text = key_text.substr(0, kKeyTextMax - 1);
  h.replace(kKeyTextAt, text.size(), text);
  h[kUniqueAt] = unique ? 1 : 0;
  return h;
}

}  // namespace ntx

namespace {

ntx::Layout layout_for(const std::string& name, int key_length) {
  ntx::Layout L;
  L.name = name;
  L.key_len = static_cast<size_t>(key_length);
  L.item_size = L.key_len + 8;
  L.max_items = static_cast<size_t>(ntx_max_items(key_length));
  L.half = L.max_items / 2;
  return L;
}

// The header page: what it says of the tree, checked.
struct Header {
  NtxContents about;  // without entries
  ntx::Layout layout;
  uint32_t root = 0;
  uint32_t free = 0;
};

Header read_header(std::string_view b, const std::string& name) {
  if (b.size() < kNtxPage) damaged(name, "file is shorter than an index header");
  uint16_t sig = get16(b, 0);
  if (sig != 6 && sig != 3) damaged(name, "not an NTX index (signature)");
  Header h;
  h.about.version = get16(b, 2);
  // The root is checked when its page is read, and the free list when Tree::insert takes pages
  // from it.
  h.root = get32(b, 4);
  h.free = get32(b, 8);
  size_t item_size = get16(b, 12);
  h.about.key_length = get16(b, 14);
  h.about.decimals = get16(b, 16);
  size_t max_items = get16(b, 18);
  if (h.about.key_length < 1 || h.about.key_length > 250 ||
      item_size != static_cast<size_t>(h.about.key_length) + 8)
    damaged(name, "key length and item size do not agree");
  // Count, offset table, items and last link must fit, or encode would write past the page. At
  // least 2 items are asked for, so that a split of 3 leaves one on each side of the median.
  if (max_items < 2 || 2 + 2 * (max_items + 1) + max_items * item_size + 4 > kNtxPage)
    damaged(name, "items per page out of range");
  std::string_view text = b.substr(kKeyTextAt, kKeyTextMax);
  size_t z = text.find('\0');
  if (z == std::string_view::npos) damaged(name, "key text not ended");
  h.about.key_text = std::string(text.substr(0, z));
  h.about.unique = b[kUniqueAt] != 0;
  h.layout.name = name;
  h.layout.key_len = static_cast<size_t>(h.about.key_length);
  h.layout.item_size = item_size;
  h.layout.max_items = max_items;
  h.layout.half = max_items / 2;
  return h;
}

void check_offset(const ntx::Layout& L, uint32_t off, uint64_t size) {
  if (off % kNtxPage != 0 || off < kNtxPage || off + kNtxPage > size)
    damaged(L.name, "page offset " + std::to_string(off) + " out of range");
}

// Pages of a file held in memory, checked at every read.
class MemorySource : public ntx::PageSource {
 public:
  MemorySource(std::string bytes, ntx::Layout L) : bytes_(std::move(bytes)), L_(std::move(L)) {}
  const char* page(uint32_t off) override {
    check_offset(L_, off, bytes_.size());
    const char* p = bytes_.data() + off;
    check_page(L_, p, off, bytes_.size());
    return p;
  }
  uint32_t end() const override {
    // Rounded up so that new pages start on a page boundary: with pages of 1024 bytes, 2500 bytes
    // give 3072.
    return static_cast<uint32_t>((bytes_.size() + kNtxPage - 1) / kNtxPage * kNtxPage);
  }
  void write(uint64_t off, const std::string& b) {
    // Growing may move the bytes, so a pointer from page() must not be kept over a write.
    if (bytes_.size() < off + b.size()) bytes_.resize(off + b.size(), '\0');
    bytes_.replace(off, b.size(), b);
  }
  std::string& bytes() { return bytes_; }

 private:
  std::string bytes_;
  ntx::Layout L_;
};

// Every entry of the tree below `off`, each page read once.
void walk_all(std::string_view b, const ntx::Layout& L, uint32_t off, size_t depth,
              std::unordered_set<uint32_t>& seen, std::vector<IndexEntry>& out) {
  if (depth > kMaxDepth) damaged(L.name, "index tree too deep");
  check_offset(L, off, b.size());
  // Catches loops as well as pages shared by two parents.
  if (!seen.insert(off).second) damaged(L.name, page_name(off) + " linked twice");
  const char* p = b.data() + off;
  check_page(L, p, off, b.size());
  uint32_t n = count_of(p);
  for (uint32_t i = 0; i <= n; ++i) {
    uint32_t left = ptr_of(p, i);
    if (left != 0) {
      // Marks the first entry the child adds, so that the subtree's first and last keys can be
      // compared with the keys on either side of its link.
      size_t before = out.size();
      walk_all(b, L, left, depth + 1, seen, out);
      if (i > 0 && out.size() > before &&
          std::memcmp(out[before].key.data(), key_of(p, i - 1), L.key_len) < 0)
        damaged(L.name, "keys of " + page_name(left) + " out of order with the page above it");
      if (i < n && out.size() > before &&
          std::memcmp(out.back().key.data(), key_of(p, i), L.key_len) > 0)
        damaged(L.name, "keys of " + page_name(left) + " out of order with the page above it");
    }
    // Item i comes between child i and child i + 1, which puts `out` in key order.
    if (i < n) out.push_back({std::string(key_of(p, i), L.key_len), recno_of(p, i)});
  }
}

}  // namespace

NtxContents parse_ntx(std::string_view b, const std::string& name) {
  Header h = read_header(b, name);
  NtxContents n = h.about;
  std::unordered_set<uint32_t> seen;
  walk_all(b, h.layout, h.root, 0, seen, n.entries);
  return n;
}

std::string serialize_ntx(const NtxContents& n) {
  // key_len bytes are copied from each key below, so the lengths are checked first. The entries
  // must already be in key order, as they are not sorted here.
  for (const auto& entry : n.entries)
    if (entry.key.size() != static_cast<size_t>(n.key_length))
      throw base::DataError("index key of the wrong length");
  ntx::Layout L = layout_for("", n.key_length);
  // Room for the header, which is filled in last, once the root's place is known.
  std::string out(kNtxPage, '\0');
  size_t i = 0;
  uint32_t root = ntx::build_pages(
      L, n.entries.size(),
      [&](char* key, uint32_t& recno) {
        std::memcpy(key, n.entries[i].key.data(), L.key_len);
        recno = n.entries[i].recno;
        ++i;
      },
      [&](std::string_view page) { out.append(page); });
  out.replace(0, kNtxPage, ntx::header_page(L, n.key_text, root, n.version, n.decimals, n.unique));
  return out;
}

// ---- a tree in memory ----

struct NtxTree::Impl {
  Header head;
  // declared before the tree, which refers to it and so has to be destroyed first
  std::unique_ptr<MemorySource> src;
  std::unique_ptr<ntx::Tree> tree;
  std::map<uint64_t, std::string> pending;
  bool header_dirty = false;

  void apply() {
    auto w = tree->take_writes();
    for (auto& [off, page] : w.pages) {
      // Stored before the image is moved away. `pending` keeps the latest image of a page, however
      // often it changed between two calls of take_changes.
      src->write(off, page);
      pending[off] = std::move(page);
    }
    tree->confirm();
    header_dirty = true;
  }
};

NtxTree::NtxTree() : impl_(std::make_unique<Impl>()) {}
NtxTree::~NtxTree() = default;
NtxTree::NtxTree(NtxTree&&) noexcept = default;

NtxTree NtxTree::parse(std::string_view bytes, const std::string& name, NtxContents& contents) {
  // Walks the whole tree, so that damage in a page it reaches shows here and not in a later
  // change.
  contents = parse_ntx(bytes, name);
  NtxTree t;
  t.impl_->head = read_header(bytes, name);
  t.impl_->src = std::make_unique<MemorySource>(std::string(bytes), t.impl_->head.layout);
  t.impl_->tree = std::make_unique<ntx::Tree>(*t.impl_->src, t.impl_->head.layout,
                                              t.impl_->head.root, t.impl_->head.free);
  return t;
}

void NtxTree::insert(const IndexEntry& e) {
  try {
    impl_->tree->insert(e.key, e.recno);
  } catch (...) {
    impl_->tree->drop_writes();
    throw;
  }
  impl_->apply();
}

bool NtxTree::remove(const IndexEntry& e) {
  bool done = false;
  try {
    done = impl_->tree->remove(e.key, e.recno);
  } catch (...) {
    impl_->tree->drop_writes();
    throw;
  }
  if (done) impl_->apply();
  return done;
}

std::vector<std::pair<uint64_t, std::string>> NtxTree::take_changes() {
  std::vector<std::pair<uint64_t, std::string>> out;
  for (auto& [off, page] : impl_->pending) out.emplace_back(off, std::move(page));
  impl_->pending.clear();
  if (impl_->header_dirty) {
    std::string& b = impl_->src->bytes();
    std::string h = b.substr(0, kNtxPage);
    // The number at byte 2 goes up once for all changes since the last call, and the header comes
    // after the pages in the result.
    put16(h, 2, static_cast<uint32_t>(get16(h, 2) + 1));
    put32(h, 4, impl_->tree->root());
    put32(h, 8, impl_->tree->free_head());
    impl_->src->write(0, h);
    out.emplace_back(0, h);
    impl_->header_dirty = false;
  }
  return out;
}

// ---- an open index file ----

class NtxFile::Source : public ntx::PageSource {
 public:
  Source(bytes::OpenFile file, BlockCache& cache, ntx::Layout L)
      : file_(std::move(file)), cache_(cache), id_(BlockCache::new_file()), L_(L) {
    size_ = file_.size();
  }
  ~Source() override { cache_.forget(id_); }
  const char* page(uint32_t off) override {
    check_offset(L_, off, size_);
    uint64_t n = off / kNtxPage;
    if (char* p = cache_.find(id_, n)) return p;
    // The block is in the cache before it is read and checked. On failure it is taken out again,
    // or the next call would find it and return it as a checked page.
    char* p = cache_.add(id_, n);
    try {
      if (file_.read_at(off, p, kNtxPage) < kNtxPage)
        damaged(L_.name, page_name(off) + " cut short");
      check_page(L_, p, off, size_);
    } catch (...) {
      cache_.forget(id_, n);
      throw;
    }
    return p;
  }
  uint32_t end() const override {
    return static_cast<uint32_t>((size_ + kNtxPage - 1) / kNtxPage * kNtxPage);
  }
  // Brings a cached copy up to date without adding one. The size grows for a page at the end,
  // which check_offset would otherwise refuse.
  void wrote(uint32_t off, const std::string& page) {
    if (char* p = cache_.find(id_, off / kNtxPage)) std::memcpy(p, page.data(), kNtxPage);
    size_ = std::max<uint64_t>(size_, static_cast<uint64_t>(off) + kNtxPage);
  }
  void forget(uint32_t off) { cache_.forget(id_, off / kNtxPage); }
  void resize() { size_ = file_.size(); }
  void forget_all() { cache_.forget(id_); }
  void reopen() { file_ = bytes::OpenFile(file_.path()); }
  bytes::OpenFile& file() { return file_; }

 private:
  bytes::OpenFile file_;
  BlockCache& cache_;
  uint64_t id_;
  ntx::Layout L_;
  uint64_t size_ = 0;
};

NtxFile::NtxFile() = default;
NtxFile::~NtxFile() = default;
NtxFile::NtxFile(NtxFile&&) noexcept = default;
NtxFile& NtxFile::operator=(NtxFile&&) noexcept = default;

// The root page is read at once, so a bad root shows on opening and not at the first search.
NtxFile NtxFile::open(const std::filesystem::path& path, BlockCache& pages) {
  NtxFile f;
  f.path_ = path;
  bytes::OpenFile file(path);
  std::string name = path.filename().string();
  std::string head(kNtxPage, '\0');
  size_t got = file.read_at(0, head.data(), kNtxPage);
  Header h = read_header(std::string_view(head.data(), got), name);
  f.header_ = head;
  f.key_text_ = h.about.key_text;
  f.key_len_ = h.about.key_length;
  f.source_ = std::make_unique<Source>(std::move(file), pages, h.layout);
  f.tree_ = std::make_unique<ntx::Tree>(*f.source_, h.layout, h.root, h.free);
  (void)f.source_->page(h.root);
  return f;
}

void NtxFile::write_new(const std::filesystem::path& path, std::string_view key_text,
                        int key_length, size_t count,
                        const std::function<void(char* key, uint32_t& recno)>& next, bool sync) {
  ntx::Layout L = layout_for(path.filename().string(), key_length);
  bytes::Writer w(path);
  // Holds the header's place until build_pages has returned the root. `next` must give `count`
  // entries in key order.
  w.put(std::string(kNtxPage, '\0'));
  uint32_t root = ntx::build_pages(L, count, next, [&](std::string_view page) { w.put(page); });
  w.patch(0, ntx::header_page(L, key_text, root, 1, 0, false));
  w.finish(sync);
}

void NtxFile::write_out() {
  if (!tree_->has_writes()) {
    tree_->drop_writes();
    return;
  }
  ++generation_;
  auto w = tree_->take_writes();
  std::string head = header_;
  // The number at byte 2 is raised only while header_moved_ is false, and a write that succeeds
  // sets it, so later writes leave the number alone.
  if (!header_moved_) put16(head, 2, static_cast<uint32_t>(get16(head, 2) + 1));
  put32(head, 4, tree_->root());
  put32(head, 8, tree_->free_head());
  size_t done = 0;
  try {
    // take_writes puts new pages first, and the header follows all pages, so the root it names is
    // already in the file.
    for (; done < w.pages.size(); ++done)
      source_->file().write_at(w.pages[done].first, w.pages[done].second);
    if (head != header_) source_->file().write_at(0, head);
  } catch (...) {
    // These pages now differ in the file from their cached copies, so the copies are given up and
    // the size is read again before the tree returns to its former root and free list.
    for (size_t i = 0; i < done; ++i) source_->forget(w.pages[i].first);
    source_->resize();
    tree_->drop_writes();
    throw;
  }
  // The cache is brought up to date only after all writes have gone through.
  for (auto& [off, page] : w.pages) source_->wrote(off, page);
  tree_->confirm();
  header_ = head;
  header_moved_ = true;
}

void NtxFile::insert(std::string_view key, uint32_t recno) {
  try {
    tree_->insert(key, recno);
  } catch (...) {
    // Drops everything not yet written, which within a batch includes earlier inserts and removes.
    tree_->drop_writes();
    ++generation_;
    throw;
  }
  // Within a batch changed pages gather in memory, and past 256 of them they are written early to
  // bound what is held.
  if (batch_ == 0 || tree_->pages_changed() > 256) write_out();
}

bool NtxFile::remove(std::string_view key, uint32_t recno) {
  bool done = false;
  try {
    done = tree_->remove(key, recno);
  } catch (...) {
    tree_->drop_writes();
    ++generation_;
    throw;
  }
  if (done && (batch_ == 0 || tree_->pages_changed() > 256)) write_out();
  return done;
}

void NtxFile::begin_batch() {
  ++batch_;
}

void NtxFile::end_batch() {
  // Batches nest: only the outermost end writes, and an end without a beginning does nothing.
  if (batch_ > 0 && --batch_ == 0) write_out();
}

void NtxFile::cancel_batch() {
  // Only the outermost cancel drops the changes, and only those still in memory; pages written
  // early stay written.
  if (batch_ > 0 && --batch_ == 0) {
    tree_->drop_writes();
    ++generation_;
  }
}

void NtxFile::sync() {
  source_->file().sync();
}

void NtxFile::reload(bool reopen) {
  if (reopen || source_->file().replaced()) source_->reopen();
  std::string head(kNtxPage, '\0');
  const size_t got = source_->file().read_at(0, head.data(), kNtxPage);
  const std::string name = path_.filename().string();
  Header h = read_header(std::string_view(head.data(), got), name);
  // Checked before the tree is replaced, because callers build their keys for the text and length
  // this index was opened with.
  if (h.about.key_text != key_text_ || h.about.key_length != key_len_)
    damaged(name, "the index's key was changed by another desk");
  // The size comes from the file as it is now, since page offsets are checked against it, and
  // cached pages may be out of date.
  source_->resize();
  source_->forget_all();
  header_ = head;
  // The new tree starts without a change, so whatever was not written is gone, and any open batch
  // ends with it.
  tree_ = std::make_unique<ntx::Tree>(*source_, h.layout, h.root, h.free);
  ++generation_;
  batch_ = 0;
}

}  // namespace data
