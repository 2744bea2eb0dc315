/*
 * Each test runs its body in a forked Child, because the SIGINT handler and the flag are
 * process-wide and the first installation is remembered for good. Each body sends itself SIGINT
 * with kill and checks breakPressed or the installed handler; failed checks come back through
 * Report, so the parent expects exit code 0 and an empty report.
 */
#include "platform/break_signal.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/child_testutil.h"

namespace platform {
namespace {

using childtest::Child;
using childtest::Report;

// Runs a shell that sends itself SIGINT; true when SIGINT ended it.
bool childProgramDiesOnBreak() {
  // The forked shell sends itself SIGINT, so it dies of the signal under the default action and
  // exits 0 when SIGINT is ignored.
  pid_t pid = fork();
  if (pid == 0) {
    execl("/bin/sh", "sh", "-c", "kill -INT $$; exit 0", static_cast<char*>(nullptr));
    // Reached only if exec fails; exit code 127 is not a signal death, so the helper then returns
    // false.
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGINT;
}

TEST(BreakSignal, SetsTheFlagAndTheProgramGoesOn) {
  Child child([](Report& report) {
    installBreakHandler();
    installBreakHandler();  // again, as start-up does
    CHILD_CHECK(report, !breakPressed());
    kill(getpid(), SIGINT);
    CHILD_CHECK(report, breakPressed());
    // A second break before clearBreak leaves the flag just set: it records that a break happened,
    // not how many.
    kill(getpid(), SIGINT);
    CHILD_CHECK(report, breakPressed());
    clearBreak();
    CHILD_CHECK(report, !breakPressed());
  });
  EXPECT_EQ(0, child.wait());
  EXPECT_EQ("", child.report());
}

TEST(BreakSignal, InterruptedReadsGoOn) {
  Child child([](Report& report) {
    installBreakHandler();
    int p[2];
    if (pipe(p) != 0) return report.fail("pipe failed");
    pid_t parent = getpid();
    if (fork() == 0) {
      // The sleeps let the parent block in read before SIGINT arrives and the byte is written, so
      // the read is really interrupted.
      usleep(30000);
      kill(parent, SIGINT);
      usleep(30000);
      ssize_t ignored = write(p[1], "x", 1);
      (void)ignored;
      _exit(0);
    }
    char c = 0;
    ssize_t got = read(p[0], &c, 1);  // restarted after the handler
    CHILD_CHECK(report, got == 1 && c == 'x');
    CHILD_CHECK(report, breakPressed());
  });
  EXPECT_EQ(0, child.wait());
  EXPECT_EQ("", child.report());
}

TEST(BreakSignal, IgnoredWhileAChildProgramRuns) {
  Child child([](Report& report) {
    installBreakHandler();
    ignoreBreak();
    kill(getpid(), SIGINT);
    CHILD_CHECK(report, !breakPressed());
    // The child program itself still reacts to Ctrl-C.
    CHILD_CHECK(report, childProgramDiesOnBreak());
    restoreBreak();
    kill(getpid(), SIGINT);
    CHILD_CHECK(report, breakPressed());
  });
  EXPECT_EQ(0, child.wait());
  EXPECT_EQ("", child.report());
}

TEST(BreakSignal, InheritedIgnoreIsKept) {
  Child child([](Report& report) {
    // Set before the first installBreakHandler in this fresh process, so it is taken as inherited
    // and kept for every later call.
    CHILD_CHECK(report, signal(SIGINT, SIG_IGN) != SIG_ERR);
    installBreakHandler();
    kill(getpid(), SIGINT);
    CHILD_CHECK(report, !breakPressed());
    ignoreBreak();
    restoreBreak();
    struct sigaction now {};
    sigaction(SIGINT, nullptr, &now);
    CHILD_CHECK(report, now.sa_handler == SIG_IGN);
    // SIG_IGN survives exec, so the shell's own SIGINT does not end it.
    CHILD_CHECK(report, !childProgramDiesOnBreak());
  });
  EXPECT_EQ(0, child.wait());
  EXPECT_EQ("", child.report());
}

}  // namespace
}  // namespace platform
