// The calculator's arithmetic, as a desk calculator works: each operation
// is done when the next one (or the total) is keyed, left to right.
// Numbers are exact decimals with eight places and up to fifteen digits
// before the point; a result beyond that, or a division by zero, is an
// error until the calculator is cleared or a new number is typed.
#pragma once
#include <optional>
#include <string>

#include "base/decimal.h"

namespace tools {

class Calculator {
 public:
  // One key: a digit, ".", "+", "-", "*", "/", "=" (the total), "C"
  // (clear everything) or Backspace (8: the last digit typed goes).  False
  // for any other key.
  bool key(int k);

  // The number shown: the one being typed, or else the last result; "Error"
  // after an error.
  std::string display() const;
  // The operation waiting for its second number ("12.5 +"), or "".
  std::string pending() const;
  bool error() const { return error_; }
  // The number shown rounded half away from zero to `decimals` places (0
  // to 2); nullopt after an error.
  std::optional<base::Decimal> result(int decimals) const;

  __extension__ using Int = __int128;  // hundred-millionths

 private:
  Int entry() const;
  void finish_entry();
  Int apply(Int a, char op, Int b);
  Int shown() const { return typing_ ? entry() : shown_; }

  Int acc_ = 0;    // the first number of the waiting operation
  char op_ = 0;    // the waiting operation
  Int shown_ = 0;  // the last result
  std::string typed_;
  bool typing_ = false;
  bool error_ = false;
};

}  // namespace tools
