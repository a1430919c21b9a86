// Exact decimal numbers in hundredths.  Every numeric field of the tables
// holds at most two decimals, so money, hours, rates and lengths all fit.
#pragma once
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace base {

class Decimal {
 public:
  constexpr Decimal() = default;
  static constexpr Decimal from_cents(int64_t hundredths) { return Decimal(hundredths); }
  static constexpr Decimal from_int(int64_t units) { return Decimal(units * 100); }
  // Rounds half away from zero to the hundredth (the memory-variable files
  // hold doubles).
  static Decimal from_double(double v);

  // Reads a numeric field text or a typed number: blanks around it, an
  // optional sign, digits, an optional "." and digits.  All blank reads as 0.
  // Digits past the hundredth are rounded half away from zero.  Anything
  // else gives nullopt.
  static std::optional<Decimal> parse(std::string_view text);

  constexpr int64_t cents() const { return v_; }
  double to_double() const { return static_cast<double>(v_) / 100.0; }
  int64_t whole() const { return v_ / 100; }  // truncated toward zero

  // Fixed-width numeric field text, right-aligned with `decimals` places
  // (0 to 2); nullopt when it does not fit.
  std::optional<std::string> to_field(int width, int decimals) const;
  // The same text written to `out`, which has room for `room` characters;
  // its length, 0 when it does not fit the width or the room.
  size_t to_field(int width, int decimals, char* out, size_t room) const;
  // Plain text with `decimals` places, no padding ("312.50", "-5").
  std::string to_string(int decimals = 2) const;

  constexpr Decimal operator-() const { return Decimal(-v_); }
  constexpr Decimal operator+(Decimal o) const { return Decimal(v_ + o.v_); }
  constexpr Decimal operator-(Decimal o) const { return Decimal(v_ - o.v_); }
  Decimal& operator+=(Decimal o) {
    v_ += o.v_;
    return *this;
  }
  Decimal& operator-=(Decimal o) {
    v_ -= o.v_;
    return *this;
  }
  // Product rounded half away from zero to the hundredth; hours to the
  // hundredth times a whole rate is exact.
  Decimal operator*(Decimal o) const;
  constexpr auto operator<=>(const Decimal&) const = default;

  // Rounded to `decimals` places (0 to 2), half away from zero.
  Decimal rounded(int decimals) const;

 private:
  constexpr explicit Decimal(int64_t v) : v_(v) {}
  int64_t v_ = 0;
};

using Money = Decimal;

}  // namespace base
