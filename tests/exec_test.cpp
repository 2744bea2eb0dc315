// The per-file command (/e) end to end: commands run in each match's
// directory with their echo lines, hostile names stay one argument, a failing
// command does not stop the search, and the confirmation answers on a
// terminal (Y, N, A, S and <ESC>) or without one.
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/testkit/fixture.h"
#include "tests/testkit/run_qry.h"

namespace {

using testkit::PtySession;
using testkit::readFile;
using testkit::RunOptions;
using testkit::runQryOn;
using testkit::TempTree;

const char kConfirm[] = "Press: <Y>es; <N>o; <A>ll w/o Confirm; <S>hell to DOS; <ESC> quit";
const char kBox[] =
    "* Search aborted before complete.  More matching files may exist than shown.  *";

RunOptions on(const std::string& drives) {
  RunOptions options;
  options.env["QRYDRIVES"] = drives;
  return options;
}

class ExecTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.file("a.txt");
    tree.file("x;touch MARK.txt");
    tree.file("sub/b.txt");
    tree.file("sub/other.dat");
    log = tree.path("log");
  }
  std::string drives() const { return "C:=" + tree.root(); }
  bool exists(const std::string& relative) const {
    return access(tree.path(relative).c_str(), F_OK) == 0;
  }

  TempTree tree;
  std::string log;
};

TEST_F(ExecTest, RunsTheCommandForEachMatchInItsDirectory) {
  const std::string command = "echo %n $(pwd) >> " + log;
  auto r = runQryOn(drives(), {"C:\\*.TXT", "/e!" + command, "/fs!"});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_EQ(readFile(log), "a.txt " + tree.root() + "\nx;touch MARK.txt " + tree.root() +
                               "\nb.txt " + tree.path("sub") + "\n");
  EXPECT_FALSE(exists("MARK"));
  EXPECT_EQ(r.out, "\nExecuting: echo a.txt $(pwd) >> " + log + "\n\n" +
                       "\nExecuting: echo 'x;touch MARK.txt' $(pwd) >> " + log + "\n\n" +
                       "\nExecuting: echo b.txt $(pwd) >> " + log + "\n\n");

  // Quiet: the commands still run, without their echo.
  r = runQryOn(drives(), {"C:\\SUB\\*.TXT", "/e!" + command, "/q"});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_EQ(r.out, "\n");
  EXPECT_EQ(readFile(log).substr(readFile(log).rfind("b.txt")), "b.txt " + tree.path("sub") + "\n");
}

TEST_F(ExecTest, HostPathsForPlaceCodes) {
  RunOptions inSub = on(drives());
  inSub.workingDirectory = tree.path("sub");
  auto r = runQryOn(drives(), {"C:\\SUB\\B.TXT", "/e!echo %p\\%n %h >> " + log, "/fs!"}, inSub);
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_EQ(readFile(log), tree.path("sub/b.txt") + " " + tree.path("sub") + "\n");
}

TEST_F(ExecTest, AFailingCommandDoesNotStopTheSearch) {
  auto r = runQryOn(drives(), {"C:\\*.TXT", "/e!echo %n >> " + log + "; exit 3", "/fs!", "/q"});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_EQ(readFile(log), "a.txt\nx;touch MARK.txt\nb.txt\n");
  EXPECT_EQ(r.err.find("ERROR!"), std::string::npos) << r.err;
}

TEST_F(ExecTest, WithoutATerminalAConfirmedCommandRunsNothing) {
  auto r = runQryOn(drives(), {"C:\\*.TXT", "/eecho %n >> " + log, "/fp", "/fs!"});
  EXPECT_EQ(r.exitCode, 101) << r.err;
  EXPECT_FALSE(exists("log"));
  EXPECT_EQ(r.out, "\nExecute \"echo a.txt >> " + log + "\"?\nC:\\a.txt\n");
  EXPECT_NE(r.err.find(kConfirm), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(kBox), std::string::npos) << r.err;
}

TEST_F(ExecTest, YesNoAndAllOnATerminal) {
  tree.file("c.txt");
  tree.file("d.txt");
  // a.txt, c.txt, d.txt, x;touch MARK.txt, then sub\b.txt.
  PtySession pty({"C:\\*.TXT", "/eecho %n >> " + log, "/fp", "/fs!"}, on(drives()));
  ASSERT_TRUE(pty.expect(kConfirm)) << pty.screen();
  pty.send("y");
  ASSERT_TRUE(pty.expect("Execute \"echo c.txt")) << pty.screen();
  ASSERT_TRUE(pty.expect(kConfirm)) << pty.screen();
  pty.send("n");
  ASSERT_TRUE(pty.expect("Execute \"echo d.txt")) << pty.screen();
  ASSERT_TRUE(pty.expect(kConfirm)) << pty.screen();
  pty.send("a");
  EXPECT_EQ(pty.wait(), 1) << pty.screen();
  EXPECT_EQ(readFile(log), "a.txt\nd.txt\nx;touch MARK.txt\nb.txt\n");
  EXPECT_NE(pty.screen().find("Executing: echo b.txt"), std::string::npos) << pty.screen();
  EXPECT_FALSE(exists("MARK"));
}

TEST_F(ExecTest, EscapeOnATerminalQuits) {
  PtySession pty({"C:\\*.TXT", "/eecho %n >> " + log, "/fp", "/fs!"}, on(drives()));
  ASSERT_TRUE(pty.expect(kConfirm)) << pty.screen();
  pty.send("\x1b");
  EXPECT_EQ(pty.wait(), 101) << pty.screen();
  EXPECT_NE(pty.screen().find(kBox), std::string::npos) << pty.screen();
  EXPECT_FALSE(exists("log"));
}

TEST_F(ExecTest, ShellAnswerThenTheSameItemAgain) {
  PtySession pty({"C:\\SUB\\*.TXT", "/eecho %n >> " + log, "/fp", "/fs!"}, on(drives()));
  ASSERT_TRUE(pty.expect(kConfirm)) << pty.screen();
  pty.send("s");
  ASSERT_TRUE(pty.expect("To return to SCOUTREL type 'exit' then press <ENTER>.")) << pty.screen();
  // The shell stands in the item's directory and its PROMPT names the
  // program.
  pty.send("echo \"D=$(pwd) P=$PROMPT\"\n");
  ASSERT_TRUE(pty.expect("D=" + tree.path("sub") + " P=[QRY] $p$g")) << pty.screen();
  pty.send("exit\n");
  ASSERT_TRUE(pty.expect("Execute \"echo b.txt")) << pty.screen();
  ASSERT_TRUE(pty.expect(kConfirm)) << pty.screen();
  pty.send("y");
  EXPECT_EQ(pty.wait(), 1) << pty.screen();
  EXPECT_EQ(readFile(log), "b.txt\n");
}

}  // namespace
