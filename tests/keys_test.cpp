// Keys during a search, on a pseudo-terminal: the pager prompt and its
// answers, quitting, skipping a drive, going to a match, the final beep,
// Ctrl-C, and the arrows that skip parts of a tree.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/testkit/fixture.h"
#include "tests/testkit/run_qry.h"

namespace {

using testkit::PtySession;
using testkit::RunOptions;
using testkit::TempTree;

const char kPrompt[] =
    "Press: <N>on-stop; <P>age; <G>o To; <S>kip Drive; <ESC> quit; other to continue";
const char kBox[] =
    "* Search aborted before complete.  More matching files may exist than shown.  *";

RunOptions on(const std::string& drives) {
  RunOptions options;
  options.env["QRYDRIVES"] = drives;
  return options;
}

std::size_t count(const std::string& text, const std::string& needle) {
  std::size_t n = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
    ++n;
  return n;
}

TEST(Keys, PagerStopsAfterEveryPageOfFoundItems) {
  TempTree tree;
  for (int i = 10; i < 22; ++i) tree.file("f" + std::to_string(i) + ".txt");
  PtySession pty({"C:\\*.TXT", "/p5", "/fp", "/fs!"}, on("C:=" + tree.root()));
  ASSERT_TRUE(pty.expect(kPrompt)) << pty.screen();
  std::string first = pty.screen();
  EXPECT_EQ(count(first, ".txt"), 5u) << first;
  pty.send(" ");
  ASSERT_TRUE(pty.expect(kPrompt)) << pty.screen();
  EXPECT_EQ(count(pty.screen(), ".txt"), 10u) << pty.screen();
  pty.send(" ");
  EXPECT_EQ(pty.wait(), 1) << pty.screen();
  EXPECT_EQ(count(pty.screen(), ".txt"), 12u);
  EXPECT_EQ(count(pty.screen(), "Press: "), 2u) << pty.screen();
}

TEST(Keys, NoInterruptsShortensThePrompt) {
  TempTree tree;
  tree.file("a.txt");
  tree.file("b.txt");
  PtySession pty({"C:\\*.TXT", "/p1", "/!", "/fs!"}, on("C:=" + tree.root()));
  ASSERT_TRUE(pty.expect("Press: <N>on-stop; <P>age; other to continue")) << pty.screen();
  // ESC is not allowed to quit: it only continues.
  pty.send("\x1b");
  ASSERT_TRUE(pty.expect("Press: <N>on-stop; <P>age; other to continue")) << pty.screen();
  pty.send("n");
  EXPECT_EQ(pty.wait(), 1) << pty.screen();
  EXPECT_EQ(pty.screen().find(kBox), std::string::npos);
}

TEST(Keys, EscapeAtThePromptAbortsTheSearch) {
  TempTree tree;
  tree.file("a.txt");
  tree.file("b.txt");
  PtySession pty({"C:\\*.TXT", "/p1", "/fp"}, on("C:=" + tree.root()));
  ASSERT_TRUE(pty.expect(kPrompt)) << pty.screen();
  pty.send("\x1b");
  EXPECT_EQ(pty.wait(), 101) << pty.screen();
  EXPECT_NE(pty.screen().find(kBox), std::string::npos) << pty.screen();
  EXPECT_EQ(pty.screen().find("b.txt"), std::string::npos) << pty.screen();
}

TEST(Keys, PauseThenEscapeBeforeAnythingIsFound) {
  TempTree tree;
  tree.file("sub/a.dat");
  PtySession pty({"C:\\*.TXT", "/fp"}, on("C:=" + tree.root()));
  // Typed before the search reads the keyboard: any key pauses, ESC quits.
  pty.send("x");
  ASSERT_TRUE(pty.expect(kPrompt)) << pty.screen();
  pty.send("\x1b");
  EXPECT_EQ(pty.wait(), 100) << pty.screen();
  EXPECT_NE(pty.screen().find(kBox), std::string::npos) << pty.screen();
}

TEST(Keys, SkipDriveGoesOnWithTheNextAndMarksTheSkippedOne) {
  TempTree c;
  TempTree d;
  c.file("c1.txt");
  c.file("c2.txt");
  d.file("d1.txt");
  PtySession pty({"CD:\\*.TXT", "/p1", "/fp"}, on("C:=" + c.root() + ";D:=" + d.root()));
  ASSERT_TRUE(pty.expect(kPrompt)) << pty.screen();
  pty.send("s");
  ASSERT_TRUE(pty.expect("d1.txt")) << pty.screen();
  pty.send("n");
  EXPECT_EQ(pty.wait(), 101) << pty.screen();
  const std::string& screen = pty.screen();
  EXPECT_EQ(screen.find("c2.txt"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Drives *C:,D: were searched."), std::string::npos) << screen;
  EXPECT_NE(screen.find(" Asterisk (*) indicates drive search was interrupted by user."),
            std::string::npos)
      << screen;
  EXPECT_NE(screen.find(kBox), std::string::npos) << screen;
}

TEST(Keys, GoToLeavesTheThirdMatchsDirectoryInTheCwdFile) {
  TempTree tree;
  tree.file("a.txt");
  tree.file("one/b.txt");
  tree.file("two/Deep/c.txt");
  tree.file("two/Deep/d.txt");
  TempTree scratch;
  std::string cwdFile = scratch.path("cwd");
  RunOptions options = on("C:=" + tree.root());
  options.env["QRYCWDFILE"] = cwdFile;
  PtySession pty({"C:\\*.TXT", "/p1", "/fp", "/fs!"}, options);
  ASSERT_TRUE(pty.expect(kPrompt)) << pty.screen();
  pty.send(" ");
  ASSERT_TRUE(pty.expect(kPrompt)) << pty.screen();
  pty.send(" ");
  ASSERT_TRUE(pty.expect(kPrompt)) << pty.screen();
  pty.send("g");
  EXPECT_EQ(pty.wait(), 101) << pty.screen();
  EXPECT_EQ(testkit::readFile(cwdFile), tree.path("two/Deep"));
  EXPECT_EQ(pty.screen().find("d.txt"), std::string::npos) << pty.screen();
}

TEST(Keys, GoToTheNthMatchWithoutPaging) {
  TempTree tree;
  tree.file("a.txt");
  tree.file("one/b.txt");
  tree.file("two/c.txt");
  TempTree scratch;
  testkit::RunOptions options;
  options.env["QRYCWDFILE"] = scratch.path("cwd");
  auto r = testkit::runQryOn("C:=" + tree.root(), {"C:\\*.TXT", "/g2", "/fp", "/fs!"}, options);
  // Going to a numbered match is no interruption.
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_EQ(r.out, "C:\\a.txt\nC:\\one\\b.txt\n");
  EXPECT_EQ(testkit::readFile(scratch.path("cwd")), tree.path("one"));
}

TEST(Keys, BAsksForABeepAtTheEnd) {
  TempTree tree;
  tree.file("a.txt");
  PtySession pty({"C:\\*.TXT", "/fp", "/fs!"}, on("C:=" + tree.root()));
  pty.send("b");
  EXPECT_EQ(pty.wait(), 1) << pty.screen();
  EXPECT_NE(pty.screen().find('\a'), std::string::npos) << pty.screen();
}

TEST(Keys, CtrlCActsAsEscape) {
  TempTree tree;
  tree.file("a.txt");
  tree.file("b.txt");
  PtySession pty({"C:\\*.TXT", "/p1", "/fp"}, on("C:=" + tree.root()));
  ASSERT_TRUE(pty.expect(kPrompt)) << pty.screen();
  pty.send("\x03");
  EXPECT_EQ(pty.wait(), 101) << pty.screen();
  EXPECT_NE(pty.screen().find(kBox), std::string::npos) << pty.screen();
}

TEST(Keys, ArrowsSkipTheRestOfADirectoryOrItsSubtree) {
  TempTree tree;
  for (const char* f : {"A/a1.txt", "A/a2.txt", "A/S/s1.txt", "B/b1.txt"}) tree.file(f);
  static const struct {
    const char* arrow;
    std::vector<std::string> found;
  } cases[] = {
      // Down: the rest of A's entries are skipped, its subdirectory is not.
      {"\x1b[B", {"a1.txt", "s1.txt", "b1.txt"}},
      // Up (and Left): A's entries and its subdirectories are skipped.
      {"\x1b[A", {"a1.txt", "b1.txt"}},
      {"\x1bOD", {"a1.txt", "b1.txt"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arrow + 1);
    PtySession pty({"C:\\*.TXT", "/p1", "/fp", "/fs!"}, on("C:=" + tree.root()));
    ASSERT_TRUE(pty.expect(kPrompt)) << pty.screen();
    // "n" answers the prompt (no more pauses); the arrow is then read by the
    // key check that follows the found item.
    pty.send(std::string("n") + c.arrow);
    EXPECT_EQ(pty.wait(), 1) << pty.screen();
    std::vector<std::string> found;
    for (const char* name : {"a1.txt", "a2.txt", "s1.txt", "b1.txt"})
      if (pty.screen().find(name) != std::string::npos) found.push_back(name);
    EXPECT_EQ(found, c.found) << pty.screen();
  }
}

}  // namespace

namespace {

TEST(Keys, TerminalIsRestoredWhenTheProgramEnds) {
  TempTree tree;
  tree.file("a.txt");
  tree.file("b.txt");
  testkit::RunOptions options = on("C:=" + tree.root());
  options.binary = "/bin/sh";
  options.env["QRY"] = QRY_BINARY;
  // The shell runs qry on the terminal, then reports the terminal's modes.
  PtySession pty({"-c", "\"$QRY\" 'C:\\*.TXT' /p1 /fs!; stty -a; echo END"}, options);
  ASSERT_TRUE(pty.expect(kPrompt)) << pty.screen();
  pty.send("\x1b");
  ASSERT_TRUE(pty.expect("END")) << pty.screen();
  const std::string& screen = pty.screen();
  EXPECT_NE(screen.find(" icanon"), std::string::npos) << screen;
  EXPECT_NE(screen.find(" echo "), std::string::npos) << screen;
  EXPECT_EQ(screen.find("-icanon"), std::string::npos) << screen;
}

}  // namespace

// Keys without a character answer the pager prompt as any other key does.
TEST(Keys, FunctionKeysAnswerThePagerPrompt) {
  TempTree tree;
  for (const char* f : {"a.txt", "b.txt", "c.txt"}) tree.file(f);
  PtySession pty({"C:\\*.TXT", "/p1", "/fp", "/fs!"}, on("C:=" + tree.root()));
  // A prompt after each found line.
  for (const char* key : {"\x1bOP", "\x1b[6~", "\x1b[H"}) {  // F1, PgDn, Home
    SCOPED_TRACE(key + 1);
    ASSERT_TRUE(pty.expect(kPrompt)) << pty.screen();
    pty.send(key);
  }
  EXPECT_EQ(pty.wait(), 1) << pty.screen();
  EXPECT_NE(pty.screen().find("c.txt"), std::string::npos) << pty.screen();
}

// Ctrl-C at the parameter prompt ends it, as ESC does: no search is run,
// and no break is left over for a search typed next.
TEST(Keys, CtrlCAtTheParameterPromptEndsIt) {
  TempTree tree;
  tree.file("a.txt");
  PtySession pty({}, on("C:=" + tree.root()));
  ASSERT_TRUE(pty.expect("Enter parameters")) << pty.screen();
  pty.send("\x03");
  EXPECT_EQ(pty.wait(), 203) << pty.screen();
  EXPECT_EQ(pty.screen().find("a.txt"), std::string::npos) << pty.screen();
}
