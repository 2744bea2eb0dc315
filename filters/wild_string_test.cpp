/*
 * Tests WildString against fixed tables and against a backtracking reference glob on random short
 * inputs. It also checks the piece search, and covers matchFileName's dot rule, its case handling
 * and its path for long names.
 */
#include "filters/wild_string.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// Reference glob with backtracking: `*` any run (empty included), `?` one
// character, everything else itself.
bool naiveGlob(const char* p, const char* c) {
  // An empty pattern matches only an exhausted candidate.
  if (*p == '\0') return *c == '\0';
  // A star either matches nothing more, or takes one candidate character and stays; this branch is
  // where the reference backtracks.
  if (*p == '*') return naiveGlob(p + 1, c) || (*c != '\0' && naiveGlob(p, c + 1));
  if (*c == '\0') return false;
  // A question mark takes any one character, a dot included.
  return (*p == '?' || *p == *c) && naiveGlob(p + 1, c + 1);
}

// A string of minLen to maxLen characters, each drawn uniformly from alphabet, which must not be
// empty.
std::string randomText(std::mt19937& rng, const std::string& alphabet, std::size_t minLen,
                       std::size_t maxLen) {
  std::uniform_int_distribution<std::size_t> len(minLen, maxLen);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::string s(len(rng), ' ');
  for (char& ch : s) ch = alphabet[pick(rng)];
  return s;
}

TEST(WildString, Matches) {
  static const struct {
    const char* pattern;
    const char* candidate;
    bool expected;
  } cases[] = {
      {"", "", true},
      {"", "A", false},
      {"*", "", false},
      {"?", "", false},
      {"*", "A", true},
      {"*", "ANYTHING.AT.ALL", true},
      {"**", "X", true},
      {"***", "XYZ", true},
      {"???", "ABC", true},
      {"???", "AB", false},
      {"???", "ABCD", false},
      {"ABC", "ABC", true},
      {"ABC", "abc", false},
      {"ABC", "ABCD", false},
      {"*C*F*G*", "MYCFG", true},
      {"*C*F*G*", "CONFIG.SYS", true},
      {"*C*F*G*", "CON.FIG", true},
      {"*C*F*G*", "FGC", false},
      {"*AB", "ABAB", true},
      {"*AB", "ABX", false},
      {"*AB", "AB", true},
      {"AB*AB", "ABAB", true},
      {"AB*AB", "ABA", false},
      {"AB*BC", "ABC", false},
      {"A*A", "A", false},
      {"???.", "ABC.", true},
      {"A?C", "A.C", true},   // `?` matches a dot
      {"A.C", "A?C", false},  // a `?` in the candidate is ordinary
      {"*?", "A", true},
      {"?*?", "A", false},
      {"*.*", "README", false},  // the appended dot is matchFileName's business
      {"*X*", "ABC", false},
      {"A*", "A", true},
      {"*A*B", "XAYBZB", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " vs " + c.candidate);
    EXPECT_EQ(c.expected, WildString(c.pattern).matches(c.candidate));
  }
}

// The single-pass matcher must agree with a backtracking glob on every
// pattern, including ones where greedy placement could go wrong.
TEST(WildString, AgreesWithBacktrackingGlob) {
  // A fixed seed, so a failing pattern and candidate are the same on every run.
  std::mt19937 rng(20240517);
  for (int i = 0; i < 200000; ++i) {
    // Patterns mix letters, both wildcards and dots; candidates hold only letters and dots.
    std::string p = randomText(rng, "AB*?.", 1, 7);
    // Candidates are at least one character long, because for an empty candidate the matcher
    // answers false even for "*", where the reference answers true.
    std::string c = randomText(rng, "AB.", 1, 9);
    bool expected = naiveGlob(p.c_str(), c.c_str());
    ASSERT_EQ(expected, WildString(p.c_str()).matches(c)) << "pattern " << p << " candidate " << c;
    // The same pattern against a lower-case candidate, ignoring case.
    std::string lower = c;
    // Adding 32 turns A and B into a and b while dots stay, so this is the lower-case form of c.
    for (char& ch : lower) ch = static_cast<char>(ch == '.' ? ch : ch + 32);
    ASSERT_EQ(expected, WildString(p.c_str()).matchesIgnoringCase(lower))
        << "pattern " << p << " candidate " << lower;
  }
}

// Positions are 0-based; a piece longer than the text is never found, wildcards or not, and the
// empty piece is found at 0.
TEST(WildString, FindPiece) {
  static const struct {
    const char* text;
    const char* piece;
    std::size_t expected;
  } cases[] = {
      {"ABCABC", "CA", 2},
      {"ABCABC", "C?B", 2},
      {"ABCABC", "X", std::string_view::npos},
      {"AB", "ABC", std::string_view::npos},
      {"AB", "???", std::string_view::npos},
      {"A?C", "?C", 1},
      {"AXC", "A?C", 0},
      {"ABC", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.piece);
    EXPECT_EQ(c.expected, WildString::findPieceIn(c.text, c.piece, false));
  }
}

TEST(WildString, DefaultIsTheEmptyPattern) {
  EXPECT_EQ(WildString().text(), "");
  WildString upper("a*b?.txt");
  upper.toUpper();
  EXPECT_EQ(upper.text(), "A*B?.TXT");
}

TEST(MatchFileName, DotRuleAndCase) {
  static const struct {
    const char* pattern;
    const char* name;
    bool expected;
  } cases[] = {
      {"???.", "abc", true},
      {"???.", "ABCD", false},
      {"???.", "abc.txt", false},
      {"*.", "Makefile", true},
      {"*.", "notes.txt", false},
      {"*.*", "README", true},
      {"*.*", "read.me", true},
      {"*BAT", "autoexec.bat", true},
      {"*BAT", "Combat", true},  // no dot in the pattern: the name is unchanged
      {"*BAT", "bat.x", false},
      {"*C*F*G*", "MyCfg", true},
      {"*C*F*G*", "config.sys", true},
      {"*C*F*G*", "con.fig", true},
      {"*C*F*G*", "fgc", false},
      {"CONFIG.SYS", "Config.Sys", true},
      {"*.TXT", ".bashrc", false},  // hidden names already hold their dot
      {"*.BASHRC", ".bashrc", true},
      {"A?C", "a.c", true},
      {"", "", true},
      {"*", "x", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " vs " + c.name);
    EXPECT_EQ(c.expected, matchFileName(WildString(c.pattern), c.name));
  }
}

TEST(MatchFileName, LongNamesWithoutDot) {
  // A 600-character name does not fit the 512-byte buffer, so these cases take the path that
  // builds a separate dotted string.
  std::string name(600, 'q');
  EXPECT_TRUE(matchFileName(WildString("Q*."), name));
  // The appended dot is the last character, so nothing is left for the trailing question mark.
  EXPECT_FALSE(matchFileName(WildString("Q*.?"), name));
  name.back() = 'z';
  EXPECT_TRUE(matchFileName(WildString("*Z."), name));
}

}  // namespace
