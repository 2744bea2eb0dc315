#include "platform/stdin_line.h"

#include <unistd.h>

#include <cerrno>

namespace platform {

LineResult readStdinLine(std::size_t capacity, std::string& line) {
  line.clear();
  // Byte by byte, so nothing after the line end is taken from standard input.
  while (true) {
    char c = 0;
    ssize_t got = read(STDIN_FILENO, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return line.empty() ? LineResult::NoInput : LineResult::Ok;
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return LineResult::Ok;
    }
    if (line.size() + 1 >= capacity) return LineResult::TooLong;
    line.push_back(c);
  }
}

}  // namespace platform
