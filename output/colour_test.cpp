#include "output/colour.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Runs = std::vector<std::pair<std::size_t, std::size_t>>;

TEST(Colour, SchemeFromLsColors) {
  // Unset: ls's defaults, archives by their extension.
  const Colours plain(nullptr);
  EXPECT_EQ(plain.nameColour("src", true), "01;34");
  EXPECT_EQ(plain.nameColour("Pack.ZIP", false), "01;31");
  EXPECT_EQ(plain.nameColour("notes.txt", false), "");
  EXPECT_EQ(plain.archiveColour("old.arj"), "01;31");

  // Set: its patterns (ignoring case, the later one winning) and fi=/di=;
  // values that are not SGR parameters are dropped, so no escape sequence
  // of the environment's reaches the terminal.
  const Colours ls("di=01;36:fi=37:*.txt=32:*.TXT=33:*.zip=\x1b]0;x\x07:*.c=1;3$:rs=0:*.md=35");
  EXPECT_EQ(ls.nameColour("src", true), "01;36");
  EXPECT_EQ(ls.nameColour("notes.txt", false), "33");
  EXPECT_EQ(ls.nameColour("README.md", false), "35");
  EXPECT_EQ(ls.nameColour("pack.zip", false), "37");
  EXPECT_EQ(ls.nameColour("main.c", false), "37");
  // An archive keeps a colour of its own even where LS_COLORS has none.
  EXPECT_EQ(ls.archiveColour("pack.zip"), "01;31");

  EXPECT_FALSE(Colours().enabled());
  EXPECT_TRUE(ls.enabled());
}

TEST(Colour, ModeWords) {
  ColourMode mode = ColourMode::kAuto;
  EXPECT_TRUE(parseColourMode("never", mode));
  EXPECT_EQ(mode, ColourMode::kNever);
  EXPECT_TRUE(parseColourMode("always", mode));
  EXPECT_EQ(mode, ColourMode::kAlways);
  EXPECT_TRUE(parseColourMode("auto", mode));
  EXPECT_EQ(mode, ColourMode::kAuto);
  EXPECT_FALSE(parseColourMode("sometimes", mode));
  EXPECT_FALSE(parseColourMode("", mode));
}

TEST(Colour, MatchedRunsFollowTheNameTest) {
  static const struct {
    const char* pattern;
    const char* name;
    Runs runs;
  } cases[] = {
      {"*.TXT", "notes.txt", {{5, 9}}},
      {"*CONF*", "my.config", {{3, 7}}},
      {"N?TES.*", "notes.txt", {{0, 1}, {2, 6}}},
      {"*C*F*G*", "acefg", {{1, 2}, {3, 5}}},
      // Without a period in the name it is read as ending in one.
      {"*.", "README", {}},
      {"READ*.", "README", {{0, 4}}},
      // No literal characters, or no match: nothing to mark.
      {"*", "notes.txt", {}},
      {"*.MD", "notes.txt", {}},
      // The last piece sits at the very end, the first at the start.
      {"A*A", "aaaa", {{0, 1}, {3, 4}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(matchedRuns(c.pattern, c.name), c.runs) << c.pattern << " " << c.name;
  }
}

TEST(Colour, PaintWrapsSegmentsOnly) {
  std::string line = "  notes.txt C:\\doc";
  Colours::paint(line, {{2, 7, ""}, {7, 11, "1;4"}, {12, 18, "01;34"}});
  EXPECT_EQ(line, "  notes\x1b[1;4m.txt\x1b[0m \x1b[01;34mC:\\doc\x1b[0m");

  std::string figure;
  Colours(nullptr).wrap(figure, "1,234", Colours::kFigure);
  EXPECT_EQ(figure, "\x1b[1m1,234\x1b[0m");
  std::string none;
  Colours().wrap(none, "1,234", Colours::kFigure);
  EXPECT_EQ(none, "1,234");
}

}  // namespace
