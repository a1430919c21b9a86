/*
 * Blocks lie in numbered slots, found through a map from file and block number and linked into a
 * list with the latest use at head_. A lookup moves its slot to the front; when no slot is free
 * and no more may be made, add reuses the one at tail_. A pointer given out is therefore good only
 * until its slot is reused.
 */
#include "data/cache.h"

#include <atomic>
#include <cstring>

namespace data {

// At least two slots, so that the block just added is not the one the next add gives up.
BlockCache::BlockCache(size_t block_size, size_t max_blocks)
    : block_(block_size), max_(max_blocks < 2 ? 2 : max_blocks) {}

uint64_t BlockCache::new_file() {
  static std::atomic<uint64_t> next{1};
  return next++;
}

void BlockCache::unlink(uint32_t s) {
  Slot& x = slots_[s];
  if (x.prev != kNone)
    slots_[x.prev].next = x.next;
  else
    head_ = x.next;
  if (x.next != kNone)
    slots_[x.next].prev = x.prev;
  else
    tail_ = x.prev;
  x.prev = x.next = kNone;
}

void BlockCache::push_front(uint32_t s) {
  Slot& x = slots_[s];
  x.prev = kNone;
  x.next = head_;
  if (head_ != kNone) slots_[head_].prev = s;
  head_ = s;
  if (tail_ == kNone) tail_ = s;
}

char* BlockCache::find(uint64_t file, uint64_t n) {
  auto it = where_.find(key(file, n));
  if (it == where_.end()) return nullptr;
  uint32_t s = it->second;
  if (head_ != s) {
    unlink(s);
    push_front(s);
  }
  return data_[s].get();
}

char* BlockCache::add(uint64_t file, uint64_t n) {
  uint64_t k = key(file, n);
  if (auto it = where_.find(k); it != where_.end()) {
    uint32_t s = it->second;
    unlink(s);
    push_front(s);
    return data_[s].get();
  }
  uint32_t s;
  if (!free_.empty()) {
    s = free_.back();
    free_.pop_back();
  } else if (slots_.size() < max_) {
    s = static_cast<uint32_t>(slots_.size());
    slots_.emplace_back();
    data_.push_back(std::make_unique<char[]>(block_));
  } else {
    s = tail_;
    where_.erase(slots_[s].key);
    // The file number sits above bit 40: key(3, 5) shifted down by 40 gives 3 again. A count that
    // reaches zero is erased, which lets forget(file) return early.
    if (--held_[slots_[s].key >> 40] == 0) held_.erase(slots_[s].key >> 40);
    unlink(s);
  }
  ++held_[file];
  slots_[s].key = k;
  slots_[s].used = true;
  where_[k] = s;
  push_front(s);
  // A reused buffer still holds its former block.
  std::memset(data_[s].get(), 0, block_);
  return data_[s].get();
}

void BlockCache::release(uint32_t s) {
  where_.erase(slots_[s].key);
  if (--held_[slots_[s].key >> 40] == 0) held_.erase(slots_[s].key >> 40);
  unlink(s);
  slots_[s].used = false;
  free_.push_back(s);
}

void BlockCache::forget(uint64_t file, uint64_t n) {
  auto it = where_.find(key(file, n));
  if (it != where_.end()) release(it->second);
}

void BlockCache::forget(uint64_t file) {
  if (held_.find(file) == held_.end()) return;
  for (uint32_t s = 0; s < slots_.size(); ++s)
    if (slots_[s].used && (slots_[s].key >> 40) == file) release(s);
}

}  // namespace data
