/*
 * Does the rounding, parsing and formatting of amounts held as a whole count of hundredths. The
 * integer rounding works on the magnitude and puts the sign back afterwards, so halves move away
 * from zero on both sides. Both to_field forms and to_string round first and then share
 * decimal_text, so their digits agree.
 */
#include "base/decimal.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace base {

__extension__ typedef __int128 int128;

Decimal Decimal::from_double(double v) {
  double scaled = v * 100.0;
  // Nudge by a relative epsilon so 0.285 stored as 0.28499999 still rounds up.
  scaled += scaled >= 0 ? 1e-7 : -1e-7;
  return Decimal(static_cast<int64_t>(std::llround(scaled)));
}

std::optional<Decimal> Decimal::parse(std::string_view t) {
  size_t i = 0, n = t.size();
  while (i < n && t[i] == ' ') ++i;
  while (n > i && t[n - 1] == ' ') --n;
  if (i == n) return Decimal();
  bool neg = false;
  if (t[i] == '-' || t[i] == '+') {
    neg = t[i] == '-';
    ++i;
    while (i < n && t[i] == ' ') ++i;  // "-  5.00" as old files hold it
  }
  int64_t whole = 0;
  bool any = false;
  for (; i < n && t[i] >= '0' && t[i] <= '9'; ++i) {
    // Stopping here keeps whole to about 10^15 at most, so multiplying it by 100 below still fits
    // 64 bits.
    if (whole > 100000000000000LL) return std::nullopt;
    whole = whole * 10 + (t[i] - '0');
    any = true;
  }
  int64_t frac = 0;
  int places = 0;
  bool round_up = false;
  if (i < n && t[i] == '.') {
    ++i;
    for (; i < n && t[i] >= '0' && t[i] <= '9'; ++i) {
      any = true;
      if (places < 2) {
        frac = frac * 10 + (t[i] - '0');
        ++places;
      } else if (places == 2) {
        // The third decimal alone decides the rounding; later digits are read and dropped.
        // "-1.005" gives whole 1, frac 0 and round_up, so v is 101 and the result is -1.01.
        round_up = t[i] >= '5';
        ++places;
      }
    }
  }
  if (i != n || !any) return std::nullopt;
  while (places < 2) {
    frac *= 10;
    ++places;
  }
  int64_t v = whole * 100 + frac + (round_up ? 1 : 0);
  return Decimal(neg ? -v : v);
}

namespace {

// The text of to_string written backwards, ending before `end`; gives
// where it begins.
char* decimal_text(int64_t cents, int decimals, char* end) {
  const bool neg = cents < 0;
  // Negating as unsigned stays defined even for the lowest int64_t, whose magnitude has no signed
  // form.
  uint64_t a = neg ? 0 - static_cast<uint64_t>(cents) : static_cast<uint64_t>(cents);
  char* p = end;
  if (decimals > 0) {
    const auto hundredths = static_cast<unsigned>(a % 100);
    if (decimals >= 2) *--p = static_cast<char>('0' + hundredths % 10);
    *--p = static_cast<char>('0' + hundredths / 10);
    *--p = '.';
  }
  a /= 100;
  // Runs at least once, so 5 cents come out as "0.05" with a digit before the point.
  do {
    *--p = static_cast<char>('0' + a % 10);
    a /= 10;
  } while (a != 0);
  if (neg) *--p = '-';
  return p;
}

}  // namespace

std::string Decimal::to_string(int decimals) const {
  char buf[32];
  char* end = buf + sizeof buf;
  const char* begin = decimal_text(rounded(decimals).v_, decimals, end);
  return std::string(begin, static_cast<size_t>(end - begin));
}

std::optional<std::string> Decimal::to_field(int width, int decimals) const {
  char buf[32];
  char* end = buf + sizeof buf;
  const char* begin = decimal_text(rounded(decimals).v_, decimals, end);
  const auto n = static_cast<int>(end - begin);
  if (n > width) return std::nullopt;
  std::string s(static_cast<size_t>(width), ' ');
  std::copy(begin, static_cast<const char*>(end), s.data() + (width - n));
  return s;
}

size_t Decimal::to_field(int width, int decimals, char* out, size_t room) const {
  char buf[32];
  char* end = buf + sizeof buf;
  const char* begin = decimal_text(rounded(decimals).v_, decimals, end);
  const auto n = static_cast<int>(end - begin);
  // Tested before anything is written, so a refusal leaves out untouched.
  if (n > width || width <= 0 || static_cast<size_t>(width) > room) return 0;
  std::fill(out, out + (width - n), ' ');
  std::copy(begin, static_cast<const char*>(end), out + (width - n));
  return static_cast<size_t>(width);
}

Decimal Decimal::rounded(int decimals) const {
  if (decimals >= 2) return *this;
  // With one decimal, 125 becomes (125 + 5) / 10 * 10 = 130; with none, -250 becomes -300.
  int64_t unit = decimals == 1 ? 10 : 100;
  int64_t a = std::llabs(v_);
  int64_t r = (a + unit / 2) / unit * unit;
  return Decimal(v_ < 0 ? -r : r);
}

Decimal Decimal::operator*(Decimal o) const {
  // The product counts ten-thousandths and may pass 64 bits, hence the wide type. 1.25 * 0.50 is
  // 6250, and (6250 + 50) / 100 gives 63, or 0.63.
  int128 p = static_cast<int128>(v_) * o.v_;
  int128 a = p < 0 ? -p : p;
  int128 r = (a + 50) / 100;
  return Decimal(static_cast<int64_t>(p < 0 ? -r : r));
}

}  // namespace base
