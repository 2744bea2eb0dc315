/*
 * Checks ShellLexer by feeding it the text before a value and reading the ValuePlace it reports.
 * Each test walks a table of text prefixes with the fields expected for each. The first table
 * covers quoting, arithmetic, the start of a command word and backquote depth. The second covers a
 * command word already begun and the word after >& or <&.
 */
#include "exec/command_text.h"

#include <string>

#include <gtest/gtest.h>

namespace {

// The place a value would land after the given command text.
ValuePlace placeAfter(std::string_view text) {
  // Every call builds a new lexer, so no state from one table row reaches the next; the lexer
  // cannot be copied, only built and fed.
  ShellLexer lexer;
  lexer.feed(text);
  return lexer.place();
}

// Turns the enum into the short names the table uses, so a failed EXPECT_STREQ prints both places
// as readable words.
const char* quotingName(Quoting quoting) {
  switch (quoting) {
    case Quoting::kNone:
      return "plain";
    case Quoting::kDouble:
      return "double";
    case Quoting::kSingle:
      return "single";
    case Quoting::kDollarSingle:
      return "dollar-single";
    case Quoting::kComment:
      return "comment";
    case Quoting::kHereDelimiter:
      return "delimiter";
    case Quoting::kHereBody:
      return "body";
    case Quoting::kQuotedHereBody:
      return "quoted body";
  }
  // Reached only for a value outside the listed enumerators; returning here also gives the
  // function a result on every path.
  return "?";
}

// What the shell makes of the text before a value: how it is quoted, whether
// bash evaluates it as arithmetic, whether it begins the command word, and
// the backquote levels around it.
TEST(ShellLexer, PlacesOfAValue) {
  // The table is static and read-only, one row per text prefix; empty and blank-only text are rows
  // too and must report a command word start.
  static const struct {
    const char* text;
    const char* quoting;
    bool arithmetic;
    // Compared with commandWordStart; for example "2>&1 " is true because the digits become the
    // stream number and "1" the redirect target, which leaves the command word still to come,
    // while "echo 2>&1 " is false because echo took it.
    bool commandWord;
    // Each open backquote adds one level through the nested lexer; "echo `echo \\`echo " gives 2
    // because the escaped backquote opens a further level inside the first.
    int backquotes;
  } cases[] = {
      {"echo ", "plain", false, false, 0},
      {"", "plain", false, true, 0},
      {"  ", "plain", false, true, 0},
      {"echo a; ", "plain", false, true, 0},
      {"a && b || ", "plain", false, true, 0},
      {"a | ", "plain", false, true, 0},
      {"(", "plain", false, true, 0},
      {"echo a\n", "plain", false, true, 0},
      {"X=1 Y=\"2 3\" ", "plain", false, true, 0},
      {"if ", "plain", false, true, 0},
      {"if true; then ", "plain", false, true, 0},
      {"exec ", "plain", false, true, 0},
      {"command -v ", "plain", false, false, 0},
      {">log ", "plain", false, true, 0},
      {"2>&1 ", "plain", false, true, 0},
      {"echo 2>&1 ", "plain", false, false, 0},
      {"echo $(", "plain", false, true, 0},
      {"echo `", "plain", false, true, 1},
      {"\"", "double", false, true, 0},
      {"'", "single", false, true, 0},
      {"echo '", "single", false, false, 0},
      {"echo \"a'", "double", false, false, 0},
      {"echo 'a\"", "single", false, false, 0},
      {"echo \"$(echo '", "single", false, false, 0},
      {"echo ${X:-", "plain", false, false, 0},
      {"echo \"${X:-", "double", false, false, 0},
      {"echo ${X:- '", "single", false, false, 0},
      {"echo # '", "comment", false, false, 0},
      {"echo a#", "plain", false, false, 0},
      {"echo \"#\" '", "single", false, false, 0},
      // Line continuations vanish: the '#' begins a word, and a comment.
      {"echo \\\n#'\n", "plain", false, true, 0},
      {"echo a\\\n'", "single", false, false, 0},
      {"echo \\'", "plain", false, false, 0},
      // bash's $'...' and its \'.
      {"echo $'\\'' ", "plain", false, false, 0},
      {"echo $'a", "dollar-single", false, false, 0},
      {"echo \"$'", "double", false, false, 0},
      // Arithmetic places.
      {"echo $((", "plain", true, false, 0},
      {"echo $((1+(2)+", "plain", true, false, 0},
      {"echo $((1)) ", "plain", false, false, 0},
      {"((", "plain", true, false, 0},
      {"for ((i=", "plain", true, false, 0},
      {"echo $[", "plain", true, false, 0},
      {"echo ${x:", "plain", true, false, 0},
      {"echo ${x: 1:", "plain", true, false, 0},
      {"echo \"${x:1:", "double", true, false, 0},
      {"echo ${a[", "plain", true, false, 0},
      {"echo ${a[1]:-", "plain", false, false, 0},
      {"a[", "plain", true, false, 0},
      {"unset a[", "plain", true, false, 0},
      {"a=([", "plain", true, false, 0},
      {"declare -a a=(x [", "plain", true, false, 0},
      {"a=(x) ", "plain", false, true, 0},
      {"a=(x ", "plain", false, false, 0},
      {"( [ -f ", "plain", false, false, 0},
      {"echo [", "plain", false, false, 0},
      {"[ -f ", "plain", false, false, 0},
      // Here-documents: << -E waits for "-E"; <<- strips tabs.
      {"cat <<E\n", "body", false, false, 0},
      {"cat <<'E'\n", "quoted body", false, false, 0},
      {"cat <<E\nE\n", "plain", false, true, 0},
      {"cat << -'E'\n-E\n", "plain", false, true, 0},
      {"cat << -'E'\n\t-E\n", "quoted body", false, false, 0},
      {"cat <<-'E'\n\tE\n", "plain", false, true, 0},
      {"cat <<E\nA\\\nE\n", "body", false, false, 0},
      {"cat <<E\nE\\\nE\n", "body", false, false, 0},
      {"cat <<'E'\nE\\\nE\n", "plain", false, true, 0},
      {"cat <<<", "plain", false, false, 0},
      {"cat <<E\n$(echo ", "body", true, false, 0},
      {"cat <<", "delimiter", false, false, 0},
      // Here-documents inside backquotes end with them; in $(...) they go
      // on past its ')'.
      {"echo `cat <<'E'\n", "quoted body", false, false, 1},
      {"echo `cat <<'E'\nx` ", "plain", false, false, 0},
      {"echo $(cat <<'E'\n", "quoted body", false, false, 0},
      {"echo $(cat <<'E'\n)\nE\n) '", "single", false, false, 0},
      // A case pattern's ')' closes no $(.
      {"echo \"$(case a in a) echo \"'", "double", false, false, 0},
      {"echo \"$(case a in a) ", "plain", false, true, 0},
      {"echo \"$(case a in (a|b) x;; c) y;; esac)\"'", "single", false, false, 0},
      {"case x in\n a) ", "plain", false, true, 0},
      {"case x in\n a", "plain", false, false, 0},
      // Backquotes take one level of backslashes away.
      {"echo `echo \\\\'", "plain", false, false, 1},
      {"echo `echo \\'", "plain", false, false, 1},
      {"echo `echo '", "single", false, false, 1},
      {"echo `echo \\`echo ", "plain", false, false, 2},
      {"echo `echo \\`echo '", "single", false, false, 2},
      {"echo `echo \\`echo\\` '", "single", false, false, 1},
      {"echo \"`echo \\\"", "double", false, false, 1},
  };
  // All rows share one loop, so SCOPED_TRACE adds the row's text to any failure message.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const ValuePlace p = placeAfter(c.text);
    EXPECT_STREQ(quotingName(p.quoting), c.quoting);
    EXPECT_EQ(p.arithmetic, c.arithmetic);
    EXPECT_EQ(p.commandWordStart, c.commandWord);
    EXPECT_EQ(p.backquotes, c.backquotes);
  }
}

// The command word counts as begun but unsafe only while it has characters, no '/' and is not an
// assignment; dupWord holds only until the target word ends.
TEST(ShellLexer, CommandWordsAndRedirectionTargets) {
  static const struct {
    const char* text;
    // "x" and "\"x" are true since a quote mark adds no content but the x does; "./x" holds a
    // slash and "X=" is an assignment, so both are false.
    bool inside;  // the command word has begun and holds no '/'
    // "echo 2>& " stays true because the blank ends no started word, while in "echo 2>&1 " the
    // blank ends the word "1" and resets it.
    bool dup;
  } cases[] = {
      {"x", true, false},       {"./x", false, false},      {"X=", false, false},
      {"echo >&", false, true}, {"echo 2>& ", false, true}, {"echo 2>&1 ", false, false},
      {"\"x", true, false},     {"echo x", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const ValuePlace p = placeAfter(c.text);
    EXPECT_EQ(p.insideCommandWord, c.inside);
    EXPECT_EQ(p.dupWord, c.dup);
  }
}

}  // namespace
