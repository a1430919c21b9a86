// Records of a table gathered by the value of one field, for a run that
// reads the records of many values in an order of its own (the bill run:
// each casefile's entries, casefile after casefile in the order of the
// client list).
//
// The table is read once, from end to end, past the block cache.  Each
// record of a value of the run is kept packed (the fields the run reads,
// texts without their trailing blanks) in memory of a fixed budget.  When
// the run's records do not fit in it, they are sorted into parts as they
// are read (the values of a part follow each other in the run), the parts
// written to a file of no name in the table's directory (nothing of it
// is left however the program ends, and no other desk sees it), and read
// back one at a time as the run reaches them; where no such file can be
// made, each part is gathered by a read of the table of its own.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/date.h"
#include "base/decimal.h"
#include "data/workspace.h"

namespace data {

// The values a run asks for, in its order (a value may come again), each
// distinct one numbered in the order the list first names it.  Only values
// of `width` plain ASCII characters can be gathered; the others are read
// through the indexes.
class GatherKeys {
 public:
  GatherKeys(const std::vector<std::string>& keys, size_t width);
  size_t width() const { return width_; }
  size_t places() const { return id_at_.size(); }
  size_t distinct() const { return distinct_; }
  // The value at a place of the list: its number, -1 for one not gathered.
  int id_at(size_t place) const { return place < id_at_.size() ? id_at_[place] : -1; }
  // The value of `width` bytes as a record holds them: its number, -1 for
  // none of the list's.
  int find(const char* bytes) const;
  // The place find() will look at for those bytes asked of the processor
  // now (a read of many records asks some records ahead).
  void prefetch(const char* bytes) const;

 private:
  static constexpr uint64_t kFree = ~uint64_t{0};
  struct Slot {
    uint64_t key = kFree;
    int id = -1;
  };
  size_t first_slot(uint64_t key) const {
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> shift_) & (slots_.size() - 1);
  }
  size_t slot(uint64_t key) const;
  size_t width_;
  size_t distinct_ = 0;
  std::vector<int> id_at_;
  // The slots, in memory asked of the system in large pages where it gives
  // them: a read of many records looks in slots all over the table, and a
  // large page is one entry of the processor's page table where small ones
  // are hundreds.
  struct Slots {
    Slot* at = nullptr;
    size_t n = 0;
    Slots() = default;
    explicit Slots(size_t count);
    ~Slots();
    Slots(Slots&& o) noexcept;
    Slots& operator=(Slots&& o) noexcept;
    Slot& operator[](size_t i) const { return at[i]; }
    size_t size() const { return n; }
  };
  Slots slots_;
  int shift_ = 64;
};

class Gather;

// The records of one value, as a gather holds them; the fields by their
// place in the plan's list.  Good until the gather is asked for another.
class Group {
 public:
  size_t size() const { return recs_.size(); }
  uint32_t recno(size_t i) const;
  // The field's bytes as stored (a text without its trailing blanks).
  std::string_view bytes(size_t i, int field) const;
  // As Area::str, num, date and logical read them (num with its error for
  // a field that holds no number).
  void str(size_t i, int field, std::string& out) const;
  base::Decimal num(size_t i, int field) const;
  base::Date date(size_t i, int field) const;
  bool logical(size_t i, int field) const;

  struct Impl;

 private:
  friend class Gather;
  const Impl* g_ = nullptr;
  std::vector<const char*> recs_;
};

class Gather {
 public:
  // What memory a gather holds its records in, at most (and its part of
  // the memory a run's other bookkeeping takes: a few bytes a value).
  static constexpr size_t kBudget = size_t{16} << 20;
  struct Plan {
    std::string key;                  // the field gathered by: a character field
    std::vector<std::string> fields;  // the fields each record keeps, as Group reads them
    // A value's records by this field's bytes (of at most eight), and
    // those of equal bytes in record order, as an index on the key and it
    // orders them; empty: record order.
    std::string order_by;
    bool first_only = false;  // the first record of each value alone, as a seek finds it
    size_t budget = kBudget;
    bool spill = true;  // false: parts not held are gathered by reads of their own
  };

  // The records of the area (those it shows: not hidden as deleted) whose
  // key field holds a value of `keys`, read now.  The area must show every
  // record (no filter) and keep its table open while the gather is used;
  // `keys` must outlive it.
  Gather(Area& area, const GatherKeys& keys, Plan plan);
  ~Gather();
  Gather(const Gather&) = delete;
  Gather& operator=(const Gather&) = delete;

  // Whether the table was gathered (false for a filtered area, a key
  // field of another width ...: every value is then read through the
  // indexes).
  bool gathered() const;
  // The records of the value at `place` of the list, the places asked in
  // rising order; nullptr for a value not gathered, or one named again
  // after its part was let go: read it through the indexes.
  const Group* at(size_t place);
  // The records of the value at `place` asked of the processor ahead of
  // their use, when they are held.
  void prefetch(size_t place) const;

 private:
  std::unique_ptr<Group::Impl> impl_;
};

}  // namespace data
