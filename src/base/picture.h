// Format masks ("pictures"): an optional function part "@" + letters, a
// blank, then a template.  Functions: ! (upper case), B (numbers shown
// left-aligned), K (a get's first key clears it), S<n> (a get scrolls in n
// columns), Z (zero shown as blanks), R (template literals are inserted).
// Template: 9 # digit, A letter, N letter or digit, X any, ! upper-cased,
// Y Y or N, L T or F; for numbers , and . place the separators, and a $ or
// * place shows its sign where no digit falls.  Any other template character is shown as it
// stands.
#pragma once
#include <string>
#include <string_view>

#include "base/decimal.h"

namespace base {

struct Picture {
  bool upper = false;        // @!
  bool left = false;         // @B
  bool clear_first = false;  // @K
  bool zero_blank = false;   // @Z
  bool insert = false;       // @R
  int scroll = 0;            // @S<n>, 0 when not given
  std::string tmpl;          // the template, may be empty

  static Picture parse(std::string_view picture);
  // True when the template character at i takes a character of the value.
  static bool is_slot(char c);
};

// A text shown through a mask.  Without @R a literal of the template takes
// the place of the value's character at its position.
std::string transform(std::string_view text, std::string_view picture);
// A number shown through a numeric mask ("99,999.99", "@B 9,999.99").  A
// number too wide for the template shows every digit place as "*".
std::string transform(Decimal value, std::string_view picture);
// The number of decimals and the width a numeric template gives.
int picture_decimals(std::string_view picture);
int picture_width(std::string_view picture);

}  // namespace base
