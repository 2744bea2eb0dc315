/*
 * Exercises ArgumentList through its test constructor: quote rules, option words placed before the
 * tail, the cap on kept words, switch and name scans, prompt lines, the base name from a program
 * path, the tail rebuilt from argv, and the split at a "--" word.
 */
#include "core/argument_list.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Each list gets program path /usr/bin/qry and default base name QRY; options is the option
// variable's text and tail the command tail.
ArgumentList make(const char* options, const char* tail) {
  return ArgumentList("/usr/bin/qry", options, tail, "Scoutrel", "QRY");
}

// Starts at 1 to skip token 0, the program path.
std::vector<std::string> tokensOf(const ArgumentList& args) {
  std::vector<std::string> out;
  for (int i = 1; i < args.tokenCount(); ++i) out.push_back(args.token(i));
  return out;
}

// A "" pair yields no token wherever it stands; quotes inside a word join its parts, so ab"c d"ef
// is one token abc def; an unclosed quote runs to the end; backslashes stay as written.
TEST(ArgumentList, TokenizerQuoteRules) {
  static const struct {
    const char* tail;
    std::vector<std::string> tokens;
  } cases[] = {
      {"", {}},
      {"  \t ", {}},
      {"a b\tc", {"a", "b", "c"}},
      {"\"my file.txt\" /r", {"my file.txt", "/r"}},
      {"\"\" x", {"x"}},
      {"x \"\"", {"x"}},
      {"/E\"ren %p\\%n %f.new\"", {"/Eren %p\\%n %f.new"}},
      {"ab\"c d\"ef g", {"abc def", "g"}},
      {"\"unclosed quote runs on", {"unclosed quote runs on"}},
      {"\"\"abc", {"abc"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    EXPECT_EQ(tokensOf(make("", c.tail)), c.tokens);
  }
}

TEST(ArgumentList, OptionVariableComesFirst) {
  auto args = make("/fs!", "C:\\*.TXT /r");
  EXPECT_EQ(tokensOf(args), (std::vector<std::string>{"/fs!", "C:\\*.TXT", "/r"}));
}

TEST(ArgumentList, KeepsAtMost126Tokens) {
  std::string tail;
  // 130 words, of which t0 to t125 are kept, so tokenCount is 127 with the program path, and 130 -
  // 126 = 4 are counted as dropped.
  for (int i = 0; i < 130; ++i) tail += "t" + std::to_string(i) + " ";
  auto args = make("", tail.c_str());
  EXPECT_EQ(args.tokenCount(), 127);
  EXPECT_EQ(args.token(126), "t125");
  // The run warns of these.
  EXPECT_EQ(args.droppedTokens(), 4);
}

TEST(ArgumentList, SwitchScans) {
  // Both '/' and '-' start a switch, letters match either case by default, and the rest of the
  // word is the value: -Xfoo gives foo for 'x', -s10 gives 10 for 's'.
  auto args = make("/x*.bak", "-Xfoo name1 /b / - -s10 name2 /x");
  // The last /x is given alone: an empty value, not a missing one.
  EXPECT_EQ(args.switchValues('x'), (std::vector<std::string>{"*.bak", "foo", ""}));
  EXPECT_EQ(args.switchValue('x'), std::optional<std::string>("*.bak"));
  EXPECT_EQ(args.switchValue('s'), std::optional<std::string>("10"));
  EXPECT_EQ(args.switchValue('q'), std::nullopt);
  EXPECT_TRUE(args.switchValues('q').empty());
  EXPECT_TRUE(args.hasSwitch('B'));
  EXPECT_FALSE(args.hasSwitch('q'));

  // Names: switches, and lone "/" or "-", are never names.
  EXPECT_EQ(args.nameArgument(), std::optional<std::string>("name1"));
  EXPECT_EQ(make("", "/r -").nameArgument(), std::nullopt);
}

TEST(ArgumentList, AllValuesAsTheFilterSwitchesReadThem) {
  auto args = make("/x*.bak", "-Xfoo name1 /b / - -s10 name2 /x");
  // A switch given alone yields an empty value, not none.
  EXPECT_EQ(args.switchValues('x'), (std::vector<std::string>{"*.bak", "foo", ""}));
  EXPECT_EQ(args.nameArguments(), (std::vector<std::string>{"name1", "name2"}));
  EXPECT_TRUE(make("", "/r -").nameArguments().empty());
}

TEST(ArgumentList, CaseSensitiveScanWhenAsked) {
  // Case-sensitive, the scan passes /Ab and stops at /ac, value c; otherwise /Ab comes first,
  // value b.
  auto args = make("", "/Ab /ac");
  EXPECT_EQ(args.switchValue('a', true), std::optional<std::string>("c"));
  EXPECT_EQ(args.switchValue('a', false), std::optional<std::string>("b"));
  EXPECT_EQ(args.switchValues('A', true), (std::vector<std::string>{"b"}));
}

TEST(ArgumentList, AppendLineAddsTokensAfterExisting) {
  auto args = make("", "/r");
  args.appendLine("C:\\*.TXT /s1K");
  EXPECT_EQ(tokensOf(args), (std::vector<std::string>{"/r", "C:\\*.TXT", "/s1K"}));
  EXPECT_EQ(args.nameArgument(), std::optional<std::string>("C:\\*.TXT"));
  // A typed line ends at a NUL byte.
  args.appendLine(std::string_view("D:\\*.DOC\0 /x*.BAK", 17));
  // The appended view held 17 bytes including the NUL, so /x*.BAK after it never became a token.
  EXPECT_EQ(tokensOf(args), (std::vector<std::string>{"/r", "C:\\*.TXT", "/s1K", "D:\\*.DOC"}));
}

// The part after the last '/' or '\' is cut at its first period and upper-cased; an empty path, or
// a name with nothing before its period, gives the default.
TEST(ArgumentList, BaseNameFromProgramPath) {
  static const struct {
    const char* path;
    const char* base;
  } cases[] = {
      {"/usr/local/bin/qry", "QRY"}, {"qry", "QRY"}, {"./find.exe", "FIND"},
      {"C:\\TOOLS\\QRY.EXE", "QRY"}, {"", "QRY"},    {"/opt/x/.hidden", "QRY"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ArgumentList::baseNameFromPath(c.path, "QRY"), c.base);
  }
}

TEST(ArgumentList, CommandTailRebuiltFromArgv) {
  // argv[0] is skipped; my file and a\tb get quotes, the empty argument becomes a quoted pair, and
  // /e"x" becomes /ex.
  const char* argv[] = {"qry", "C:\\*.TXT", "my file", "", "/e\"x\"", "a\tb"};
  EXPECT_EQ(ArgumentList::commandTailFromArgv(6, argv), "C:\\*.TXT \"my file\" \"\" /ex \"a\tb\"");
  // Round trip: each argument comes back as one token with its text.
  auto args = make("", ArgumentList::commandTailFromArgv(6, argv).c_str());
  // The empty argument returns no token, as a lone "" pair yields none: four words from five
  // arguments.
  EXPECT_EQ(tokensOf(args), (std::vector<std::string>{"C:\\*.TXT", "my file", "/ex", "a\tb"}));
}

}  // namespace

namespace {

TEST(ArgumentList, WordsAfterADoubleDashAreHostDirectoriesNeverSwitchesOrNames) {
  // After the first "--" every word, a second "--" included, is a host directory; before it, /s1K-
  // keeps its trailing '-' in the value.
  ArgumentList args = make("/s1K-", "*.md /fh -- /root/notes /etc \"my dir\" --");
  EXPECT_TRUE(args.hostDirectoriesMarked());
  EXPECT_EQ(args.hostDirectories(),
            (std::vector<std::string>{"/root/notes", "/etc", "my dir", "--"}));
  // "/root/notes" and "/etc" would otherwise be /r and /e.
  EXPECT_FALSE(args.hasSwitch('r'));
  EXPECT_FALSE(args.hasSwitch('e'));
  EXPECT_EQ(args.nameArguments(), std::vector<std::string>{"*.md"});
  EXPECT_EQ(args.switchValue('s'), "1K-");

  ArgumentList plain = make("", "*.md /fh");
  EXPECT_FALSE(plain.hostDirectoriesMarked());
  EXPECT_TRUE(plain.hostDirectories().empty());
}

}  // namespace
