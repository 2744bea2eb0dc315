#include "filters/attribute_filter.h"

#include <memory>

#include "core/found_item.h"
#include "platform/attributes.h"

namespace {

struct AttributeName {
  char letter;
  std::uint8_t bit;
  const char* name;
};

constexpr AttributeName kAttributes[] = {
    {'R', platform::kAttrReadOnly, "RO"},  {'H', platform::kAttrHidden, "Hid"},
    {'S', platform::kAttrSystem, "Sys"},   {'L', platform::kAttrVolume, "Lbl"},
    {'D', platform::kAttrDirectory, "Dir"}, {'A', platform::kAttrArchive, "Arc"},
};

constexpr std::uint8_t kAllAttributes =
    platform::kAttrReadOnly | platform::kAttrHidden | platform::kAttrSystem |
    platform::kAttrVolume | platform::kAttrDirectory | platform::kAttrArchive;

}  // namespace

bool AttributeMask::test(const FoundItem& item) { return isEqual(item.attributes); }

AttributeFilter::AttributeFilter(ArgumentList& owner) : OptionFilter(owner, 'a') {
  setTitle(LumString("Attribute: "));
  setIndent(title_.length());
}

void AttributeFilter::defaultArgument(LumString& argument) { argument += "!S"; }

void AttributeFilter::parseElement(const LumString& element, LumString& elementDescription,
                                   FilterList& groupList) {
  clearAcceptAll();
  LumString text = element;
  std::uint8_t mask = 0;
  // A final period compares every bit, so unnamed attributes must be clear.
  if (text.lastChar() == '.') {
    text.dropLast(1);
    mask = 0xFF;
  }
  std::uint8_t value = 0;
  bool pendingNot = false;
  const LumString::Pos length = text.length();
  for (LumString::Pos i = 1; i <= length; ++i) {
    const char c = text.charAt(i);
    if (c == '!') {
      pendingNot = true;
      if (describing()) elementDescription += negationMark();
      continue;
    }
    for (const AttributeName& attribute : kAttributes) {
      if (attribute.letter != c) continue;
      if (describing()) elementDescription += attribute.name;
      mask |= attribute.bit;
      if (pendingNot) {
        value = static_cast<std::uint8_t>(value & ~attribute.bit);
        pendingNot = false;
      } else {
        value |= attribute.bit;
      }
      if (describing() && i != length) elementDescription += "+";
      break;
    }
  }
  if (describing() && (mask & kAllAttributes) != kAllAttributes) elementDescription += "+*";
  groupList.addFilter(std::make_unique<AttributeMask>(value, mask));
}
