// Index files: read, then changed entry by entry as a work area changes them.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/error.h"
#include "data/ntx.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  try {
    data::NtxContents c;
    auto tree = data::NtxTree::parse(in, "F.NTX", c);
    auto again = data::parse_ntx(in, "F.NTX");
    // The two readers must agree on how many entries the same bytes hold.
    if (again.entries.size() != c.entries.size()) __builtin_trap();
    // A key of the file's full key length, shared by 50 entries that differ only in record number;
    // the last loop takes out the 25 odd ones.
    std::string key(static_cast<size_t>(c.key_length), 'K');
    for (uint32_t r = 1; r <= 50; ++r) tree.insert({key, r});
    if (!c.entries.empty()) tree.remove(c.entries.front());
    for (uint32_t r = 1; r <= 50; r += 2) tree.remove({key, r});
    (void)tree.take_changes();
  } catch (const base::DataError&) {
  }
  return 0;
}
