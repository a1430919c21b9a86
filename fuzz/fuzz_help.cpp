// The help text files, from any bytes: their entries read, or refused with
// the file and line named.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "tools/help_texts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  try {
    for (const auto& entry : tools::parse_help_file("fuzz.txt", in))
      if (entry.lookit.empty() || entry.where.rfind("fuzz.txt:", 0) != 0) __builtin_trap();
  } catch (const std::runtime_error&) {
  }
  return 0;
}
