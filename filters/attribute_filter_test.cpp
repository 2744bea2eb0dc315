/*
 * Tests the attribute switch through the SwitchTest fixture. Each case parses a command tail, then
 * feeds attribute bytes to the master filter list or compares the printed description. The last
 * test checks what a single element builds: one AttributeMask with negated left false.
 */
#include "filters/attribute_filter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/argument_list.h"
#include "core/found_item.h"
#include "core/settings.h"
#include "platform/attributes.h"
#include "tests/testkit/switch_fixture.h"

namespace {

constexpr std::uint8_t kR = platform::kAttrReadOnly;
constexpr std::uint8_t kH = platform::kAttrHidden;
constexpr std::uint8_t kS = platform::kAttrSystem;
constexpr std::uint8_t kL = platform::kAttrVolume;
constexpr std::uint8_t kD = platform::kAttrDirectory;
constexpr std::uint8_t kA = platform::kAttrArchive;

// accepts wraps one attribute byte in a FoundItem and asks the master list, so every switch parsed
// for the case takes part in the result.
class AttributeFilterTest : public testkit::SwitchTest<AttributeFilter> {
 protected:
  bool accepts(std::uint8_t attributes) {
    FoundItem item;
    item.attributes = attributes;
    return master->accepts(item);
  }
};

TEST_F(AttributeFilterTest, SelectsAttributes) {
  static const struct {
    const char* tail;
    std::vector<std::uint8_t> pass;
    std::vector<std::uint8_t> fail;
  } cases[] = {
      // The default: no system entries.
      {"x /a", {0, kR, kH, kR | kH | kD}, {kS, kS | kH}},
      {"x /aHR.", {kH | kR}, {kH, kR, kH | kR | kS, kH | kR | kD, kH | kR | kA}},
      {"x /aHR", {kH | kR, kH | kR | kS}, {kH, kR, 0}},
      {"x /a!H", {0, kR, kS}, {kH, kH | kR}},
      {"x /aH!S", {kH, kH | kR}, {kH | kS, 0, kS}},
      {"x /aH,S", {kH, kS, kH | kS}, {0, kR}},
      {"x /aH /a!S", {kH, kH | kR}, {kH | kS, kR}},
      {"x /a.", {0}, {kR, kA, kD}},
      {"x /a!H.", {0}, {kH, kR}},
      {"x /aD", {kD, kD | kH}, {0, kH}},
      {"x /aL", {kL}, {0}},
      {"x /aA", {kA}, {0}},
      {"x /aR", {kR, kR | kD}, {0}},
      {"x /ahx", {kH, kH | kS}, {0, kS}},  // other characters are skipped
      {"x /aH!H", {0, kR}, {kH}},          // the last setting counts
      {"x /a!HH", {kH}, {0}},
      {"x /aRHSLDA", {0x3F, 0x3F | 0x40}, {0x1F}},
      {"x /aRHSLDA.", {0x3F}, {0x3F | 0x40}},  // the period covers all eight bits
  };
  // SCOPED_TRACE tags each failure with its command tail, since all cases run in one test body.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    EXPECT_NE(0u, parse(c.tail));
    // int{a} makes the failure message print the byte as a number instead of as a character.
    for (std::uint8_t a : c.pass) EXPECT_TRUE(accepts(a)) << int{a};
    for (std::uint8_t a : c.fail) EXPECT_FALSE(accepts(a)) << int{a};
  }
}

// Two switches print on two lines, the second indented by the 11 characters of "Attribute: " and
// prefixed "& ". Commas inside one switch give a braced list joined by " | ".
TEST_F(AttributeFilterTest, Descriptions) {
  static const struct {
    const char* tail;
    const char* expected;
  } cases[] = {
      {"x /a", "Attribute: !Sys+*\n"},
      {"x /aHR.", "Attribute: Hid+RO\n"},
      {"x /aHR", "Attribute: Hid+RO+*\n"},
      {"x /aH!S", "Attribute: Hid+!Sys+*\n"},
      {"x /aHX", "Attribute: Hid++*\n"},
      {"x /aRHSLDA", "Attribute: RO+Hid+Sys+Lbl+Dir+Arc\n"},
      {"x /ad,l", "Attribute: { Dir+* | Lbl+* }\n"},
      {"x /aH /a!S", "Attribute: Hid+*\n           & !Sys+*\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    parse(c.tail);
    EXPECT_EQ(c.expected, description);
  }
}

// For "!H" the mask holds only the hidden bit and the value is 0, so the '!' lives in the value
// and not in the negated flag.
TEST_F(AttributeFilterTest, EachElementIsOneMaskNeverNegated) {
  parse("x /a!H");
  ASSERT_EQ(1u, master->count());
  auto* mask = dynamic_cast<AttributeMask*>(master->member(0));
  ASSERT_NE(nullptr, mask);
  EXPECT_FALSE(mask->negated);
  EXPECT_EQ(kH, mask->mask());
  EXPECT_EQ(0, mask->value());
  EXPECT_FALSE(flags.acceptAll);
}

}  // namespace
