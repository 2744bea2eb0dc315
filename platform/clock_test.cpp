#include "platform/clock.h"

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/environment.h"

namespace platform {
namespace {

// A time zone for one test, given as a POSIX TZ rule so no zone files are
// needed.
class ScopedZone {
 public:
  explicit ScopedZone(const char* rule) : old_(getEnv("TZ")) {
    setEnv("TZ", rule);
    tzset();
  }
  ~ScopedZone() {
    if (old_)
      setEnv("TZ", *old_);
    else
      unsetEnv("TZ");
    tzset();
  }

 private:
  std::optional<std::string> old_;
};

TEST(Clock, FixedClockReplacesTheSystemClock) {
  FixedClock fixed(1700000000);
  setClock(&fixed);
  EXPECT_EQ(1700000000, clock().now());
  fixed.advance(61);
  EXPECT_EQ(1700000061, clock().now());
  setClock(nullptr);
  std::time_t system = std::time(nullptr);
  EXPECT_LE(std::abs(static_cast<long>(clock().now() - system)), 2);
}

TEST(Clock, LocalTimeFollowsTheZone) {
  static const struct {
    const char* zone;
    std::time_t when;
    int year, month, day, hour, minute, second, isDst;
  } cases[] = {
      {"UTC0", 0, 1970, 1, 1, 0, 0, 0, 0},
      {"EST5", 0, 1969, 12, 31, 19, 0, 0, 0},
      // 2024-07-01 12:00:30 UTC, summer time in Central Europe.
      {"CET-1CEST,M3.5.0,M10.5.0/3", 1719835230, 2024, 7, 1, 14, 0, 30, 1},
      // 2024-01-15 23:59:59 UTC, winter.
      {"CET-1CEST,M3.5.0,M10.5.0/3", 1705363199, 2024, 1, 16, 0, 59, 59, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.when));
    ScopedZone zone(c.zone);
    std::tm fields = localTime(c.when);
    EXPECT_EQ(c.year, fields.tm_year + 1900);
    EXPECT_EQ(c.month, fields.tm_mon + 1);
    EXPECT_EQ(c.day, fields.tm_mday);
    EXPECT_EQ(c.hour, fields.tm_hour);
    EXPECT_EQ(c.minute, fields.tm_min);
    EXPECT_EQ(c.second, fields.tm_sec);
    EXPECT_EQ(c.isDst, fields.tm_isdst > 0);
    EXPECT_EQ(c.when, fromLocalTime(fields));
    // The zone's daylight saving rule decides, not a stale flag.
    fields.tm_isdst = !fields.tm_isdst;
    EXPECT_EQ(c.when, fromLocalTime(fields));
  }
}

}  // namespace
}  // namespace platform
