// Code page 437 <-> Unicode.  Screen cells and table bytes are CP437; the
// terminal speaks UTF-8.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace base {

// The glyph of a CP437 byte as drawn on a PC screen (0 draws as a blank).
char32_t cp437_to_unicode(uint8_t byte);
// The CP437 byte of a Unicode character, or nullopt when CP437 has none.
std::optional<uint8_t> unicode_to_cp437(char32_t ch);

std::string utf8_encode(char32_t ch);
std::string cp437_to_utf8(std::string_view cp437);
// Characters with no CP437 byte become '?'.
std::string utf8_to_cp437(std::string_view utf8);

}  // namespace base
