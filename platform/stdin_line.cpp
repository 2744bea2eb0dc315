#include "platform/stdin_line.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/break_signal.h"

namespace platform {

LineResult readStdinLine(std::size_t capacity, std::string& line) {
  line.clear();
  // The break handler restarts interrupted reads; so SIGINT is let through
  // only inside the wait for input, where it ends the wait, and a break that
  // comes just before the wait still ends it.
  sigset_t interrupt;
  sigset_t original;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  pthread_sigmask(SIG_BLOCK, &interrupt, &original);
  LineResult result = LineResult::Ok;
  // Byte by byte, so nothing after the line end is taken from standard input.
  while (true) {
    if (breakPressed()) {
      result = LineResult::Interrupted;
      break;
    }
    struct pollfd p = {STDIN_FILENO, POLLIN, 0};
    if (ppoll(&p, 1, nullptr, &original) < 0) {
      if (errno == EINTR) continue;
      result = line.empty() ? LineResult::NoInput : LineResult::Ok;
      break;
    }
    char c = 0;
    ssize_t got = read(STDIN_FILENO, &c, 1);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) {
      result = line.empty() ? LineResult::NoInput : LineResult::Ok;
      break;
    }
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      break;
    }
    if (line.size() + 1 >= capacity) {
      result = LineResult::TooLong;
      break;
    }
    line.push_back(c);
  }
  pthread_sigmask(SIG_SETMASK, &original, nullptr);
  return result;
}

}  // namespace platform
