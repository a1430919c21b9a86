// Blocks of files kept in memory up to a fixed number, the one used
// longest ago given up first.  A workspace keeps one for the blocks of its
// tables and one for the pages of its indexes, so that the memory the
// engine holds does not grow with the size of the files.
#pragma once
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace data {

class BlockCache {
 public:
  BlockCache(size_t block_size, size_t max_blocks);
  BlockCache(const BlockCache&) = delete;
  BlockCache& operator=(const BlockCache&) = delete;

  size_t block_size() const { return block_; }
  // A number for a file of the cache, never given twice.
  static uint64_t new_file();

  // The block `n` of `file` when it is held (and now the most recently
  // used), or nullptr.
  char* find(uint64_t file, uint64_t n);
  // Room for block `n` of `file`, for the caller to fill; the block used
  // longest ago is given up for it when the cache is full.
  char* add(uint64_t file, uint64_t n);
  void forget(uint64_t file, uint64_t n);
  void forget(uint64_t file);  // every block of the file

 private:
  struct Slot {
    uint64_t key = 0;
    uint32_t prev = kNone, next = kNone;
    bool used = false;
  };
  static constexpr uint32_t kNone = 0xFFFFFFFF;
  static uint64_t key(uint64_t file, uint64_t n) { return (file << 40) | n; }
  void unlink(uint32_t s);
  void push_front(uint32_t s);
  void release(uint32_t s);

  size_t block_;
  size_t max_;
  std::vector<Slot> slots_;
  std::vector<std::unique_ptr<char[]>> data_;
  std::vector<uint32_t> free_;
  std::unordered_map<uint64_t, uint32_t> where_;
  std::unordered_map<uint64_t, uint32_t> held_;  // blocks held, by file
  uint32_t head_ = kNone, tail_ = kNone;
};

}  // namespace data
