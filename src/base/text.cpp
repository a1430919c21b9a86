/*
 * Trims, pads, cuts and compares byte strings, treating one byte as one screen column. The
 * functions keep no state and leave the views they are given untouched; only the space character
 * counts as blank.
 */
#include "base/text.h"

namespace base {

std::string rtrim(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return std::string(s.substr(0, n));
}

std::string ltrim(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return std::string(s.substr(i));
}

std::string trim(std::string_view s) {
  return ltrim(rtrim(s));
}

std::string upper(std::string_view s) {
  std::string r(s);
  // Bytes outside a to z, accented CP437 letters among them, pass unchanged whatever the locale.
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

std::string lower(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

std::string pad(std::string_view s, size_t n) {
  std::string r(s.substr(0, n));
  r.resize(n, ' ');
  return r;
}

std::string pad_left(std::string_view s, size_t n) {
  if (s.size() >= n) return std::string(s.substr(s.size() - n));
  return std::string(n - s.size(), ' ') + std::string(s);
}

std::string repeat(char c, size_t n) {
  return std::string(n, c);
}

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

bool begins_with(std::string_view a, std::string_view b) {
  // When a is shorter than b the cut piece is shorter too and compares unequal.
  return a.substr(0, b.size()) == b;
}

int CENTER(size_t length) {
  // Past 80 characters the column turns negative: 81 gives -1.
  return 40 - static_cast<int>((length + 1) / 2);
}
int CENTER(std::string_view s) {
  return CENTER(s.size());
}

std::string substr(std::string_view s, size_t start1, size_t len) {
  if (start1 < 1) start1 = 1;
  // Without this test a start well beyond the end would make string_view::substr throw.
  if (start1 > s.size()) return "";
  return std::string(s.substr(start1 - 1, len));
}

}  // namespace base
