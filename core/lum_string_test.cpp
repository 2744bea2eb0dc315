/*
 * Checks LumString's null/empty distinction, its 1-based positions with 0 for "not found", how
 * null operands pass through substrings and concatenation, buffer reuse on assignment, charAt
 * around an embedded NUL, saturating number parsing, and the program-wide tokenizer. Most tests
 * run tables of cases under SCOPED_TRACE so a failure names its row. The tokenizer tests share one
 * global state; each starts with firstToken, which replaces whatever tokenization was running.
 */
#include "core/lum_string.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

// Describes a string for failure messages: <null> or "text".
std::string show(const LumString& s) {
  // str() gives "" for both null and empty, so this marks null separately.
  return s.isNull() ? "<null>" : "\"" + s.str() + "\"";
}

TEST(LumString, NullAndEmptyDiffer) {
  LumString null;
  // The cast picks the const char* constructor, where null text makes the null string.
  LumString fromNullText(static_cast<const char*>(nullptr));
  LumString empty("");
  for (const LumString* s : {&null, &fromNullText}) {
    EXPECT_TRUE(s->isNull());
    EXPECT_TRUE(s->isNullOrEmpty());
    EXPECT_EQ(s->length(), 0u);
    EXPECT_EQ(s->text(), nullptr);
    EXPECT_EQ(s->lastChar(), '\0');
  }
  EXPECT_FALSE(empty.isNull());
  EXPECT_TRUE(empty.isNullOrEmpty());
  EXPECT_EQ(empty.length(), 0u);
  ASSERT_NE(empty.text(), nullptr);
  EXPECT_STREQ(empty.text(), "");

  EXPECT_FALSE(null.equals(empty));
  EXPECT_FALSE(empty.equals(null));
  // equals answers false whenever either side is null, so even two nulls differ.
  EXPECT_FALSE(null.equals(LumString()));  // two nulls are not equal either
  EXPECT_FALSE(null.equals(static_cast<const char*>(nullptr)));
  EXPECT_TRUE(empty.equals(""));
  // The copy constructor carries the null flag across.
  EXPECT_TRUE(LumString(null).isNull());  // a copy of null is null
  EXPECT_TRUE(LumString('x').equals("x"));
}

TEST(LumString, IndexOfCharacter) {
  static const struct {
    const char* text;
    char c;
    LumString::Pos from;
    LumString::Pos expected;
  } cases[] = {
      {"abc", 'x', 5, 0},  {"abc", 'c', 3, 3},  {"abc", '\0', 1, 4},
      {"abc", '\0', 3, 4}, {"abc", '\0', 4, 0},  // length < from
      {"abc", 'a', 2, 0},  {"abc", 'b', 0, 2},  // 0 is read as 1
      {"abcabc", 'b', 3, 5}, {"", 'a', 1, 0},   {nullptr, 'a', 1, 0},
      {nullptr, '\0', 1, 0},
  };
  // Traces: "abc" with NUL from 1 gives length + 1 = 4, but from 4 gives 0 because from exceeds
  // the length before the NUL rule is reached; "abcabc" 'b' from 3 searches from index 2 and finds
  // index 4, answered as 5; a null source gives 0 even for NUL.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text ? c.text : "<null>") + " '" + c.c + "' from " +
                 std::to_string(c.from));
    EXPECT_EQ(LumString(c.text).indexOf(c.c, c.from), c.expected);
  }
}

TEST(LumString, IndexOfText) {
  static const struct {
    const char* text;
    const char* sought;
    LumString::Pos from;
    LumString::Pos expected;
  } cases[] = {
      {"abcabc", "bc", 1, 2}, {"abcabc", "bc", 3, 5}, {"abcabc", "bc", 6, 0},
      {"abcabc", "xyz", 1, 0}, {"abc", "abcd", 1, 0}, {"abc", "", 2, 2},
      {"abc", nullptr, 1, 0}, {nullptr, "a", 1, 0},  {"abc", "c", 4, 0},
  };
  // "abcabc" "bc" from 6 searches only the final "c" and finds nothing; the empty sought string is
  // found at from itself, so 2; from 4 on "abc" exceeds the length, so 0.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text ? c.text : "<null>") + " / " +
                 (c.sought ? c.sought : "<null>") + " from " + std::to_string(c.from));
    EXPECT_EQ(LumString(c.text).indexOf(LumString(c.sought), c.from), c.expected);
    // The const char* overload wraps its argument, so a nullptr sought becomes null and also gives
    // 0.
    EXPECT_EQ(LumString(c.text).indexOf(c.sought, c.from), c.expected);
  }
}

TEST(LumString, LastIndexOfAndCount) {
  // The text is C:\DIR\SUB, ten characters; the last backslash is at 7 and the terminator at 11.
  LumString path("C:\\DIR\\SUB");
  EXPECT_EQ(path.lastIndexOf('\\'), 7u);
  EXPECT_EQ(path.lastIndexOf('x'), 0u);
  EXPECT_EQ(path.lastIndexOf('\0'), 11u);  // the terminator, as strrchr finds it
  EXPECT_EQ(path.count('\\'), 2u);
  EXPECT_EQ(LumString().lastIndexOf('a'), 0u);
  // A null string gives 0 here, not the length + 1 a non-null string gives.
  EXPECT_EQ(LumString().lastIndexOf('\0'), 0u);
  EXPECT_EQ(LumString().count('a'), 0u);
}

TEST(LumString, Substrings) {
  LumString abc("abc");
  static const struct {
    LumString (*make)(const LumString&);
    const char* name;
    const char* expected;  // nullptr: the null string
  } cases[] = {
      {[](const LumString& s) { return s.left(0); }, "left(0)", ""},
      {[](const LumString& s) { return s.left(2); }, "left(2)", "ab"},
      {[](const LumString& s) { return s.left(3); }, "left(3)", "abc"},
      {[](const LumString& s) { return s.from(1); }, "from(1)", "abc"},
      {[](const LumString& s) { return s.from(2); }, "from(2)", "bc"},
      {[](const LumString& s) { return s.from(4); }, "from(4)", ""},
      {[](const LumString& s) { return s.from(9); }, "from(9)", ""},
      {[](const LumString& s) { return s.upperCopy(); }, "upperCopy", "ABC"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LumString r = c.make(abc);
    ASSERT_FALSE(r.isNull());
    EXPECT_EQ(r.str(), c.expected);
    // Every operation on a null source stays null, while from(9) on "abc" gives an empty, non-null
    // string.
    EXPECT_TRUE(c.make(LumString()).isNull());
  }
  EXPECT_EQ(abc.str(), "abc");  // none of them changed the source
}

TEST(LumString, Concatenation) {
  static const struct {
    const char* a;
    const char* b;
    const char* expected;  // nullptr: the null string
  } cases[] = {
      {"ab", nullptr, "ab"}, {nullptr, "cd", "cd"}, {nullptr, nullptr, nullptr},
      {"ab", "cd", "abcd"},  {"", nullptr, ""},     {nullptr, "", ""},
  };
  // A null operand is skipped, so only two nulls give null, and "" with null gives empty rather
  // than null.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a ? c.a : "<null>") + " + " + (c.b ? c.b : "<null>"));
    LumString a(c.a);
    LumString b(c.b);
    const std::string expected = show(LumString(c.expected));
    for (const LumString& r : {a + b, a + c.b, LumString(c.a).append(b)})
      EXPECT_EQ(show(r), expected);
    // Prepending a to b must produce the same text as a + b.
    LumString p(c.b);
    p.prepend(a);
    EXPECT_EQ(show(p), expected);
  }
}

TEST(LumString, AppendsItselfAndCharacters) {
  LumString s("ab");
  // Appending a string to itself doubles it, "ab" to "abab", and prepending doubles it again to
  // eight characters.
  s += s;
  EXPECT_EQ(s.str(), "abab");
  s.prepend(s);
  EXPECT_EQ(s.str(), "abababab");
  LumString t;
  t += 'x';
  // LumString('\0') settles to empty, so the append adds nothing.
  t += '\0';  // a NUL appends nothing
  EXPECT_EQ(show(t), "\"x\"");
  EXPECT_EQ((LumString("a") + 'b').str(), "ab");
}

TEST(LumString, Assignment) {
  // Forty characters are held on the heap, so comparing text() pointers shows whether a new buffer
  // was taken.
  const std::string longText(40, 'q');  // beyond any small-string buffer
  LumString s(longText);
  const char* buffer = s.text();
  const LumString same(longText);
  // The equals shortcut returns before any assign, leaving the pointer unchanged.
  s = same;  // the same value: nothing is copied
  EXPECT_EQ(s.text(), buffer);
  const LumString other(std::string(40, 'r'));
  // Same length fits the capacity, so std::string writes into the existing buffer.
  s = other;  // the same length: the buffer is reused
  EXPECT_EQ(s.text(), buffer);
  EXPECT_EQ(s.str(), std::string(40, 'r'));
  const LumString& self = s;
  s = self;
  EXPECT_EQ(s.str(), std::string(40, 'r'));

  s = LumString();
  EXPECT_TRUE(s.isNull());
  s = LumString("abc");
  EXPECT_EQ(s.str(), "abc");
  s = static_cast<const char*>(nullptr);
  EXPECT_TRUE(s.isNull());
  s = "";
  EXPECT_FALSE(s.isNull());
  s = "hello world";
  // The pointer aims into s's own buffer, at "world".
  s = s.text() + 6;  // from its own buffer
  EXPECT_EQ(s.str(), "world");
}

TEST(LumString, CharAtWritesStayInside) {
  LumString s("abc");
  // The view stops at the new NUL, so the length is 1, yet the stored text still holds "a", NUL,
  // "c".
  s.charAt(2) = '\0';  // a NUL written in shortens the string
  EXPECT_EQ(s.length(), 1u);
  EXPECT_TRUE(s.equals("a"));
  // The copy is built from the view, so its stored text is only "a".
  LumString copy(s);  // copies the text only
  // Position 2 is still inside the stored text, so restoring 'b' brings "abc" back.
  s.charAt(2) = 'b';   // the caller puts back what it replaced
  EXPECT_EQ(s.str(), "abc");
  // The copy's stored text has size 1, so position 2 goes to the scratch byte.
  copy.charAt(2) = 'b';  // beyond the copy's terminator: ignored
  EXPECT_EQ(copy.str(), "a");

  // Positions 4, 0 and 99 all fall outside 1..3 and land in the scratch byte.
  s.charAt(4) = 'x';  // the terminator
  s.charAt(0) = 'x';
  s.charAt(99) = 'x';
  EXPECT_EQ(s.str(), "abc");
  EXPECT_EQ(static_cast<const LumString&>(s).charAt(99), '\0');
  LumString null;
  null.charAt(1) = 'x';
  EXPECT_TRUE(null.isNull());

  LumString cut("abcd");
  cut.charAt(3) = '\0';
  // append settles first, cutting the hidden "d", so the result is "ab" + "X".
  cut += "X";  // changes work on the shortened text
  EXPECT_EQ(cut.str(), "abX");
}

TEST(LumString, TruncateDropAndRemove) {
  LumString s("abcdef");
  s.truncate(9);
  EXPECT_EQ(s.str(), "abcdef");
  s.truncate(4);
  EXPECT_EQ(s.str(), "abcd");
  s.dropLast(1);
  EXPECT_EQ(s.str(), "abc");
  // Dropping more than the length leaves an empty string, not a null one.
  s.dropLast(9);
  EXPECT_EQ(show(s), "\"\"");

  static const struct {
    const char* text;
    const char* set;
    const char* expected;  // nullptr: the null string
  } cases[] = {
      {"AB", "AB", ""},  // every character removed: empty, not null
      {"A-B-C", "-", "ABC"}, {"abc", nullptr, "abc"}, {"abc", "", "abc"},
      {nullptr, "A", nullptr},
  };
  // A null set views as empty, so nothing is removed; a null source stays null.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text ? c.text : "<null>") + " - " + (c.set ? c.set : "<null>"));
    LumString r(c.text);
    r.removeChars(LumString(c.set));
    EXPECT_EQ(show(r), c.expected ? "\"" + std::string(c.expected) + "\"" : "<null>");
  }
}

TEST(LumString, CaseConversionTouchesAsciiOnly) {
  // The byte 0xE4 and the digit lie outside a–z and A–Z and pass through unchanged.
  LumString s("aB\xE4z1");
  EXPECT_EQ(s.upperCopy().str(), "AB\xE4Z1");
  EXPECT_EQ(s.lowerCopy().str(), "ab\xE4z1");
  s.toUpper();
  EXPECT_EQ(s.str(), "AB\xE4Z1");
  LumString null;
  null.toLower();
  EXPECT_TRUE(null.isNull());
  // The copy keeps the null flag, and converting its empty text leaves it null.
  EXPECT_TRUE(null.upperCopy().isNull());
}

TEST(LumString, ToLong) {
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
      {nullptr, 0},
      {"9223372036854775807", LLONG_MAX},
      {"-9223372036854775808", LLONG_MIN},
      {"99999999999999999999", LLONG_MAX},  // saturates, never wraps
      {"-99999999999999999999", LLONG_MIN},
  };
  // "- 5" consumes the sign, then stops at the blank with no digits, giving 0. Twenty nines reach
  // the limit check and saturate: LLONG_MAX, or for the negative case the limit LLONG_MAX + 1,
  // which maps to LLONG_MIN.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "<null>");
    EXPECT_EQ(LumString(c.text).toLongLong(), c.expected);
    EXPECT_EQ(static_cast<long long>(LumString(c.text).toLong()), c.expected);
  }
}

// The tokenizer continues the most recent tokenization, whichever string
// started it, and keeps the string that started it cut after its first token.
TEST(LumStringTokens, SplitsAndShortensTheSource) {
  // The token "a" ends at index 3, so the source is cut to "  a" and the shared rest becomes "b;;c
  // "; after c only a blank remains, which yields null and ends the tokenization, so the later
  // call also gives null.
  LumString s("  a,b;;c  ");
  EXPECT_EQ(show(s.firstToken(" ,;")), "\"a\"");
  EXPECT_EQ(s.str(), "  a");
  EXPECT_EQ(show(LumString::nextToken(" ,;")), "\"b\"");
  EXPECT_EQ(show(LumString::nextToken(" ,;")), "\"c\"");
  EXPECT_TRUE(LumString::nextToken(" ,;").isNull());
  EXPECT_TRUE(LumString::nextToken(" ,;").isNull());
}

TEST(LumStringTokens, DelimitersMayChangeBetweenCalls) {
  LumString s("key=a b,c");
  // After "key" the rest is "a b,c"; with a blank as delimiter "a" comes next and then "b,c",
  // which holds no blank and so is taken whole.
  EXPECT_EQ(s.firstToken("=").str(), "key");
  EXPECT_EQ(LumString::nextToken(" ").str(), "a");
  EXPECT_EQ(LumString::nextToken(" ").str(), "b,c");
}

TEST(LumStringTokens, OneTokenizationForTheWholeProgram) {
  LumString first("x y z");
  LumString second("1 2");
  EXPECT_EQ(first.firstToken(" ").str(), "x");
  // The second firstToken replaces the shared state, so nextToken continues "1 2", while first
  // keeps its own cut "x".
  EXPECT_EQ(second.firstToken(" ").str(), "1");
  EXPECT_EQ(LumString::nextToken(" ").str(), "2");  // continues second
  EXPECT_TRUE(LumString::nextToken(" ").isNull());
  EXPECT_EQ(first.str(), "x");
}

TEST(LumStringTokens, NoTokenEndsThePreviousTokenization) {
  LumString busy("a b c");
  busy.firstToken(" ");
  LumString blank(",,,");
  // With no token the state turns inactive and the cut length is the whole size, so ",,," stays
  // intact while busy's tokenization is ended.
  EXPECT_TRUE(blank.firstToken(",").isNull());
  EXPECT_EQ(blank.str(), ",,,");  // nothing to cut
  EXPECT_TRUE(LumString::nextToken(" ").isNull());

  busy = "a b c";
  busy.firstToken(" ");
  LumString null;
  // A null source likewise marks the tokenizer inactive.
  EXPECT_TRUE(null.firstToken(" ").isNull());
  EXPECT_TRUE(LumString::nextToken(" ").isNull());
}

TEST(LumStringTokens, SourceMayGoAwayMidway) {
  {
    LumString source("a b c");
    // The rest is copied into the shared state as its own string, so tokens outlive the source.
    source.firstToken(" ");
  }
  EXPECT_EQ(LumString::nextToken(" ").str(), "b");
  EXPECT_EQ(LumString::nextToken(" ").str(), "c");
}

}  // namespace
