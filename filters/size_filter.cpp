/*
 * Turns each element of the size switch into a SizeRange with optional lower and upper limits,
 * which tests an item's size. parseElement takes the '!' prefix, splits the element at its dash,
 * warns through checkSizeText about text that sizeValue would misread, and adds the range to the
 * group list. sizeValue reads a number with an optional K, M or G suffix and saturates at the
 * 64-bit maximum.
 */
#include "filters/size_filter.h"

#include <limits>
#include <memory>
#include <string_view>

#include "core/found_item.h"
#include "core/warnings.h"

bool SizeRange::test(const FoundItem& item) { return inRange(item.size); }

SizeFilter::SizeFilter(ArgumentList& owner, const Settings& settings, SearchFlags& flags)
    : RangeOptionFilter(owner, 's', settings, flags) {
  setTitle("Size: ");
}

void SizeFilter::defaultArgument(std::string& argument) { argument += "1-1M"; }

void SizeFilter::parseElement(const std::string& element, std::string& elementDescription,
                              FilterList& groupList) {
  const bool negate = takeElementPrefix(element, elementDescription);
  if (describing()) elementDescription += elementText_;
  const RangeText range = splitRange(elementText_);
  auto filter = std::make_unique<SizeRange>();
  filter->negated = negate;
  if (range.hasLower) checkSizeText(range.lowerText, range.hasDash);
  if (range.hasUpper && range.hasDash) checkSizeText(range.upperText, range.hasDash);
  if (range.hasLower) {
    filter->setLowerLimit(NumValueFilter<std::uint64_t>(sizeValue(range.lowerText)));
    filter->hasLower = true;
  }
  if (range.hasUpper) {
    filter->setUpperLimit(NumValueFilter<std::uint64_t>(sizeValue(range.upperText)));
    filter->hasUpper = true;
  }
  groupList.addFilter(std::move(filter));
}

void SizeFilter::checkSizeText(std::string_view text, bool inRange) const {
  std::string_view digits = text;
  if (!digits.empty() && (digits.back() == 'K' || digits.back() == 'M' || digits.back() == 'G'))
    digits.remove_suffix(1);
  // "+1M" is a habit from other tools, where it means "more than"; here the
  // sign is read and the value is one exact size.
  if (!inRange && digits.starts_with('+') && numberLength(digits) == digits.size()) {
    warn(quoted(text) + " is one exact size; for that size and more write " +
         quoted(std::string(text.substr(1)) + "-") + ".");
    return;
  }
  // Text such as "X" holds no number, and sizeValue gives 0 for it.
  if (numberLength(digits) == 0)
    warn(quoted(text) + " holds no number and was read as 0.");
  else
    checkNumber(digits, "0");
}

std::uint64_t SizeFilter::sizeValue(std::string_view text) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  std::string_view digits = text;
  std::uint64_t multiplier = 1;
  if (!digits.empty()) {
    switch (digits.back()) {
      case 'K':
      case 'k':
        multiplier = std::uint64_t{1} << 10;
        break;
      case 'M':
      case 'm':
        multiplier = std::uint64_t{1} << 20;
        break;
      case 'G':
      case 'g':
        multiplier = std::uint64_t{1} << 30;
        break;
      default:
        break;
    }
    // Only a recognised suffix is dropped: in "10KB" the B stays, and the digit loop then stops at
    // K, giving 10.
    if (multiplier != 1) digits.remove_suffix(1);
  }

  std::size_t at = 0;
  while (at < digits.size() && (digits[at] == ' ' || digits[at] == '\t')) ++at;
  bool negative = false;
  if (at < digits.size() && (digits[at] == '+' || digits[at] == '-')) {
    negative = digits[at] == '-';
    ++at;
  }
  // Saturate rather than wrap: a size too large to hold means "larger than
  // any file", never some small number.
  std::uint64_t number = 0;
  for (; at < digits.size() && digits[at] >= '0' && digits[at] <= '9'; ++at) {
    const auto digit = static_cast<std::uint64_t>(digits[at] - '0');
    // number is compared with (kMax - digit) / 10 before the step, so a step that would pass kMax
    // yields kMax instead, and later digits keep it there.
    number = number > (kMax - digit) / 10 ? kMax : number * 10 + digit;
  }
  // The suffix is applied with the same guard: "99999999999G" exceeds kMax / 2^30 and becomes
  // kMax.
  std::uint64_t value = number > kMax / multiplier ? kMax : number * multiplier;
  // Unsigned negation wraps: "-5" gives 2^64 - 5.
  return negative ? 0 - value : value;
}
