#include "filters/text_pattern.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// The first match by brute force, 1-based; 0 when none.
std::size_t naiveFind(const std::string& text, bool caseSensitive, const std::string& buffer) {
  const std::size_t n = text.size();
  if (n == 0 || n > buffer.size()) return 0;
  for (std::size_t j = 0; j + n <= buffer.size(); ++j) {
    std::size_t i = 0;
    while (i < n &&
           (caseSensitive ? buffer[j + i] == text[i] : fold(buffer[j + i]) == fold(text[i])))
      ++i;
    if (i == n) return j + 1;
  }
  return 0;
}

TEST(TextPattern, SkipTableAndMismatchShift) {
  static const struct {
    const char* text;
    bool caseSensitive;
    std::string probes;             // bytes whose entries are checked
    std::vector<unsigned> entries;  // their expected entries
    std::size_t shift;
  } cases[] = {
      // The last occurrence of a byte decides; the last byte has 0.
      {"abcab", true, "abcAxB", {1, 0, 2, 5, 5, 5}, 3},
      {"abcab", false, "abcAxB", {1, 0, 2, 1, 5, 0}, 3},
      // Without case the shift compares folded: 'B' repeats 'b'.
      {"bxB", false, "bBx", {0, 0, 1}, 2},
      {"bxB", true, "bBx", {2, 0, 1}, 3},
      {"xyz", true, "xyzq", {2, 1, 0, 3}, 3},
      // Only ASCII letters fold.
      {"@1", false, "@`1", {1, 2, 0}, 2},
      {"q", true, "qQ", {0, 1}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + (c.caseSensitive ? " exact" : " folded"));
    TextPattern p(c.text, c.caseSensitive);
    EXPECT_TRUE(p.built());
    EXPECT_EQ(std::strlen(c.text), p.length());
    EXPECT_EQ(c.shift, p.mismatchShift());
    for (std::size_t i = 0; i < c.probes.size(); ++i) {
      SCOPED_TRACE(c.probes[i]);
      EXPECT_EQ(c.entries[i], p.skip(static_cast<unsigned char>(c.probes[i])));
    }
  }
}

TEST(TextPattern, LongTextsKeepTheirDistances) {
  // Distances beyond 127 (and beyond 255) must not wrap around.
  std::string text(300, 'x');
  text[0] = 'a';
  text[150] = 'b';
  TextPattern p(text, true);
  EXPECT_EQ(299u, p.skip('a'));
  EXPECT_EQ(149u, p.skip('b'));
  EXPECT_EQ(300u, p.skip('z'));
  EXPECT_EQ(1u, p.mismatchShift());
}

TEST(TextPattern, SetCaseRebuildsAndSetTextStopsAtNul) {
  TextPattern p("Ab", true);
  EXPECT_EQ(2u, p.skip('a'));
  EXPECT_EQ(0u, p.findIn("xab", 3));
  p.setCase(false);
  EXPECT_FALSE(p.caseSensitive());
  EXPECT_EQ(1u, p.skip('a'));
  EXPECT_EQ(0u, p.skip('B'));
  EXPECT_EQ(2u, p.findIn("xab", 3));

  TextPattern empty;
  EXPECT_FALSE(empty.built());
  empty.setCase(true);  // nothing to rebuild
  EXPECT_FALSE(empty.built());
  EXPECT_EQ(0u, empty.findIn("abc", 3));

  p.setText(std::string_view("ab\0cd", 5));
  EXPECT_EQ("ab", p.text());
}

TEST(TextPattern, FindInEdges) {
  static const struct {
    const char* text;
    bool caseSensitive;
    const char* buffer;
    std::size_t count;
    std::size_t expected;
  } cases[] = {
      {"", false, "abc", 3, 0},      // an empty text is never found
      {"abcd", false, "abc", 3, 0},  // longer than the buffer
      {"abc", false, "abc", 3, 1},   // exactly the buffer
      {"abc", false, "xxabcx", 5, 3},
      {"abc", false, "xxabc", 4, 0},  // only whole windows within count
      {"c", true, "abcabc", 6, 3},    // the first of several
      {"C", true, "abcabc", 6, 0},
      {"C", false, "abcabc", 6, 3},
      {"HeLLo", false, "say hello", 9, 5},
      {"\xff\x03", true, "a\xff\x03", 3, 2},
      {"\xe9", false, "\xc9\xe9", 2, 2},  // no folding outside ASCII
      {"a[", false, "A{a[", 4, 3},        // '[' and '{' differ by 0x20 too
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " in " + c.buffer);
    EXPECT_EQ(c.expected, TextPattern(c.text, c.caseSensitive).findIn(c.buffer, c.count));
  }
}

// Random buffers over a small alphabet (so matches and near misses are
// common) with the text planted at random places, in random case: the
// result must be the brute-force first match, for buffers shorter than a
// vector block, around it, and long.
TEST(TextPattern, FindInAgreesWithNaiveSearch) {
  std::mt19937 rng(20240611);
  const std::string alphabet = "abAB@`[{ \xff\x01z\xc9\xe9";
  auto randomText = [&](std::size_t n) {
    std::string s(n, ' ');
    for (char& ch : s) ch = alphabet[rng() % alphabet.size()];
    return s;
  };
  for (std::size_t length : {1u, 2u, 3u, 17u, 127u, 128u, 300u}) {
    for (bool caseSensitive : {true, false}) {
      for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE("length " + std::to_string(length) + (caseSensitive ? " exact" : " folded") +
                     " round " + std::to_string(round));
        const std::string text = randomText(length);
        TextPattern p(text, caseSensitive);
        std::string buffer = randomText(rng() % 2000);
        const int plants = static_cast<int>(rng() % 3);
        for (int k = 0; k < plants && buffer.size() >= length; ++k) {
          std::string copy = text;
          if (!caseSensitive)
            for (char& ch : copy)
              if (rng() % 2 && ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
          buffer.replace(rng() % (buffer.size() - length + 1), length, copy);
        }
        ASSERT_EQ(naiveFind(text, caseSensitive, buffer), p.findIn(buffer.data(), buffer.size()));
      }
    }
  }
}

}  // namespace
