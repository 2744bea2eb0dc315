/*
 * Checks DateFilter through the SwitchTest fixture: each case parses a command-line tail, then
 * hands FoundItems carrying only a packed date to the master list and compares the verdict or the
 * description text. A FixedClock installed with platform::setClock supplies "now", so relative
 * forms such as 3T resolve against a known day. The fixture clears that hook in TearDown so later
 * tests read the real clock. A second fixture switches TZ to a zone with daylight saving time to
 * show that day offsets count calendar days. The last test calls WeekdayRange::weekdayOf directly,
 * on real and damaged packed dates.
 */
#include "filters/date_filter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/argument_list.h"
#include "core/found_item.h"
#include "core/settings.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "tests/testkit/fixture.h"
#include "tests/testkit/switch_fixture.h"

namespace {

using testkit::commandLine;
using testkit::localMoment;

// A calendar date in full years; FoundItem::packDate turns it into the packed form an item
// carries.
struct Day {
  int year;
  int month;
  int day;
};

// "Now" is Wednesday 13 March 2024, 14:30 local time, unless a test moves it.
class DateFilterTest : public testkit::SwitchTest<DateFilter> {
 protected:
  void SetUp() override {
    SwitchTest::SetUp();
    // Set before any tail is parsed, because the switch reads the clock when it is made (see
    // NowIsTakenWhenTheSwitchIsMade); moving it afterwards would not move an already parsed T.
    clock.set(localMoment(2024, 3, 13, 14, 30));
    platform::setClock(&clock);
  }
  void TearDown() override {
    // The installed clock is a member of this fixture and dies with it, so the hook must be
    // cleared before the next test runs.
    platform::setClock(nullptr);
    SwitchTest::TearDown();
  }

  // Only the date field is set, so the verdict rests on the date switches alone.
  bool accepts(std::uint16_t packedDate) {
    FoundItem item;
    item.date = packedDate;
    return master->accepts(item);
  }
  bool accepts(const Day& d) { return accepts(FoundItem::packDate(d.year, d.month, d.day)); }

  // Starts at 0 and gets its real value in SetUp; a test that needs another now calls set or
  // advance before it parses.
  platform::FixedClock clock{0};
};

// Forms covered: relative days (3T back from today, T3 forward), M/D/Y with missing or * parts,
// weekday names, ! for negation, - for ranges, commas for alternatives, and separate switches that
// must all pass.
TEST_F(DateFilterTest, SelectsDates) {
  // An empty pass or fail list means the case checks only one direction.
  static const struct {
    const char* tail;
    std::vector<Day> pass;
    std::vector<Day> fail;
  } cases[] = {
      // The default is today.
      {"x /d", {{2024, 3, 13}}, {{2024, 3, 12}, {2024, 3, 14}, {2023, 3, 13}}},
      {"x /dT", {{2024, 3, 13}}, {{2024, 3, 12}}},
      {"x /d!T", {{2024, 3, 12}, {1980, 1, 1}}, {{2024, 3, 13}}},
      {"x /d3T", {{2024, 3, 10}}, {{2024, 3, 13}, {2024, 3, 16}}},
      {"x /dT3", {{2024, 3, 16}}, {{2024, 3, 10}}},
      {"x /d3T-T", {{2024, 3, 10}, {2024, 3, 13}}, {{2024, 3, 9}, {2024, 3, 14}}},
      {"x /d400T", {{2023, 2, 7}}, {{2024, 2, 7}}},
      {"x /d-1/1/85", {{1980, 1, 1}, {1985, 1, 1}}, {{1985, 1, 2}, {2024, 3, 13}}},
      {"x /d1/1/85-", {{1985, 1, 1}, {2107, 12, 31}}, {{1984, 12, 31}}},
      // Missing and wildcard parts.
      {"x /d12/25/*", {{1999, 12, 25}, {2030, 12, 25}}, {{1999, 12, 24}, {1999, 11, 25}}},
      {"x /d12/*/95", {{1995, 12, 1}, {1995, 12, 31}}, {{1995, 11, 30}, {1996, 12, 1}}},
      {"x /d95", {{1995, 1, 1}, {1995, 12, 31}}, {{1994, 12, 31}, {1996, 1, 1}}},
      {"x /dM", {{2024, 3, 1}, {2024, 3, 31}}, {{2024, 4, 1}, {2023, 3, 13}}},
      {"x /d15", {{2024, 3, 15}}, {{2024, 4, 15}, {2023, 3, 15}}},
      {"x /dD", {{2024, 3, 13}}, {{2024, 3, 14}}},
      {"x /d*", {{2024, 3, 1}, {2024, 3, 31}}, {{2024, 2, 29}, {2023, 3, 1}}},
      {"x /d3/15", {{2024, 3, 15}}, {{2023, 3, 15}}},
      {"x /d20/3", {{2003, 3, 20}}, {{2024, 3, 20}, {1983, 3, 20}}},  // a day, then a year
      {"x /dD/95", {{1995, 3, 13}}, {{2024, 3, 13}}},
      {"x /d6/95", {{1995, 6, 1}, {1995, 6, 30}}, {{1995, 7, 1}}},
      {"x /d/95", {{1995, 1, 1}, {1995, 12, 31}}, {{1996, 1, 1}}},
      {"x /d6/Y", {{2024, 6, 1}, {2024, 6, 30}}, {{2023, 6, 1}}},
      {"x /d//95", {{1995, 3, 13}}, {{1995, 3, 14}}},
      {"x /d3//", {{2024, 3, 13}}, {{2024, 3, 12}}},
      {"x /d/1/", {{2024, 3, 1}}, {{2024, 4, 1}}},
      // Year forms: in full, from 1900, two digits as printed.
      {"x /d7/4/1985", {{1985, 7, 4}}, {{2005, 7, 4}}},
      {"x /d7/4/2005", {{2005, 7, 4}}, {{1985, 7, 4}}},
      {"x /d7/4/105", {{2005, 7, 4}}, {{1985, 7, 4}}},
      {"x /d7/4/5", {{2005, 7, 4}}, {{1985, 7, 4}}},
      // Dates do not wrap.
      {"x /d1/1/90-1/1/85", {}, {{1985, 1, 1}, {1987, 6, 1}, {1990, 1, 1}}},
      // An invalid bound passes nothing as a lower limit, all as an upper one.
      {"x /d0/1/95", {}, {{1995, 1, 1}, {2107, 12, 31}, {1980, 1, 1}}},
      {"x /d-0/1/95", {{1980, 1, 1}, {2107, 12, 31}}, {}},
      {"x /d*/0/95", {}, {{1995, 1, 1}, {2107, 12, 31}}},
      {"x /d1/1/00-", {{2000, 1, 1}, {2107, 12, 31}}, {{1999, 12, 31}}},
      // Weekdays: 15 March 2024 is a Friday.
      {"x /dWe", {{2024, 3, 13}, {1985, 1, 2}}, {{2024, 3, 12}, {2024, 3, 14}}},
      {"x /dWEDNESDAY", {{2024, 3, 20}}, {{2024, 3, 21}}},
      {"x /dFR-MO",
       {{2024, 3, 15}, {2024, 3, 16}, {2024, 3, 17}, {2024, 3, 18}},
       {{2024, 3, 19}, {2024, 3, 20}, {2024, 3, 21}}},
      {"x /dMO-FR", {{2024, 3, 18}, {2024, 3, 20}, {2024, 3, 22}}, {{2024, 3, 16}, {2024, 3, 17}}},
      {"x /dTH-", {{2024, 3, 14}, {2024, 3, 16}}, {{2024, 3, 17}, {2024, 3, 13}}},
      {"x /d!SA-SU", {{2024, 3, 18}}, {{2024, 3, 16}, {2024, 3, 17}}},
      // A date bound beside a weekday bound is dropped.
      {"x /dFR-1/1/85", {{2024, 3, 15}, {2024, 3, 16}}, {{2024, 3, 14}, {1985, 1, 1}}},
      // Last week's Wednesday: ANDed switches.
      {"x /d6T-T /dWe", {{2024, 3, 13}}, {{2024, 3, 6}, {2024, 3, 12}, {2024, 3, 7}}},
      {"x /dT,95", {{2024, 3, 13}, {1995, 5, 5}}, {{2024, 3, 12}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    // A zero would mean the tail built no date group at all.
    EXPECT_NE(0u, parse(c.tail));
    for (const Day& d : c.pass) EXPECT_TRUE(accepts(d)) << d.month << "/" << d.day << "/" << d.year;
    for (const Day& d : c.fail)
      EXPECT_FALSE(accepts(d)) << d.month << "/" << d.day << "/" << d.year;
  }
}

// Every year the found lines print (two digits) reads back as itself; a
// year the packed date cannot hold lies before or after every date and
// never wraps round into the range.
TEST_F(DateFilterTest, ReadsYearsAsPrintedAndNeverWraps) {
  // The full year each text must mean: one or two digits put 80–99 in the 1900s and 00–79 in the
  // 2000s, three digits count from 1900, and four are taken as written.
  static const struct {
    const char* year;
    int full;
  } years[] = {{"26", 2026},  {"06", 2006},   {"6", 2006},    {"00", 2000},
               {"79", 2079},  {"80", 1980},   {"99", 1999},   {"100", 2000},
               {"126", 2026}, {"2026", 2026}, {"1980", 1980}, {"2107", 2107}};
  for (const auto& y : years) {
    SCOPED_TRACE(y.year);
    // Only 7/4 of that year is named, so the same day in any other year must fail.
    parse(std::string("x /d7/4/") + y.year);
    EXPECT_TRUE(accepts(Day{y.full, 7, 4}));
    for (int other : {y.full - 20, y.full - 1, y.full + 1, y.full + 20}) {
      // Neighbours outside 1980–2107 cannot be packed and are skipped; for "1980", 1960 and 1979
      // drop out and only 1981 and 2000 are tried.
      if (other >= 1980 && other <= 2107) {
        EXPECT_FALSE(accepts(Day{other, 7, 4})) << other;
      }
    }
  }
  // Spread from the first to the last day a packed date holds, so a bound beyond either end shows
  // up as all or nothing.
  const std::vector<Day> extremes = {{1980, 1, 1}, {2000, 6, 15}, {2059, 1, 1}, {2107, 12, 31}};
  // A lower bound before 1980 or an upper bound after 2107 passes every extreme, while the
  // reverse, or an exact date outside the range, passes none.
  static const struct {
    const char* tail;
    bool passesAll;  // else passes none
  } outside[] = {
      {"x /d-1/1/1979", false},
      {"x /d1/1/1979", false},
      {"x /d1/1/1979-", true},
      {"x /d1/1/2108-", false},
      {"x /d*/*/2108", false},
      {"x /d-12/31/2108", true},
      {"x /d1/1/1979-1/1/2108", true},
      {"x /d1/1/2108-1/1/1979", false},
      {"x /d1/1/9999-", false},
      {"x /d1/1/1000-", true},
      // Relative dates further off than the packed dates reach, with counts
      // that saturate instead of overflowing when negated.
      {"x /d-99999999999999999999T", false},
      {"x /d99999999999999999999T-", true},
      {"x /dT99999999999999999999-", false},
      {"x /d-T99999999999999999999", true},
  };
  for (const auto& c : outside) {
    SCOPED_TRACE(c.tail);
    parse(c.tail);
    for (const Day& d : extremes) EXPECT_EQ(c.passesAll, accepts(d)) << d.year;
  }
}

// "/d-" has neither bound, so nothing is built and the master list stays empty; beside another
// element, the empty one is dropped and only 15 remains.
TEST_F(DateFilterTest, ElementWithoutBoundsBuildsNothing) {
  EXPECT_EQ(0u, parse("x /d-"));
  EXPECT_EQ(0u, master->count());
  EXPECT_EQ(1u, parse("x /d-,15"));
  EXPECT_EQ("Date: M/15/Y\n", description);
}

// Relative dates print resolved against now, with years counted from 1900 (2024 prints as 124);
// parts taken from today print as M, D or Y, and open parts print as *.
TEST_F(DateFilterTest, Descriptions) {
  static const struct {
    const char* tail;
    const char* expected;
  } cases[] = {
      {"x /d", "Date: 3/13/124\n"},
      {"x /d3T,T3", "Date: { 3/10/124 | 3/16/124 }\n"},
      {"x /d!3T-T", "Date: !3/10/124-3/13/124\n"},
      {"x /d15", "Date: M/15/Y\n"},
      {"x /d95", "Date: */*/95\n"},
      {"x /dm", "Date: M/*/Y\n"},
      {"x /d*", "Date: M/*/Y\n"},
      {"x /d3/15", "Date: 3/15/Y\n"},
      {"x /d20/3", "Date: M/20/3\n"},
      {"x /d6/95", "Date: 6/*/95\n"},
      {"x /d/95", "Date: */*/95\n"},
      {"x /d//95", "Date: M/D/95\n"},
      {"x /d3//", "Date: 3/D/Y\n"},
      {"x /d12/25/*", "Date: 12/25/*\n"},
      {"x /d-1/1/85", "Date: -1/1/85\n"},
      {"x /d1/1/85-", "Date: 1/1/85-\n"},
      {"x /dfr-mo", "Date: FR-MO\n"},
      {"x /d!We /d1/1/2000-", "Date: !WE\n      & 1/1/2000-\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    parse(c.tail);
    EXPECT_EQ(c.expected, description);
  }
}

// From 2 January, 3T steps back into the previous year and T30 forward into February, both in the
// description and in matching.
TEST_F(DateFilterTest, RelativeDatesCrossYears) {
  clock.set(localMoment(2024, 1, 2, 9, 0));
  parse("x /d3T,T30");
  EXPECT_EQ("Date: { 12/30/123 | 2/1/124 }\n", description);
  EXPECT_TRUE(accepts(Day{2023, 12, 30}));
  EXPECT_TRUE(accepts(Day{2024, 2, 1}));
  // The same month and day a year later fails, so 12/30 carries a resolved year and not an open
  // one.
  EXPECT_FALSE(accepts(Day{2024, 12, 30}));
}

TEST_F(DateFilterTest, NowIsTakenWhenTheSwitchIsMade) {
  ArgumentList args = commandLine("x /dT");
  DateFilter dates(args, settings, flags);
  // Five days in seconds; the description still shows 13 March, the day the switch was
  // constructed.
  clock.advance(std::time_t{5} * 86400);
  dates.process();
  EXPECT_EQ("Date: 3/13/124\n", dates.description());
}

// Runs in a zone with daylight saving time and puts the previous zone back.
class DateFilterDaylightSaving : public ::testing::Test {
 protected:
  void SetUp() override {
    // Kept so TearDown can restore the previous zone, or unset TZ when there was none.
    savedZone = platform::getEnv("TZ");
    // A POSIX TZ rule with daylight saving time; the test below checks that 10 March 2024 has 23
    // hours in it.
    platform::setEnv("TZ", "EST5EDT,M3.2.0,M11.1.0");
    localMoment(2000, 1, 1, 0, 0);  // converting local time reloads the zone
    platform::setClock(&clock);
  }
  void TearDown() override {
    platform::setClock(nullptr);
    if (savedZone) {
      platform::setEnv("TZ", *savedZone);
    } else {
      platform::unsetEnv("TZ");
    }
    // Converting a local time again makes the restored zone take effect before other tests run.
    localMoment(2000, 1, 1, 0, 0);
  }

  // Builds a DateFilter on its own, outside any master list, so each call resolves relative days
  // against the clock as it stands at that moment.
  std::string describe(const std::string& tail) {
    ArgumentList args = commandLine(tail);
    DateFilter dates(args, settings, flags);
    dates.process();
    return dates.description();
  }

  // Empty when TZ was unset at SetUp.
  std::optional<std::string> savedZone;
  Settings settings;
  SearchFlags flags;
  platform::FixedClock clock{0};
};

TEST_F(DateFilterDaylightSaving, RelativeDaysCountCalendarDays) {
  // 10 March 2024 has 23 hours in this zone, so 24 hours before 00:30 on
  // the 11th is still the 9th, and 24 hours after 23:30 on the 9th is
  // already the 11th.
  ASSERT_EQ(23 * 3600, localMoment(2024, 3, 11, 0, 0) - localMoment(2024, 3, 10, 0, 0))
      << "the zone did not take effect";
  clock.set(localMoment(2024, 3, 11, 0, 30));
  EXPECT_EQ("Date: 3/10/124\n", describe("x /d1T"));
  clock.set(localMoment(2024, 3, 9, 23, 30));
  EXPECT_EQ("Date: 3/10/124\n", describe("x /dT1"));
}

// weekdayOf numbers Sunday 1 through Saturday 7, as 17 and 16 March 2024 show, and returns 0 for a
// date that has no weekday.
TEST(DateFilterWeekday, OfPackedDates) {
  static const struct {
    Day date;
    std::uint16_t weekday;
  } cases[] = {
      {{1980, 1, 1}, 3},                       // a Tuesday
      {{2000, 2, 29}, 3},                      // leap day of a year divisible by 400
      {{2000, 3, 1}, 4},  {{2100, 2, 28}, 1},  // 2100 is no leap year: 1 March is a Monday
      {{2100, 3, 1}, 2},  {{2024, 3, 16}, 7}, {{2024, 3, 17}, 1}, {{2107, 12, 31}, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.date.year) + "-" + std::to_string(c.date.month) + "-" +
                 std::to_string(c.date.day));
    EXPECT_EQ(c.weekday,
              WeekdayRange::weekdayOf(FoundItem::packDate(c.date.year, c.date.month, c.date.day)));
  }
  // Damaged entries have no weekday and pass no weekday range.
  const std::uint16_t noMonth = (44 << 9) | 5;
  // Built with the same shifts as noMonth: month13 puts 13 in the field that holds 3 in noDay, and
  // noDay leaves everything below shift 5 at zero.
  const std::uint16_t month13 = (44 << 9) | (13 << 5) | 5;
  const std::uint16_t noDay = (44 << 9) | (3 << 5);
  EXPECT_EQ(0, WeekdayRange::weekdayOf(noMonth));
  EXPECT_EQ(0, WeekdayRange::weekdayOf(month13));
  EXPECT_EQ(0, WeekdayRange::weekdayOf(noDay));
  // Only an upper bound of 7 (Saturday): a plain comparison would let 0 through, so the checks
  // below show that damaged dates are refused outright.
  WeekdayRange upToSaturday;
  upToSaturday.hasUpper = true;
  upToSaturday.setUpperLimit(NumValueFilter<std::uint16_t>(7));
  FoundItem item;
  for (std::uint16_t damaged : {noMonth, month13, noDay}) {
    item.date = damaged;
    EXPECT_FALSE(upToSaturday.accepts(item)) << damaged;
  }
}

}  // namespace
