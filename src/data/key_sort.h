// The keys of a new index sorted within a bounded memory: taken record by
// record in record order, sorted in pieces of at most a given number of
// keys, each piece past the first kept sorted in a scratch file of its own
// (no name in the directory, gone when the sort goes), and handed out in
// key order (equal keys in record order) by merging the pieces.  An index
// of 4,000,000 entries is built in the memory of a few hundred thousand.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/files.h"

namespace data {

class KeySort {
 public:
  // Keys of `key_len` bytes; at most `piece` of them held at once
  // (`piece` at least 1).  The scratch file, when one is needed, goes in
  // `dir`; `name` is the index file's name, for messages.
  KeySort(size_t key_len, size_t piece, std::filesystem::path dir, std::string name);
  ~KeySort();
  KeySort(const KeySort&) = delete;
  KeySort& operator=(const KeySort&) = delete;

  // The key of record `recno` (record numbers rising from one call to the
  // next).  base::FileError naming the index when the scratch file cannot
  // be written.
  void take(uint32_t recno, const char* key);
  size_t count() const { return count_; }

  // After the last take: fills the next entry in key order, then record
  // order; `count()` calls in all.
  void next(char* key, uint32_t& recno);

  // The bytes of keys one piece holds.
  static size_t bytes_per_key(size_t key_len);

 private:
  struct Item {
    uint64_t head;   // the key's first eight bytes, the first byte highest
    uint64_t head2;  // the next eight
    uint32_t recno;
  };
  struct Source;
  void sort_piece();
  void spill();
  void start_merge();
  bool advance(Source& s);
  bool after(const Source& a, const Source& b) const;
  const char* tail_of(const Item& it) const;
  void key_of(const Item& it, const char* tail, char* key) const;
  [[noreturn]] void fail(int err) const;

  size_t len_, rest_, piece_;
  std::filesystem::path dir_;
  std::string name_;
  size_t count_ = 0;
  uint32_t first_ = 1;  // the record number of the piece's first key
  std::vector<Item> items_;
  std::string tails_;  // the bytes past the first sixteen, by place in the piece
  base::Fd scratch_;
  uint64_t scratch_size_ = 0;
  std::vector<std::pair<uint64_t, size_t>> spilled_;  // offset and count of each piece
  std::vector<std::unique_ptr<Source>> sources_;
  std::vector<size_t> heap_;  // the sources still to give, the next entry's first
  size_t next_ = 0;           // without a scratch file: the next item
  bool merging_ = false;
};

}  // namespace data
