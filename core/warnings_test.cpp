/*
 * Checks that Warnings drops a repeated line and every line about a word after addAndSilence, that
 * numberLength counts as readLong reads, and that quoted hides control bytes.
 */
#include "core/warnings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Warnings, OneLinePerRemarkAndNoneAfterAWordIsExplainedWhole) {
  Warnings w;
  w.add("/k", "The switch \"/k\" is not known.");
  w.add("/k", "The switch \"/k\" is not known.");  // the switch given twice
  w.addAndSilence("/tmp/x", "\"/tmp/x\" is a path.");
  // Dropped, because "/tmp/x" was silenced one line above.
  w.add("/tmp/x", "In \"/tmp/x\" \"MP/X\" is no number.");
  // A different word is still recorded after another word was silenced.
  w.add("/s1MB-", "In \"/s1MB-\" \"MB\" was not read.");
  EXPECT_EQ(w.text(),
            "WARNING! The switch \"/k\" is not known.\n"
            "WARNING! \"/tmp/x\" is a path.\n"
            "WARNING! In \"/s1MB-\" \"MB\" was not read.\n");
}

TEST(Warnings, NumberLengthReadsAsTheProgramReadsNumbers) {
  const struct {
    const char* text;
    std::size_t length;
  } cases[] = {
      {"12", 2}, {"12MB", 2}, {"1.99", 1}, {" +7x", 3}, {"-5", 2},
      {"", 0},   {"K", 0},    {"+", 0},    {"- 5", 0},  {"YES", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(numberLength(c.text), c.length) << c.text;
}

TEST(Warnings, QuotedWordsShowControlBytesAsQuestionMarks) {
  EXPECT_EQ(quoted("/k"), "\"/k\"");
  // The control byte inside the word becomes '?', while the printable bytes after it stay.
  EXPECT_EQ(quoted("a\x1b[2Jb"), "\"a?[2Jb\"");
}

}  // namespace
