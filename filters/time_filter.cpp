#include "filters/time_filter.h"

#include <memory>
#include <algorithm>
#include <string>

#include "core/found_item.h"
#include "platform/clock.h"

namespace {

// Bits of a packed time.
constexpr std::uint16_t kSecondBits = 0x001F;
constexpr std::uint16_t kMinuteBits = 0x07E0;
constexpr std::uint16_t kHourBits = 0xF800;

// Far enough for any time of day; keeps the clock arithmetic in range.
constexpr long kMaxRelativeMinutes = 1000000000;

bool isLetter(const LumString& text, char letter) {
  return text.length() == 1 && text.charAt(1) == letter;
}

}  // namespace

bool TimeRange::test(const FoundItem& item) { return inRange(item.time); }

bool TimeRange::inRange(std::uint16_t t) const {
  if (wraps) return !lowerLimit_.isBelow(t) || !upperLimit_.isAbove(t);
  return Range::inRange(t);
}

TimeFilter::TimeFilter(ArgumentList& owner, const Settings& settings, SearchFlags& flags)
    : RangeOptionFilter(owner, 't', settings, flags) {
  setTitle(LumString("Time: "));
  currentHour_ = now().tm_hour;
  currentMinute_ = now().tm_min;
  currentSecond_ = now().tm_sec;
}

void TimeFilter::defaultArgument(LumString& argument) { argument += "N"; }

void TimeFilter::parseElement(const LumString& element, LumString& elementDescription,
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
  filter->wraps = range.hasLower && range.hasUpper &&
                  static_cast<std::uint16_t>(upper.value & lower.mask) < lower.value &&
                  static_cast<std::uint16_t>(lower.value & upper.mask) > upper.value;
  MaskedValueFilter<std::uint16_t> lowerLimit(lower.value, lower.mask);
  MaskedValueFilter<std::uint16_t> upperLimit(upper.value, upper.mask);
  lowerLimit.normalize();
  upperLimit.normalize();
  filter->setLowerLimit(lowerLimit);
  filter->setUpperLimit(upperLimit);
  groupList.addFilter(std::move(filter));
}

TimeFilter::Bound TimeFilter::readBound(const LumString& text) const {
  Bound bound;
  bound.text = relativeTime(text);
  if (bound.text.length() == 0) bound.text = completeTime(text);
  convertTime(bound.text, bound);
  return bound;
}

LumString TimeFilter::relativeTime(const LumString& text) const {
  const LumString::Pos at = text.indexOf(kRelative);
  if (at == 0) return LumString("");
  // Bound the count before negating it: the most negative long has no
  // positive counterpart.
  long minutes = std::clamp(at == 1 ? text.from(2).toLong() : text.left(at - 1).toLong(),
                            -kMaxRelativeMinutes, kMaxRelativeMinutes);
  if (at != 1) minutes = -minutes;
  const std::tm fields = platform::localTime(
      nowSeconds() + static_cast<std::time_t>(minutes) * kMinuteSeconds);
  const std::string minute = (fields.tm_min < 10 ? "0" : "") + std::to_string(fields.tm_min);
  return LumString(std::to_string(fields.tm_hour) + kSeparator + minute + kSeparator +
                   kWildcard);
}

LumString TimeFilter::completeTime(const LumString& text) const {
  const std::string written = text.str();
  const std::string wildcard(1, kWildcard);
  const std::string colon(1, kSeparator);
  const std::size_t colons = text.count(kSeparator);

  if (colons == 0) {
    if (isLetter(text, kCurrentMinute) || text.toLong() > kLastHour)
      return LumString(wildcard + colon + written + colon + "00");
    return LumString(written + colon + "00" + colon + "00");
  }
  if (colons == 1) {
    const std::size_t at = written.find(kSeparator);
    const LumString a(written.substr(0, at));
    const std::string b = written.substr(at + 1);
    if (isLetter(a, kCurrentMinute) || a.toLong() > kLastHour)
      return LumString(wildcard + colon + written);
    if (b.empty()) return LumString(written + wildcard + colon + wildcard);
    return LumString(written + colon + "00");
  }
  std::string completed = written;
  if (completed.front() == kSeparator) completed = wildcard + completed;
  if (completed.back() == kSeparator) completed += wildcard;
  const std::size_t first = completed.find(kSeparator);
  if (completed[first + 1] == kSeparator) completed.insert(first + 1, wildcard);
  return LumString(completed);
}

void TimeFilter::convertTime(const LumString& text, Bound& bound) const {
  const std::string written = text.str();
  const std::size_t first = written.find(kSeparator);
  const std::size_t last = written.rfind(kSeparator);
  const LumString parts[] = {LumString(written.substr(0, first)),
                             LumString(written.substr(first + 1, last - first - 1)),
                             LumString(written.substr(last + 1))};
  const std::uint16_t bits[] = {kHourBits, kMinuteBits, kSecondBits};
  const char current[] = {kCurrentHour, kCurrentMinute, kCurrentSecond};
  const int currentValue[] = {currentHour_, currentMinute_, currentSecond_};

  long values[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    const LumString& part = parts[i];
    if (isLetter(part, kWildcard)) {
      bound.mask &= static_cast<std::uint16_t>(~bits[i]);
    } else if (isLetter(part, current[i])) {
      values[i] = currentValue[i];
    } else {
      values[i] = part.toLong();
      // Only a written zero is midnight or the full hour; text that reads
      // as 0 by accident ("000", "X") makes the bound invalid. An invalid
      // part stops here: the value keeps every bit set, the mask what was
      // cleared before.
      if (values[i] == 0 && !part.equals("0") && !part.equals("00")) return;
    }
  }
  bound.value = static_cast<std::uint16_t>(values[0] * 2048 + ((values[1] * 32) & 2047) +
                                           ((values[2] / 2) & 31));
}
