/*
 * Reads each element of the time switch into a TimeRange and tests an item's packed time against
 * it. readBound turns one bound into a Bound: relativeTime handles the "N" forms, otherwise
 * completeTime pads the text to hour:minute:second, then convertTime packs it into 16 bits with a
 * mask that drops wildcard parts, and checkTime only warns. parseElement joins two bounds, decides
 * whether the range wraps past midnight, and adds the TimeRange to the group list. The hour,
 * minute and second taken in the constructor serve the H, M and S parts of every element.
 */
#include "filters/time_filter.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "core/found_item.h"
#include "core/text.h"
#include "core/warnings.h"
#include "platform/clock.h"

namespace {

// Bits of a packed time.
constexpr std::uint16_t kSecondBits = 0x001F;
// The hour sits in bits 11-15, the minute in bits 5-10 and half the second in bits 0-4, so
// 17:30:10 packs to 17*2048 + 30*32 + 5 = 35781.
constexpr std::uint16_t kMinuteBits = 0x07E0;
constexpr std::uint16_t kHourBits = 0xF800;

// Far enough for any time of day; keeps the clock arithmetic in range.
constexpr long kMaxRelativeMinutes = 1000000000;

// True only for a one-character text, so "HH" or "**" is not read as the letter.
bool isLetter(std::string_view text, char letter) { return text.size() == 1 && text[0] == letter; }

}  // namespace

bool TimeRange::test(const FoundItem& item) { return inRange(item.time); }

bool TimeRange::inRange(std::uint16_t t) const {
  // A wrapping range joins the limits with or: for 17:00-8:00, 20:00 passes by the lower limit,
  // 6:00 by the upper one, and 12:00 by neither.
  if (wraps) return !lowerLimit_.isBelow(t) || !upperLimit_.isAbove(t);
  return Range::inRange(t);
}

TimeFilter::TimeFilter(ArgumentList& owner, const Settings& settings, SearchFlags& flags)
    : RangeOptionFilter(owner, 't', settings, flags) {
  setTitle("Time: ");
  // Fixed here, so H, M and S mean the same moment for every element of the switch.
  currentHour_ = now().tm_hour;
  currentMinute_ = now().tm_min;
  currentSecond_ = now().tm_sec;
}

// A bare switch reads as the current minute, which relativeTime turns into "h:mm:*".
void TimeFilter::defaultArgument(std::string& argument) { argument += "N"; }

void TimeFilter::parseElement(const std::string& element, std::string& elementDescription,
                              FilterList& groupList) {
  const bool negate = takeElementPrefix(element, elementDescription);
  const RangeText range = splitRange(elementText_);
  auto filter = std::make_unique<TimeRange>();
  filter->negated = negate;
  Bound lower;
  Bound upper;
  if (range.hasLower) {
    lower = readBound(range.lowerText);
    filter->hasLower = true;
    if (describing()) elementDescription += lower.text;
  }
  if (range.hasDash && describing()) elementDescription += "-";
  if (range.hasUpper) {
    upper = readBound(range.upperText);
    filter->hasUpper = true;
    if (describing() && range.hasDash) elementDescription += upper.text;
  }
  // A range runs past midnight only when each limit, seen through the
  // other's mask, lies on the far side of it: "17:00-8:00" wraps, while
  // "12:-12:30" (the hour 12, then up to 12:30) does not.
  filter->wraps =
      range.hasLower && range.hasUpper &&
      static_cast<std::uint16_t>(
          upper.value &
          lower.mask)<lower.value&& static_cast<std::uint16_t>(lower.value & upper.mask)>
          upper.value;
  MaskedValueFilter<std::uint16_t> lowerLimit(lower.value, lower.mask);
  MaskedValueFilter<std::uint16_t> upperLimit(upper.value, upper.mask);
  lowerLimit.normalize();
  upperLimit.normalize();
  filter->setLowerLimit(lowerLimit);
  filter->setUpperLimit(upperLimit);
  groupList.addFilter(std::move(filter));
}

// A relative bound comes back already completed, so it skips completeTime, and checkTime only
// looks at what the user wrote.
TimeFilter::Bound TimeFilter::readBound(std::string_view text) const {
  Bound bound;
  bound.text = relativeTime(text);
  const bool relative = !bound.text.empty();
  if (!relative) bound.text = completeTime(text);
  convertTime(bound.text, bound);
  if (!relative) checkTime(bound.text);
  return bound;
}

std::string TimeFilter::relativeTime(std::string_view text) const {
  const std::size_t at = text.find(kRelative);
  if (at == std::string_view::npos) return "";
  // "N2" has its count after the letter and means minutes ahead; "2N" has it before and, negated
  // below, means minutes ago; a lone "N" has an empty count and is not checked.
  const std::string_view count = at == 0 ? text.substr(1) : text.substr(0, at);
  if (!count.empty()) checkNumber(count, "0 minutes (now)");
  // Text after the count is ignored: "2N5" reads as two minutes ago and warns about "5".
  if (at != 0 && at + 1 < text.size()) warn(quoted(text.substr(at + 1)) + " was not read.");
  // Bound the count before negating it: the most negative long has no
  // positive counterpart.
  long minutes = std::clamp(at == 0 ? readLong(text.substr(1)) : readLong(text.substr(0, at)),
                            -kMaxRelativeMinutes, kMaxRelativeMinutes);
  if (at != 0) minutes = -minutes;
  const std::tm fields =
      platform::localTime(nowSeconds() + static_cast<std::time_t>(minutes) * kMinuteSeconds);
  // The minute is padded ("9:05", not "9:5") and the second left as a wildcard, so the whole
  // minute matches.
  const std::string minute = (fields.tm_min < 10 ? "0" : "") + std::to_string(fields.tm_min);
  return std::to_string(fields.tm_hour) + kSeparator + minute + kSeparator + kWildcard;
}

std::string TimeFilter::completeTime(std::string_view text) const {
  const std::string written(text);
  const std::string wildcard(1, kWildcard);
  const std::string colon(1, kSeparator);
  const auto colons = std::count(text.begin(), text.end(), kSeparator);

  // One number is a minute when above 23 or "M": "30" becomes "*:30:00", while "9" becomes
  // "9:00:00".
  if (colons == 0) {
    if (isLetter(text, kCurrentMinute) || readLong(text) > kLastHour)
      return wildcard + colon + written + colon + "00";
    return written + colon + "00" + colon + "00";
  }
  if (colons == 1) {
    const std::size_t at = written.find(kSeparator);
    const std::string a = written.substr(0, at);
    const std::string b = written.substr(at + 1);
    // With one colon, a minute-like first part means mm:ss ("45:10" becomes "*:45:10"); "12:"
    // becomes "12:*:*", the whole hour, and "12:30" becomes "12:30:00".
    if (isLetter(a, kCurrentMinute) || readLong(a) > kLastHour) return wildcard + colon + written;
    if (b.empty()) return written + wildcard + colon + wildcard;
    return written + colon + "00";
  }
  std::string completed = written;
  // Empty parts become wildcards: ":30:" becomes "*:30:*" and "12::" becomes "12:*:*" by the back
  // and middle checks.
  if (completed.front() == kSeparator) completed = wildcard + completed;
  if (completed.back() == kSeparator) completed += wildcard;
  const std::size_t first = completed.find(kSeparator);
  if (completed[first + 1] == kSeparator) completed.insert(first + 1, wildcard);
  return completed;
}

void TimeFilter::convertTime(std::string_view written, Bound& bound) const {
  const std::size_t first = written.find(kSeparator);
  const std::size_t last = written.rfind(kSeparator);
  const std::string_view parts[] = {written.substr(0, first),
                                    written.substr(first + 1, last - first - 1),
                                    written.substr(last + 1)};
  const std::uint16_t bits[] = {kHourBits, kMinuteBits, kSecondBits};
  const char current[] = {kCurrentHour, kCurrentMinute, kCurrentSecond};
  const int currentValue[] = {currentHour_, currentMinute_, currentSecond_};

  long values[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    const std::string_view part = parts[i];
    if (isLetter(part, kWildcard)) {
      // A wildcard clears its part's bits from the mask, so that part drops out of both limit
      // comparisons, while its value stays 0.
      bound.mask &= static_cast<std::uint16_t>(~bits[i]);
    } else if (isLetter(part, current[i])) {
      values[i] = currentValue[i];
    } else {
      values[i] = readLong(part);
      // Only a written zero is midnight or the full hour; text that reads
      // as 0 by accident ("000", "X") makes the bound invalid. An invalid
      // part stops here: the value keeps every bit set, the mask what was
      // cleared before.
      if (values[i] == 0 && part != "0" && part != "00") return;
    }
  }
  // Seconds are halved to fit the 2-second resolution and the minute is kept within its bits:
  // 8:05:31 packs to 16384 + 160 + 15 = 16559.
  bound.value = static_cast<std::uint16_t>(values[0] * 2048 + ((values[1] * 32) & 2047) +
                                           ((values[2] / 2) & 31));
}

void TimeFilter::checkTime(std::string_view written) const {
  const std::size_t first = written.find(kSeparator);
  const std::size_t last = written.rfind(kSeparator);
  const std::string_view parts[] = {written.substr(0, first),
                                    written.substr(first + 1, last - first - 1),
                                    written.substr(last + 1)};
  const char current[] = {kCurrentHour, kCurrentMinute, kCurrentSecond};
  // Largest values for hour, minute and second; each warning ends the check, so a bound gets at
  // most one.
  const long largest[] = {kLastHour, 59, 59};
  const char* names[] = {"hour", "minute", "second"};
  for (int i = 0; i < 3; ++i) {
    const std::string_view part = parts[i];
    if (isLetter(part, kWildcard) || isLetter(part, current[i])) continue;
    const std::size_t length = numberLength(part);
    // Zero counts only as "0" or "00"; any other text read as 0 makes the
    // bound invalid.
    if (length == 0 || (readLong(part) == 0 && part != "0" && part != "00")) {
      warn(quoted(part) + " is no number: as the " + std::string(names[i]) +
           " it makes the time invalid.");
      return;
    }
    // Digits followed by other text, as in "30x", warn that "x" was not read.
    if (length < part.size()) {
      warn(quoted(part.substr(length)) + " was not read. Times are written hh:mm:ss.");
      return;
    }
    const long n = readLong(part);
    if (n < 0 || n > largest[i]) {
      warn(quoted(part) + " is no " + names[i] + " (0-" + std::to_string(largest[i]) + ").");
      return;
    }
  }
}
