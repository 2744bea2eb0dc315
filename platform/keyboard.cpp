#include "platform/keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "platform/break_signal.h"
#include "platform/terminal.h"

namespace platform {
namespace {

// A terminal sends an escape sequence in one burst; 40 ms is far longer than
// that takes, even over a slow remote link, and far shorter than anyone
// presses ESC and another key.
constexpr int kSequenceWaitMs = 40;
// Longer CSI sequences than this are not keys; give up on them.
constexpr std::size_t kMaxSequence = 32;

Keyboard* gReplacement = nullptr;

}  // namespace

Keyboard& keyboard() {
  static TerminalKeyboard real;
  return gReplacement != nullptr ? *gReplacement : real;
}

void setKeyboard(Keyboard* replacement) { gReplacement = replacement; }

ScriptedKeyboard::ScriptedKeyboard(const std::string& text) {
  for (unsigned char c : text) keys_.push_back(c);
}

bool TerminalKeyboard::present() const { return !gone_ && keyTerminalFd() >= 0; }

TerminalKeyboard::Fill TerminalKeyboard::fill(int timeoutMs, const sigset_t* waitMask) {
  int fd = keyTerminalFd();
  if (fd < 0 || gone_) return Fill::kNothing;
  using SteadyClock = std::chrono::steady_clock;
  auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    struct pollfd p = {fd, POLLIN, 0};
    int n;
    if (waitMask != nullptr) {
      n = ppoll(&p, 1, nullptr, waitMask);
    } else {
      auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now())
              .count();
      n = poll(&p, 1, left > 0 ? static_cast<int>(left) : 0);
    }
    if (n < 0) {
      if (errno != EINTR) {
        gone_ = true;
        return Fill::kNothing;
      }
      if (waitMask != nullptr) return Fill::kInterrupted;
      continue;
    }
    if (n == 0) return Fill::kNothing;
    if (p.revents & POLLIN) {
      char buffer[256];
      ssize_t got = read(fd, buffer, sizeof buffer);
      if (got > 0) {
        pending_.append(buffer, static_cast<std::size_t>(got));
        return Fill::kGot;
      }
      if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
        if (waitMask == nullptr && timeoutMs == 0) return Fill::kNothing;
        continue;
      }
    }
    // End of file, an error or a hang-up without data: the terminal is gone.
    gone_ = true;
    return Fill::kNothing;
  }
}

bool TerminalKeyboard::awaitByte() {
  return next_ < pending_.size() || fill(kSequenceWaitMs) == Fill::kGot;
}

unsigned char TerminalKeyboard::take() { return static_cast<unsigned char>(pending_[next_++]); }

int TerminalKeyboard::decode() {
  unsigned char byte = take();
  if (byte != kKeyEscape) return byte;
  if (!awaitByte()) return kKeyEscape;
  unsigned char introducer = static_cast<unsigned char>(pending_[next_]);
  if (introducer != '[' && introducer != 'O') return kKeyEscape;
  ++next_;
  // ESC then '[' or 'O' with nothing after is the user's ESC and a key of
  // its own (Alt combinations send that), not a sequence.
  if (!awaitByte()) {
    --next_;
    return kKeyEscape;
  }
  if (introducer == '[') return decodeCsi();
  // ESC O: arrows, Home and End in application mode, and F1-F4.
  switch (take()) {
    case 'A':
      return kKeyUp;
    case 'B':
      return kKeyDown;
    case 'C':
      return kKeyRight;
    case 'D':
      return kKeyLeft;
    case 'H':
      return kKeyHome;
    case 'F':
      return kKeyEnd;
    case 'P':
      return kKeyF1;
    case 'Q':
      return kKeyF1 + 1;
    case 'R':
      return kKeyF1 + 2;
    case 'S':
      return kKeyF1 + 3;
    default:
      return -1;  // keypad keys in application mode
  }
}

namespace {

// The key of ESC [ n ~, by n: Home, Insert, Delete, End, PgUp, PgDn, the
// other Home and End, then F1-F12 with the gaps xterm leaves.
int tildeKey(int number) {
  switch (number) {
    case 1:
    case 7:
      return kKeyHome;
    case 2:
      return kKeyInsert;
    case 3:
      return kKeyDelete;
    case 4:
    case 8:
      return kKeyEnd;
    case 5:
      return kKeyPageUp;
    case 6:
      return kKeyPageDown;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return kKeyF1 + (number - 11);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return kKeyF1 + 5 + (number - 17);
    case 23:
      return kKeyF11;
    case 24:
      return kKeyF11 + 1;
    default:
      return -1;
  }
}

}  // namespace

// After ESC [: parameter bytes, intermediate bytes, one final byte. The
// arrows, Home, End, Insert, Delete, PgUp, PgDn and F1-F12 as xterm and the
// VT terminals send them unmodified are keys; any other sequence (modified
// keys among them) is swallowed whole so that none of its bytes turns into
// a stray key.
int TerminalKeyboard::decodeCsi() {
  std::string parameters;
  for (std::size_t n = 0; n < kMaxSequence; ++n) {
    if (!awaitByte()) return -1;
    unsigned char byte = static_cast<unsigned char>(pending_[next_]);
    if (byte >= 0x20 && byte <= 0x3F) {
      ++next_;
      parameters.push_back(static_cast<char>(byte));
      continue;
    }
    if (byte < 0x40 || byte > 0x7E) return -1;  // not a sequence byte: a key of its own
    ++next_;
    if (byte == '[' && n == 0) {
      // The Linux console's F1..F5: ESC [ [ A..E.
      if (!awaitByte()) return -1;
      unsigned char letter = take();
      return letter >= 'A' && letter <= 'E' ? kKeyF1 + (letter - 'A') : -1;
    }
    if (byte == '~') {
      if (parameters.empty() || parameters.size() > 2 ||
          parameters.find_first_not_of("0123456789") != std::string::npos)
        return -1;
      return tildeKey(std::stoi(parameters));
    }
    if (!parameters.empty()) return -1;
    switch (byte) {
      case 'A':
        return kKeyUp;
      case 'B':
        return kKeyDown;
      case 'C':
        return kKeyRight;
      case 'D':
        return kKeyLeft;
      case 'H':
        return kKeyHome;
      case 'F':
        return kKeyEnd;
      default:
        return -1;
    }
  }
  return -1;
}

bool TerminalKeyboard::keyAvailable() {
  if (lookahead_ >= 0) return true;
  for (;;) {
    if (next_ == pending_.size()) {
      pending_.clear();
      next_ = 0;
      if (!present()) return false;
      if (!inKeyMode()) {
        if (!keyTerminalInForeground()) return false;
        enterKeyMode();
      }
      if (fill(0) != Fill::kGot) return false;
    }
    int key = decode();
    if (key >= 0) {
      lookahead_ = key;
      return true;
    }
  }
}

int TerminalKeyboard::readKey() {
  if (lookahead_ >= 0) {
    int key = lookahead_;
    lookahead_ = -1;
    return key;
  }
  for (;;) {
    if (next_ < pending_.size()) {
      int key = decode();
      if (key >= 0) return key;
      continue;
    }
    pending_.clear();
    next_ = 0;
    if (!present()) return kKeyEscape;
    if (!inKeyMode()) enterKeyMode();
    // SIGINT stays blocked except inside the wait itself, so a break that
    // comes just before the wait still ends it.
    sigset_t interrupt, original;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    pthread_sigmask(SIG_BLOCK, &interrupt, &original);
    if (!breakPressed()) fill(-1, &original);
    pthread_sigmask(SIG_SETMASK, &original, nullptr);
    if (breakPressed()) return kKeyEscape;
  }
}

}  // namespace platform
