// The phone directory file: its lines, and a search over them for a piece
// of the same bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/phone.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string in(reinterpret_cast<const char*>(data), size);
  const auto lines = tools::directory_lines(in);
  // A plain ASCII file brings no control character to the screen (a UTF-8
  // one may: code page 437 draws some symbols with those bytes).
  const bool ascii = std::none_of(in.begin(), in.end(), [](char c) { return c & 0x80; });
  for (const std::string& l : lines)
    for (unsigned char c : l)
      if (ascii && c < 32) __builtin_trap();
  if (!lines.empty()) {
    const std::string wanted = in.substr(0, std::min<size_t>(size, 4));
    const size_t at = tools::find_line(lines, wanted, size % lines.size());
    if (at > lines.size()) __builtin_trap();
  }
  return 0;
}
