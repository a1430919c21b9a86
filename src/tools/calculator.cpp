// The calculator (Alt-A): a box over the screen with the number shown, the
// operation waiting and the keys.  Enter totals; in a numeric field it also
// hands the total to the field, rounded to the field's decimals, and the
// calculator closes.  Esc closes it and hands nothing.
#include "tools/calculator.h"

#include <algorithm>
#include <cctype>

#include "base/text.h"
#include "run/dialogs.h"
#include "run/failure.h"
#include "tools/hotkeys.h"
#include "tools/text_view.h"
#include "tools/tool_guard.h"
#include "ui/keys.h"

namespace tools {

namespace {

using Int = Calculator::Int;

// Numbers are integers counting units of 10^-8, so 1.5 is held as 150000000. kScale must remain 10
// to the power kPlaces, and kIntDigits must agree with kLimit.
constexpr int kPlaces = 8;
constexpr Int kScale = 100000000;                         // 10^8
constexpr Int kLimit = kScale * Int{1000000000000000LL};  // 10^15 before the point
constexpr int kIntDigits = 15;
constexpr size_t kShownWidth = 20;

Int pow10(int n) {
  Int p = 1;
  for (int i = 0; i < n; ++i) p *= 10;
  return p;
}

Int magnitude(Int v) {
  return v < 0 ? -v : v;
}

// n / d rounded half away from zero.
Int divide_rounded(Int n, Int d) {
  Int q = n / d, r = n % d;
  // Division truncates toward zero, so a remainder of half or more moves q one away from it: -7 /
  // 2 gives -3, then -4. The sign comes from the operands because q itself may be 0, as for -1 /
  // 2.
  if (2 * magnitude(r) >= magnitude(d)) q += (n < 0) == (d < 0) ? 1 : -1;
  return q;
}

// Takes no negative number: the loop would end at once with an empty text. Callers pass
// magnitudes.
std::string digits_of(Int v) {
  if (v == 0) return "0";
  std::string s;
  for (; v > 0; v /= 10) s += static_cast<char>('0' + static_cast<int>(v % 10));
  std::reverse(s.begin(), s.end());
  return s;
}

// A number as shown: no trailing zeros after the point, and as few places
// as make it fit the display.
std::string format(Int v) {
  // 123456789012345.12345678 needs 24 characters; the loop drops places until four are left and
  // 123456789012345.1235 just fits in 20. Each try rounds v afresh, so roundings do not pile up.
  for (int places = kPlaces; places >= 0; --places) {
    const Int r = divide_rounded(v, pow10(kPlaces - places));
    const Int a = magnitude(r), unit = pow10(places);
    // Adding unit puts a 1 before the fraction and so keeps its leading zeros: for 1.05 the digits
    // are 105000000, and without the 1 they are 05000000.
    std::string frac = digits_of(unit + a % unit).substr(1);
    while (!frac.empty() && frac.back() == '0') frac.pop_back();
    std::string s = (r < 0 ? "-" : "") + digits_of(a / unit) + (frac.empty() ? "" : "." + frac);
    if (s.size() <= kShownWidth) return s;
  }
  return "Error";
}

}  // namespace

// "12.5" gives whole 12, frac 5 and places 1, hence 12 * 10^8 + 5 * 10^7. It relies on key() to
// let in digits and one point only, with at most kPlaces digits after it; an empty text is 0.
Int Calculator::entry() const {
  Int whole = 0, frac = 0;
  int places = 0;
  bool after_point = false;
  for (char c : typed_) {
    if (c == '.') {
      after_point = true;
    } else if (after_point) {
      frac = frac * 10 + (c - '0');
      ++places;
    } else {
      whole = whole * 10 + (c - '0');
    }
  }
  return whole * kScale + frac * pow10(kPlaces - places);
}

// Does nothing unless a number is being typed, which lets a second operator replace the first: 5 +
// * leaves 5 with * waiting. Operations run in the order typed, so 2 + 3 * 4 = gives 20.
void Calculator::finish_entry() {
  if (!typing_) return;
  const Int v = entry();
  typing_ = false;
  typed_.clear();
  shown_ = op_ != 0 ? apply(acc_, op_, v) : v;
}

Int Calculator::apply(Int a, char op, Int b) {
  Int r = 0;
  switch (op) {
    case '+':
      r = a + b;
      break;
    case '-':
      r = a - b;
      break;
    case '*': {
      // a * b / 10^8 without leaving 128 bits: both are below 10^23, so
      // the whole part of a times b stays below 10^38.
      const Int whole = a / kScale, part = a % kScale;
      // For 1.5 * 2 the whole part gives 200000000 and the half 100000000, together 3. With a
      // negative a both pieces carry its sign, so the sum still holds.
      r = whole * b + divide_rounded(part * b, kScale);
      break;
    }
    case '/':
      if (b == 0) {
        error_ = true;
        return 0;
      }
      // Scaling a first keeps the eight places: 1 / 3 gives 33333333, shown as 0.33333333.
      r = divide_rounded(a * kScale, b);
      break;
    default:
      r = b;
      break;
  }
  // This bound keeps every result below 10^23, which the multiplication above depends on when the
  // result becomes the next operand.
  if (magnitude(r) >= kLimit) {
    error_ = true;
    return 0;
  }
  return r;
}

// Returns whether the key is one of the calculator's, even where it changes nothing. After an
// error the operators, = and Backspace have no effect; a digit, the point or C starts afresh.
bool Calculator::key(int k) {
  if (k == 'C' || k == 'c') {
    *this = Calculator{};
    return true;
  }
  if ((k >= '0' && k <= '9') || k == '.') {
    if (error_) *this = Calculator{};
    if (!typing_) {
      typing_ = true;
      typed_.clear();
    }
    const size_t point = typed_.find('.');
    if (k == '.') {
      if (point == std::string::npos) typed_ += typed_.empty() ? "0." : ".";
    } else if (point == std::string::npos) {
      // A lone 0 gives way to the next digit, so 0 then 5 is "5". The cap on digits keeps a typed
      // number below kLimit.
      if (typed_ == "0") typed_.clear();
      if (static_cast<int>(typed_.size()) < kIntDigits) typed_ += static_cast<char>(k);
    } else if (static_cast<int>(typed_.size() - point - 1) < kPlaces) {
      typed_ += static_cast<char>(k);
    }
    return true;
  }
  if (k == ui::keys::Backspace) {
    // Rubs out typed digits only, never a result. With the last one gone the entry still counts as
    // typed and is worth 0, so 5 + 3, Backspace, = gives 5.
    if (typing_ && !typed_.empty()) typed_.pop_back();
    return true;
  }
  if (k == '+' || k == '-' || k == '*' || k == '/') {
    if (error_) return true;
    finish_entry();
    // Finishing the entry may itself fail, as on a division by zero; the operator is then not
    // taken.
    if (error_) return true;
    acc_ = shown_;
    op_ = static_cast<char>(k);
    return true;
  }
  if (k == '=') {
    if (error_) return true;
    if (typing_)
      finish_entry();
    else if (op_ != 0)
      shown_ = acc_;
    // With no operation waiting, a digit typed next begins a new reckoning, while an operator
    // carries on from the total.
    op_ = 0;
    return true;
  }
  return false;
}

std::string Calculator::display() const {
  if (error_) return "Error";
  // The typed text is shown as it stands, so a trailing point or zero stays visible until the
  // entry is finished.
  if (typing_) return typed_.empty() ? "0" : typed_;
  return format(shown_);
}

std::string Calculator::pending() const {
  if (error_ || op_ == 0) return "";
  return format(acc_) + " " + op_;
}

std::optional<base::Decimal> Calculator::result(int decimals) const {
  if (error_) return std::nullopt;
  // Decimal is built from cents, so no more than two places can be handed over. With 0 decimals
  // 12.50 rounds to 13 and goes out as 1300 cents.
  decimals = std::clamp(decimals, 0, 2);
  const Int r = divide_rounded(shown(), pow10(kPlaces - decimals));
  return base::Decimal::from_cents(static_cast<int64_t>(r * pow10(2 - decimals)));
}

namespace {

constexpr Box kBox{4, 47, 16, 77};  // 27 columns inside: "Enter: total to the field"

// Redrawn whole before each key. The texts are padded to the full width so that a shorter one
// wipes out what stood there.
void draw_calculator(run::Run& run, const Calculator& c, bool to_field, std::string_view note) {
  ui::Screen& s = run.screen;
  const int left = kBox.left + 2;
  const int width = text_width(kBox);  // 27
  s.say(kBox.top + 1, left, base::pad_left(c.pending(), static_cast<size_t>(width)));
  s.say(kBox.top + 2, left, "\xDA" + std::string(static_cast<size_t>(width - 2), '\xC4') + "\xBF");
  s.say(kBox.top + 3, left, "\xB3");
  s.say(kBox.top + 3, left + 1, base::pad_left(c.display(), static_cast<size_t>(width - 3)) + " ",
        s.colors().enhanced);
  s.say(kBox.top + 3, left + width - 1, "\xB3");
  s.say(kBox.top + 4, left, "\xC0" + std::string(static_cast<size_t>(width - 2), '\xC4') + "\xD9");
  s.say(kBox.top + 5, left, base::pad(note, static_cast<size_t>(width)));
  const char* legend[] = {" 7 8 9   /     C clear", " 4 5 6   *    <- rub out",
                          " 1 2 3   -     = total", " 0 .     +   Esc leave"};
  int row = kBox.top + 6;
  for (const char* l : legend) s.say(row++, left, base::pad(l, static_cast<size_t>(width)));
  s.say(row, left,
        base::pad(to_field ? "Enter: total to the field" : "Enter: total",
                  static_cast<size_t>(width)));
}

}  // namespace

void CALCULATOR(run::Run& run, const ui::WaitPlace& place) {
  run::Proc p(run, "CALCULATOR");
  ToolGuard guard(run, "CALCULATOR");
  ui::Screen& s = run.screen;
  run::ColorGuard color(s, run.colors.COLORINVE);
  const bool to_field = static_cast<bool>(place.set_number);
  draw_frame(s, kBox, " Calculator ", "");
  s.show_cursor(false);
  Calculator c;
  std::string note;
  for (;;) {
    draw_calculator(run, c, to_field, note);
    int k = run.keys.wait_key_bound();
    note.clear();
    if (k == ui::keys::Esc) return;
    if (k == 'x' || k == 'X') k = '*';
    if (k == ui::keys::Del) k = ui::keys::Backspace;
    if (k != ui::keys::Enter) {
      c.key(k);
      continue;
    }
    // Completes the typed number and the waiting operation first, since result() hands over the
    // finished total and not the text being typed.
    c.key('=');
    if (!to_field || c.error()) continue;
    // When the field refuses the number the calculator stays open with its total, and the note
    // stands until the next key.
    if (place.set_number(*c.result(place.decimals))) return;
    // Why the total stays here: the field's largest value.
    note = "Too large: at most " + place.largest;
    if (note.size() > static_cast<size_t>(text_width(kBox))) note = "At most " + place.largest;
  }
}

// Gives no set_number, so Enter only totals here and Esc is the way out.
void CALCULATOR(run::Run& run, std::string_view proc, int line, std::string_view var) {
  CALCULATOR(run, ui::WaitPlace{std::string(proc), line, std::string(var)});
}

}  // namespace tools
