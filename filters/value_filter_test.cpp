/*
 * Checks the value-filter templates: setToAll across type widths, the masked relations, normalize
 * and mask clearing, and Range's limit flags through two small concrete ranges over an item's size
 * and its packed date.
 */
#include "filters/value_filter.h"

#include <gtest/gtest.h>

#include <string>

#include "core/found_item.h"

namespace {

TEST(NumValueFilter, SetToAllFillsTheType) {
  NumValueFilter<std::uint8_t> a(7);
  EXPECT_EQ(7, a.value());
  a.setToAll();
  // All bits of an 8-bit value are set: 0xFF, not a 64-bit all-ones.
  EXPECT_EQ(0xFF, a.value());

  NumValueFilter<std::uint64_t> big(0x123456789ull);
  big.setToAll();
  EXPECT_EQ(~0ull, big.value());
  // A bare limit never accepts on its own test.
  EXPECT_FALSE(big.test(FoundItem()));
}

// Each case gives the relations of x to the value after masking: 0x30 stays 0x30, above 0x20; 0x1F
// masks to 0x10, below it; 0xFF masks to 0xF0, above it.
TEST(MaskedValueFilter, RelationsApplyTheMask) {
  // Value 0x20 with the low nibble masked out: x = 0x2F counts as 0x20.
  static const struct {
    std::uint8_t x;
    bool equal, above, below;
  } cases[] = {
      {0x20, true, false, false}, {0x2F, true, false, false}, {0x30, false, true, false},
      {0x1F, false, false, true}, {0xFF, false, true, false}, {0x00, false, false, true},
  };
  MaskedValueFilter<std::uint8_t> f(0x20, 0xF0);
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.x));
    EXPECT_EQ(c.equal, f.isEqual(c.x));
    EXPECT_EQ(c.equal, f.equalToValue(c.x));
    EXPECT_EQ(!c.equal, f.isNotEqual(c.x));
    EXPECT_EQ(c.above, f.isAbove(c.x));
    EXPECT_EQ(c.above, f.valueLessThan(c.x));
    EXPECT_EQ(c.below, f.isBelow(c.x));
    EXPECT_EQ(!c.above, f.isAtOrBelow(c.x));
    EXPECT_EQ(c.above || c.equal, f.isAtOrAbove(c.x));
  }
}

TEST(MaskedValueFilter, NormalizeAndMaskBits) {
  MaskedValueFilter<std::uint16_t> f(0x1234, 0xFF00);
  EXPECT_EQ(0xFFFF, MaskedValueFilter<std::uint16_t>().mask());
  f.normalize();
  // 0x1234 & 0xFF00 = 0x1200.
  EXPECT_EQ(0x1200, f.value());
  f.clearMaskBits(0x0F00);
  // 0xFF00 with bits 0x0F00 cleared leaves 0xF000.
  EXPECT_EQ(0xF000, f.mask());
}

// Concrete ranges (Range leaves test to its subclasses): over the item's size
// with plain limits, and over its packed date with masked limits.
class SizeLimits : public Range<NumValueFilter<std::uint64_t>, std::uint64_t> {
 public:
  bool test(const FoundItem& item) override { return inRange(item.size); }
};
class PackedLimits : public Range<MaskedValueFilter<std::uint16_t>, std::uint16_t> {
 public:
  bool test(const FoundItem& item) override { return inRange(item.date); }
};

// Limits 10 and 20 stay set while the flags change; a limit counts only while its flag is on, and
// both ends are inclusive.
TEST(Range, InRangeHonoursTheFlags) {
  SizeLimits r;
  r.setLowerLimit(NumValueFilter<std::uint64_t>(10));
  r.setUpperLimit(NumValueFilter<std::uint64_t>(20));
  static const struct {
    bool hasLower, hasUpper;
    std::uint64_t x;
    bool expected;
  } cases[] = {
      {true, true, 9, false},  {true, true, 10, true},     {true, true, 20, true},
      {true, true, 21, false}, {false, true, 0, true},     {false, true, 21, false},
      {true, false, 9, false}, {true, false, ~0ull, true}, {false, false, 12345, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    r.hasLower = c.hasLower;
    r.hasUpper = c.hasUpper;
    EXPECT_EQ(c.expected, r.inRange(c.x));
  }
}

TEST(Range, StartsWithAllBitsAndNoLimits) {
  SizeLimits r;
  EXPECT_EQ(~0ull, r.lowerLimit().value());
  EXPECT_EQ(~0ull, r.upperLimit().value());
  EXPECT_FALSE(r.hasLower || r.hasUpper);
  // With no flag set no limit applies, even though both limits hold all ones.
  EXPECT_TRUE(r.inRange(0));
}

TEST(Range, MaskedLimitsIgnoreMaskedParts) {
  // Limits on the high byte only: 0x12xx to 0x14xx, whatever the low byte.
  PackedLimits r;
  r.setLowerLimit(MaskedValueFilter<std::uint16_t>(0x1200, 0xFF00));
  r.setUpperLimit(MaskedValueFilter<std::uint16_t>(0x1400, 0xFF00));
  r.hasLower = r.hasUpper = true;
  EXPECT_TRUE(r.inRange(0x1200));
  EXPECT_TRUE(r.inRange(0x14FF));  // above 0x1400, but the low byte drops out
  EXPECT_FALSE(r.inRange(0x11FF));
  // 0x1500 masks to 0x1500, above the upper limit 0x1400.
  EXPECT_FALSE(r.inRange(0x1500));
}

// The test expects negated to turn the range's answer around: size 50 lies within the upper limit
// 100 and passes until negated, and 101 fails the range and so passes once negated.
TEST(Range, TestThroughAcceptsWithNegation) {
  SizeLimits r;
  r.setUpperLimit(NumValueFilter<std::uint64_t>(100));
  r.hasUpper = true;
  FoundItem item;
  item.size = 50;
  EXPECT_TRUE(r.accepts(item));
  r.negated = true;
  EXPECT_FALSE(r.accepts(item));
  item.size = 101;
  EXPECT_TRUE(r.accepts(item));
}

}  // namespace
