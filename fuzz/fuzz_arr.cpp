// Array files: the element count from the bytes, then the elements, from
// the bytes and from a file read a piece at a time (the two must agree).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "data/arrays.h"
#include "fuzz_scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  const int n = data::array_count(in);
  const size_t count = static_cast<size_t>(std::min(n, 4096));
  std::optional<std::vector<std::string>> from_bytes;
  try {
    from_bytes = data::parse_array(in, count, "F.ARR");
    (void)data::serialize_array(*from_bytes);
  } catch (const base::DataError&) {
  }
  fuzzing::put("F.ARR", in);
  std::vector<std::string> from_file(count);
  try {
    data::RESTARRAY(fuzzing::scratch(), "F", from_file);
    if (!from_bytes || *from_bytes != from_file) std::abort();
  } catch (const base::DataError&) {
    if (from_bytes) std::abort();
  }
  return 0;
}
