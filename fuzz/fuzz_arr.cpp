// Array files: the element count from the bytes, then the elements.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/error.h"
#include "data/arrays.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  int n = data::array_count(in);
  try {
    auto elements = data::parse_array(in, static_cast<size_t>(std::min(n, 4096)), "F.ARR");
    (void)data::serialize_array(elements);
  } catch (const base::DataError&) {
  }
  return 0;
}
