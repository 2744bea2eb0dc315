#include "filters/or_string.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> texts(const std::vector<OrString>& alternatives) {
  std::vector<std::string> out;
  for (const OrString& a : alternatives) out.push_back(a.text());
  return out;
}

using Texts = std::vector<std::string>;
constexpr std::size_t kNone = std::string_view::npos;

TEST(OrString, ExpandOrder) {
  static const struct {
    const char* pattern;
    Texts expected;  // in the order a list filled by expand iterates them
  } cases[] = {
      {"ABC", {"ABC"}},
      {"", {""}},
      {"*.[com,exe,bat]", {"*.com", "*.exe", "*.bat"}},
      {"[basket,base,foot]ball", {"basketball", "baseball", "football"}},
      {"*.[COM,EXE", {"*.COM", "*.EXE"}},  // closed at the end of the text
      {"a,b,c", {"c", "b", "a"}},          // the last alternative first
      {"x/y", {"y", "x"}},
      {"A,", {"", "A"}},
      {",", {"", ""}},
      {"A[]B", {"A"}},  // an empty group ends the row
      {"[]B", {"B"}},
      {"[a,b][c,d]", {"ac", "ad", "bc", "bd"}},
      {"[a,b]c,d", {"d", "ac", "bc"}},
      {"[a[b,c]]d", {"acd", "abd"}},
      {"[a[b", {"ab"}},  // inner close supplied at the end
      {"[[[", {""}},
      {"a]b", {"ab"}},          // a stray close only ends a group
      {"a]b,c", {"ab", "ac"}},  // the separator sits at depth -1
      {"*.[A,B]X[1,2]", {"*.AX1", "*.AX2", "*.BX1", "*.BX2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(c.expected, texts(OrString(c.pattern).alternatives()));
  }
}

TEST(OrString, CustomSeparatorsAndBrackets) {
  OrString quoted("a'b/c");
  quoted.setSeparators(",'");
  EXPECT_EQ((Texts{"b/c", "a"}), texts(quoted.alternatives()));
  // Alternatives and copies keep the syntax they were made with.
  for (const OrString& alt : quoted.alternatives()) EXPECT_EQ(",'", alt.separators());
  OrString copy(quoted);
  EXPECT_EQ(",'", copy.separators());

  OrString plain("a/b");
  plain.setSeparators(",'");
  EXPECT_FALSE(plain.hasAlternatives());

  OrString angled("*.<a,b>");
  angled.setBrackets("<>");
  EXPECT_EQ((Texts{"*.a", "*.b"}), texts(angled.alternatives()));
  OrString square("*.[a,b]");
  square.setBrackets("<>");
  EXPECT_EQ((Texts{"b]", "*.[a"}), texts(square.alternatives()));

  // A bracket set shorter than two characters: no close character at all.
  OrString half("[a]");
  half.setBrackets("[");
  EXPECT_EQ((Texts{"a]"}), texts(half.alternatives()));
}

TEST(OrString, HasAlternatives) {
  static const struct {
    const char* text;
    bool expected;
  } cases[] = {
      {"*.TXT", false}, {"", false},  {"A,B", true}, {"A/B", true},
      {"[A", true},     {"A]", true}, {"?*", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.expected, OrString(c.text).hasAlternatives());
  }
}

TEST(OrString, SeparatorIndex) {
  static const struct {
    const char* text;
    std::size_t expected;
  } cases[] = {
      {"a[b,c],d", 6}, {"[a,b]", kNone}, {"a]b,c", kNone}, {"a/b", 1}, {"abc", kNone}, {",", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.expected, OrString(c.text).separatorIndex());
  }
}

TEST(OrString, NextGroupWalksTheRow) {
  OrString row("ab[c,[d]]e]f");
  row.setSeparators(",'");
  Texts groups;
  for (int i = 0; i < 6; ++i) {
    OrString g = row.nextGroup();
    EXPECT_EQ(",'", g.separators());
    groups.push_back(g.text());
  }
  EXPECT_EQ((Texts{"ab", "c,[d]", "e", "f", "", ""}), groups);
  EXPECT_EQ("", row.text());
}

TEST(OrString, Defaults) {
  EXPECT_EQ(",/", OrString().separators());
  EXPECT_EQ("[]", OrString().brackets());
  EXPECT_EQ("", OrString().text());
}

}  // namespace

// Bracket bombs: unclosed or deeply nested brackets cost their length, and
// a product of alternatives past the limit is refused before it is made.
TEST(OrStringBounds, BombsFinishOrAreRefused) {
  std::string unclosed(40000, '[');
  EXPECT_EQ(1u, OrString(std::string_view(unclosed + "a")).alternatives().size());
  std::string nested = std::string(20000, '[') + "a,b" + std::string(20000, ']');
  EXPECT_EQ(2u, OrString(std::string_view(nested)).alternatives().size());
  std::string pairs;
  for (int i = 0; i < 12; ++i) pairs += "[a,b]";
  EXPECT_EQ(4096u, OrString(std::string_view(pairs)).alternatives().size());
  EXPECT_THROW(OrString(std::string_view(pairs + "[a,b]")).alternatives(), TooManyAlternatives);
  std::string bomb;
  for (int i = 0; i < 20; ++i) bomb += "[a,b]";
  EXPECT_THROW(OrString(std::string_view(bomb)).alternatives(), TooManyAlternatives);
  std::string list;
  for (int i = 0; i < 5000; ++i) list += "x,";
  EXPECT_THROW(OrString(std::string_view(list)).alternatives(), TooManyAlternatives);
}
