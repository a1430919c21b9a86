// Today's date and the passing of time.  Every pause of the program goes
// through a Clock, so tests fix the date and never sleep.
#pragma once
#include <cstdint>

#include "base/date.h"

namespace base {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual Date today() = 0;
  virtual int64_t now_ms() = 0;  // a monotonic millisecond count
  // The local time of day in seconds since midnight (0 to 86399).
  virtual int seconds_of_day() = 0;
};

class SystemClock : public Clock {
 public:
  Date today() override;
  int64_t now_ms() override;
  int seconds_of_day() override;
};

// A clock for tests: a fixed date; time moves only when told.
class FixedClock : public Clock {
 public:
  explicit FixedClock(Date d) : today_(d) {}
  Date today() override { return today_; }
  int64_t now_ms() override { return ms_; }
  // Nine in the morning, moved on by the time told to pass.
  int seconds_of_day() override { return static_cast<int>((9 * 3600 + ms_ / 1000) % 86400); }
  void set_today(Date d) { today_ = d; }
  void advance_ms(int64_t ms) { ms_ += ms; }

 private:
  Date today_;
  int64_t ms_ = 0;
};

}  // namespace base
