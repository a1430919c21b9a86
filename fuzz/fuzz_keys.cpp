// The terminal's key decoder: what curses leaves undecoded after an ESC, key
// names, curses key codes and typed characters, from any bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "ui/curses_terminal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  // The same sequence always gives the same key.
  if (ui::decode_escape_sequence(in) != ui::decode_escape_sequence(in)) __builtin_trap();
  (void)ui::decode_key_name(in);
  if (size >= 4) {
    int32_t code;
    std::memcpy(&code, data, sizeof code);
    if (auto k = ui::decode_curses_key(code)) (void)ui::decode_alt(*k);
    (void)ui::decode_char(static_cast<char32_t>(static_cast<uint32_t>(code)));
  }
  // A printable ASCII character is its own key.
  for (unsigned char c : in)
    if (c >= 32 && c < 127 && ui::decode_char(c) != static_cast<int>(c)) __builtin_trap();
  return 0;
}
