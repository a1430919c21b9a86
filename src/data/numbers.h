// A numeric field's text read as a number: the one way the engine reads
// them (Area::num, RecordReader::num and the records a gather holds), in
// this header so that the loops over many records have it inline.
#pragma once
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "base/decimal.h"

namespace data {

namespace number_bytes {

// Eight bytes read as text, the first at the lowest address.
constexpr uint64_t kEightBlanks = 0x2020202020202020ull;
constexpr uint64_t kHighNibbles = 0xF0F0F0F0F0F0F0F0ull;
constexpr uint64_t kEightZeros = 0x3030303030303030ull;

inline bool eight_digits(uint64_t v) {
  return (v & kHighNibbles) == kEightZeros &&
         ((v + 0x0606060606060606ull) & kHighNibbles) == kEightZeros;
}

// The number eight digits write.
inline uint64_t value_of_digits(uint64_t v) {
  v -= kEightZeros;
  v = v * 10 + (v >> 8);
  v = ((v & 0x000000FF000000FFull) * (100 + (1000000ull << 32)) +
       ((v >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32))) >>
      32;
  return v & 0xFFFFFFFFu;
}

// 0x80 in each byte that is a blank.
inline uint64_t blank_bytes(uint64_t v) {
  const uint64_t t = v ^ kEightBlanks;
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  return ~(((t & kLow7) + kLow7) | t | kLow7);
}

// Eight bytes of a numeric text, its last byte highest, as hundredths
// when they are in the tables' own form; false for any other (a sign, a
// point elsewhere ...).  A shorter text has blanks in the bytes before it.
inline bool plain_cents(uint64_t v, int64_t& cents) {
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "bytes read as a little-endian word");
  if (v == kEightBlanks) {
    cents = 0;
    return true;
  }
  uint64_t scale = 100;
  uint64_t most_blanks = ~uint64_t{0} >> 8;  // one digit at least
  if (((v >> 40) & 0xFF) == '.') {           // the point taken out, the digits closed up
    v = ((v & 0xFFFFFFFFFFull) << 8) | (v & 0xFFFF000000000000ull) | ' ';
    scale = 1;
    most_blanks = ~uint64_t{0} >> 16;  // two after the point
  }
  const uint64_t blanks = blank_bytes(v);
  const uint64_t leading = (blanks >> 7) * 0xFF;
  if ((leading & (leading + 1)) != 0 || (leading & ~most_blanks) != 0) return false;
  v += blanks >> 3;  // the leading blanks as zeros
  if (!eight_digits(v)) return false;
  cents = static_cast<int64_t>(value_of_digits(v) * scale);
  return true;
}

// The word of a text of one to eight bytes, read where the eight bytes
// before its end may be read (`end` - 8 on): one load.
inline uint64_t word_ending_at(const char* end, size_t n) {
  uint64_t v;
  std::memcpy(&v, end - 8, 8);
  if (n < 8) {
    const uint64_t before = ~uint64_t{0} >> (8 * n);
    v = (v & ~before) | (kEightBlanks & before);
  }
  return v;
}

// The word of a text of one to eight bytes, read byte by byte.
inline uint64_t word_of(std::string_view text) {
  uint64_t v = kEightBlanks;
  for (const char c : text) v = (v >> 8) | (uint64_t{static_cast<unsigned char>(c)} << 56);
  return v;
}

}  // namespace number_bytes

// The text as base::Decimal::parse reads it (blanks around it, a sign,
// digits, a point); the form the tables write (blanks, then digits, with
// "." before the last two of them or none, in at most eight bytes) is read
// eight bytes at once.  nullopt for a text that holds no number.
inline std::optional<base::Decimal> field_number(std::string_view text) {
  int64_t cents;
  if (!text.empty() && text.size() <= 8 &&
      number_bytes::plain_cents(number_bytes::word_of(text), cents))
    return base::Decimal::from_cents(cents);
  return base::Decimal::parse(text);
}

}  // namespace data
