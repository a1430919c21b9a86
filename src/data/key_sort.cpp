#include "data/key_sort.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/error.h"

namespace data {

namespace {

uint64_t word_of(const char* key, size_t len, size_t from) {
  uint64_t h = 0;
  for (size_t i = from; i < from + 8; ++i)
    h = (h << 8) | (i < len ? static_cast<uint8_t>(key[i]) : 0u);
  return h;
}

// How much of a piece in the scratch file is written or read back at a time.
constexpr size_t kReadBack = size_t{256} << 10;

// An entry in the scratch file: the two words, the record number, the
// key's bytes past the first sixteen.
constexpr size_t kFixed = 8 + 8 + 4;

}  // namespace

// One sorted piece as the merge reads it: the last piece from memory, the
// others from the scratch file.
struct KeySort::Source {
  bool memory = false;
  size_t index = 0;  // memory: the next item
  uint64_t at = 0;   // file: where the next bytes to read back are
  size_t left = 0;   // file: entries not yet read back
  std::string buf;   // file: entries read back
  size_t pos = 0;
  Item cur{};
  const char* tail = nullptr;
};

size_t KeySort::bytes_per_key(size_t key_len) {
  return sizeof(Item) + (key_len > 16 ? key_len - 16 : 0);
}

KeySort::KeySort(size_t key_len, size_t piece, std::filesystem::path dir, std::string name)
    : len_(key_len),
      rest_(key_len > 16 ? key_len - 16 : 0),
      piece_(std::max<size_t>(1, piece)),
      dir_(dir.empty() ? std::filesystem::path(".") : std::move(dir)),
      name_(std::move(name)) {}

KeySort::~KeySort() = default;

void KeySort::fail(int err) const {
  throw base::FileError(name_, err, "cannot write a scratch file beside " + name_);
}

const char* KeySort::tail_of(const Item& it) const {
  return tails_.data() + static_cast<size_t>(it.recno - first_) * rest_;
}

void KeySort::key_of(const Item& it, const char* tail, char* key) const {
  for (size_t b = 0; b < std::min<size_t>(16, len_); ++b)
    key[b] = static_cast<char>(((b < 8 ? it.head : it.head2) >> (8 * (7 - b % 8))) & 0xFF);
  if (rest_) std::memcpy(key + 16, tail, rest_);
}

void KeySort::take(uint32_t recno, const char* key) {
  if (items_.size() == piece_) spill();
  if (items_.empty()) {
    first_ = recno;
    items_.reserve(piece_);
    if (tails_.size() < piece_ * rest_) tails_.resize(piece_ * rest_);
  }
  items_.push_back({word_of(key, len_, 0), word_of(key, len_, 8), recno});
  if (rest_) std::memcpy(tails_.data() + (items_.size() - 1) * rest_, key + 16, rest_);
  ++count_;
}

namespace {

// The eight bits of an item's sixteen key bytes that start `bit` bits from
// the top of the first.
template <typename Item>
unsigned digit_at(const Item& it, int bit) {
  const uint64_t top = bit == 0    ? it.head
                       : bit < 64  ? (it.head << bit) | (it.head2 >> (64 - bit))
                       : bit < 128 ? it.head2 << (bit - 64)
                                   : 0;
  return static_cast<unsigned>(top >> 56);
}

// Sorts [lo, hi) by dealing the items into 256 buckets by the eight bits
// of their keys' first sixteen bytes that follow what all of them share
// (a stable deal, through `spare`), bucket by bucket again, until a bucket
// is small enough for a plain sort or its items share all sixteen bytes.
// The items come in record order, and a stable deal keeps it: items whose
// sixteen bytes are all equal need sorting only by the bytes past them.
template <typename Item, typename Less>
void deal_sort(Item* lo, Item* hi, Item* spare, bool has_rest, const Less& less) {
  const size_t n = static_cast<size_t>(hi - lo);
  if (n < 64) {
    std::sort(lo, hi, less);
    return;
  }
  uint64_t d1 = 0, d2 = 0;
  for (const Item* it = lo; it != hi; ++it) {
    d1 |= it->head ^ lo->head;
    d2 |= it->head2 ^ lo->head2;
  }
  if (d1 == 0 && d2 == 0) {
    if (has_rest) std::sort(lo, hi, less);
    return;
  }
  const int bit = d1 != 0 ? __builtin_clzll(d1) : 64 + __builtin_clzll(d2);
  size_t starts[257] = {};
  for (const Item* it = lo; it != hi; ++it) ++starts[digit_at(*it, bit) + 1];
  for (size_t b = 1; b < 257; ++b) starts[b] += starts[b - 1];
  {
    size_t at[256];
    std::copy(starts, starts + 256, at);
    for (const Item* it = lo; it != hi; ++it) spare[at[digit_at(*it, bit)]++] = *it;
  }
  std::copy(spare, spare + n, lo);
  for (size_t b = 0; b < 256; ++b)
    if (starts[b + 1] - starts[b] > 1)
      deal_sort(lo + starts[b], lo + starts[b + 1], spare + starts[b], has_rest, less);
}

}  // namespace

// The piece sorted by dealing (see deal_sort): a million keys of casefile
// numbers and dates in a fifth of the time of one comparison sort.
void KeySort::sort_piece() {
  const char* tails = tails_.data();
  const size_t rest = rest_;
  const uint32_t first = first_;
  auto by_key = [tails, rest, first](const Item& x, const Item& y) {
    if (x.head != y.head) return x.head < y.head;
    if (x.head2 != y.head2) return x.head2 < y.head2;
    if (rest) {
      const int c = std::memcmp(tails + static_cast<size_t>(x.recno - first) * rest,
                                tails + static_cast<size_t>(y.recno - first) * rest, rest);
      if (c != 0) return c < 0;
    }
    return x.recno < y.recno;
  };
  if (items_.size() < 64) {
    std::sort(items_.begin(), items_.end(), by_key);
    return;
  }
  std::vector<Item> spare(items_.size());
  deal_sort(items_.data(), items_.data() + items_.size(), spare.data(), rest_ != 0, by_key);
}

// The piece sorted and written at the end of the scratch file.
void KeySort::spill() {
  sort_piece();
  if (scratch_.get() < 0) {
    scratch_.reset(::open(dir_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (scratch_.get() < 0) {
      // A file system without unnamed files: a named one, its name gone at once.
      const std::filesystem::path p = dir_ / (name_ + ".sort");
      scratch_.reset(::open(p.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
      if (scratch_.get() < 0) fail(errno);
      ::unlink(p.c_str());
    }
  }
  const size_t rec = kFixed + rest_;
  const size_t per_write = std::min(items_.size(), std::max<size_t>(1, kReadBack / rec));
  std::string buf(per_write * rec, '\0');
  size_t in_buf = 0;
  const uint64_t start = scratch_size_;
  auto drain = [&] {
    size_t done = 0;
    const size_t bytes = in_buf * rec;
    while (done < bytes) {
      const ssize_t n = ::pwrite(scratch_.get(), buf.data() + done, bytes - done,
                                 static_cast<off_t>(scratch_size_ + done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) fail(errno);
      done += static_cast<size_t>(n);
    }
    scratch_size_ += bytes;
    in_buf = 0;
  };
  for (const Item& it : items_) {
    char* p = buf.data() + in_buf * rec;
    std::memcpy(p, &it.head, 8);
    std::memcpy(p + 8, &it.head2, 8);
    std::memcpy(p + 16, &it.recno, 4);
    if (rest_) std::memcpy(p + kFixed, tail_of(it), rest_);
    if (++in_buf == per_write) drain();
  }
  drain();
  spilled_.emplace_back(start, items_.size());
  items_.clear();
}

bool KeySort::advance(Source& s) {
  if (s.memory) {
    if (s.index == items_.size()) return false;
    s.cur = items_[s.index++];
    s.tail = tail_of(s.cur);
    return true;
  }
  const size_t rec = kFixed + rest_;
  if (s.pos == s.buf.size()) {
    if (s.left == 0) return false;
    const size_t n = std::min(s.left, std::max<size_t>(1, kReadBack / rec));
    s.buf.resize(n * rec);
    size_t got = 0;
    while (got < s.buf.size()) {
      const ssize_t r = ::pread(scratch_.get(), s.buf.data() + got, s.buf.size() - got,
                                static_cast<off_t>(s.at + got));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) fail(r < 0 ? errno : EIO);
      got += static_cast<size_t>(r);
    }
    s.at += s.buf.size();
    s.left -= n;
    s.pos = 0;
  }
  const char* p = s.buf.data() + s.pos;
  std::memcpy(&s.cur.head, p, 8);
  std::memcpy(&s.cur.head2, p + 8, 8);
  std::memcpy(&s.cur.recno, p + 16, 4);
  s.tail = p + kFixed;
  s.pos += rec;
  return true;
}

// The order of the heap: true when `a`'s entry comes after `b`'s.
bool KeySort::after(const Source& a, const Source& b) const {
  if (a.cur.head != b.cur.head) return a.cur.head > b.cur.head;
  if (a.cur.head2 != b.cur.head2) return a.cur.head2 > b.cur.head2;
  if (rest_) {
    const int c = std::memcmp(a.tail, b.tail, rest_);
    if (c != 0) return c > 0;
  }
  return a.cur.recno > b.cur.recno;
}

void KeySort::start_merge() {
  merging_ = true;
  sort_piece();
  if (spilled_.empty()) return;
  for (const auto& [at, n] : spilled_) {
    auto s = std::make_unique<Source>();
    s->at = at;
    s->left = n;
    sources_.push_back(std::move(s));
  }
  auto last = std::make_unique<Source>();
  last->memory = true;
  sources_.push_back(std::move(last));
  for (size_t i = 0; i < sources_.size(); ++i)
    if (advance(*sources_[i])) heap_.push_back(i);
  std::make_heap(heap_.begin(), heap_.end(),
                 [this](size_t a, size_t b) { return after(*sources_[a], *sources_[b]); });
}

void KeySort::next(char* key, uint32_t& recno) {
  if (!merging_) start_merge();
  if (spilled_.empty()) {
    if (next_ == items_.size())
      throw base::DataError(name_ + ": more entries asked of a sort than it took");
    const Item& it = items_[next_++];
    key_of(it, tail_of(it), key);
    recno = it.recno;
    return;
  }
  if (heap_.empty()) throw base::DataError(name_ + ": more entries asked of a sort than it took");
  auto order = [this](size_t a, size_t b) { return after(*sources_[a], *sources_[b]); };
  std::pop_heap(heap_.begin(), heap_.end(), order);
  Source& s = *sources_[heap_.back()];
  key_of(s.cur, s.tail, key);
  recno = s.cur.recno;
  if (advance(s))
    std::push_heap(heap_.begin(), heap_.end(), order);
  else
    heap_.pop_back();
}

}  // namespace data
