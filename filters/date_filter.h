// The date switch /d[!]DateRangeStr: keeps entries whose modification date
// lies in one of the given ranges. A bound is a date month/day/year (parts
// may be "*" for any, or M, D, Y for the current one, and missing parts are
// completed), a date relative to today ("T", "3T" three days ago, "T3"
// three days ahead), or a day of the week ("SU" ... "SA"). A year of one or
// two digits is 2000-2079 (0-79) or 1980-1999 (80-99), so a date as the
// program prints it reads back as itself; one outside 1980-2107 lies before
// or after every date.
//
// - DateRange: a range of packed dates; each limit's mask drops the parts
//   given as "*", so "12/25/*" is Christmas of any year.
// - WeekdayRange: a range of weekday numbers (1 = Sunday ... 7 = Saturday)
//   that may run past Saturday ("FR-MO" wraps).
// - DateFilter ('d'): the switch; default "T" (today). "Today" is the day
//   the switch object was made.
//
// Ownership follows OptionFilter (filters/option_filter.h): the master list
// owns the ranges once it has taken the switch's list with addList.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "filters/option_filter.h"
#include "filters/value_filter.h"

// Where a date bound lies when its year is one the packed date cannot hold
// (before 1980 or after 2107): before or after every date.
enum class DateOutside { None, Before, After };

class DateRange : public Range<MaskedValueFilter<std::uint16_t>, std::uint16_t> {
 public:
  // Passes when the item's packed date is in range, each limit's mask
  // applied to it first. A limit before every date passes every date on
  // its side, and none on the other; so does one after every date.
  bool test(const FoundItem& item) override;

  DateOutside lowerOutside = DateOutside::None;
  DateOutside upperOutside = DateOutside::None;
};

class WeekdayRange : public Range<NumValueFilter<std::uint16_t>, std::uint16_t> {
 public:
  // Passes when the weekday of the item's date is in range. A date whose
  // month or day field is damaged has no weekday and fails.
  bool test(const FoundItem& item) override;
  // With wraps set, w passes when it is at or after the lower limit or at
  // or before the upper limit; otherwise as a plain range.
  bool inRange(std::uint16_t w) const override;

  // The weekday of a packed date (Gregorian calendar), 1 = Sunday ...
  // 7 = Saturday; 0 when the month is not 1 to 12 or the day is 0.
  static std::uint16_t weekdayOf(std::uint16_t packedDate);

  // Both limits given and the upper one before the lower one.
  bool wraps = false;
};

class DateFilter : public RangeOptionFilter {
 public:
  DateFilter(ArgumentList& owner, const Settings& settings, SearchFlags& flags);

  void defaultArgument(std::string& argument) override;
  // Builds at most one DateRange or WeekdayRange from "[!]Min-Max",
  // "[!]Value", "[!]-Max" or "[!]Min-". A weekday bound makes the element a
  // weekday range (a date bound beside it is dropped); an element without
  // any bound ("-") builds nothing. The description shows each bound as it
  // was read: a date completed to month/day/year, a relative date as the
  // date it stands for (year counted from 1900).
  void parseElement(const std::string& element, std::string& elementDescription,
                    FilterList& groupList) override;

  // One bound as read.
  struct Bound {
    bool weekday = false;
    // A weekday number, or a packed date; all bits set when the date is
    // invalid (a month, day or year of 0).
    std::uint16_t value = 0xFFFF;
    // For a date: the bits that take part in comparisons.
    std::uint16_t mask = 0xFFFF;
    // The bound as read, for the description.
    std::string text;
    // A year before 1980 or after 2107.
    DateOutside outside = DateOutside::None;
  };
  Bound readBound(std::string_view text) const;

 private:
  // The text of a relative date, month/day/year with the year counted from
  // 1900, or empty when the bound is not relative.
  std::string relativeDate(std::string_view text) const;
  // Completes a date written with fewer than three parts to month/day/year.
  std::string completeDate(std::string_view text) const;
  // Converts month/day/year into the bound's packed value and mask; the
  // year of a relative date is counted from 1900.
  void convertDate(std::string_view text, bool yearFrom1900, Bound& bound) const;
  // The full year a written year stands for: one or two digits 0-79 are
  // 2000-2079 and 80-99 1980-1999, three digits count from 1900, four are
  // the year; 0 when the text does not start with a digit.
  static long fullYear(std::string_view text);
  // Warns of a part of a written month/day/year that is not all read, holds
  // no number, or lies outside its range.
  void checkDate(std::string_view written) const;

  // The vocabulary of date bounds.
  static constexpr char kSeparator = '/';
  static constexpr char kWildcard = '*';
  static constexpr char kCurrentMonth = 'M';
  static constexpr char kCurrentDay = 'D';
  static constexpr char kCurrentYear = 'Y';
  static constexpr char kRelative = 'T';
  static constexpr long kLastMonth = 12;
  static constexpr long kLastDay = 31;
  static constexpr long kDaySeconds = 86400;
  // The years a packed date holds, and the base of years counted from 1900.
  static constexpr long kFirstYear = 1980;
  static constexpr long kLastYear = 2107;
  static constexpr long kCenturyBase = 1900;
  static constexpr int kWeekdays = 7;
  static constexpr const char* kWeekdayNames[kWeekdays] = {"SU", "MO", "TU", "WE",
                                                           "TH", "FR", "SA"};

  // Today, from the moment the switch object was made.
  int currentYear_;  // counted from 1900
  int currentMonth_;
  int currentDay_;
};
