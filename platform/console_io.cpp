#include "platform/console_io.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/terminal.h"

namespace platform {
namespace {

constexpr std::size_t kBufferSize = std::size_t{64} * 1024;

char gBuffer[kBufferSize];
std::size_t gUsed = 0;
bool gSetUp = false;
bool gOutIsTerminal = false;
OutputState gState = OutputState::kOk;
int gError = 0;

extern "C" void onBrokenPipe(int) {}

// strerror_r comes in two forms: GNU's returns the text (which may or may
// not be in the buffer), POSIX's fills the buffer and returns 0.
[[maybe_unused]] const char* errorText(const char* text, const char*) { return text; }
[[maybe_unused]] const char* errorText(int result, const char* buffer) {
  return result == 0 ? buffer : "Unknown error";
}

void flushAtExit() { flushOut(); }

void setUp() {
  if (gSetUp) return;
  gSetUp = true;
  gOutIsTerminal = stdoutIsTerminal();
  // Leave a handler somebody else installed, and an inherited SIG_IGN, alone.
  struct sigaction current {};
  if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
    struct sigaction action {};
    action.sa_handler = onBrokenPipe;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGPIPE, &action, nullptr);
  }
  // Fails only for want of memory, with nothing better to do then.
  (void)std::atexit(flushAtExit);
}

// Writes everything, retrying interrupted and partial writes. A descriptor
// somebody made non-blocking is waited on rather than treated as failed.
// Returns 0 or the errno of the failure.
int writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n > 0) {
      data += n;
      size -= static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      struct pollfd p = {fd, POLLOUT, 0};
      if (poll(&p, 1, -1) < 0 && errno != EINTR) return errno;
      continue;
    }
    return n < 0 ? errno : EIO;
  }
  return 0;
}

void writeToOut(const char* data, std::size_t size) {
  if (gState != OutputState::kOk) return;
  int error = writeAll(STDOUT_FILENO, data, size);
  if (error != 0) {
    gState = error == EPIPE ? OutputState::kClosed : OutputState::kFailed;
    gError = error;
  }
}

}  // namespace

void writeOut(std::string_view text) {
  setUp();
  if (gState != OutputState::kOk) return;
  if (text.size() > kBufferSize - gUsed) flushOut();
  if (text.size() >= kBufferSize) {
    writeToOut(text.data(), text.size());
  } else {
    std::memcpy(gBuffer + gUsed, text.data(), text.size());
    gUsed += text.size();
  }
  if (gOutIsTerminal) flushOut();
}

void flushOut() {
  if (gUsed == 0) return;
  std::size_t used = gUsed;
  gUsed = 0;
  writeToOut(gBuffer, used);
}

void writeErr(std::string_view text) {
  setUp();
  flushOut();
  // Nothing sensible is left to do when standard error itself fails.
  (void)writeAll(STDERR_FILENO, text.data(), text.size());
}

void beep() { writeErr("\a"); }

OutputState outputState() { return gState; }

std::string outputErrorText() {
  if (gError == 0) return std::string();
  char buffer[256] = {};
  return std::string(errorText(strerror_r(gError, buffer, sizeof buffer), buffer));
}

}  // namespace platform
