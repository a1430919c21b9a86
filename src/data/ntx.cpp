#include "data/ntx.h"

#include <algorithm>
#include <unordered_set>

#include "base/error.h"
#include "data/bytes.h"

namespace data {
using bytes::get16;
using bytes::get32;
using bytes::put16;
using bytes::put32;

namespace {

constexpr size_t kKeyTextAt = 22;
constexpr size_t kKeyTextMax = 256;
constexpr size_t kUniqueAt = 278;
constexpr int kMaxDepth = 64;

[[noreturn]] void bad(const std::string& file, const std::string& why) {
  throw base::DataError(file + ": " + why);
}

struct Walker {
  std::string_view b;
  const std::string& name;
  size_t item_size;
  size_t key_len;
  size_t max_items;
  std::vector<IndexEntry>& out;
  std::unordered_set<uint32_t> seen;
  std::vector<NtxTree::Page>* pages = nullptr;
  std::vector<bool>* in_tree = nullptr;

  void walk(uint32_t page, int depth) {
    if (depth > kMaxDepth) bad(name, "index tree too deep");
    if (page % kNtxPage != 0 || page < kNtxPage || page + kNtxPage > b.size())
      bad(name, "page offset " + std::to_string(page) + " out of range");
    if (!seen.insert(page).second) bad(name, "page " + std::to_string(page) + " linked twice");
    size_t count = get16(b, page);
    if (count > max_items) bad(name, "page " + std::to_string(page) + " holds too many items");
    if (2 + 2 * (count + 1) > kNtxPage) bad(name, "item table past the page end");
    NtxTree::Page p;
    for (size_t i = 0; i <= count; ++i) {
      size_t off = get16(b, page + 2 + 2 * i);
      size_t need = i < count ? item_size : 4;
      if (off < 2 || off + need > kNtxPage) bad(name, "item offset past the page end");
      uint32_t left = get32(b, page + off);
      if (left != 0) walk(left, depth + 1);
      if (i == count) {
        p.right = left;
        break;
      }
      uint32_t recno = get32(b, page + off + 4);
      out.push_back({std::string(b.substr(page + off + 8, key_len)), recno});
      if (pages) p.items.push_back({left, out.back()});
    }
    if (pages) {
      size_t at = page / kNtxPage - 1;
      if (pages->size() <= at) {
        pages->resize(at + 1);
        in_tree->resize(at + 1, false);
      }
      (*pages)[at] = std::move(p);
      (*in_tree)[at] = true;
    }
  }
};

}  // namespace

int ntx_max_items(int key_length) {
  return static_cast<int>((kNtxPage - 2) / static_cast<size_t>(key_length + 10)) - 1;
}

namespace {

NtxContents parse_into(std::string_view b, const std::string& name,
                       std::vector<NtxTree::Page>* pages, std::vector<bool>* in_tree) {
  if (b.size() < kNtxPage) bad(name, "file is shorter than an index header");
  uint16_t sig = get16(b, 0);
  if (sig != 6 && sig != 3) bad(name, "not an NTX index (signature)");
  NtxContents n;
  n.version = get16(b, 2);
  uint32_t root = get32(b, 4);
  size_t item_size = get16(b, 12);
  n.key_length = get16(b, 14);
  n.decimals = get16(b, 16);
  size_t max_items = get16(b, 18);
  if (n.key_length < 1 || n.key_length > 250 || item_size != static_cast<size_t>(n.key_length) + 8)
    bad(name, "key length and item size do not agree");
  if (max_items < 2 || 2 + 2 * (max_items + 1) + max_items * item_size + 4 > kNtxPage)
    bad(name, "items per page out of range");
  std::string_view text = b.substr(kKeyTextAt, kKeyTextMax);
  size_t z = text.find('\0');
  if (z == std::string_view::npos) bad(name, "key text not ended");
  n.key_text = std::string(text.substr(0, z));
  n.unique = b[kUniqueAt] != 0;
  Walker w{b,  name,  item_size, static_cast<size_t>(n.key_length), max_items, n.entries,
           {}, pages, in_tree};
  w.walk(root, 0);
  return n;
}

}  // namespace

NtxContents parse_ntx(std::string_view b, const std::string& name) {
  return parse_into(b, name, nullptr, nullptr);
}

namespace {

struct Builder {
  const std::vector<IndexEntry>& e;
  size_t key_len;
  size_t item_size;
  size_t max_items;
  std::vector<std::string> pages;

  // A page with no items yet, its offset in the file.
  uint32_t new_page() {
    pages.emplace_back(kNtxPage, '\0');
    return static_cast<uint32_t>(pages.size() * kNtxPage);
  }
  std::string& page(uint32_t off) { return pages[off / kNtxPage - 1]; }

  void put_item(uint32_t page_off, size_t i, uint32_t left, const IndexEntry* entry) {
    std::string& p = page(page_off);
    size_t at = 2 + 2 * (max_items + 1) + i * item_size;
    put32(p, at, left);
    if (entry) {
      put32(p, at + 4, entry->recno);
      p.replace(at + 8, key_len, entry->key);
    }
  }

  void init_page(uint32_t off, size_t count) {
    std::string& p = page(off);
    put16(p, 0, static_cast<uint32_t>(count));
    for (size_t i = 0; i <= max_items; ++i)
      put16(p, 2 + 2 * i, static_cast<uint32_t>(2 + 2 * (max_items + 1) + i * item_size));
  }

  // Builds the subtree over entries [lo, hi) and gives its page offset.
  uint32_t build(size_t lo, size_t hi) {
    size_t n = hi - lo;
    uint32_t off = new_page();
    if (n <= max_items) {
      init_page(off, n);
      for (size_t i = 0; i < n; ++i) put_item(off, i, 0, &e[lo + i]);
      return off;
    }
    // The smallest height that holds n items; the children one lower.
    uint64_t below = max_items;  // capacity of a subtree one level lower
    while ((below + 1) * (max_items + 1) - 1 < n) below = (below + 1) * (max_items + 1) - 1;
    size_t children = static_cast<size_t>((n + 1 + below) / (below + 1));  // ceil((n+1)/(below+1))
    size_t in_children = n - (children - 1);
    size_t base = in_children / children, extra = in_children % children;
    init_page(off, children - 1);
    size_t at = lo;
    for (size_t c = 0; c < children; ++c) {
      size_t take = base + (c < extra ? 1 : 0);
      uint32_t child = build(at, at + take);
      at += take;
      if (c + 1 < children) {
        put_item(off, c, child, &e[at]);
        ++at;
      } else {
        put_item(off, c, child, nullptr);
      }
    }
    return off;
  }
};

}  // namespace

std::string serialize_ntx(const NtxContents& n) {
  size_t key_len = static_cast<size_t>(n.key_length);
  size_t max_items = static_cast<size_t>(ntx_max_items(n.key_length));
  Builder b{n.entries, key_len, key_len + 8, max_items, {}};
  for (const auto& entry : n.entries)
    if (entry.key.size() != key_len) throw base::DataError("index key of the wrong length");
  uint32_t root = b.build(0, n.entries.size());
  std::string h(kNtxPage, '\0');
  put16(h, 0, 6);
  put16(h, 2, n.version);
  put32(h, 4, root);
  put32(h, 8, 0);
  put16(h, 12, static_cast<uint32_t>(key_len + 8));
  put16(h, 14, static_cast<uint32_t>(key_len));
  put16(h, 16, static_cast<uint32_t>(n.decimals));
  put16(h, 18, static_cast<uint32_t>(max_items));
  put16(h, 20, static_cast<uint32_t>(max_items / 2));
  h.replace(kKeyTextAt, std::min(n.key_text.size(), kKeyTextMax - 1),
            n.key_text.substr(0, kKeyTextMax - 1));
  h[kUniqueAt] = n.unique ? 1 : 0;
  std::string out = h;
  out.reserve(kNtxPage * (b.pages.size() + 1));
  for (const auto& p : b.pages) out += p;
  return out;
}

NtxTree NtxTree::parse(std::string_view b, const std::string& name, NtxContents& contents) {
  NtxTree t;
  contents = parse_into(b, name, &t.pages_, &t.in_tree_);
  t.header_ = std::string(b.substr(0, kNtxPage));
  t.root_ = get32(b, 4);
  t.key_len_ = static_cast<size_t>(contents.key_length);
  t.max_items_ = get16(b, 18);
  // Pages past the tree (free or unknown) stay as they are: new pages go
  // after the end of the file.
  size_t file_pages = (b.size() + kNtxPage - 1) / kNtxPage - 1;
  if (t.pages_.size() < file_pages) {
    t.pages_.resize(file_pages);
    t.in_tree_.resize(file_pages, false);
  }
  return t;
}

NtxTree::Page& NtxTree::page(uint32_t off) {
  return pages_[off / kNtxPage - 1];
}

uint32_t NtxTree::new_page() {
  pages_.emplace_back();
  in_tree_.push_back(true);
  uint32_t off = static_cast<uint32_t>(pages_.size() * kNtxPage);
  touch(off);
  return off;
}

void NtxTree::insert(const IndexEntry& e) {
  Split split;
  if (insert_into(root_, e, split)) {
    // The root split: a new root above the two halves.
    uint32_t old_root = root_;
    uint32_t r = new_page();
    Page& p = page(r);
    p.items.push_back({old_root, split.median});
    p.right = split.right_page;
    root_ = r;
  }
  header_dirty_ = true;
}

// Inserts below `off`; true when the page split, with the item to go up.
bool NtxTree::insert_into(uint32_t off, const IndexEntry& e, Split& split) {
  size_t i;
  uint32_t child;
  {
    Page& p = page(off);
    i = static_cast<size_t>(
        std::upper_bound(p.items.begin(), p.items.end(), e,
                         [](const IndexEntry& x, const Item& it) { return x < it.entry; }) -
        p.items.begin());
    child = i < p.items.size() ? p.items[i].left : p.right;
  }
  if (child == 0) {
    Page& p = page(off);
    p.items.insert(p.items.begin() + static_cast<long>(i), Item{0, e});
  } else {
    Split below;
    if (!insert_into(child, e, below)) return false;
    Page& p = page(off);
    // The left half stays where it was; the right half follows the median.
    if (i < p.items.size())
      p.items[i].left = below.right_page;
    else
      p.right = below.right_page;
    p.items.insert(p.items.begin() + static_cast<long>(i), Item{child, below.median});
  }
  touch(off);
  if (page(off).items.size() <= max_items_) return false;
  uint32_t right = new_page();
  Page& p = page(off);
  Page& q = page(right);
  size_t mid = p.items.size() / 2;
  split.median = p.items[mid].entry;
  split.right_page = right;
  q.items.assign(p.items.begin() + static_cast<long>(mid) + 1, p.items.end());
  q.right = p.right;
  p.right = p.items[mid].left;
  p.items.resize(mid);
  return true;
}

bool NtxTree::remove(const IndexEntry& e) {
  bool done = remove_from(root_, e);
  // A file of another program may keep equal keys out of record order, so
  // that the search misses the entry: then every page is looked through.
  for (size_t p = 0; !done && p < pages_.size(); ++p) {
    if (!in_tree_[p]) continue;
    auto& items = pages_[p].items;
    for (size_t i = 0; i < items.size(); ++i) {
      if (items[i].entry == e) {
        remove_at(static_cast<uint32_t>((p + 1) * kNtxPage), i);
        done = true;
        break;
      }
    }
  }
  if (done) header_dirty_ = true;
  return done;
}

bool NtxTree::remove_from(uint32_t off, const IndexEntry& e) {
  Page& p = page(off);
  auto it = std::lower_bound(p.items.begin(), p.items.end(), e,
                             [](const Item& x, const IndexEntry& k) { return x.entry < k; });
  size_t i = static_cast<size_t>(it - p.items.begin());
  if (i < p.items.size() && p.items[i].entry == e) {
    remove_at(off, i);
    return true;
  }
  uint32_t child = i < p.items.size() ? p.items[i].left : p.right;
  return child != 0 && remove_from(child, e);
}

// An item with a page left of it takes the greatest entry of that page's
// subtree in its place; otherwise it goes.
void NtxTree::remove_at(uint32_t off, size_t i) {
  IndexEntry pred;
  uint32_t left = page(off).items[i].left;
  if (left != 0 && remove_max(left, pred)) {
    page(off).items[i].entry = std::move(pred);
  } else {
    Page& q = page(off);
    q.items.erase(q.items.begin() + static_cast<long>(i));
  }
  touch(off);
}

// Takes the greatest entry of the subtree at `off` out of it.  A page whose
// last item goes hands the place right of it to that item's left page (the
// subtree right of it being empty then).
bool NtxTree::remove_max(uint32_t off, IndexEntry& out) {
  uint32_t right = page(off).right;
  if (right != 0 && remove_max(right, out)) return true;
  Page& p = page(off);
  if (p.items.empty()) return false;
  Item last = std::move(p.items.back());
  p.items.pop_back();
  p.right = last.left;
  out = std::move(last.entry);
  touch(off);
  return true;
}

std::string NtxTree::page_bytes(const Page& p) const {
  std::string b(kNtxPage, '\0');
  size_t item_size = key_len_ + 8;
  size_t base = 2 + 2 * (max_items_ + 1);
  put16(b, 0, static_cast<uint32_t>(p.items.size()));
  for (size_t i = 0; i <= max_items_; ++i)
    put16(b, 2 + 2 * i, static_cast<uint32_t>(base + i * item_size));
  for (size_t i = 0; i < p.items.size(); ++i) {
    size_t at = base + i * item_size;
    put32(b, at, p.items[i].left);
    put32(b, at + 4, p.items[i].entry.recno);
    b.replace(at + 8, key_len_, p.items[i].entry.key);
  }
  put32(b, base + p.items.size() * item_size, p.right);
  return b;
}

bool NtxTree::left_empty_page() const {
  for (uint32_t off : dirty_) {
    const Page& p = pages_[off / kNtxPage - 1];
    if (p.items.empty() && (off != root_ || p.right != 0)) return true;
  }
  return false;
}

std::vector<std::pair<uint64_t, std::string>> NtxTree::take_changes() {
  std::vector<std::pair<uint64_t, std::string>> out;
  std::sort(dirty_.begin(), dirty_.end());
  dirty_.erase(std::unique(dirty_.begin(), dirty_.end()), dirty_.end());
  for (uint32_t off : dirty_) out.emplace_back(off, page_bytes(page(off)));
  dirty_.clear();
  if (header_dirty_) {
    put16(header_, 2, static_cast<uint32_t>(get16(header_, 2) + 1));
    put32(header_, 4, root_);
    out.emplace_back(0, header_);
    header_dirty_ = false;
  }
  return out;
}

}  // namespace data
