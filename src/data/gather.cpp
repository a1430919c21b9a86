// Records gathered by the value of a field: one read of the table, the
// records packed, held or written out in parts, handed out value by value.
#include "data/gather.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <utility>

#include "base/files.h"
#include "data/area_impl.h"

namespace data {

// ---- the values ----

namespace {

// A value of at most eight plain ASCII bytes as one number, the first
// byte highest.
// N bytes as a little-endian word, put together in registers (a copy
// of odd length through memory would be read back before it is whole).
template <size_t N>
[[gnu::always_inline]] inline uint64_t load_bytes(const char* p) {
  if constexpr (N >= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
  } else if constexpr (N >= 4) {
    uint32_t w;
    std::memcpy(&w, p, 4);
    return w | (load_bytes<N - 4>(p + 4) << 32);
  } else if constexpr (N >= 2) {
    uint16_t w;
    std::memcpy(&w, p, 2);
    return w | (load_bytes<N - 2>(p + 2) << 16);
  } else if constexpr (N == 1) {
    return static_cast<unsigned char>(*p);
  } else {
    return 0;
  }
}

template <size_t N>
[[gnu::always_inline]] inline bool pack_bytes(const char* p, uint64_t& v) {
  const uint64_t w = load_bytes<N>(p);
  v = __builtin_bswap64(w) >> (64 - 8 * N);
  return (w & 0x8080808080808080ull) == 0;
}

[[gnu::always_inline]] inline bool pack_key(const char* p, size_t n, uint64_t& v) {
  switch (n) {
    case 1:
      return pack_bytes<1>(p, v);
    case 2:
      return pack_bytes<2>(p, v);
    case 3:
      return pack_bytes<3>(p, v);
    case 4:
      return pack_bytes<4>(p, v);
    case 5:
      return pack_bytes<5>(p, v);
    case 6:
      return pack_bytes<6>(p, v);
    case 7:
      return pack_bytes<7>(p, v);
    case 8:
      return pack_bytes<8>(p, v);
    default:
      return false;
  }
}

}  // namespace

GatherKeys::Slots::Slots(size_t count) : n(count) {
  void* p =
      ::mmap(nullptr, n * sizeof(Slot), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  ::madvise(p, n * sizeof(Slot), MADV_HUGEPAGE);  // a hint: without large pages it works the same
  at = static_cast<Slot*>(p);
  std::uninitialized_fill_n(at, n, Slot{});
}

GatherKeys::Slots::~Slots() {
  if (at != nullptr) ::munmap(at, n * sizeof(Slot));
}

GatherKeys::Slots::Slots(Slots&& o) noexcept
    : at(std::exchange(o.at, nullptr)), n(std::exchange(o.n, 0)) {}

GatherKeys::Slots& GatherKeys::Slots::operator=(Slots&& o) noexcept {
  if (this != &o) {
    if (at != nullptr) ::munmap(at, n * sizeof(Slot));
    at = std::exchange(o.at, nullptr);
    n = std::exchange(o.n, 0);
  }
  return *this;
}

GatherKeys::GatherKeys(const std::vector<std::string>& keys, size_t width) : width_(width) {
  // Three slots in four filled at most: a table small enough to stay near
  // the processor, its probes still short.
  size_t n = 16;
  while (n * 3 < keys.size() * 4) n *= 2;
  slots_ = Slots(n);
  for (; (size_t{1} << (64 - shift_)) < n;) --shift_;
  id_at_.assign(keys.size(), -1);
  if (width_ == 0 || width_ > 8) return;
  for (size_t i = 0; i < keys.size(); ++i) {
    uint64_t v = 0;
    if (keys[i].size() != width_ || !pack_key(keys[i].data(), width_, v)) continue;
    Slot& s = slots_[slot(v)];
    if (s.key == kFree) s = {v, static_cast<int>(distinct_++)};
    id_at_[i] = s.id;
  }
}

size_t GatherKeys::slot(uint64_t key) const {
  const size_t mask = slots_.size() - 1;
  size_t i = first_slot(key);
  while (slots_[i].key != key && slots_[i].key != kFree) i = (i + 1) & mask;
  return i;
}

int GatherKeys::find(const char* bytes) const {
  if (distinct_ == 0) return -1;
  uint64_t v = 0;
  if (!pack_key(bytes, width_, v)) return -1;
  return slots_[slot(v)].id;
}

void GatherKeys::prefetch(const char* bytes) const {
  uint64_t v = 0;
  if (distinct_ != 0 && pack_key(bytes, width_, v)) __builtin_prefetch(&slots_[first_slot(v)]);
}

// ---- the gather ----

namespace {

// The length of a text without its trailing blanks.
size_t trimmed_length(const char* p, size_t n) {
#if defined(__SSE2__)
  const __m128i blanks = _mm_set1_epi8(' ');
  for (; n >= 16; n -= 16) {
    const __m128i piece = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 16));
    const auto others =
        ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(piece, blanks))) & 0xFFFFu;
    if (others != 0) return n - 16 + static_cast<size_t>(32 - __builtin_clz(others));
  }
#endif
  while (n > 0 && p[n - 1] == ' ') --n;
  return n;
}

uint32_t get_u32(const char* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

void put_u32(char* p, uint32_t v) {
  std::memcpy(p, &v, sizeof v);
}

// Room for bytes not yet written, asked of the system in large pages where
// it gives them: pages it gives only as they are first written (a room
// larger than its use costs nothing), and a value's records are read from
// all over it (a large page is one entry of the processor's page table
// where small ones are hundreds).
struct Room {
  char* data = nullptr;
  size_t size = 0;
  Room() = default;
  Room(Room&& o) noexcept : data(std::exchange(o.data, nullptr)), size(std::exchange(o.size, 0)) {}
  Room& operator=(Room&& o) noexcept {
    if (this != &o) {
      release();
      data = std::exchange(o.data, nullptr);
      size = std::exchange(o.size, 0);
    }
    return *this;
  }
  ~Room() { release(); }
  void at_least(size_t n) {
    if (n <= size) return;
    release();
    void* p = ::mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    ::madvise(p, n, MADV_HUGEPAGE);  // a hint: without large pages it works the same
    data = static_cast<char*>(p);
    size = n;
  }
  void release() {
    if (data != nullptr) ::munmap(data, size);
    data = nullptr;
    size = 0;
  }
};

}  // namespace

// A record packed: the number of its value and its record number (four
// bytes each), the kept fields of fixed width as stored, then each kept
// text as its length (a byte) and its bytes without trailing blanks.
struct Group::Impl {
  Area& area;
  const GatherKeys& keys;
  Gather::Plan plan;
  bool ok = false;

  struct Kept {
    int field = 0;      // in the table
    size_t at = 0;      // in the table's record
    size_t width = 0;   // as stored
    bool text = false;  // packed without trailing blanks
    size_t packed =
        0;  // a fixed one: where it is in the packed record; a text: its place among them
    FieldType type = FieldType::Character;
    std::string name;
  };
  std::vector<Kept> kept;
  size_t key_at = 0;
  size_t fixed_end = kHead;  // where the texts begin
  size_t most = kHead;       // the largest packed record
  int order = -1;            // the kept field a value's records are ordered by
  bool texts_as_stored = false;
  static constexpr size_t kHead = 8;

  // Per value of the run, side by side (one place of memory for each
  // record read).
  struct Counted {
    uint64_t bytes = 0;  // its records packed
    uint32_t count = 0;  // its records
    uint32_t first = 0;  // its first record (first_only)
  };
  std::vector<Counted> of;

  enum class Mode { Held, Written, ReadAgain } mode = Mode::Held;
  // Written: the parts' records as they were read, bucket by bucket.
  size_t buckets = 1;
  size_t chunk = 0;
  struct Stage {
    Room room;
    size_t used = 0;
    std::vector<std::pair<uint64_t, size_t>> chunks;  // where in the file, how long
  };
  std::vector<Stage> stages;
  base::Fd file;
  uint64_t file_end = 0;

  // The parts, in the order of the values' numbers.
  struct Part {
    uint32_t lo = 0, hi = 0;  // the values lo .. hi - 1
    size_t bucket = 0;
    bool whole = false;  // the bucket's every record
    uint64_t bytes = 0;
  };
  std::vector<Part> parts;
  std::vector<uint32_t> part_lo;
  size_t loaded = ~size_t{0};
  Room arena;  // the records of the part held
  size_t used = 0;
  // Held as read: per value of the part its first entry in `offsets`, which
  // gives where its records are in the arena.  Read in as a part
  // (side_by_side): per value where its records begin and end in it.
  bool side_by_side = false;
  std::vector<uint64_t> start, end;
  std::vector<uint32_t> offsets;
  Group group;

  // A record of the table's length for the reads through the engine's own
  // field readers.
  mutable std::string scratch;
  struct KnownDate {
    uint64_t bytes = 0;
    base::Date date;
    bool known = false;
  };
  mutable std::vector<KnownDate> known_dates = std::vector<KnownDate>(256);

  Impl(Area& a, const GatherKeys& k, Gather::Plan p) : area(a), keys(k), plan(std::move(p)) {}

  const Area::Impl& engine() const { return AreaAccess::of(area); }

  bool prepare();
  size_t packed_size(const char* rec) const {
    size_t n = fixed_end;
    for (const Kept& k : kept)
      if (k.text) n += 1 + trimmed_length(rec + k.at, k.width);
    return n;
  }
  // The record packed at `to` (room for `most` bytes); its size.
  size_t pack(const char* rec, uint32_t id, uint32_t recno, char* to) const {
    put_u32(to, id);
    put_u32(to + 4, recno);
    char* text = to + fixed_end;
    for (const Kept& k : kept) {
      if (!k.text) {
        std::memcpy(to + k.packed, rec + k.at, k.width);
        continue;
      }
      const size_t n = trimmed_length(rec + k.at, k.width);
      *text = static_cast<char>(n);
      std::memcpy(text + 1, rec + k.at, n);
      text += 1 + n;
    }
    return static_cast<size_t>(text - to);
  }
  size_t size_of_packed(const char* p) const {
    const char* text = p + fixed_end;
    for (const Kept& k : kept)
      if (k.text) text += 1 + static_cast<unsigned char>(*text);
    return static_cast<size_t>(text - p);
  }
  std::string_view field_bytes(const char* p, int f) const {
    const Kept& k = kept[static_cast<size_t>(f)];
    if (!k.text) return {p + k.packed, k.width};
    const char* text = p + fixed_end;
    for (size_t t = 0; t < k.packed; ++t) text += 1 + static_cast<unsigned char>(*text);
    return {text + 1, static_cast<unsigned char>(*text)};
  }

  void read();
  char* room_for(uint32_t id);
  void took(uint32_t id, size_t size);
  void write_out(Stage& s);
  void give_up_file();
  void plan_parts();
  void load(size_t p);
  void index(const Part& part);
  size_t part_of(uint32_t id) const {
    return static_cast<size_t>(std::upper_bound(part_lo.begin(), part_lo.end(), id) -
                               part_lo.begin()) -
           1;
  }
  // The records of value `id` of the part held, to `fn` one by one.
  template <typename Fn>
  void each_record(uint32_t id, Fn fn) const {
    const size_t k = id - parts[loaded].lo;
    const char* base = arena.data;
    if (side_by_side) {
      for (uint64_t at = start[k]; at < end[k]; at += size_of_packed(base + at)) fn(base + at);
      return;
    }
    for (size_t i = start[k]; i < start[k + 1]; ++i) fn(base + offsets[i]);
  }
  // The field's text in the scratch record, for the engine's readers.
  std::string_view in_scratch(const char* p, int f) const {
    const Kept& k = kept[static_cast<size_t>(f)];
    const std::string_view b = field_bytes(p, f);
    std::memcpy(scratch.data() + k.at, b.data(), b.size());
    std::memset(scratch.data() + k.at + b.size(), ' ', k.width - b.size());
    return scratch;
  }
};

bool Group::Impl::prepare() {
  const Area::Impl& a = engine();
  if (!a.table || area.filtered()) return false;
  plan.budget = std::max<size_t>(plan.budget, 1);
  const DbfTable& t = a.t();
  const int key = t.field_index(plan.key);
  if (key < 0 || t.fields()[static_cast<size_t>(key)].type != FieldType::Character ||
      static_cast<size_t>(t.fields()[static_cast<size_t>(key)].width) != keys.width())
    return false;
  key_at = t.offset(key);
  size_t texts = 0;
  for (const std::string& name : plan.fields) {
    const int f = t.field_index(name);
    if (f < 0) fail(a.alias + ": no field " + base::upper(name));
    const FieldDef& d = t.fields()[static_cast<size_t>(f)];
    Kept k;
    k.field = f;
    k.at = t.offset(f);
    k.width = static_cast<size_t>(d.width);
    k.text = d.type == FieldType::Character && k.width <= 255;
    k.type = d.type;
    k.name = d.name;
    if (k.text) {
      k.packed = texts++;
    } else {
      k.packed = fixed_end;
      fixed_end += k.width;
    }
    kept.push_back(k);
  }
  most = fixed_end;
  for (const Kept& k : kept)
    if (k.text) most += 1 + k.width;
  if (!plan.order_by.empty()) {
    for (size_t i = 0; i < plan.fields.size(); ++i)
      if (base::iequals(plan.fields[i], plan.order_by)) order = static_cast<int>(i);
    if (order < 0 || kept[static_cast<size_t>(order)].width > 8) return false;
  }
  texts_as_stored = t.code_page() == CodePage::Dos437;
  scratch.assign(t.record_length(), ' ');
  return true;
}

// Room for a record of value `id` as it is read (`most` bytes); nullptr
// when it is not kept now (the parts are read again).  took() then counts
// the bytes it filled.
char* Group::Impl::room_for(uint32_t id) {
  if (mode == Mode::Held) {
    if (used + most <= arena.size) return arena.data + used;
    // The table grew while it was read: its parts are read again.
    arena.release();
    used = 0;
    mode = Mode::ReadAgain;
    return nullptr;
  }
  if (mode != Mode::Written) return nullptr;
  Stage& s = stages[static_cast<size_t>(uint64_t{id} * buckets / keys.distinct())];
  if (s.used + most > chunk) write_out(s);
  if (mode != Mode::Written) return nullptr;
  return s.room.data + s.used;
}

void Group::Impl::took(uint32_t id, size_t size) {
  if (mode == Mode::Held)
    used += size;
  else
    stages[static_cast<size_t>(uint64_t{id} * buckets / keys.distinct())].used += size;
}

void Group::Impl::write_out(Stage& s) {
  if (s.used == 0) return;
  const char* p = s.room.data;
  for (size_t done = 0; done < s.used;) {
    const ssize_t n =
        ::pwrite(file.get(), p + done, s.used - done, static_cast<off_t>(file_end + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {  // no room for it: the parts are read again instead
      give_up_file();
      return;
    }
    done += static_cast<size_t>(n);
  }
  s.chunks.emplace_back(file_end, s.used);
  file_end += s.used;
  s.used = 0;
}

void Group::Impl::give_up_file() {
  mode = Mode::ReadAgain;
  stages.clear();
  file.reset();
}

// The one read of the table: each record of a value of the run counted,
// and kept (held, or written out in its bucket).
void Group::Impl::read() {
  const size_t values = keys.distinct();
  of.assign(values, Counted{});
  const uint64_t records =
      plan.first_only ? std::min<uint64_t>(area.reccount(), values) : area.reccount();
  const uint64_t estimate = records * most;  // at most
  if (estimate <= plan.budget) {
    mode = Mode::Held;
    arena.at_least(static_cast<size_t>(estimate) + most);
  } else {
    buckets = static_cast<size_t>(std::min<uint64_t>((estimate + plan.budget - 1) / plan.budget,
                                                     std::max<size_t>(values, 1)));
    chunk = std::clamp(plan.budget / (4 * buckets), size_t{16} << 10, size_t{256} << 10);
    chunk = std::max(chunk, 2 * most);
    mode = Mode::ReadAgain;
    if (plan.spill) {
      const fs::path dir = engine().t().path().parent_path();
      for (const fs::path& d : {dir.empty() ? fs::path(".") : dir, fs::temp_directory_path()}) {
        file.reset(::open(d.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
        if (file.get() >= 0) break;
      }
      if (file.get() >= 0) {
        mode = Mode::Written;
        stages.resize(buckets);
        for (Stage& s : stages) s.room.at_least(chunk);
      }
    }
  }
  const size_t len = engine().t().record_length();
  area.scan_runs([&](uint32_t from, uint32_t n, const char* recs) {
    // Some records on, the value's slot is asked for; fewer records on,
    // the value is found and its counts are asked for.
    constexpr uint32_t kSlotAhead = 16, kIdAhead = 8;
    int ahead[kIdAhead];
    auto key_of = [&](uint32_t j) { return recs + static_cast<size_t>(j) * len + key_at; };
    auto look = [&](uint32_t j) {
      const int found = keys.find(key_of(j));
      ahead[j % kIdAhead] = found;
      if (found >= 0) __builtin_prefetch(&of[static_cast<size_t>(found)]);
    };
    for (uint32_t j = 0; j < n && j < kSlotAhead; ++j) keys.prefetch(key_of(j));
    for (uint32_t j = 0; j < n && j < kIdAhead; ++j) look(j);
    for (uint32_t j = 0; j < n; ++j) {
      if (j + kSlotAhead < n) keys.prefetch(key_of(j + kSlotAhead));
      const int found = ahead[j % kIdAhead];
      if (j + kIdAhead < n) look(j + kIdAhead);
      if (found < 0) continue;
      const char* rec = recs + static_cast<size_t>(j) * len;
      const auto id = static_cast<uint32_t>(found);
      Counted& c = of[id];
      if (plan.first_only && c.count != 0) continue;
      ++c.count;
      c.first = from + j;
      if (char* to = room_for(id)) {
        const size_t size = pack(rec, id, from + j, to);
        c.bytes += size;
        took(id, size);
      } else {
        c.bytes += packed_size(rec);
      }
    }
  });
  if (mode == Mode::Written) {
    for (Stage& s : stages) {
      write_out(s);
      if (mode != Mode::Written) break;
      s.room.release();
    }
  }
  plan_parts();
}

// The parts: in memory all values at once; written out, each bucket (or,
// over the budget, its values a budget at a time); read again, the values
// a budget at a time.
void Group::Impl::plan_parts() {
  const auto values = static_cast<uint32_t>(keys.distinct());
  parts.clear();
  if (mode == Mode::Held) {
    parts.push_back({0, values, 0, true, used});
  } else {
    auto split = [&](uint32_t lo, uint32_t hi, size_t bucket) {
      uint64_t all = 0;
      for (uint32_t id = lo; id < hi; ++id) all += of[id].bytes;
      if (mode == Mode::Written && all <= plan.budget) {
        parts.push_back({lo, hi, bucket, true, all});
        return;
      }
      Part p{lo, lo, bucket, false, 0};
      for (uint32_t id = lo; id < hi; ++id) {
        if (p.hi > p.lo && p.bytes + of[id].bytes > plan.budget) {
          parts.push_back(p);
          p = {id, id, bucket, false, 0};
        }
        p.hi = id + 1;
        p.bytes += of[id].bytes;
      }
      if (p.hi > p.lo) parts.push_back(p);
    };
    if (mode == Mode::Written) {
      for (size_t b = 0; b < buckets; ++b) {
        // The values of bucket b: those whose id * buckets / values is b.
        const auto lo = static_cast<uint32_t>((uint64_t{b} * values + buckets - 1) / buckets);
        const auto hi = static_cast<uint32_t>((uint64_t{b + 1} * values + buckets - 1) / buckets);
        if (hi > lo) split(lo, hi, b);
      }
    } else {
      split(0, values, 0);
    }
  }
  part_lo.clear();
  for (const Part& p : parts) part_lo.push_back(p.lo);
  if (mode == Mode::Held) {
    index(parts[0]);
    loaded = 0;
  }
}

// A part read into memory with each value's records side by side (in the
// order they were read), each value's room as the first read counted it:
// a value's records are then read from one piece of memory.  A table
// that changed since it was counted gives no more than the room counted.
void Group::Impl::load(size_t p) {
  const Part& part = parts[p];
  const size_t n = part.hi - part.lo;
  arena.at_least(static_cast<size_t>(part.bytes) + most);
  start.assign(n + 1, 0);
  for (size_t k = 0; k < n; ++k) start[k + 1] = start[k] + of[part.lo + k].bytes;
  end.assign(start.begin(), start.end() - 1);
  char* out = arena.data;
  if (mode == Mode::Written) {
    const Stage& s = stages[part.bucket];
    Room piece;
    piece.at_least(chunk);
    struct Item {
      size_t at, size;
      uint32_t k;
    };
    std::vector<Item> items;
    for (const auto& [at, len] : s.chunks) {
      char* from = piece.data;
      for (size_t done = 0; done < len;) {
        const ssize_t r =
            ::pread(file.get(), from + done, len - done, static_cast<off_t>(at + done));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0)
          throw base::FileError(engine().alias, r < 0 ? errno : EIO,
                                "cannot read back the records of " + engine().alias);
        done += static_cast<size_t>(r);
      }
      items.clear();
      for (size_t k = 0; k < len;) {
        const uint32_t id = get_u32(from + k);
        const size_t size = size_of_packed(from + k);
        if (id >= part.lo && id < part.hi) items.push_back({k, size, id - part.lo});
        k += size;
      }
      // Each record goes to its value's room, far from the last one's: the
      // rooms are asked for some records ahead of the copies.
      constexpr size_t kAhead = 8;
      for (size_t i = 0; i < items.size(); ++i) {
        if (i + kAhead < items.size()) __builtin_prefetch(out + end[items[i + kAhead].k], 1);
        const Item& it = items[i];
        if (end[it.k] + it.size > start[it.k + 1]) continue;
        std::memcpy(out + end[it.k], from + it.at, it.size);
        end[it.k] += it.size;
      }
    }
  } else {
    const size_t len = engine().t().record_length();
    area.scan_runs([&](uint32_t from, uint32_t count, const char* recs) {
      for (uint32_t j = 0; j < count; ++j) {
        const char* rec = recs + static_cast<size_t>(j) * len;
        const int found = keys.find(rec + key_at);
        if (found < 0) continue;
        const auto id = static_cast<uint32_t>(found);
        if (id < part.lo || id >= part.hi) continue;
        if (plan.first_only && of[id].first != from + j) continue;
        const size_t k = id - part.lo;
        const size_t size = packed_size(rec);
        if (end[k] + size > start[k + 1]) continue;
        pack(rec, id, from + j, out + end[k]);
        end[k] += size;
      }
    });
  }
  side_by_side = true;
  loaded = p;
}

// Each value's records of the part, side by side in `offsets` (in the
// order they were read).
void Group::Impl::index(const Part& part) {
  const size_t n = part.hi - part.lo;
  start.assign(n + 1, 0);
  side_by_side = false;
  const char* base = arena.data;
  size_t records = 0;
  for (size_t k = 0; k < used; k += size_of_packed(base + k), ++records)
    ++start[get_u32(base + k) - part.lo + 1];
  for (size_t k = 0; k < n; ++k) start[k + 1] += start[k];
  offsets.resize(records);
  std::vector<uint64_t> next(start.begin(), start.end() - 1);
  for (size_t k = 0; k < used; k += size_of_packed(base + k))
    offsets[next[get_u32(base + k) - part.lo]++] = static_cast<uint32_t>(k);
}

Gather::Gather(Area& area, const GatherKeys& keys, Plan plan)
    : impl_(std::make_unique<Group::Impl>(area, keys, std::move(plan))) {
  Group::Impl& g = *impl_;
  g.group.g_ = &g;
  if (keys.distinct() == 0 || !g.prepare()) return;
  g.read();
  g.ok = true;
}

Gather::~Gather() = default;

bool Gather::gathered() const {
  return impl_->ok;
}

const Group* Gather::at(size_t place) {
  Group::Impl& g = *impl_;
  const int found = g.keys.id_at(place);
  if (!g.ok || found < 0) return nullptr;
  const auto id = static_cast<uint32_t>(found);
  const size_t p = g.part_of(id);
  if (p != g.loaded) {
    if (g.loaded != ~size_t{0} && p < g.loaded) return nullptr;
    g.load(p);
  }
  std::vector<const char*>& recs = g.group.recs_;
  recs.clear();
  g.each_record(id, [&](const char* r) { recs.push_back(r); });
  if (g.order >= 0 && recs.size() > 1) {
    // By the order field's bytes, equal ones as they were read: a value
    // has few records, mostly written in that order already.
    const Group::Impl::Kept& by = g.kept[static_cast<size_t>(g.order)];
    auto key = [&](const char* p) {
      uint64_t v;
      if (!by.text && by.width == 8) {
        std::memcpy(&v, p + by.packed, 8);
        return __builtin_bswap64(v);
      }
      const std::string_view b = g.field_bytes(p, g.order);
      v = 0;
      for (size_t i = 0; i < 8; ++i)
        v = (v << 8) | (i < b.size() ? static_cast<unsigned char>(b[i]) : uint64_t{' '});
      return v;
    };
    constexpr size_t kFew = 64;
    if (recs.size() <= kFew) {
      uint64_t keys[kFew];
      for (size_t i = 0; i < recs.size(); ++i) keys[i] = key(recs[i]);
      for (size_t i = 1; i < recs.size(); ++i) {
        const uint64_t k = keys[i];
        const char* r = recs[i];
        size_t j = i;
        for (; j > 0 && keys[j - 1] > k; --j) {
          keys[j] = keys[j - 1];
          recs[j] = recs[j - 1];
        }
        keys[j] = k;
        recs[j] = r;
      }
    } else {
      std::stable_sort(recs.begin(), recs.end(),
                       [&](const char* x, const char* y) { return key(x) < key(y); });
    }
  }
  return &g.group;
}

void Gather::prefetch(size_t place) const {
  const Group::Impl& g = *impl_;
  const int found = g.keys.id_at(place);
  if (!g.ok || found < 0 || g.loaded == ~size_t{0}) return;
  const auto id = static_cast<uint32_t>(found);
  const Group::Impl::Part& part = g.parts[g.loaded];
  if (id < part.lo || id >= part.hi) return;
  const size_t k = id - part.lo;
  const char* base = g.arena.data;
  if (g.side_by_side) {
    for (uint64_t at = g.start[k] & ~uint64_t{63}; at < g.end[k]; at += 64)
      __builtin_prefetch(base + at);
    return;
  }
  for (size_t i = g.start[k]; i < g.start[k + 1]; ++i) {
    __builtin_prefetch(base + g.offsets[i]);
    __builtin_prefetch(base + g.offsets[i] + g.most - 1);  // a record may run into the next line
  }
}

// ---- a value's records ----

uint32_t Group::recno(size_t i) const {
  return get_u32(recs_[i] + 4);
}

std::string_view Group::bytes(size_t i, int field) const {
  return g_->field_bytes(recs_[i], field);
}

void Group::str(size_t i, int field, std::string& out) const {
  const Impl::Kept& k = g_->kept[static_cast<size_t>(field)];
  if (k.text && g_->texts_as_stored) {
    const std::string_view b = bytes(i, field);
    out.resize(k.width);
    std::memcpy(out.data(), b.data(), b.size());
    std::memset(out.data() + b.size(), ' ', k.width - b.size());
    return;
  }
  if (!k.text && k.type != FieldType::Memo) {
    out.assign(bytes(i, field));
    return;
  }
  out = field_text(g_->engine(), k.field, g_->in_scratch(recs_[i], field));
}

base::Decimal Group::num(size_t i, int field) const {
  const Impl::Kept& k = g_->kept[static_cast<size_t>(field)];
  if (!k.text && k.type != FieldType::Memo) {
    // A field of fixed width comes after the record's eight bytes of
    // numbers: the eight bytes before its end are the record's own.
    const char* at = recs_[i] + k.packed;
    int64_t cents;
    if (k.width <= 8 &&
        number_bytes::plain_cents(number_bytes::word_ending_at(at + k.width, k.width), cents))
      return base::Decimal::from_cents(cents);
    return number_of(g_->engine(), k.name, {at, k.width});
  }
  std::string text;
  str(i, field, text);
  return number_of(g_->engine(), k.name, text);
}

base::Date Group::date(size_t i, int field) const {
  const std::string_view b = bytes(i, field);
  if (b.size() != 8) {
    std::string text;
    str(i, field, text);
    return base::Date::from_dtos(text);
  }
  uint64_t v;
  std::memcpy(&v, b.data(), 8);
  Impl::KnownDate& known = g_->known_dates[static_cast<size_t>((v * 0x9E3779B97F4A7C15ull) >> 56)];
  if (!known.known || known.bytes != v) known = {v, base::Date::from_dtos(b), true};
  return known.date;
}

bool Group::logical(size_t i, int field) const {
  std::string text;
  str(i, field, text);
  return logical_of(text);
}

}  // namespace data
