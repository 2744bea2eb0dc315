// The size switch /s[!]SizeRangeStr: keeps entries whose size lies in one of
// the given ranges ("1K-25M", "100", "-1M", "1M-"). Sizes may end in K, M or
// G (powers of 2) and are 64-bit, so "4G" is 4 GiB.
//
// - SizeRange: one element, a range of NumValueFilter<std::uint64_t> limits
//   tested against the found item's size.
// - SizeFilter ('s'): the switch; default "1-1M" (1 byte to 1 megabyte).
//
// Ownership follows OptionFilter (filters/option_filter.h): the master list
// owns the SizeRanges once it has taken the switch's list with addList.
#pragma once

#include <cstdint>
#include <string_view>

#include <string>
#include "filters/option_filter.h"
#include "filters/value_filter.h"

class SizeRange : public Range<NumValueFilter<std::uint64_t>, std::uint64_t> {
 public:
  // Passes when the item's size is in range.
  bool test(const FoundItem& item) override;
};

class SizeFilter : public RangeOptionFilter {
 public:
  SizeFilter(ArgumentList& owner, const Settings& settings, SearchFlags& flags);

  void defaultArgument(std::string& argument) override;
  // Builds one SizeRange from "[!]Min-Max", "[!]Value", "[!]-Max" or
  // "[!]Min-"; the description is the element as given (upper-cased).
  void parseElement(const std::string& element, std::string& elementDescription,
                    FilterList& groupList) override;

  // The size a text stands for: a leading decimal number (blanks and a sign
  // allowed, reading stops at the first other character, no digits give 0)
  // times 1024, 2^20 or 2^30 when the text ends in K, M or G. Any other
  // trailing letter is part of the number text ("10KB" is 10). A value
  // beyond 64 bits is the largest size; a negative one wraps around as an
  // unsigned number does.
  static std::uint64_t sizeValue(std::string_view text);

 private:
  // Warns of what sizeValue would not read in text (inRange: the element
  // has a '-', so a leading '+' is only a sign).
  void checkSizeText(std::string_view text, bool inRange) const;
};
