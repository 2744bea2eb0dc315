/*
 * Tests the size switch at two levels. sizeValue is checked alone against a table of texts and
 * expected byte counts. Whole command lines are parsed by the SwitchTest fixture and then checked
 * by which sizes the master list accepts, by the description text, and by the accept-all flag.
 * Each table row runs under SCOPED_TRACE, so a failure names its text.
 */
#include "filters/size_filter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/argument_list.h"
#include "core/found_item.h"
#include "core/settings.h"
#include "tests/testkit/switch_fixture.h"

namespace {

constexpr std::uint64_t kK = 1024;
constexpr std::uint64_t kM = 1024 * kK;
constexpr std::uint64_t kG = 1024 * kM;
// All 64 bits set: the largest size, which saturated and wrapped values are compared with.
constexpr std::uint64_t kMax = ~std::uint64_t{0};

class SizeFilterTest : public testkit::SwitchTest<SizeFilter> {
 protected:
  // An item with only its size set is judged by the fixture's master list.
  bool accepts(std::uint64_t size) {
    FoundItem item;
    item.size = size;
    return master->accepts(item);
  }
};

TEST(SizeValue, SuffixesNumbersAndLimits) {
  static const struct {
    const char* text;
    std::uint64_t value;
  } cases[] = {
      {"0", 0},
      {"100", 100},
      {"1K", kK},
      {"1k", kK},
      {"25M", 25 * kM},
      {"2g", 2 * kG},
      {"4G", 4 * kG},  // 64-bit: not wrapped around to 0
      {"3000G", 3000 * kG},
      {"1.5M", kM},  // a fraction is cut at the point
      {"10KB", 10},  // only the last character can be a suffix
      {"K", 0},      // a lone suffix
      {"", 0},
      {"X", 0},
      {"+7", 7},
      {"-5", kMax - 4},  // as an unsigned number
      {"18446744073709551615", kMax},
      {"99999999999999999999999", kMax},  // too large: the largest size
      {"99999999999G", kMax},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.value, SizeFilter::sizeValue(c.text));
  }
}

TEST_F(SizeFilterTest, SelectsSizes) {
  static const struct {
    const char* tail;
    std::vector<std::uint64_t> pass;
    std::vector<std::uint64_t> fail;
  } cases[] = {
      // The default: one byte to one megabyte; empty files do not pass.
      {"x /s", {1, kM}, {0, kM + 1}},
      {"x /s1K-25M", {kK, 25 * kM}, {kK - 1, 25 * kM + 1}},
      {"x /s100", {100}, {99, 101}},
      {"x /s-1M", {0, kM}, {kM + 1}},
      {"x /s1M-", {kM, kMax}, {kM - 1}},
      {"x /s1.5M", {kM}, {kM + kM / 2}},
      {"x /s10KB", {10}, {10 * kK}},
      {"x /s4G", {4 * kG}, {0, 4 * kG - 1}},
      {"x /s4G-", {4 * kG, 5 * kG}, {0, kG}},
      {"x /s!0", {1, kMax}, {0}},
      {"x /s0-100 /s80-150", {80, 100}, {79, 101, 150}},
      {"x /s0-100,80-150", {0, 100, 150}, {151}},
      {"x /s!0-100,500-", {101, 499, 500}, {0, 100}},
      {"x /s-", {0, kMax}, {}},
      {"x /s200-100", {}, {100, 150, 200}},  // an upside-down range is empty
      {"x /sk-2k", {0, 2 * kK}, {2 * kK + 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    // parse gives 0 for "x" alone and 1 for one /s switch, as the last test shows; here it must be
    // nonzero.
    EXPECT_NE(0u, parse(c.tail));
    // Sizes on each side of a bound: "/s1K-25M" passes 1024 and 26214400 but fails 1023 and
    // 26214401, so both limits are inclusive.
    for (std::uint64_t size : c.pass) EXPECT_TRUE(accepts(size)) << size;
    for (std::uint64_t size : c.fail) EXPECT_FALSE(accepts(size)) << size;
  }
}

TEST_F(SizeFilterTest, Descriptions) {
  static const struct {
    const char* tail;
    const char* expected;
  } cases[] = {
      {"x /s", "Size: 1-1M\n"},
      {"x /s1k-25m", "Size: 1K-25M\n"},
      {"x /s!0,1.5M-", "Size: { !0 | 1.5M- }\n"},
      {"x /s1 /s2", "Size: 1\n      & 2\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    parse(c.tail);
    // Several elements of one switch are joined by " | " inside braces; a second switch starts a
    // new line under the title with " & ".
    EXPECT_EQ(c.expected, description);
  }
}

TEST_F(SizeFilterTest, OnlyAGivenSwitchClearsTheAcceptEverythingShortcut) {
  EXPECT_EQ(0u, parse("x"));
  EXPECT_TRUE(flags.acceptAll);
  EXPECT_EQ(1u, parse("x /s5"));
  EXPECT_FALSE(flags.acceptAll);
}

}  // namespace
