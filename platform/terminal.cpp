#include "platform/terminal.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/console_io.h"

namespace platform {
namespace {

constexpr char kHideCursor[] = "\x1b[?25l";
constexpr char kShowCursor[] = "\x1b[?25h";

// State shared with the signal handlers. The main program changes it only
// with the asynchronous signals blocked (SignalBlock), so a handler never
// sees it half written.
volatile sig_atomic_t gKeyModeOn = 0;
volatile sig_atomic_t gCursorHidden = 0;
int gKeyFd = -1;
struct termios gSaved;    // the state key mode was entered from
struct termios gKeyMode;  // key mode as the terminal reports it

int gRequestedRows = 0;
bool gGuardsInstalled = false;

constexpr int kGuardedSignals[] = {SIGTERM, SIGHUP,  SIGQUIT, SIGSEGV,
                                   SIGBUS,  SIGABRT, SIGFPE,  SIGILL};
struct sigaction gPrevious[NSIG];
struct sigaction gPreviousStop;

bool isTerminal(int fd) { return isatty(fd) == 1; }

bool isRedirected(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  return !S_ISCHR(st.st_mode);
}

int tcsetattrRetry(int fd, const struct termios* mode) {
  int rc;
  do {
    rc = tcsetattr(fd, TCSANOW, mode);
  } while (rc != 0 && errno == EINTR);
  return rc;
}

struct termios makeKeyMode(const struct termios& from) {
  struct termios mode = from;
  // ISIG stays as it was: Ctrl-C must still arrive as the break signal.
  mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  // A read returns as soon as one byte is there; callers poll first.
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  return mode;
}

// Whether the terminal is still in the mode we set. Only the fields we and
// other interactive programs change are compared; drivers may adjust the
// hardware flags on their own.
bool stillOurMode(const struct termios& now) {
  return now.c_lflag == gKeyMode.c_lflag && now.c_iflag == gKeyMode.c_iflag &&
         now.c_oflag == gKeyMode.c_oflag && now.c_cc[VMIN] == gKeyMode.c_cc[VMIN] &&
         now.c_cc[VTIME] == gKeyMode.c_cc[VTIME];
}

// Async-signal-safe: only tcgetattr, tcsetattr and write.
void restoreForExit() {
  if (gKeyModeOn) {
    struct termios now;
    if (tcgetattr(gKeyFd, &now) == 0 && stillOurMode(now)) tcsetattr(gKeyFd, TCSANOW, &gSaved);
    gKeyModeOn = 0;
  }
  if (gCursorHidden) {
    gCursorHidden = 0;
    ssize_t ignored = write(STDERR_FILENO, kShowCursor, sizeof kShowCursor - 1);
    (void)ignored;
  }
}

// The exit cleanups, by stage; written only with the guarded signals
// blocked, read by the handlers.
constexpr int kMaxCleanups = 8;
void (*gCleanups[2][kMaxCleanups])() = {};
volatile sig_atomic_t gCleanupCount[2] = {0, 0};

void runExitCleanups() {
  for (int stage = 0; stage < 2; ++stage)
    for (int i = 0; i < gCleanupCount[stage]; ++i) gCleanups[stage][i]();
}

bool isFault(int sig) { return sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL; }

extern "C" void onFatalSignal(int sig, siginfo_t* info, void*) {
  int savedErrno = errno;
  restoreForExit();
  runExitCleanups();
  // Hand the signal to whatever was there before (the default action, or a
  // sanitizer's reporter). A fault raised by the processor recurs when the
  // handler returns; any other signal is raised again and delivered as soon
  // as the handler returns and the signal is unblocked.
  sigaction(sig, &gPrevious[sig], nullptr);
  // raise() fails only for a signal number that does not exist.
  if (!(isFault(sig) && info != nullptr && info->si_code > 0)) (void)raise(sig);
  errno = savedErrno;
}

extern "C" void onStop(int, siginfo_t*, void*) {
  int savedErrno = errno;
  bool wasInKeyMode = gKeyModeOn != 0;
  bool cursorWasHidden = gCursorHidden != 0;
  restoreForExit();

  struct sigaction current;
  sigaction(SIGTSTP, &gPreviousStop, &current);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  (void)raise(SIGTSTP);                          // fails only for a signal that does not exist
  pthread_sigmask(SIG_UNBLOCK, &stop, nullptr);  // the job stops here
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  sigaction(SIGTSTP, &current, nullptr);

  // Continued. The shell may have changed the terminal meanwhile: that is
  // the state to return to later. Continued in the background, key mode is
  // left off; the keyboard takes it again when it may.
  if (wasInKeyMode && tcgetpgrp(gKeyFd) == getpgrp()) {
    struct termios now;
    if (tcgetattr(gKeyFd, &now) == 0) {
      gSaved = now;
      gKeyMode = makeKeyMode(now);
      gKeyModeOn = 1;
      if (tcsetattr(gKeyFd, TCSANOW, &gKeyMode) != 0) gKeyModeOn = 0;
    }
  }
  if (cursorWasHidden) {
    gCursorHidden = 1;
    ssize_t ignored = write(STDERR_FILENO, kHideCursor, sizeof kHideCursor - 1);
    (void)ignored;
  }
  errno = savedErrno;
}

void restoreAtExit() {
  restoreForExit();
  runExitCleanups();
}

// Holds off the guarded signals (and Ctrl-Z) while the shared state changes.
class SignalBlock {
 public:
  SignalBlock() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kBlockable) sigaddset(&set, sig);
    pthread_sigmask(SIG_BLOCK, &set, &previous_);
  }
  ~SignalBlock() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  SignalBlock(const SignalBlock&) = delete;
  SignalBlock& operator=(const SignalBlock&) = delete;

 private:
  static constexpr int kBlockable[] = {SIGTERM, SIGHUP, SIGQUIT, SIGTSTP};
  sigset_t previous_;
};

// A crash from a stack overflow can only be handled on a stack of its own.
void ensureAlternateStack() {
  stack_t current;
  if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) return;
  static char stackMemory[64 * 1024];
  stack_t stack{};
  stack.ss_sp = stackMemory;
  stack.ss_size = sizeof stackMemory;
  stack.ss_flags = 0;
  sigaltstack(&stack, nullptr);
}

void installHandler(int sig, void (*handler)(int, siginfo_t*, void*), struct sigaction* previous) {
  if (sigaction(sig, nullptr, previous) != 0) return;
  // A signal the invoking shell told us to ignore stays ignored.
  if (!(previous->sa_flags & SA_SIGINFO) && previous->sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_sigaction = handler;
  sigfillset(&action.sa_mask);
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
  sigaction(sig, &action, nullptr);
}

void installGuards() {
  if (gGuardsInstalled) return;
  gGuardsInstalled = true;
  ensureAlternateStack();
  for (int sig : kGuardedSignals) installHandler(sig, onFatalSignal, &gPrevious[sig]);
  installHandler(SIGTSTP, onStop, &gPreviousStop);
  // Fails only for want of memory, with nothing better to do then.
  (void)std::atexit(restoreAtExit);
}

int openKeyTerminal() {
  if (isTerminal(STDIN_FILENO)) return STDIN_FILENO;
  int fd;
  do {
    fd = open("/dev/tty", O_RDONLY | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd >= 0 && !isTerminal(fd)) {
    close(fd);
    fd = -1;
  }
  return fd;
}

bool windowSize(struct winsize* size) {
  for (int fd : {STDERR_FILENO, STDOUT_FILENO, STDIN_FILENO}) {
    if (ioctl(fd, TIOCGWINSZ, size) == 0 && size->ws_row > 0 && size->ws_col > 0) return true;
  }
  return false;
}

}  // namespace

bool stdinIsTerminal() { return isTerminal(STDIN_FILENO); }
bool stdoutIsTerminal() { return isTerminal(STDOUT_FILENO); }
bool stderrIsTerminal() { return isTerminal(STDERR_FILENO); }
bool stdinIsFile() { return isRedirected(STDIN_FILENO); }
bool stdoutIsFile() { return isRedirected(STDOUT_FILENO); }

int screenRows() {
  if (gRequestedRows > 0) return gRequestedRows;
  struct winsize size {};
  return windowSize(&size) ? size.ws_row : 25;
}

int screenColumns() {
  struct winsize size {};
  return windowSize(&size) ? size.ws_col : 80;
}

void requestScreenRows(int n) {
  if (n <= 0) return;
  gRequestedRows = n;
  if (stderrIsTerminal()) writeErr("\x1b[8;" + std::to_string(n) + "t");
}

void hideCursor() {
  if (!stderrIsTerminal()) return;
  installGuards();
  writeErr(kHideCursor);
  gCursorHidden = 1;
}

void showCursor() {
  if (!stderrIsTerminal()) return;
  gCursorHidden = 0;
  writeErr(kShowCursor);
}

int keyTerminalFd() {
  static const int fd = openKeyTerminal();
  return fd;
}

bool keyTerminalInForeground() {
  int fd = keyTerminalFd();
  if (fd < 0) return false;
  // Without job control on this terminal (it is not our controlling one)
  // nothing can stop us for using it.
  pid_t group = tcgetpgrp(fd);
  return group < 0 || group == getpgrp();
}

bool enterKeyMode() {
  if (gKeyModeOn) return true;
  int fd = keyTerminalFd();
  if (fd < 0) return false;
  struct termios saved;
  if (tcgetattr(fd, &saved) != 0) return false;
  installGuards();
  struct termios mode = makeKeyMode(saved);
  // The handlers must never see the saved state half written.
  SignalBlock block;
  gKeyFd = fd;
  gSaved = saved;
  gKeyMode = mode;
  if (tcsetattrRetry(fd, &mode) != 0) return false;
  struct termios reported;
  if (tcgetattr(fd, &reported) == 0) gKeyMode = reported;
  gKeyModeOn = 1;
  return true;
}

bool inKeyMode() { return gKeyModeOn != 0; }

void addExitCleanup(void (*cleanup)(), ExitCleanupStage stage) {
  installGuards();
  SignalBlock block;
  const int s = stage == ExitCleanupStage::kChildren ? 0 : 1;
  for (int i = 0; i < gCleanupCount[s]; ++i)
    if (gCleanups[s][i] == cleanup) return;
  if (gCleanupCount[s] == kMaxCleanups) return;
  gCleanups[s][gCleanupCount[s]] = cleanup;
  gCleanupCount[s] = gCleanupCount[s] + 1;
}

void exitAtOnce(const char* message, int code) {
  static std::atomic_flag ending = ATOMIC_FLAG_INIT;
  if (ending.test_and_set()) {
    for (;;) pause();
  }
  restoreForExit();
  runExitCleanups();
  for (std::size_t length = std::strlen(message); length > 0;) {
    const ssize_t n = write(STDERR_FILENO, message, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    message += n;
    length -= static_cast<std::size_t>(n);
  }
  _exit(code);
}

void restoreTerminal() {
  if (!gKeyModeOn) return;
  SignalBlock block;
  struct termios now;
  if (tcgetattr(gKeyFd, &now) == 0 && stillOurMode(now)) tcsetattrRetry(gKeyFd, &gSaved);
  gKeyModeOn = 0;
}

}  // namespace platform
