// End-to-end tests of colour: on a pseudo-terminal the column layout and the
// summary are coloured; into a pipe, with NO_COLOR (any value) or with
// --color=never they are not; and taking the colour sequences out gives the
// uncoloured output byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/testkit/fixture.h"
#include "tests/testkit/run_qry.h"

namespace {

using testkit::PtySession;
using testkit::RunOptions;
using testkit::runQryOn;
using testkit::TempTree;

std::string withoutColour(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
      std::size_t end = i + 2;
      while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == ';'))
        ++end;
      if (end < text.size() && text[end] == 'm') {
        i = end;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// The elapsed time may differ between two runs; everything else may not.
std::string withoutTimeLine(const std::string& text) {
  const std::size_t at = text.find("Search completed in ");
  if (at == std::string::npos) return text;
  return text.substr(0, at) + text.substr(text.find('\n', at) + 1);
}

class ColourTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.file("notes.txt", "hello");
    tree.file("doc/more notes.txt", std::string(1500, 'x'));
    tree.file("doc/ctl\x01name.txt", "x");
    tree.file("pack.zip", "not really");
    drives = "C:=" + tree.root();
  }

  TempTree tree;
  std::string drives;
};

TEST_F(ColourTest, OnATerminalOnly) {
  RunOptions options;
  options.env["QRYDRIVES"] = drives;
  {
    PtySession pty({"C:\\*.txt", "/fm!"}, options);
    ASSERT_EQ(pty.wait(), 1);
    const std::string& screen = pty.screen();
    // The matched part of the name, the path and the summary's figures.
    EXPECT_NE(screen.find("notes\x1b[1;4m.txt\x1b[0m"), std::string::npos) << screen;
    EXPECT_NE(screen.find("\x1b[01;34mC:\\doc\x1b[0m"), std::string::npos) << screen;
    EXPECT_NE(screen.find("\x1b[1m3\x1b[0m files found totaling \x1b[1m1,506\x1b[0m bytes"),
              std::string::npos)
        << screen;
    // A control byte still shows as '?'.
    EXPECT_NE(screen.find("ctl?name"), std::string::npos) << screen;
  }
  // NO_COLOR with any value, even empty, and --color=never: none.
  for (const char* value : {"1", ""}) {
    RunOptions noColour = options;
    noColour.env["NO_COLOR"] = value;
    PtySession pty({"C:\\*.txt", "/fm!"}, noColour);
    ASSERT_EQ(pty.wait(), 1);
    EXPECT_EQ(pty.screen().find("\x1b[1"), std::string::npos) << pty.screen();
    EXPECT_NE(pty.screen().find("3 files found"), std::string::npos) << pty.screen();
  }
  PtySession never({"--color=never", "C:\\*.txt", "/fm!"}, options);
  ASSERT_EQ(never.wait(), 1);
  EXPECT_EQ(never.screen().find("\x1b[1"), std::string::npos) << never.screen();
}

TEST_F(ColourTest, StrippedColourIsThePlainOutput) {
  // Into a pipe: no colour by default; --color=always forces it, and its
  // text is the plain text.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"C:\\*.txt"},
                                               {"C:\\*\\", "/fc"},
                                               {"C:\\*", "/fcNZ", "/fs!"},
                                               {"C:\\*.[txt,zip]", "/fp"}}) {
    auto plain = runQryOn(drives, args);
    EXPECT_EQ(plain.out.find('\x1b'), std::string::npos) << plain.out;
    std::vector<std::string> forced = args;
    forced.insert(forced.begin(), "--color=always");
    RunOptions withLs;
    withLs.env["LS_COLORS"] = "di=01;36:*.zip=01;35:*.txt=32";
    auto coloured = runQryOn(drives, forced, withLs);
    EXPECT_EQ(coloured.exitCode, plain.exitCode);
    EXPECT_EQ(withoutTimeLine(withoutColour(coloured.out)), withoutTimeLine(plain.out)) << args[0];
    const std::size_t firstLine = plain.out.find('\n') + 1;
    if (args.back() != "/fp") {
      EXPECT_NE(coloured.out.substr(0, firstLine + 20), plain.out.substr(0, firstLine + 20));
    } else {
      // Only the column layout is coloured, for people to read.
      EXPECT_EQ(coloured.out.substr(0, firstLine), plain.out.substr(0, firstLine));
    }
  }
  // LS_COLORS decides names: directories and extensions.
  RunOptions cyan;
  cyan.env["LS_COLORS"] = "di=01;36";
  auto dirs = runQryOn(drives, {"--color=always", "C:\\d*\\", "/fs!"}, cyan);
  EXPECT_NE(dirs.out.find("\x1b[01;36;1;4md\x1b[0m\x1b[01;36moc\x1b[0m"), std::string::npos)
      << dirs.out;
  auto bad = runQryOn(drives, {"--color=sometimes", "C:\\*"});
  EXPECT_EQ(bad.exitCode, 203);
  EXPECT_NE(bad.err.find("--color"), std::string::npos);
}

}  // namespace
