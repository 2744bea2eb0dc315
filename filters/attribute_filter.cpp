/*
 * Turns each element of the attribute switch into one AttributeMask that compares the item's
 * attribute byte under a mask. parseElement strips a trailing period, which widens the mask to all
 * eight bits, and warns once about characters outside "RHSLDA!". It then walks the text: each
 * known letter adds its bit to the mask and sets or clears that bit in the value, depending on a
 * preceding '!', while the short name goes into the description.
 */
#include "filters/attribute_filter.h"

#include <memory>
#include <string_view>

#include "core/found_item.h"
#include "core/warnings.h"
#include "platform/attributes.h"

namespace {

struct AttributeName {
  char letter;
  std::uint8_t bit;
  const char* name;
};

constexpr AttributeName kAttributes[] = {
    {'R', platform::kAttrReadOnly, "RO"},   {'H', platform::kAttrHidden, "Hid"},
    {'S', platform::kAttrSystem, "Sys"},    {'L', platform::kAttrVolume, "Lbl"},
    {'D', platform::kAttrDirectory, "Dir"}, {'A', platform::kAttrArchive, "Arc"},
};

// Union of the six named bits. When the mask lacks any of them, the description gets "+*"; a
// trailing period makes the mask 0xFF, which holds them all.
constexpr std::uint8_t kAllAttributes = platform::kAttrReadOnly | platform::kAttrHidden |
                                        platform::kAttrSystem | platform::kAttrVolume |
                                        platform::kAttrDirectory | platform::kAttrArchive;

}  // namespace

bool AttributeMask::test(const FoundItem& item) { return isEqual(item.attributes); }

AttributeFilter::AttributeFilter(ArgumentList& owner, const Settings& settings, SearchFlags& flags)
    : OptionFilter(owner, 'a', settings, flags) {
  setTitle("Attribute: ");
  setIndent(title_.length());
}

void AttributeFilter::defaultArgument(std::string& argument) { argument += "!S"; }

void AttributeFilter::parseElement(const std::string& element, std::string& elementDescription,
                                   FilterList& groupList) {
  clearAcceptAll();
  std::string_view text = element;
  std::uint8_t mask = 0;
  // A final period compares every bit, so unnamed attributes must be clear.
  if (text.ends_with('.')) {
    text.remove_suffix(1);
    // 0xFF rather than kAllAttributes, so bits outside the six named ones must also be clear:
    // "RHSLDA." rejects 0x7F while "RHSLDA" accepts it.
    mask = 0xFF;
  }
  // Each unknown character is collected once, so "XYX" warns about "XY".
  std::string unknown;
  for (char c : text)
    if (c != '!' && std::string_view("RHSLDA").find(c) == std::string_view::npos &&
        unknown.find(c) == std::string::npos)
      unknown.push_back(c);
  if (!unknown.empty())
    warn("the letter" + std::string(unknown.size() > 1 ? "s " : " ") + quoted(unknown) +
         (unknown.size() > 1 ? " are" : " is") + " not known and ignored.");
  // Starts clear, so a negated letter only needs its bit in the mask; the explicit clear matters
  // after the same letter was already set, as in "H!H", where the last one wins.
  std::uint8_t value = 0;
  bool pendingNot = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '!') {
      pendingNot = true;
      // A '!' before an unknown character stays pending and applies to the next known letter.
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
      // The '+' is skipped only after the final character, so an unknown final letter leaves a
      // dangling '+': "HX" gives "Hid+" and then "Hid++*".
      if (describing() && i + 1 != text.size()) elementDescription += "+";
      break;
    }
  }
  if (describing() && (mask & kAllAttributes) != kAllAttributes) elementDescription += "+*";
  groupList.addFilter(std::make_unique<AttributeMask>(value, mask));
}
