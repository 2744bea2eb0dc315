// The attribute switch /aAttrMask: keeps entries whose attribute byte
// matches a mask. Letters R, H, S, L, D, A name read-only, hidden, system,
// volume label, directory and archive; a named attribute must be set, or
// clear after "!" ("/a!H" is "not hidden"); unnamed attributes do not
// matter, unless the mask ends in "." ("/aHR." is hidden and read-only and
// nothing else). Default "!S": no system entries.
//
// - AttributeMask: one element, a masked value over the attribute byte:
//   (attributes AND mask) = value.
// - AttributeFilter ('a'): the switch. Its "!" belongs to the mask, not to
//   the element, so an element is never negated as a whole.
//
// Ownership follows OptionFilter (filters/option_filter.h): the master list
// owns the AttributeMasks once it has taken the switch's list with addList.
#pragma once

#include <cstdint>

#include <string>
#include "filters/option_filter.h"
#include "filters/value_filter.h"

class AttributeMask : public MaskedValueFilter<std::uint8_t> {
 public:
  AttributeMask(std::uint8_t value, std::uint8_t mask)
      : MaskedValueFilter<std::uint8_t>(value, mask) {}

  // The item's attribute byte, masked, equals the value.
  bool test(const FoundItem& item) override;
};

class AttributeFilter : public OptionFilter {
 public:
  AttributeFilter(ArgumentList& owner, const Settings& settings, SearchFlags& flags);

  void defaultArgument(std::string& argument) override;
  // Builds exactly one AttributeMask. The description names the attributes
  // ("Hid+!Sys") and ends in "+*" when some attribute is left free.
  void parseElement(const std::string& element, std::string& elementDescription,
                    FilterList& groupList) override;
};
