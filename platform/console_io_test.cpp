/*
 * Runs each case inside a Child, whose standard output and error are captured or attached to a
 * Pty, and checks what arrives. Checks made inside the child go through Report and CHILD_CHECK,
 * and the parent expects an empty report. The cases cover ordering between the two streams,
 * buffering versus immediate flushing on a terminal, large writes, a reader that went away, a
 * failing device, and the broken-pipe action that programs started from the child see.
 */
#include "platform/console_io.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/child_testutil.h"

namespace platform {
namespace {

using childtest::Child;
using childtest::Pty;
using childtest::Report;

// Number of unread bytes in the pipe behind fd, read with FIONREAD. It stays -1 if the ioctl
// fails, which no expected count matches.
int bytesWaiting(int fd) {
  int n = -1;
  ioctl(fd, FIONREAD, &n);
  return n;
}

TEST(ConsoleIo, StandardOutputIsFlushedBeforeStandardError) {
  // Both streams share one pipe, as with "qry ... >log 2>&1". The last
  // piece is only written by the flush at exit.
  Child child([](Report&) {
    writeOut("out1 ");
    writeErr("err1 ");
    writeOut("out2 ");
    // beep writes to standard error too, so it flushes "out2 " ahead of the BEL; that is why \a
    // sits between out2 and out3.
    beep();
    writeOut("out3");
    // Exits through std::exit so the at-exit flush runs; only that flush writes "out3".
    std::exit(0);  // NOLINT(concurrency-mt-unsafe): the child runs one thread
  });
  EXPECT_EQ(0, child.wait());
  EXPECT_EQ("out1 err1 out2 \aout3", child.output());
}

TEST(ConsoleIo, BuffersUntilFlushedWhenNotATerminal) {
  Child child([](Report& report) {
    int p[2];
    if (pipe(p) != 0) return report.fail("pipe failed");
    // Standard output is now a pipe rather than a terminal, so writeOut only fills the buffer
    // until flushOut.
    dup2(p[1], STDOUT_FILENO);
    writeOut("abc");
    CHILD_CHECK(report, bytesWaiting(p[0]) == 0);
    flushOut();
    CHILD_CHECK(report, bytesWaiting(p[0]) == 3);
    // A flush with an empty buffer must write nothing more.
    flushOut();  // nothing more
    CHILD_CHECK(report, bytesWaiting(p[0]) == 3);
  });
  EXPECT_EQ(0, child.wait());
  EXPECT_EQ("", child.report());
}

TEST(ConsoleIo, LargeAndManyWritesArriveWholeAndInOrder) {
  std::string expected;
  Child child([](Report&) {
    // Five thousand short lines fill and spill the 64 KiB buffer many times. The 200 KiB string is
    // larger than the buffer in one call. Then 65535 bytes, one short of the buffer, and one more
    // byte step just past it.
    for (int i = 0; i < 5000; ++i) writeOut("line " + std::to_string(i) + "\n");
    writeOut(std::string(std::size_t{200} * 1024, 'L'));  // larger than the buffer
    writeOut(std::string(65535, 'M'));
    writeOut(std::string(1, 'E'));
    flushOut();
  });
  for (int i = 0; i < 5000; ++i) expected += "line " + std::to_string(i) + "\n";
  expected += std::string(std::size_t{200} * 1024, 'L') + std::string(65535, 'M') + "E";
  EXPECT_EQ(0, child.wait(10000));
  // EXPECT_TRUE rather than EXPECT_EQ, so a mismatch prints only the byte count instead of both
  // half-megabyte strings.
  EXPECT_TRUE(child.output() == expected) << "got " << child.output().size() << " bytes";
}

TEST(ConsoleIo, EachWriteShowsAtOnceOnATerminal) {
  Pty pty;
  Child child(
      [](Report&) {
        writeOut("found line\n");
        // The child never exits, so the text can reach the terminal only through the flush that
        // each terminal write does at once.
        pause();  // never flushed by an exit
      },
      &pty);
  EXPECT_TRUE(pty.expect("found line"));
}

TEST(ConsoleIo, ReaderGoneStopsOutputQuietly) {
  Child child([](Report& report) {
    int p[2];
    if (pipe(p) != 0) return report.fail("pipe failed");
    // With the read end closed before anything is written, the first real write gets EPIPE.
    close(p[0]);
    dup2(p[1], STDOUT_FILENO);
    CHILD_CHECK(report, outputState() == OutputState::kOk);
    CHILD_CHECK(report, outputErrorText().empty());
    writeOut("lost");
    flushOut();  // SIGPIPE must not end the program
    CHILD_CHECK(report, outputState() == OutputState::kClosed);
    // After kClosed, even a write larger than the buffer is dropped quietly and the state stays
    // kClosed.
    writeOut(std::string(100000, 'x'));
    flushOut();
    CHILD_CHECK(report, outputState() == OutputState::kClosed);
    CHILD_CHECK(report, !outputErrorText().empty());
  });
  EXPECT_EQ(0, child.wait());
  EXPECT_EQ("", child.report());
}

TEST(ConsoleIo, WriteFailureIsReported) {
  Child child([](Report& report) {
    // Every write to /dev/full fails with ENOSPC, which must give kFailed rather than kClosed.
    int full = open("/dev/full", O_WRONLY);
    if (full < 0) return report.fail("no /dev/full");
    dup2(full, STDOUT_FILENO);
    writeOut("data");
    flushOut();
    CHILD_CHECK(report, outputState() == OutputState::kFailed);
    CHILD_CHECK(report, !outputErrorText().empty());
  });
  EXPECT_EQ(0, child.wait());
  EXPECT_EQ("", child.report());
}

TEST(ConsoleIo, ChildProgramsKeepTheDefaultBrokenPipeAction) {
  Child child([](Report& report) {
    writeOut("set up");  // catches SIGPIPE in this process
    flushOut();
    pid_t pid = fork();
    if (pid == 0) {
      // The shell sends itself SIGPIPE. exec resets caught signals to their default but keeps
      // ignored ones ignored, so the shell dies by the signal only because the parent catches
      // SIGPIPE.
      execl("/bin/sh", "sh", "-c", "kill -PIPE $$; exit 0", static_cast<char*>(nullptr));
      // _exit, so a failed exec runs none of the child's at-exit handlers.
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    CHILD_CHECK(report, WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE);
  });
  EXPECT_EQ(0, child.wait());
  EXPECT_EQ("", child.report());
}

}  // namespace
}  // namespace platform
