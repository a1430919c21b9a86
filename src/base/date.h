// Calendar dates: a day number (the Julian day number, so that the
// memory-variable files can store it as they always have), or empty.
#pragma once
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace base {

class Date {
 public:
  Date() = default;  // the empty date

  // A real calendar date, or nullopt when the day does not exist.
  static std::optional<Date> from_ymd(int year, int month, int day);
  static Date from_julian(int32_t jdn);  // 0 gives the empty date

  // Eight digits YYYYMMDD; blanks or an impossible date give the empty date.
  static Date from_dtos(std::string_view text);
  // "mm/dd/yy" with the century window below; an impossible date gives the
  // empty date (02/30/90 is empty).
  static Date from_mdy(std::string_view text);

  bool empty() const { return jdn_ == 0; }
  int32_t julian() const { return jdn_; }
  int year() const;
  int month() const;
  int day() const;
  int weekday() const;  // 1 Sunday ... 7 Saturday
  int days_in_month() const;

  Date operator+(int days) const { return empty() ? *this : from_julian(jdn_ + days); }
  Date operator-(int days) const { return *this + (-days); }
  int operator-(Date other) const { return jdn_ - other.jdn_; }
  auto operator<=>(const Date&) const = default;

  std::string dtos() const;  // "YYYYMMDD", eight blanks when empty
  std::string mdy() const;   // "mm/dd/yy", "  /  /  " when empty

 private:
  explicit Date(int32_t jdn) : jdn_(jdn) {}
  int32_t jdn_ = 0;
};

// Two-digit years: 00-49 are 2000-2049, 50-99 are 1950-1999.
int century_year(int yy);
bool is_leap_year(int year);
int days_in_month(int year, int month);

std::string month_name(int month);      // "January"
std::string weekday_name(int weekday);  // 1 = "Sunday"
std::string ordinal_suffix(int day);    // "st", "nd", "rd", "th"
// "December 21st, 1989"; empty text for the empty date.
std::string PRINTDATE(Date d);

}  // namespace base
