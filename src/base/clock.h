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
};

class SystemClock : public Clock {
 public:
  Date today() override;
  int64_t now_ms() override;
};

// A clock for tests: a fixed date; time moves only when told.
class FixedClock : public Clock {
 public:
  explicit FixedClock(Date d) : today_(d) {}
  Date today() override { return today_; }
  int64_t now_ms() override { return ms_; }
  void set_today(Date d) { today_ = d; }
  void advance_ms(int64_t ms) { ms_ += ms; }

 private:
  Date today_;
  int64_t ms_ = 0;
};

}  // namespace base
