/*
 * Drives TimeFilter through command-line tails, checking which packed times of day it accepts and
 * how it describes itself. The fixture pins a fixed clock at 14:30:20 and installs it as the
 * platform clock before each test, so relative switches such as N and H resolve against a known
 * moment. Teardown removes that clock again. Items carry only a packed time built from a
 * TimeOfDay, and they are judged by the filter that the base fixture builds from the parsed tail.
 */
#include "filters/time_filter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "core/argument_list.h"
#include "core/found_item.h"
#include "core/settings.h"
#include "platform/clock.h"
#include "tests/testkit/fixture.h"
#include "tests/testkit/switch_fixture.h"

namespace {

using testkit::commandLine;
using testkit::localMoment;

// An hour, minute and second for FoundItem::packTime; the tables write them in that order.
struct TimeOfDay {
  int hour;
  int minute;
  int second;
};

// "Now" is 14:30:20 local time on 13 March 2024, unless a test moves it.
class TimeFilterTest : public testkit::SwitchTest<TimeFilter> {
 protected:
  void SetUp() override {
    SwitchTest::SetUp();
    // The clock is set before any switch is parsed, because the filter reads the current time when
    // it is made (see NowIsTakenWhenTheSwitchIsMade).
    clock.set(localMoment(2024, 3, 13, 14, 30, 20));
    platform::setClock(&clock);
  }
  void TearDown() override {
    // The platform clock points at this fixture's member, so it is cleared before the fixture and
    // its clock go away.
    platform::setClock(nullptr);
    SwitchTest::TearDown();
  }

  bool accepts(const TimeOfDay& t) {
    // Only the time field is set; every other field of the item keeps its default.
    FoundItem item;
    item.time = FoundItem::packTime(t.hour, t.minute, t.second);
    return master->accepts(item);
  }

  // Zero only until SetUp moves it.
  platform::FixedClock clock{0};
};

// The expectations treat 12:00:01 as 12:00:00 under /t12 while 12:00:02 fails, so the packed time
// does not tell those two seconds apart; most times in these tables use even seconds.
TEST_F(TimeFilterTest, SelectsTimes) {
  static const struct {
    const char* tail;
    std::vector<TimeOfDay> pass;
    std::vector<TimeOfDay> fail;
  } cases[] = {
      // The default is the current minute, any second.
      {"x /t", {{14, 30, 0}, {14, 30, 58}}, {{14, 29, 58}, {14, 31, 0}, {13, 30, 0}}},
      {"x /t2N", {{14, 28, 0}, {14, 28, 58}}, {{14, 30, 0}, {14, 27, 58}}},
      {"x /tN2", {{14, 32, 10}}, {{14, 30, 10}}},
      {"x /t1N-", {{14, 29, 0}, {23, 59, 58}}, {{14, 28, 58}, {0, 0, 0}}},
      // After hours: the range runs past midnight.
      {"x /t17:00-8:00",
       {{17, 0, 0}, {23, 59, 58}, {0, 0, 0}, {8, 0, 0}},
       {{16, 59, 58}, {8, 0, 2}, {12, 0, 0}}},
      {"x /t22:-2:", {{22, 0, 0}, {23, 10, 0}, {1, 59, 58}}, {{21, 59, 58}, {3, 0, 0}}},
      {"x /t45-30",
       {{3, 45, 0}, {3, 50, 0}, {7, 5, 0}, {7, 30, 0}},
       {{3, 40, 0}, {3, 30, 2}, {3, 44, 58}}},
      // Each limit is seen through the other's mask: 15 is the hour, which
      // as an upper limit lies above minute 45, so this does not wrap.
      {"x /t45-15", {{3, 45, 0}, {14, 50, 0}}, {{15, 45, 0}, {3, 30, 0}}},
      // One hour with a later time in it does not wrap.
      {"x /t12:-12:30", {{12, 0, 0}, {12, 30, 0}}, {{11, 59, 58}, {12, 30, 2}, {13, 0, 0}}},
      {"x /t8:00-17:00", {{8, 0, 0}, {17, 0, 0}}, {{7, 59, 58}, {17, 0, 2}}},
      {"x /t-8:00", {{0, 0, 0}, {8, 0, 0}}, {{8, 0, 2}}},
      {"x /t17:00-", {{17, 0, 0}, {23, 59, 58}}, {{16, 59, 58}}},
      // Missing and wildcard parts.
      {"x /t12", {{12, 0, 0}, {12, 0, 1}}, {{12, 0, 2}, {12, 1, 0}}},
      {"x /t12:30", {{12, 30, 0}}, {{12, 30, 2}, {13, 30, 0}}},
      {"x /t12:30:01", {{12, 30, 0}, {12, 30, 1}}, {{12, 30, 2}}},
      {"x /t12:", {{12, 0, 0}, {12, 59, 58}}, {{11, 59, 58}, {13, 0, 0}}},
      {"x /t12::", {{12, 0, 0}, {12, 59, 58}}, {{13, 0, 0}}},
      {"x /t45", {{3, 45, 0}, {17, 45, 0}}, {{17, 45, 2}, {17, 44, 0}}},
      {"x /t45:30", {{1, 45, 30}, {23, 45, 30}}, {{23, 45, 32}, {23, 46, 30}}},
      {"x /t:30:", {{1, 30, 0}, {23, 30, 58}}, {{1, 31, 0}}},
      {"x /t*:15:*", {{1, 15, 0}, {23, 15, 58}}, {{1, 16, 0}}},
      {"x /tH", {{14, 0, 0}}, {{14, 30, 20}}},
      {"x /tH:M:S", {{14, 30, 20}}, {{14, 30, 22}, {15, 30, 20}}},
      {"x /tM", {{3, 30, 0}, {14, 30, 0}}, {{14, 30, 2}}},
      {"x /tM:S", {{3, 30, 20}}, {{3, 30, 22}}},
      // Zero is written "0" or "00"; other texts that read as 0 are invalid,
      // which passes nothing as a lower limit and everything as an upper one.
      {"x /t0", {{0, 0, 0}}, {{0, 0, 2}, {12, 0, 0}}},
      {"x /t00:00", {{0, 0, 0}}, {{0, 1, 0}}},
      {"x /t000", {}, {{0, 0, 0}, {23, 59, 58}}},
      {"x /t-000", {{0, 0, 0}, {23, 59, 58}}, {}},
      {"x /tX", {}, {{0, 0, 0}, {12, 0, 0}}},
      {"x /t12:H", {}, {{12, 14, 0}, {12, 0, 0}}},  // H only in the hour's place
      {"x /t12:M", {{12, 30, 0}}, {{14, 30, 0}}},
      {"x /t-", {{0, 0, 0}, {23, 59, 58}}, {}},
      {"x /t!12:", {{11, 59, 58}, {13, 0, 0}}, {{12, 15, 0}}},
      {"x /t!17:00-8:00", {{12, 0, 0}}, {{20, 0, 0}, {3, 0, 0}}},
      {"x /t8:,20:", {{8, 30, 0}, {20, 0, 0}}, {{9, 0, 0}}},
      {"x /t8:-20: /t!12:", {{8, 30, 0}, {20, 0, 0}}, {{12, 30, 0}, {21, 0, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    // Each tail must parse to a non-zero result before its times are tried; the trace names the
    // tail when an expectation fails.
    EXPECT_NE(0u, parse(c.tail));
    for (const TimeOfDay& t : c.pass)
      EXPECT_TRUE(accepts(t)) << t.hour << ":" << t.minute << ":" << t.second;
    for (const TimeOfDay& t : c.fail)
      EXPECT_FALSE(accepts(t)) << t.hour << ":" << t.minute << ":" << t.second;
  }
}

// Relative minutes are shown as resolved clock times: with now at 14:30, 325N is 870 − 325 = 545
// minutes after midnight, shown as 9:05; several switches are joined by a new line and an
// ampersand.
TEST_F(TimeFilterTest, Descriptions) {
  static const struct {
    const char* tail;
    const char* expected;
  } cases[] = {
      {"x /t", "Time: 14:30:*\n"},      {"x /t2N,N2", "Time: { 14:28:* | 14:32:* }\n"},
      {"x /t325N", "Time: 9:05:*\n"},   {"x /t17:00-8:00", "Time: 17:00:00-8:00:00\n"},
      {"x /t12", "Time: 12:00:00\n"},   {"x /t45", "Time: *:45:00\n"},
      {"x /tm", "Time: *:M:00\n"},      {"x /t45:30", "Time: *:45:30\n"},
      {"x /t12:", "Time: 12:*:*\n"},    {"x /t12:30", "Time: 12:30:00\n"},
      {"x /t:30:", "Time: *:30:*\n"},   {"x /t12::", "Time: 12:*:*\n"},
      {"x /t-12", "Time: -12:00:00\n"}, {"x /t12-", "Time: 12:00:00-\n"},
      {"x /t-", "Time: -\n"},           {"x /t!0 /t1N-", "Time: !0:00:00\n      & 14:29:*-\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    parse(c.tail);
    EXPECT_EQ(c.expected, description);
  }
}

TEST_F(TimeFilterTest, RelativeMinutesCrossMidnight) {
  // One minute short of midnight, N2 gives 23:59 plus 2 minutes = 24:01, which must show and match
  // as 0:01.
  clock.set(localMoment(2024, 3, 13, 23, 59, 40));
  parse("x /tN2");
  EXPECT_EQ("Time: 0:01:*\n", description);
  EXPECT_TRUE(accepts({0, 1, 30}));
  // The current time itself lies outside the minute two minutes later.
  EXPECT_FALSE(accepts({23, 59, 40}));
}

TEST_F(TimeFilterTest, NowIsTakenWhenTheSwitchIsMade) {
  // The filter is built directly rather than through parse, so time can pass between its
  // construction and process().
  ArgumentList args = commandLine("x /t");
  TimeFilter times(args, settings, flags);
  // An hour passes, yet the description still shows 14:30, so the moment is taken when the filter
  // is constructed, not when it is processed.
  clock.advance(3600);
  times.process();
  EXPECT_EQ("Time: 14:30:*\n", times.description());
}

}  // namespace
