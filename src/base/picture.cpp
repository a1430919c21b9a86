#include "base/picture.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "base/text.h"

namespace base {

Picture Picture::parse(std::string_view p) {
  Picture r;
  if (!p.empty() && p[0] == '@') {
    size_t i = 1;
    while (i < p.size() && p[i] != ' ') {
      char c = static_cast<char>(std::toupper(static_cast<unsigned char>(p[i])));
      if (c == '!')
        r.upper = true;
      else if (c == 'B')
        r.left = true;
      else if (c == 'K')
        r.clear_first = true;
      else if (c == 'Z')
        r.zero_blank = true;
      else if (c == 'R')
        r.insert = true;
      else if (c == 'S') {
        // A width past any screen's is read as the widest one kept.
        constexpr int kWidest = 9999;
        int n = 0;
        while (i + 1 < p.size() && std::isdigit(static_cast<unsigned char>(p[i + 1]))) {
          n = std::min(n * 10 + (p[i + 1] - '0'), kWidest);
          ++i;
        }
        r.scroll = n;
      }
      ++i;
    }
    if (i < p.size()) r.tmpl = std::string(p.substr(i + 1));
  } else {
    r.tmpl = std::string(p);
  }
  return r;
}

bool Picture::is_slot(char c) {
  switch (c) {
    case '9':
    case '#':
    case 'A':
    case 'N':
    case 'X':
    case '!':
    case 'Y':
    case 'L':
    case 'a':
    case 'n':
    case 'x':
    case 'y':
    case 'l':
      return true;
    default:
      return false;
  }
}

std::string transform(std::string_view text, std::string_view picture) {
  Picture p = Picture::parse(picture);
  std::string v(text);
  if (p.upper) v = upper(v);
  if (p.tmpl.empty()) return v;
  std::string out;
  size_t vi = 0;
  for (char t : p.tmpl) {
    if (Picture::is_slot(t)) {
      char c = vi < v.size() ? v[vi] : ' ';
      ++vi;
      if (t == '!' || t == 'Y' || t == 'y')
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      out += c;
    } else {
      out += t;
      if (!p.insert) ++vi;  // the literal stands in the value's place
    }
  }
  // A value longer than the template is cut to it, as the screen showed it.
  return out;
}

int picture_decimals(std::string_view picture) {
  Picture p = Picture::parse(picture);
  auto dot = p.tmpl.find('.');
  if (dot == std::string::npos) return 0;
  int n = 0;
  for (size_t i = dot + 1; i < p.tmpl.size(); ++i)
    if (std::string_view("9#$*").find(p.tmpl[i]) != std::string_view::npos) ++n;
  return n;
}

int picture_width(std::string_view picture) {
  return static_cast<int>(Picture::parse(picture).tmpl.size());
}

std::string transform(Decimal value, std::string_view picture) {
  Picture p = Picture::parse(picture);
  std::string t = p.tmpl;
  if (t.empty()) t = "9999999999.99";  // the default width of a number
  auto digit_place = [](char c) { return c == '9' || c == '#' || c == '$' || c == '*'; };
  int decimals = 0;
  if (auto d = t.find('.'); d != std::string::npos)
    for (size_t i = d + 1; i < t.size(); ++i)
      if (digit_place(t[i])) ++decimals;
  if (p.zero_blank && value.cents() == 0) return std::string(t.size(), ' ');
  Decimal r = value.rounded(decimals);
  bool neg = r.cents() < 0;
  int64_t a = std::llabs(r.cents());
  std::string whole = std::to_string(a / 100);
  std::string frac = std::to_string(100 + a % 100).substr(1);
  if (decimals == 1) frac = frac.substr(0, 1);
  if (decimals == 0) frac.clear();
  // A zero whole part shows as "0" only where the template has a place left
  // of the point; with decimals it shows as ".50" when it has none.
  auto dot = t.find('.');
  size_t int_end = dot == std::string::npos ? t.size() : dot;
  int int_places = 0;
  for (size_t i = 0; i < int_end; ++i)
    if (t[i] == '9' || t[i] == '#' || t[i] == '$' || t[i] == '*') ++int_places;
  if (whole == "0" && decimals > 0 && int_places == 0) whole.clear();
  std::string out(t.size(), ' ');
  // The digits fill the places from the point leftwards, a comma shows only
  // between two digits, and the sign stands in the place just left of the
  // first digit (a comma's place included): -312.50 through "99,999.99" is
  // "  -312.50".
  bool overflow = static_cast<int>(whole.size()) + (neg ? 1 : 0) > int_places;
  int di = static_cast<int>(whole.size()) - 1;
  int sign_at = -1;  // the leftmost place a digit took, then the sign's
  for (int i = static_cast<int>(int_end) - 1; i >= 0; --i) {
    const size_t at = static_cast<size_t>(i);
    const char c = t[at];
    if (c == '9' || c == '#' || c == '$' || c == '*') {
      if (di >= 0) {
        out[at] = whole[static_cast<size_t>(di--)];
        sign_at = i;
      } else {
        out[at] = c == '$' ? '$' : c == '*' ? '*' : ' ';
      }
    } else if (c == ',') {
      out[at] = di >= 0 ? ',' : ' ';
      // A comma with only fill to its left shows the fill.
      if (out[at] == ' ' && i > 0) {
        const char prev = t[at - 1];
        if (prev == '$' || prev == '*') out[at] = prev;
      }
    } else {
      out[at] = c;
    }
  }
  if (neg && !overflow) {
    sign_at = sign_at < 0 ? static_cast<int>(int_end) - 1 : sign_at - 1;
    if (sign_at < 0)
      overflow = true;
    else
      out[static_cast<size_t>(sign_at)] = '-';
  }
  if (dot != std::string::npos) {
    out[dot] = '.';
    size_t fi = 0;
    for (size_t i = dot + 1; i < t.size(); ++i) {
      char c = t[i];
      if (digit_place(c))
        out[i] = fi < frac.size() ? frac[fi++] : '0';
      else
        out[i] = c;
    }
  }
  if (overflow)
    for (size_t i = 0; i < t.size(); ++i)
      if (t[i] != '.') out[i] = '*';
  if (p.left) {
    std::string s = ltrim(out);
    out = pad(s, t.size());
  }
  return out;
}

}  // namespace base
