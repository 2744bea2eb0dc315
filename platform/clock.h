// The clock, behind a seam so tests can fix "now". Seconds since the epoch
// and their local calendar fields.
//
// Owned by the platform layer; clock() is the one the program uses.
#pragma once

#include <ctime>

namespace platform {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::time_t now() = 0;
};

class SystemClock : public Clock {
 public:
  std::time_t now() override;
};

// Answers a set time; tests move it on by hand.
class FixedClock : public Clock {
 public:
  explicit FixedClock(std::time_t when) : when_(when) {}
  std::time_t now() override { return when_; }
  void set(std::time_t when) { when_ = when; }
  void advance(std::time_t seconds) { when_ += seconds; }

 private:
  std::time_t when_;
};

// The clock the program reads: the system's unless a test set one.
Clock& clock();
// nullptr puts the system clock back. The caller keeps ownership.
void setClock(Clock* replacement);

// Local calendar fields of a time (time zone from TZ). A time the system
// cannot convert gives the fields of the epoch in UTC.
std::tm localTime(std::time_t when);
// The time of local calendar fields (tm_wday and tm_yday are ignored; the
// system decides daylight saving time). -1 when they cannot be represented.
std::time_t fromLocalTime(const std::tm& fields);

}  // namespace platform
