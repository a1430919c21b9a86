/*
 * Translates table texts one byte for one byte, going through Unicode code points, so a text keeps
 * its length and still fits its fixed-width field. Bytes below 0x80 pass unchanged in both
 * directions.
 */
#include "data/codepage.h"

#include <array>

#include "base/cp437.h"

namespace data {
namespace {

// Windows code page 1252 from 0x80 to 0x9F (0 where it has no character);
// 0xA0 to 0xFF are U+00A0 to U+00FF.
constexpr std::array<char32_t, 32> kHigh1252 = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char32_t unicode_of_1252(uint8_t b) {
  if (b < 0x80) return b;
  if (b < 0xA0) return kHigh1252[b - 0x80];
  return b;
}

std::optional<uint8_t> byte_1252_of(char32_t u) {
  if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return static_cast<uint8_t>(u);
  // Only the codes from 0x80 to 0x9F need a search: U+20AC is found at index 0 and gives 0x80,
  // U+0178 at index 31 and gives 0x9F.
  for (size_t i = 0; i < kHigh1252.size(); ++i)
    if (kHigh1252[i] != 0 && kHigh1252[i] == u) return static_cast<uint8_t>(0x80 + i);
  return std::nullopt;
}

bool plain(std::string_view text) {
  for (char c : text)
    if (static_cast<uint8_t>(c) >= 0x80) return false;
  return true;
}

}  // namespace

std::optional<CodePage> code_page_of_mark(uint8_t mark) {
  switch (mark) {
    case 0x00:
    case 0x01:
      return CodePage::Dos437;
    case 0x03:
    case 0x57:
      return CodePage::Windows1252;
    default:
      return std::nullopt;
  }
}

std::string to_437(std::string_view text, CodePage from) {
  if (from == CodePage::Dos437 || plain(text)) return std::string(text);
  std::string out(text);
  for (char& c : out) {
    // Plain char may be signed; without the cast a byte from 0x80 up could compare as negative and
    // be skipped as plain.
    uint8_t b = static_cast<uint8_t>(c);
    if (b < 0x80) continue;
    c = static_cast<char>(base::unicode_to_cp437(unicode_of_1252(b)).value_or('?'));
  }
  return out;
}

std::string from_437(std::string_view text, CodePage to) {
  if (to == CodePage::Dos437 || plain(text)) return std::string(text);
  std::string out(text);
  for (char& c : out) {
    uint8_t b = static_cast<uint8_t>(c);
    if (b < 0x80) continue;
    // The byte 0x82 is U+00E9 in code page 437 and comes out as 0xE9.
    c = static_cast<char>(byte_1252_of(base::cp437_to_unicode(b)).value_or('?'));
  }
  return out;
}

}  // namespace data
