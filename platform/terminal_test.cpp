#include "platform/terminal.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/child_testutil.h"
#include "platform/keyboard.h"

namespace platform {
namespace {

using childtest::Child;
using childtest::Pty;
using childtest::Report;

void say(const std::string& text) { childtest::writeAllTo(STDOUT_FILENO, text + "\n"); }

// The parts of a terminal's mode that key mode changes or could spoil.
bool sameMode(const struct termios& a, const struct termios& b) {
  return a.c_lflag == b.c_lflag && a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag &&
         a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

bool isKeyMode(const struct termios& mode) {
  return !(mode.c_lflag & ICANON) && !(mode.c_lflag & ECHO) && (mode.c_lflag & ISIG) &&
         mode.c_cc[VMIN] == 1 && mode.c_cc[VTIME] == 0;
}

struct termios currentMode() {
  struct termios mode {};
  tcgetattr(STDIN_FILENO, &mode);
  return mode;
}

TEST(Terminal, TellsTerminalsFromFilesAndPipes) {
  Child child([](Report& report) {
    int p[2];
    char name[] = "/tmp/qryterm.XXXXXX";
    int file = mkstemp(name);
    unlink(name);
    int master, slave;
    if (pipe(p) != 0 || file < 0 || openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
      report.fail("setup failed");
      return;
    }
    int devNull = open("/dev/null", O_RDWR);
    const struct {
      const char* what;
      int in, out;
      bool terminal, redirected;
    } cases[] = {
        {"pipe", p[0], p[1], false, true},
        {"regular file", file, file, false, true},
        {"pseudo-terminal", slave, slave, true, false},
        {"/dev/null", devNull, devNull, false, false},
    };
    for (const auto& c : cases) {
      dup2(c.in, STDIN_FILENO);
      dup2(c.out, STDOUT_FILENO);
      dup2(c.out, STDERR_FILENO);
      CHILD_CHECK_CASE(report, stdinIsTerminal() == c.terminal, c.what);
      CHILD_CHECK_CASE(report, stdoutIsTerminal() == c.terminal, c.what);
      CHILD_CHECK_CASE(report, stderrIsTerminal() == c.terminal, c.what);
      CHILD_CHECK_CASE(report, stdinIsFile() == c.redirected, c.what);
      CHILD_CHECK_CASE(report, stdoutIsFile() == c.redirected, c.what);
    }
    close(STDIN_FILENO);
    close(STDOUT_FILENO);
    CHILD_CHECK(report, !stdinIsFile());
    CHILD_CHECK(report, !stdoutIsFile());
  });
  EXPECT_EQ(0, child.wait());
  EXPECT_EQ("", child.report());
}

TEST(Terminal, ScreenSizeAndCursorOnATerminal) {
  static const struct {
    int rows, cols;
    int expectRows, expectCols;
  } cases[] = {
      {40, 100, 40, 100}, {0, 0, 25, 80},  // a terminal that does not know its size
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + "x" + std::to_string(c.cols));
    Pty pty(c.rows, c.cols);
    Child child(
        [&c](Report& report) {
          CHILD_CHECK(report, screenRows() == c.expectRows);
          CHILD_CHECK(report, screenColumns() == c.expectCols);
          hideCursor();
          showCursor();
          requestScreenRows(50);
          CHILD_CHECK(report, screenRows() == 50);
          requestScreenRows(0);
          CHILD_CHECK(report, screenRows() == 50);
          CHILD_CHECK(report, screenColumns() == c.expectCols);
          say("done");
        },
        &pty);
    ASSERT_TRUE(pty.expect("done"));
    EXPECT_EQ(0, child.wait());
    EXPECT_EQ("", child.report());
    EXPECT_NE(std::string::npos, pty.screen().find("\x1b[?25l\x1b[?25h\x1b[8;50t"));
  }
}

TEST(Terminal, ScreenWithoutATerminal) {
  Child child([](Report& report) {
    CHILD_CHECK(report, screenRows() == 25);
    CHILD_CHECK(report, screenColumns() == 80);
    hideCursor();
    showCursor();
    requestScreenRows(43);
    CHILD_CHECK(report, screenRows() == 43);  // recorded even so
  });
  EXPECT_EQ(0, child.wait());
  EXPECT_EQ("", child.report());
  EXPECT_EQ("", child.output());  // no escape sequences into files
}

// The child takes key mode and hides the cursor, then waits for a key; the
// test ends it one way or another and looks at the terminal afterwards.
TEST(Terminal, RestoredOnEveryWayOut) {
  static const struct {
    const char* what;
    int signal;  // sent by the test; 0: the key below ends the child
    char key;    // x: exit, a: abort, s: a real segmentation fault
    int status;  // expected; -2: any failure
  } cases[] = {
      {"normal exit", 0, 'x', 0},          {"SIGTERM", SIGTERM, 0, 128 + SIGTERM},
      {"SIGHUP", SIGHUP, 0, 128 + SIGHUP}, {"SIGQUIT", SIGQUIT, 0, 128 + SIGQUIT},
      {"abort", 0, 'a', 128 + SIGABRT},    {"segmentation fault", 0, 's', -2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
#ifdef __SANITIZE_ADDRESS__
    // AddressSanitizer keeps the fault signals for its own reports.
    if (c.key == 's') continue;
#endif
    Pty pty;
    struct termios before = pty.mode();
    Child child(
        [](Report&) {
          TerminalKeyboard keys;
          enterKeyMode();
          hideCursor();
          say("ready");
          switch (keys.readKey()) {
            case 'x':
              std::exit(0);  // NOLINT(concurrency-mt-unsafe): the child runs one thread
            case 'a':
              std::abort();
            case 's': {
              volatile int* volatile nowhere = nullptr;
              *nowhere = 1;
              break;
            }
          }
          _exit(99);
        },
        &pty);
    ASSERT_TRUE(pty.expect("ready"));
    EXPECT_TRUE(isKeyMode(pty.mode()));
    if (c.signal != 0)
      kill(child.pid(), c.signal);
    else
      pty.send(std::string(1, c.key));
    int status = child.wait();
    if (c.status == -2)
      EXPECT_NE(0, status);
    else
      EXPECT_EQ(c.status, status);
    EXPECT_TRUE(sameMode(before, pty.mode()));
    const std::string& screen = pty.screen();
    std::size_t hidden = screen.find("\x1b[?25l");
    ASSERT_NE(std::string::npos, hidden);
    EXPECT_NE(std::string::npos, screen.find("\x1b[?25h", hidden));
  }
}

// The end at once (out of memory) from a thread other than the main one,
// which goes on meanwhile: the terminal comes back, the exit cleanups run,
// then the message and the exit code; the atexit work is not run beside the
// main thread.
TEST(Terminal, ExitAtOnceFromAnotherThread) {
  Pty pty;
  struct termios before = pty.mode();
  Child child(
      [](Report&) {
        enterKeyMode();
        hideCursor();
        addExitCleanup([] { childtest::writeAllTo(STDOUT_FILENO, "cleanup\n"); },
                       ExitCleanupStage::kFiles);
        (void)std::atexit([] { childtest::writeAllTo(STDOUT_FILENO, "atexit\n"); });
        std::thread([] { exitAtOnce("\nERROR! gone\n", 210); }).detach();
        for (;;) pause();
      },
      &pty);
  EXPECT_EQ(210, child.wait());
  EXPECT_TRUE(sameMode(before, pty.mode()));
  const std::string& screen = pty.screen();
  const std::size_t cleanup = screen.find("cleanup");
  ASSERT_NE(std::string::npos, cleanup) << screen;
  EXPECT_NE(std::string::npos, screen.find("ERROR! gone", cleanup)) << screen;
  EXPECT_NE(std::string::npos, screen.find("\x1b[?25h", screen.find("\x1b[?25l"))) << screen;
  EXPECT_EQ(std::string::npos, screen.find("atexit")) << screen;
}

TEST(Terminal, RestoreBeforeAChildProgramAndEnterAgain) {
  Pty pty;
  Child child(
      [](Report& report) {
        struct termios before = currentMode();
        CHILD_CHECK(report, !inKeyMode());
        restoreTerminal();  // nothing to restore yet
        CHILD_CHECK(report, sameMode(before, currentMode()));
        for (int round = 0; round < 2; ++round) {
          CHILD_CHECK(report, enterKeyMode());
          CHILD_CHECK(report, enterKeyMode());  // already there
          CHILD_CHECK(report, inKeyMode());
          CHILD_CHECK(report, isKeyMode(currentMode()));
          restoreTerminal();
          CHILD_CHECK(report, !inKeyMode());
          CHILD_CHECK(report, sameMode(before, currentMode()));
        }
        // Reading a key takes key mode by itself.
        TerminalKeyboard keys;
        keys.keyAvailable();
        CHILD_CHECK(report, isKeyMode(currentMode()));
        restoreTerminal();
      },
      &pty);
  EXPECT_EQ(0, child.wait());
  EXPECT_EQ("", child.report());
}

TEST(Terminal, LeavesAModeAnotherProgramSetAlone) {
  Pty pty;
  Child child(
      [](Report& report) {
        CHILD_CHECK(report, enterKeyMode());
        // Another program on the same terminal (a pager reading /dev/tty)
        // sets a mode of its own.
        struct termios other = currentMode();
        other.c_lflag &= ~static_cast<tcflag_t>(ISIG);
        other.c_cc[VMIN] = 2;
        tcsetattr(STDIN_FILENO, TCSANOW, &other);
        restoreTerminal();
        CHILD_CHECK(report, sameMode(other, currentMode()));
      },
      &pty);
  EXPECT_EQ(0, child.wait());
  EXPECT_EQ("", child.report());
}

// Ctrl-Z stops the job: the terminal must be given back while it is stopped
// and key mode taken again when it continues. The child plays a job-control
// shell, so the job's process group is not orphaned and really stops.
TEST(Terminal, StopGivesTheTerminalBackAndContinueTakesKeyModeAgain) {
  Pty pty;
  Child shell(
      [](Report& report) {
        (void)signal(SIGTTOU, SIG_IGN);  // the shell hands the terminal around
        pid_t job = fork();
        if (job == 0) {
          setpgid(0, 0);
          while (tcgetpgrp(STDIN_FILENO) != getpgrp()) usleep(1000);
          (void)signal(SIGTTOU, SIG_DFL);
          TerminalKeyboard keys;
          enterKeyMode();
          hideCursor();
          say("ready");
          int key = keys.readKey();
          say("key " + std::to_string(key));
          _exit(0);
        }
        setpgid(job, job);
        tcsetpgrp(STDIN_FILENO, job);
        int status = 0;
        waitpid(job, &status, WUNTRACED);
        CHILD_CHECK(report, WIFSTOPPED(status));
        struct termios mode = currentMode();
        CHILD_CHECK(report, (mode.c_lflag & ICANON) && (mode.c_lflag & ECHO));
        say("stopped");
        tcsetpgrp(STDIN_FILENO, job);
        kill(job, SIGCONT);
        waitpid(job, &status, 0);
        CHILD_CHECK(report, WIFEXITED(status) && WEXITSTATUS(status) == 0);
      },
      &pty);
  ASSERT_TRUE(pty.expect("ready"));
  pty.send("\x1a");  // Ctrl-Z
  ASSERT_TRUE(pty.expect("stopped"));
  // Without Enter this key only arrives in key mode.
  pty.send("k");
  ASSERT_TRUE(pty.expect("key 107"));
  EXPECT_EQ(0, shell.wait());
  EXPECT_EQ("", shell.report());
  // The cursor was shown while stopped and hidden again afterwards.
  const std::string& screen = pty.screen();
  std::size_t shown = screen.find("\x1b[?25h");
  ASSERT_NE(std::string::npos, shown);
  EXPECT_NE(std::string::npos, screen.find("\x1b[?25l", shown));
}

}  // namespace
}  // namespace platform
