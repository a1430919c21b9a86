/*
 * Turns calendar dates into one running day number and back, so that comparing, adding and
 * subtracting days are plain integer work. Text in either form is checked for shape, cut into
 * numbers and handed to from_ymd, which refuses days that do not exist before to_jdn encodes them.
 * The accessors and formatters decode the number again through from_jdn on each call, as no fields
 * are kept. Day number 0 means empty, and they test for it before decoding.
 */
#include "base/date.h"

#include <array>
#include <cstdio>

namespace base {
namespace {

// Gregorian calendar <-> Julian day number (Fliegel and Van Flandern).
int32_t to_jdn(int y, int m, int d) {
  // Years are counted from March, so the leap day falls last and the month lengths follow one
  // formula. January and February have a = 1 and belong to the year before: 2000-01-01 gives yy
  // 6799, mm 10, 306 days before the month, and 2451545 in all.
  int a = (14 - m) / 12;
  int yy = y + 4800 - a;
  int mm = m + 12 * a - 3;
  return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

struct Ymd {
  int y, m, d;
};

Ymd from_jdn(int32_t jdn) {
  int a = jdn + 32044;
  int b = (4 * a + 3) / 146097;
  int c = a - 146097 * b / 4;
  int d = (4 * c + 3) / 1461;
  int e = c - 1461 * d / 4;
  int m = (5 * e + 2) / 153;
  // m counts from March as 0, so m / 10 is 1 only for January and February, which moves them into
  // the next calendar year.
  return {100 * b + d - 4800 + m / 10, m + 3 - 12 * (m / 10), e - (153 * m + 2) / 5 + 1};
}

bool all_digits(std::string_view s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return !s.empty();
}

int num(std::string_view s) {
  int v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  return v;
}

}  // namespace

bool is_leap_year(int y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int days_in_month(int y, int m) {
  static constexpr std::array<int, 12> len{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12) return 0;
  return m == 2 && is_leap_year(y) ? 29 : len[m - 1];
}

int century_year(int yy) {
  return yy < 50 ? 2000 + yy : 1900 + yy;
}

std::optional<Date> Date::from_ymd(int y, int m, int d) {
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > base::days_in_month(y, m))
    return std::nullopt;
  return Date(to_jdn(y, m, d));
}

Date Date::from_julian(int32_t jdn) {
  // The number is taken as it is, so a year outside 1 to 9999 can come from here or from day
  // arithmetic; dtos and mdy allow for it.
  return Date(jdn);
}

Date Date::from_dtos(std::string_view t) {
  if (t.size() != 8 || !all_digits(t)) return Date();
  return from_ymd(num(t.substr(0, 4)), num(t.substr(4, 2)), num(t.substr(6, 2))).value_or(Date());
}

Date Date::from_mdy(std::string_view t) {
  if (t.size() < 8 || t[2] != '/' || t[5] != '/') return Date();
  auto mm = t.substr(0, 2), dd = t.substr(3, 2), yy = t.substr(6, 2);
  if (!all_digits(mm) || !all_digits(dd) || !all_digits(yy)) return Date();
  return from_ymd(century_year(num(yy)), num(mm), num(dd)).value_or(Date());
}

int Date::year() const {
  return empty() ? 0 : from_jdn(jdn_).y;
}
int Date::month() const {
  return empty() ? 0 : from_jdn(jdn_).m;
}
int Date::day() const {
  return empty() ? 0 : from_jdn(jdn_).d;
}
int Date::weekday() const {
  // For 2000-01-01, 2451545 + 1 leaves 6 on division by 7, giving 7, a Saturday.
  return empty() ? 0 : (jdn_ + 1) % 7 + 1;
}
int Date::days_in_month() const {
  return empty() ? 0 : base::days_in_month(year(), month());
}

std::string Date::dtos() const {
  if (empty()) return std::string(8, ' ');
  auto [y, m, d] = from_jdn(jdn_);
  char buf[40];  // room for any three ints, so that nothing is ever cut
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", y % 10000, m, d);
  return buf;
}

std::string Date::mdy() const {
  if (empty()) return "  /  /  ";
  auto [y, m, d] = from_jdn(jdn_);
  if (y < 0 || m < 0 || d < 0 || m > 99 || d > 99) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", m, d, y % 100);
    return buf;
  }
  const int yy = y % 100;
  const char text[8] = {static_cast<char>('0' + m / 10),  static_cast<char>('0' + m % 10), '/',
                        static_cast<char>('0' + d / 10),  static_cast<char>('0' + d % 10), '/',
                        static_cast<char>('0' + yy / 10), static_cast<char>('0' + yy % 10)};
  return std::string(text, sizeof text);
}

std::string month_name(int m) {
  static constexpr std::array<const char*, 12> names{
      "January", "February", "March",     "April",   "May",      "June",
      "July",    "August",   "September", "October", "November", "December"};
  return m >= 1 && m <= 12 ? names[m - 1] : "";
}

std::string weekday_name(int wd) {
  static constexpr std::array<const char*, 7> names{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                    "Thursday", "Friday", "Saturday"};
  return wd >= 1 && wd <= 7 ? names[wd - 1] : "";
}

std::string ordinal_suffix(int day) {
  // 11 to 13 must be caught before the last digit is looked at, or 11 would become 11st.
  if (day % 100 >= 11 && day % 100 <= 13) return "th";
  switch (day % 10) {
    case 1:
      return "st";
    case 2:
      return "nd";
    case 3:
      return "rd";
    default:
      return "th";
  }
}

std::string PRINTDATE(Date d) {
  if (d.empty()) return "";
  return month_name(d.month()) + " " + std::to_string(d.day()) + ordinal_suffix(d.day()) + ", " +
         std::to_string(d.year());
}

}  // namespace base
