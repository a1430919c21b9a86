// Code page 437: the nearest letter of a character it lacks, and capitals
// within it.
#include <gtest/gtest.h>

#include <optional>

#include "base/cp437.h"

namespace {

struct Nearest {
  char32_t typed;
  std::optional<uint8_t> kept;  // nullopt: refused
};

TEST(Cp437, ACharacterItLacksIsKeptAsItsNearestLetterOrRefused) {
  const Nearest cases[] = {
      {U'\u00FC', 0x81},              // ü: its own byte
      {U'\u00E9', 0x82},              // é
      {U'\u00D1', 0xA5},              // Ñ
      {U'\u00C5', 0x8F},              // Å
      {U'\u00CD', 'I'},               // Í: not in code page 437
      {U'\u00D8', 'O'},               // Ø
      {U'\u00F8', 'o'},               // ø
      {U'\u0142', 'l'},               // ł
      {U'\u0160', 'S'},               // Š
      {U'\u1EBF', 'e'},               // ế (Vietnamese)
      {U'\u2019', '\''},              // a curly apostrophe
      {U'\u2013', '-'},               // an en dash
      {U'\U0001F600', std::nullopt},  // an emoji
      {U'\u4E2D', std::nullopt},      // a CJK character
      {U'\u20AC', std::nullopt},      // the euro sign
  };
  for (const Nearest& c : cases)
    EXPECT_EQ(base::cp437_nearest(c.typed), c.kept) << static_cast<unsigned>(c.typed);
}

struct Cap {
  uint8_t letter;
  uint8_t capital;
  bool nearest;  // code page 437 lacks the capital
};

TEST(Cp437, CapitalsStayInCodePage437) {
  const Cap cases[] = {
      {'a', 'A', false},   {0x81, 0x9A, false},  // ü -> Ü
      {0x82, 0x90, false},                       // é -> É
      {0xA4, 0xA5, false},                       // ñ -> Ñ
      {0x86, 0x8F, false},                       // å -> Å
      {0x84, 0x8E, false},                       // ä -> Ä
      {0x94, 0x99, false},                       // ö -> Ö
      {0x87, 0x80, false},                       // ç -> Ç
      {0x91, 0x92, false},                       // æ -> Æ
      {0xA0, 'A', true},                         // á: no Á
      {0xA1, 'I', true},                         // í: no Í
      {0xA2, 'O', true},                         // ó
      {0xA3, 'U', true},                         // ú
      {0x83, 'A', true},                         // â
      {0x88, 'E', true},                         // ê
      {0x98, 'Y', true},                         // ÿ: no Ÿ
      {0xE1, 0xE1, false},                       // ß has no capital
      {0x9A, 0x9A, false},                       // Ü already
      {'5', '5', false},
  };
  for (const Cap& c : cases) {
    const base::Capital got = base::cp437_upper(c.letter);
    EXPECT_EQ(got.byte, c.capital) << static_cast<int>(c.letter);
    EXPECT_EQ(got.nearest, c.nearest) << static_cast<int>(c.letter);
  }
  EXPECT_EQ(base::upper_cp437("m\x81ller"), "M\x9ALLER");
}

}  // namespace
