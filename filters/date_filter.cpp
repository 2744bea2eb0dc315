/*
 * Reads each element of the date switch into a DateRange over packed dates or a WeekdayRange over
 * weekday numbers, and tests found items against them. parseElement takes an optional '!' and
 * splits the element at '-'. readBound then turns each side into a Bound: a two-letter weekday
 * name, else a relative date, else a written date completed to month/day/year. convertDate packs
 * month/day/year text into a value, with wildcard parts dropped from the mask, and checkDate warns
 * about written parts it could not read. The current date is captured in the constructor, so M, D,
 * Y and T all refer to that day.
 */
#include "filters/date_filter.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "core/found_item.h"
#include "core/text.h"
#include "core/warnings.h"
#include "platform/clock.h"

namespace {

// Bits of a packed date.
constexpr std::uint16_t kDayBits = 0x001F;
constexpr std::uint16_t kMonthBits = 0x01E0;
// Day in bits 0-4, month in bits 5-8, years since 1980 in bits 9-15; 12/25/2024 packs as 44*512 +
// 12*32 + 25 = 22937.
constexpr std::uint16_t kYearBits = 0xFE00;

// Relative dates further off than this lie outside every packed date
// anyway; the bound keeps the calendar arithmetic within range.
constexpr long kMaxRelativeDays = 1000000;

// True only for a one-character text equal to letter, so "MM" and "" are not markers.
bool isLetter(std::string_view text, char letter) { return text.size() == 1 && text[0] == letter; }

}  // namespace

bool DateRange::test(const FoundItem& item) {
  // A limit before every date passes every date on its side; one after
  // every date passes none (and the other way round for an upper limit).
  if (hasLower) {
    // A lower limit marked Before skips the comparison and so passes every date on that side.
    if (lowerOutside == DateOutside::After) return false;
    if (lowerOutside == DateOutside::None && value_filter_detail::below(lowerLimit_, item.date))
      return false;
  }
  if (hasUpper) {
    if (upperOutside == DateOutside::Before) return false;
    if (upperOutside == DateOutside::None && value_filter_detail::above(upperLimit_, item.date))
      return false;
  }
  return true;
}

std::uint16_t WeekdayRange::weekdayOf(std::uint16_t packedDate) {
  int day = packedDate & kDayBits;
  int month = (packedDate & kMonthBits) >> 5;
  // year is at least 1980 here and at least 1979 after the decrement below, so the sum stays
  // positive and % 7 is never negative.
  int year = 1980 + (packedDate >> 9);
  if (month < 1 || month > 12 || day == 0) return 0;
  // Sakamoto's method: day offsets of the months in a year that starts in
  // March, so the leap day falls at the end.
  static const int kMonthOffset[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (month < 3) --year;
  // Example: 12/25/2024 gives 2024 + 506 - 20 + 5 + 4 + 25 = 2544, and 2544 % 7 = 3 (Wednesday),
  // returned as 4.
  int sundayBased = (year + year / 4 - year / 100 + year / 400 + kMonthOffset[month - 1] + day) % 7;
  return static_cast<std::uint16_t>(sundayBased + 1);
}

bool WeekdayRange::test(const FoundItem& item) {
  std::uint16_t weekday = weekdayOf(item.date);
  return weekday != 0 && inRange(weekday);
}

bool WeekdayRange::inRange(std::uint16_t w) const {
  // For FR-MO the lower limit is 6 and the upper 2: 7 (SA) passes the first test, 1 (SU) the
  // second, and 4 (WE) fails both.
  if (wraps) return w >= lowerLimit_.value() || w <= upperLimit_.value();
  return Range::inRange(w);
}

DateFilter::DateFilter(ArgumentList& owner, const Settings& settings, SearchFlags& flags)
    : RangeOptionFilter(owner, 'd', settings, flags) {
  setTitle("Date: ");
  // tm_mon counts from 0, so the month is shifted to 1-12; the year stays counted from 1900.
  currentYear_ = now().tm_year;
  currentMonth_ = now().tm_mon + 1;
  currentDay_ = now().tm_mday;
}

void DateFilter::defaultArgument(std::string& argument) { argument += "T"; }

void DateFilter::parseElement(const std::string& element, std::string& elementDescription,
                              FilterList& groupList) {
  // Unlike the attribute switch, a leading '!' here is stored as negated on the whole built
  // filter.
  const bool negate = takeElementPrefix(element, elementDescription);
  const RangeText range = splitRange(elementText_);
  Bound lower;
  Bound upper;
  if (range.hasLower) {
    lower = readBound(range.lowerText);
    if (describing()) elementDescription += lower.text;
  }
  if (range.hasDash && describing()) elementDescription += "-";
  if (range.hasUpper) {
    upper = readBound(range.upperText);
    // Without a dash the upper text is not shown, so when a single value sets both bounds it
    // appears only once.
    if (describing() && range.hasDash) elementDescription += upper.text;
  }

  const bool weekdayLower = range.hasLower && lower.weekday;
  const bool weekdayUpper = range.hasUpper && upper.weekday;
  const bool dateLower = range.hasLower && !lower.weekday;
  const bool dateUpper = range.hasUpper && !upper.weekday;
  std::unique_ptr<Filter> filter;
  // Weekdays take precedence: "MO-12/25" builds a WeekdayRange with only its lower limit set, and
  // the date bound is dropped.
  if (weekdayLower || weekdayUpper) {
    auto weekdays = std::make_unique<WeekdayRange>();
    if (weekdayLower) {
      weekdays->setLowerLimit(NumValueFilter<std::uint16_t>(lower.value));
      weekdays->hasLower = true;
    }
    if (weekdayUpper) {
      weekdays->setUpperLimit(NumValueFilter<std::uint16_t>(upper.value));
      weekdays->hasUpper = true;
    }
    // Only a strictly smaller upper limit wraps; "MO-MO" stays a plain one-day range.
    weekdays->wraps = weekdayLower && weekdayUpper && upper.value < lower.value;
    filter = std::move(weekdays);
  } else if (dateLower || dateUpper) {
    auto dates = std::make_unique<DateRange>();
    if (dateLower) {
      dates->setLowerLimit(MaskedValueFilter<std::uint16_t>(lower.value, lower.mask));
      dates->hasLower = true;
      dates->lowerOutside = lower.outside;
    }
    if (dateUpper) {
      dates->setUpperLimit(MaskedValueFilter<std::uint16_t>(upper.value, upper.mask));
      dates->hasUpper = true;
      dates->upperOutside = upper.outside;
    }
    filter = std::move(dates);
  }
  if (filter == nullptr) return;
  filter->negated = negate;
  groupList.addFilter(std::move(filter));
}

DateFilter::Bound DateFilter::readBound(std::string_view text) const {
  Bound bound;
  // Only the first two characters are matched, so "MONDAY" is Monday and "NDAY" is reported as not
  // read.
  if (text.length() >= 2) {
    for (int i = 0; i < kWeekdays; ++i) {
      if (text[0] == kWeekdayNames[i][0] && text[1] == kWeekdayNames[i][1]) {
        if (text.size() > 2) warn(quoted(text.substr(2)) + " was not read.");
        bound.weekday = true;
        bound.value = static_cast<std::uint16_t>(i + 1);
        bound.text = text;
        return bound;
      }
    }
  }
  // An empty result means there was no T. A relative result is already a full month/day/year, so
  // completion and checking are skipped for it.
  bound.text = relativeDate(text);
  const bool relative = !bound.text.empty();
  if (!relative) bound.text = completeDate(text);
  convertDate(bound.text, relative, bound);
  if (!relative) checkDate(bound.text);
  return bound;
}

std::string DateFilter::relativeDate(std::string_view text) const {
  const std::size_t at = text.find(kRelative);
  if (at == std::string_view::npos) return "";
  // A T first means ahead ("T3", three days ahead); a T after the count means back ("3T", three
  // days ago).
  const std::string_view count = at == 0 ? text.substr(1) : text.substr(0, at);
  if (!count.empty()) checkNumber(count, "0 days (today)");
  if (at != 0 && at + 1 < text.size()) warn(quoted(text.substr(at + 1)) + " was not read.");
  // Bound the count before negating it: the most negative long has no
  // positive counterpart.
  long days = std::clamp(at == 0 ? readLong(text.substr(1)) : readLong(text.substr(0, at)),
                         -kMaxRelativeDays, kMaxRelativeDays);
  if (at != 0) days = -days;
  // Count calendar days from noon today rather than multiples of 24 hours,
  // so a day of 23 or 25 hours (a daylight saving change) cannot land the
  // result on the wrong date.
  std::tm day = now();
  day.tm_mday += static_cast<int>(days);
  day.tm_hour = 12;
  day.tm_min = 0;
  day.tm_sec = 0;
  std::time_t when = platform::fromLocalTime(day);
  // A result of -1 is taken as failure, and the fallback steps whole 86400-second days from now
  // instead.
  if (when == -1) when = nowSeconds() + static_cast<std::time_t>(days) * kDaySeconds;
  const std::tm fields = platform::localTime(when);
  // The year is tm_year, counted from 1900, so 2024 appears as 124 here and in the description;
  // readBound passes yearFrom1900 to match.
  return std::to_string(fields.tm_mon + 1) + kSeparator + std::to_string(fields.tm_mday) +
         kSeparator + std::to_string(fields.tm_year);
}

std::string DateFilter::completeDate(std::string_view text) const {
  const std::string written(text);
  const std::string wildcard(1, kWildcard);
  const std::string month(1, kCurrentMonth);
  const std::string day(1, kCurrentDay);
  const std::string year(1, kCurrentYear);
  const std::string slash(1, kSeparator);
  const auto slashes = std::count(text.begin(), text.end(), kSeparator);

  if (slashes == 0) {
    if (isLetter(text, kCurrentYear) || readLong(text) > kLastDay)
      return wildcard + slash + wildcard + slash + written;
    if (isLetter(text, kCurrentMonth)) return month + slash + wildcard + slash + year;
    return month + slash + written + slash + year;
  }
  if (slashes == 1) {
    const std::size_t at = written.find(kSeparator);
    const std::string a = written.substr(0, at);
    const std::string b = written.substr(at + 1);
    if (isLetter(a, kCurrentDay) || readLong(a) > kLastMonth) return month + slash + written;
    if (isLetter(b, kCurrentYear) || readLong(b) > kLastDay)
      return (a.empty() ? wildcard : a) + slash + wildcard + slash + b;
    return written + slash + year;
  }
  // Three parts: an empty month, year or day takes the current one, so "//" becomes "M//", then
  // "M//Y", then "M/D/Y".
  std::string completed = written;
  if (completed.front() == kSeparator) completed = month + completed;
  if (completed.back() == kSeparator) completed += year;
  const std::size_t first = completed.find(kSeparator);
  if (completed[first + 1] == kSeparator) completed.insert(first + 1, day);
  return completed;
}

void DateFilter::convertDate(std::string_view written, bool yearFrom1900, Bound& bound) const {
  const std::size_t first = written.find(kSeparator);
  const std::size_t last = written.rfind(kSeparator);
  const std::string_view monthText = written.substr(0, first);
  const std::string_view dayText = written.substr(first + 1, last - first - 1);
  const std::string_view yearText = written.substr(last + 1);

  // An invalid part stops here: the value keeps every bit set, the mask
  // what was cleared before.
  long month = 0;
  if (isLetter(monthText, kWildcard)) {
    bound.mask &= static_cast<std::uint16_t>(~kMonthBits);
  } else if (isLetter(monthText, kCurrentMonth)) {
    month = currentMonth_;
  } else if ((month = readLong(monthText)) == 0) {
    return;
  }
  long day = 0;
  if (isLetter(dayText, kWildcard)) {
    bound.mask &= static_cast<std::uint16_t>(~kDayBits);
  } else if (isLetter(dayText, kCurrentDay)) {
    day = currentDay_;
  } else if ((day = readLong(dayText)) == 0) {
    return;
  }
  long year = 0;
  if (isLetter(yearText, kWildcard)) {
    bound.mask &= static_cast<std::uint16_t>(~kYearBits);
  } else {
    if (isLetter(yearText, kCurrentYear)) {
      // currentYear_ counts from 1900, so 124 becomes 2024.
      year = kCenturyBase + currentYear_;
    } else if (yearFrom1900) {
      year = kCenturyBase + readLong(yearText);
    } else {
      year = fullYear(yearText);
      if (year == 0) return;
    }
    // A year the packed date cannot hold lies before or after every date,
    // rather than wrapping round into the range.
    if (year < kFirstYear || year > kLastYear) {
      bound.outside = year < kFirstYear ? DateOutside::Before : DateOutside::After;
      year = year < kFirstYear ? kFirstYear : kLastYear;
    }
    year -= kFirstYear;
  }
  // A wildcard part packs as 0 here, but its bits were already removed from the mask, so the 0
  // never takes part in comparisons.
  bound.value = static_cast<std::uint16_t>((month & 15) * 32 + (day & 31) + (year & 127) * 512);
}

void DateFilter::checkDate(std::string_view written) const {
  const std::size_t first = written.find(kSeparator);
  const std::size_t last = written.rfind(kSeparator);
  const std::string_view parts[] = {written.substr(0, first),
                                    written.substr(first + 1, last - first - 1),
                                    written.substr(last + 1)};
  const char current[] = {kCurrentMonth, kCurrentDay, kCurrentYear};
  // The 0 for the year turns off the range check; years outside the packed range are handled by
  // convertDate as before or after every date.
  const long largest[] = {kLastMonth, kLastDay, 0};
  const char* names[] = {"month", "day", "year"};
  for (int i = 0; i < 3; ++i) {
    const std::string_view part = parts[i];
    // Each problem found returns at once, so a date yields at most one warning.
    if (isLetter(part, kWildcard) || isLetter(part, current[i])) continue;
    const std::size_t length = numberLength(part);
    if (length == 0) {
      warn(quoted(part) + " holds no number: as a " + names[i] +
           " it makes the date invalid. Dates are written month/day/year.");
      return;
    }
    if (length < part.size()) {
      warn(quoted(part.substr(length)) +
           " was not read. Dates are written month/day/year; \"-\" separates the ends of "
           "a range.");
      return;
    }
    const long n = readLong(part);
    if (largest[i] != 0 && (n < 1 || n > largest[i])) {
      warn(quoted(part) + " is no " + names[i] + " (1-" + std::to_string(largest[i]) +
           "). Dates are written month/day/year.");
      return;
    }
  }
}

long DateFilter::fullYear(std::string_view text) {
  // Years are printed with two digits, so two digits read back as the
  // years the packed date holds: 0-79 are 2000-2079, 80-99 1980-1999.
  // Three digits count from 1900 (100 is 2000); four are the year itself.
  if (text.empty() || text[0] < '0' || text[0] > '9') return 0;
  const long number = readLong(text);
  // Single digits land here too, so "5" is 2005; "99" falls to the next line and is 1999.
  if (number < 80) return 2000 + number;
  if (number < 1000) return kCenturyBase + number;
  return number;
}
