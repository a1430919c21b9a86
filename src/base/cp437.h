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

// The CP437 byte of a character, or for one CP437 lacks its nearest letter
// (Í -> I, Ø -> O, ł -> l; curly quotes and dashes as plain ones); nullopt
// when there is none (emoji, CJK).
std::optional<uint8_t> cp437_nearest(char32_t ch);

// The capital of a CP437 letter within CP437 (ü -> Ü, é -> É, ñ -> Ñ, å -> Å);
// where CP437 lacks the capital (á, í, ó, ú, â, ê, ...) its nearest letter
// (A, I, O, U, A, E), with `nearest` set.  Other bytes stay.
struct Capital {
  uint8_t byte;
  bool nearest;
};
Capital cp437_upper(uint8_t byte);
// A text in capitals so, byte by byte.
std::string upper_cp437(std::string_view cp437);
// Whether a CP437 byte is a letter (ASCII, or é, Ñ, ß, ...).
bool cp437_letter(uint8_t byte);

}  // namespace base
