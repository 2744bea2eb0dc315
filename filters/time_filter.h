// The time switch /t[!]TimeRangeStr: keeps entries whose modification time
// of day lies in one of the given ranges, on any date. A bound is a time
// hh:mm:ss (parts may be "*" for any, or H, M, S for the current one, and
// missing parts are completed) or a minute relative to now ("N", "2N" two
// minutes ago, "N2" two minutes ahead). A range whose end lies before its
// start runs past midnight ("17:00-8:00"). Times have the 2-second
// resolution of the packed time.
//
// - TimeRange: a range of packed times with masked limits (a "*" part drops
//   out of the comparison) and the wrap rule.
// - TimeFilter ('t'): the switch; default "N" (the current minute). "Now"
//   is the moment the switch object was made.
//
// Ownership follows OptionFilter (filters/option_filter.h): the master list
// owns the ranges once it has taken the switch's list with addList.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "filters/option_filter.h"
#include "filters/value_filter.h"

class TimeRange : public Range<MaskedValueFilter<std::uint16_t>, std::uint16_t> {
 public:
  // Passes when the item's packed time is in range.
  bool test(const FoundItem& item) override;
  // With wraps set, t passes when it is not below the lower limit or not
  // above the upper one; otherwise as a plain range. Each limit masks t.
  bool inRange(std::uint16_t t) const override;

  bool wraps = false;
};

class TimeFilter : public RangeOptionFilter {
 public:
  TimeFilter(ArgumentList& owner, const Settings& settings, SearchFlags& flags);

  void defaultArgument(std::string& argument) override;
  // Builds one TimeRange from "[!]Min-Max", "[!]Value", "[!]-Max" or
  // "[!]Min-" ("-" alone passes every time). The description shows each
  // bound completed to hour:minute:second, a relative one as the minute it
  // stands for ("9:05:*").
  void parseElement(const std::string& element, std::string& elementDescription,
                    FilterList& groupList) override;

  // One bound as read.
  struct Bound {
    // The packed time; all bits set when the bound is invalid.
    std::uint16_t value = 0xFFFF;
    // The bits that take part in comparisons.
    std::uint16_t mask = 0xFFFF;
    // The bound completed to hour:minute:second, for the description.
    std::string text;
  };
  Bound readBound(std::string_view text) const;

 private:
  // "h:mm:*" of a relative bound, or empty when the bound is not relative.
  std::string relativeTime(std::string_view text) const;
  // Completes a time written with fewer than three parts.
  std::string completeTime(std::string_view text) const;
  // Converts hour:minute:second into the bound's packed value and mask.
  void convertTime(std::string_view text, Bound& bound) const;
  // Warns of a part of a completed hh:mm:ss that is not all read, holds no
  // number, or lies outside its range.
  void checkTime(std::string_view written) const;

  // The vocabulary of time bounds.
  static constexpr char kSeparator = ':';
  static constexpr char kWildcard = '*';
  static constexpr char kCurrentHour = 'H';
  static constexpr char kCurrentMinute = 'M';
  static constexpr char kCurrentSecond = 'S';
  static constexpr char kRelative = 'N';
  static constexpr long kLastHour = 23;
  static constexpr long kMinuteSeconds = 60;

  // Now, from the moment the switch object was made.
  int currentHour_;
  int currentMinute_;
  int currentSecond_;
};
