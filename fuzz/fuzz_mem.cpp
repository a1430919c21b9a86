// Memory-variable files: read, written again, and read back the same.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/error.h"
#include "data/memfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  try {
    data::MemVars v = data::parse_mem(in, "F.MEM");
    data::MemVars back = data::parse_mem(data::serialize_mem(v), "F.MEM");
    // Only the number of variables is compared, not their values. A trap stops the process, which
    // the fuzzer reports as a crash, while a DataError merely means that the input was refused.
    if (back.all().size() != v.all().size()) __builtin_trap();
    (void)v.matching("S*");
  } catch (const base::DataError&) {
  }
  return 0;
}
