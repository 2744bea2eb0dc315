/*
 * Checks the ASCII-only text helpers against tables of inputs and expected results, so each row
 * can be read as one rule of core/text.h.
 */
#include "core/text.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

TEST(Text, EqualsIgnoreCaseFoldsAsciiOnly) {
  static const struct {
    const char* a;
    const char* b;
    bool expected;
  } cases[] = {
      {"ReadMe.TXT", "readme.txt", true},
      {"", "", true},
      {"abc", "abd", false},
      {"abc", "ab", false},
      {"\xE4", "\xC4", false},  // bytes above 127 are not letters here
      {"@", "`", false},        // neighbours of the letter ranges stay apart
      {"[", "{", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(equalsIgnoreCase(c.a, c.b), c.expected);
    // Each pair is tried in both orders, so the comparison must not depend on which argument comes
    // first.
    EXPECT_EQ(equalsIgnoreCase(c.b, c.a), c.expected);
  }
}

TEST(Text, CaseConversionTouchesAsciiOnly) {
  // The bytes above 127 and the punctuation beside the letter ranges pass through unchanged in
  // both directions.
  EXPECT_EQ(upperAscii("aB\xE4z1@["), "AB\xE4Z1@[");
  EXPECT_EQ(lowerAscii("aB\xC4Z1@["), "ab\xC4z1@[");
  std::string s("aBz");
  toUpperAscii(s);
  EXPECT_EQ(s, "ABZ");
  toLowerAscii(s);
  EXPECT_EQ(s, "abz");
  EXPECT_EQ(upperAscii(""), "");
}

// Covers blank and tab skipping, a sign, no digits, a sign parted from its digits, and both limits
// reached exactly and overrun.
TEST(Text, ReadNumber) {
  static const struct {
    const char* text;
    long long expected;
  } cases[] = {
      {"  42abc", 42},
      {"\t-17", -17},
      {"+5", 5},
      {"abc", 0},
      {"- 5", 0},
      {"", 0},
      {"9223372036854775807", LLONG_MAX},
      {"-9223372036854775808", LLONG_MIN},
      {"99999999999999999999", LLONG_MAX},  // saturates, never wraps
      {"-99999999999999999999", LLONG_MIN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(readLongLong(c.text), c.expected);
    // The test holds readLong to the same expected values as readLongLong, limits included.
    EXPECT_EQ(static_cast<long long>(readLong(c.text)), c.expected);
  }
  // A view ends where it says, even when the bytes behind it are digits.
  EXPECT_EQ(readLong(std::string_view("12345").substr(0, 2)), 12);
}

}  // namespace
