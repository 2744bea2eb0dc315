// Names on the screen: every message, prompt and echo that names an archive,
// a directory or a file shows its control characters as '?', so a name
// cannot break a line apart or send the terminal an escape sequence (set its
// title, clear the screen). Only the host-path layouts on standard output
// keep the raw bytes, for programs. The go-to file is written only when it
// is a regular file: a link or a FIFO in its place is an error line.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/testkit/fixture.h"
#include "tests/testkit/run_qry.h"

namespace {

using testkit::runQryOn;
using testkit::TempTree;

const std::string kDir = "sub\x1b]0;T\a";  // sets the terminal's title
const std::string kFile =
    "f\xc2\x9b"
    "2J\n.x";  // C1 CSI: clears the screen
const std::string kShownDir = "sub?]0;T?";
const std::string kShownFile = "f?2J?.x";

// The control characters in text other than line ends, as a readable list.
std::string controls(const std::string& text) {
  std::string found;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const bool c1 = c == 0xC2 && i + 1 < text.size() &&
                    (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0x80;
    if ((c < 0x20 && c != '\n') || c == 0x7F || c1)
      found += "byte " + std::to_string(c) + " at " + std::to_string(i) + "; ";
  }
  return found;
}

std::string shownPath(std::string path) {
  for (std::size_t at = path.find('\x1b'); at != std::string::npos; at = path.find('\x1b'))
    path[at] = '?';
  return path;
}

class MessagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.file(kDir + "/" + kFile, "x");
    mkfifo(tree.path("p\x1b]0;TITLE\a.zip").c_str(), 0644);
    tree.symlink("l\x1b[2J.zip", "nowhere");
  }
  testkit::RunResult run(const std::vector<std::string>& args) {
    return runQryOn("C:=" + tree.root(), args);
  }
  TempTree tree;
};

TEST_F(MessagesTest, NamesShowNoControlCharacters) {
  static const struct {
    std::vector<std::string> args;
    const char* shown;  // '@' the directory, '#' the file as shown
  } cases[] = {
      {{"C:\\*.ZIP", "/z"}, "Cannot open archive C:\\p?]0;TITLE?.zip for input.\n"},
      {{"C:\\*.ZIP", "/z"}, "Cannot open archive C:\\l?[2J.zip for input.\n"},
      {{"C:\\" + kDir + "\\*"}, "Start Dir: \\@\n"},
      {{"C:\\" + kDir + "\\*"}, "---- C:\\@ \n"},
      {{"C:\\no" + kDir + "\\*"}, "ERROR! Directory C:\\no@ not found.\n"},
      {{"C:\\*.X", "/e!: %n", "/s"}, "Executing: : #\n"},
      {{"C:\\*.X", "/e!echo $[%n]", "/s"}, "ERROR! Command not run for C:\\@\\#: "},
      // Asked without a terminal, the question goes to standard error too.
      {{"C:\\*.X", "/e: %n", "/fh", "/s"}, "Execute \": #\"?\n"},
  };
  for (const auto& c : cases) {
    std::string shown = c.shown;
    if (std::size_t at = shown.find('@'); at != std::string::npos) shown.replace(at, 1, kShownDir);
    if (std::size_t at = shown.find('#'); at != std::string::npos) shown.replace(at, 1, kShownFile);
    SCOPED_TRACE(shown);
    const auto r = run(c.args);
    EXPECT_NE((r.out + r.err).find(shown), std::string::npos) << r.out << r.err;
    EXPECT_EQ(controls(r.err), "") << r.err;
    if (std::find(c.args.begin(), c.args.end(), "/fh") == c.args.end()) {
      EXPECT_EQ(controls(r.out), "") << r.out;
    }
  }
  // The host-path layout keeps the bytes on standard output.
  const auto r = run({"C:\\*.X", "/fh", "/s"});
  EXPECT_EQ(r.out, tree.path(kDir + "/" + kFile) + "\n");
}

// The go-to file may stand in a folder others write to: a link or a FIFO in
// its place is an error line naming it (exit code 2), never followed, never
// waited on.
TEST_F(MessagesTest, AGoToFileThatCannotBeWrittenSafelyIsAnError) {
  TempTree scratch;
  const std::string target = scratch.file("target", "keep");
  scratch.symlink("link\x1b[2J", target);
  ASSERT_EQ(mkfifo(scratch.path("fifo").c_str(), 0644), 0);
  for (const char* name : {"link\x1b[2J", "fifo"}) {
    SCOPED_TRACE(name);
    testkit::RunOptions options;
    options.env["QRYCWDFILE"] = scratch.path(name);
    const auto r = runQryOn("C:=" + tree.root(), {"C:\\*.X", "/g1", "/s"}, options);
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_NE(r.err.find("ERROR! Cannot write the go-to directory to " +
                         shownPath(scratch.path(name)) + ".\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(controls(r.err), "") << r.err;
  }
  EXPECT_EQ(testkit::readFile(target), "keep");
  // A regular file is written.
  testkit::RunOptions options;
  options.env["QRYCWDFILE"] = scratch.path("cwd");
  const auto r = runQryOn("C:=" + tree.root(), {"C:\\*.X", "/g1", "/s"}, options);
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_EQ(testkit::readFile(scratch.path("cwd")), tree.path(kDir));
}

}  // namespace
