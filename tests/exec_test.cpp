// The per-file command (/e) end to end: commands run in each match's
// directory with their echo lines, hostile names stay one argument, a failing
// command does not stop the search, and the confirmation answers on a
// terminal (Y, N, A, S and <ESC>) or without one. The found file runs by a
// path to it; look-alike programs in searched trees never run; a match deeper
// than PATH_MAX gets its command in its own directory; Ctrl-C during a
// command ends the search.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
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
                       "\nExecuting: echo x;touch MARK.txt $(pwd) >> " + log + "\n\n" +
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

TEST_F(ExecTest, ConfirmationIsSeenWhenOutputGoesToAFile) {
  // Standard output into a file, keys and standard error on the terminal.
  RunOptions options = on(drives());
  options.binary = "/bin/sh";
  const std::string out = tree.path("out");
  PtySession pty({"-c", "exec \"$0\" \"$@\" > " + out, QRY_BINARY, "C:\\SUB\\*.TXT",
                  "/eecho %n >> " + log, "/fp", "/fs!"},
                 options);
  ASSERT_TRUE(pty.expect("Execute \"echo b.txt >> " + log + "\"?")) << pty.screen();
  ASSERT_TRUE(pty.expect("C:\\sub\\b.txt")) << pty.screen();
  ASSERT_TRUE(pty.expect(kConfirm)) << pty.screen();
  pty.send("y");
  EXPECT_EQ(pty.wait(), 1) << pty.screen();
  EXPECT_EQ(readFile(log), "b.txt\n");
  EXPECT_NE(readFile(out).find("Execute \"echo b.txt >> " + log + "\"?\nC:\\sub\\b.txt\n"),
            std::string::npos)
      << readFile(out);
}

TEST_F(ExecTest, TheFoundFileItselfRuns) {
  tree.file("sub/run.sh", "#!/bin/sh\necho \"ran $0 in $(pwd)\" >> " + log + "\n");
  tree.setMode("sub/run.sh", 0755);
  auto r = runQryOn(drives(), {"C:\\RUN.SH", "/e!", "/fs!"});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_EQ(readFile(log), "ran ./run.sh in " + tree.path("sub") + "\n") << r.err;
  EXPECT_EQ(r.out, "\nExecuting: ./run.sh\n\n");
}

// Programs named like the real ones, planted in the current directory and
// in a searched directory, never run: not even with "." and an empty entry
// in PATH.
TEST_F(ExecTest, LookAlikeProgramsInSearchedTreesNeverRun) {
  const std::string plant = "#!/bin/sh\ntouch " + tree.path("MARK") + "\n";
  for (const char* where : {"work/ls", "sub/ls", "ls", "work/echo", "sub/echo"}) {
    tree.file(where, plant);
    tree.setMode(where, 0755);
  }
  RunOptions options = on(drives());
  options.workingDirectory = tree.path("work");
  options.env["PATH"] = ".::" + std::string(std::getenv("PATH"));
  auto r =
      runQryOn(drives(), {"C:\\SUB\\B.TXT", "/e!ls %n >> " + log + "; echo done >> " + log, "/fs!"},
               options);
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_FALSE(exists("MARK"));
  EXPECT_EQ(readFile(log), "b.txt\ndone\n") << r.err;
}

namespace {

// A chain of directories deeper than PATH_MAX, made one level at a time
// relative to the last; the file name is put in the deepest one.
constexpr int kDepth = 300;
const std::string kLevel(20, 'L');

int openDeepest(const std::string& top) {
  int fd = open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (int i = 0; i < kDepth && fd >= 0; ++i) {
    int next = openat(fd, kLevel.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(fd);
    fd = next;
  }
  return fd;
}

void removeDeep(int parent, const char* name, int depth) {
  if (depth <= kDepth) {
    int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
      removeDeep(fd, kLevel.c_str(), depth + 1);
      unlinkat(fd, "t.x", 0);
      unlinkat(fd, "where", 0);
      close(fd);
    }
  }
  unlinkat(parent, name, AT_REMOVEDIR);
}

}  // namespace

TEST_F(ExecTest, AMatchDeeperThanPathMaxGetsItsCommandInItsOwnDirectory) {
  tree.dir("deep");
  {
    int fd = open(tree.path("deep").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int i = 0; i < kDepth; ++i) {
      ASSERT_EQ(mkdirat(fd, kLevel.c_str(), 0755), 0);
      int next = openat(fd, kLevel.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      close(fd);
      fd = next;
      ASSERT_GE(fd, 0);
    }
    int file = openat(fd, "t.x", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    close(file);
    close(fd);
  }
  // A decoy of the same name in the drive root and in the start directory.
  tree.file("t.x", "decoy");
  tree.file("deep/t.x", "decoy");
  auto r = runQryOn(
      drives(), {"C:\\DEEP\\" + kLevel + "\\T.X", "/e!rm -- %n; echo here > where", "/fs!", "/q"});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_TRUE(exists("t.x"));
  EXPECT_TRUE(exists("deep/t.x"));
  int deepest = openDeepest(tree.path("deep"));
  ASSERT_GE(deepest, 0);
  EXPECT_NE(faccessat(deepest, "t.x", F_OK, 0), 0) << "the match itself was removed";
  EXPECT_EQ(faccessat(deepest, "where", F_OK, 0), 0) << "the command ran in its directory";
  close(deepest);
  int top = open(tree.root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  removeDeep(top, "deep", 0);
  close(top);
}

TEST_F(ExecTest, CtrlCDuringACommandEndsTheSearch) {
  tree.file("c.txt");
  const std::string started = tree.path("started");
  PtySession pty(
      {"C:\\*.TXT", "/e!echo %n >> " + log + "; touch " + started + "; sleep 5", "/fs!", "/q"},
      on(drives()));
  for (int i = 0; i < 3000 && !exists("started"); ++i) usleep(10000);
  ASSERT_TRUE(exists("started")) << pty.screen();
  pty.send("\x03");
  EXPECT_EQ(pty.wait(), 101) << pty.screen();
  EXPECT_NE(pty.screen().find(kBox), std::string::npos) << pty.screen();
  EXPECT_EQ(readFile(log), "a.txt\n") << "no command after the break";

  // With /! the break is not a quit request: every command runs.
  EXPECT_EQ(0, std::remove(log.c_str()));
  EXPECT_EQ(0, std::remove(started.c_str()));
  PtySession keep({"C:\\*.TXT", "/e!echo %n >> " + log + "; touch " + started + "; sleep 1", "/fs!",
                   "/q", "/!"},
                  on(drives()));
  for (int i = 0; i < 3000 && !exists("started"); ++i) usleep(10000);
  keep.send("\x03");
  EXPECT_EQ(keep.wait(), 1) << keep.screen();
  EXPECT_EQ(readFile(log), "a.txt\nc.txt\nx;touch MARK.txt\nb.txt\n");
}

}  // namespace
