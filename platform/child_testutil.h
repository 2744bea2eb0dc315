// Test support for the platform layer (tests only): runs a piece of code in
// a forked child process, on a pseudo-terminal or with its output captured,
// so that what the code changes for the whole process (signal handlers,
// terminal modes, the standard streams, buffered state) never touches the
// test runner. The child reports failed checks back on a pipe.
//
// The test runner itself must not use the terminal or console functions:
// their process-wide state would be inherited by every later child.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

namespace childtest {

inline void writeAllTo(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

// What the child found wrong, one line per failed check.
class Report {
 public:
  explicit Report(int fd) : fd_(fd) {}
  bool check(bool ok, const char* what, int line, std::string_view context = {}) {
    if (!ok) {
      std::string text = "line " + std::to_string(line) + ": " + what;
      if (!context.empty()) text += " [" + std::string(context) + "]";
      writeAllTo(fd_, text + "\n");
    }
    return ok;
  }
  void fail(std::string_view text) { writeAllTo(fd_, std::string(text) + "\n"); }

 private:
  int fd_;
};

#define CHILD_CHECK(report, condition) (report).check((condition), #condition, __LINE__)
#define CHILD_CHECK_CASE(report, condition, context) \
  (report).check((condition), #condition, __LINE__, (context))

// Appends what fd has to out, waiting at most timeoutMs for the first
// bytes. The number of bytes read: 0 on timeout or at end of file.
inline ssize_t drain(int fd, std::string& out, int timeoutMs) {
  struct pollfd p = {fd, POLLIN, 0};
  if (poll(&p, 1, timeoutMs) <= 0) return 0;
  char buffer[65536];
  ssize_t got = read(fd, buffer, sizeof buffer);
  if (got <= 0) return 0;
  out.append(buffer, static_cast<std::size_t>(got));
  return got;
}

// A pseudo-terminal of which the test holds both ends, so the terminal's
// mode can still be read after the child has ended.
class Pty {
 public:
  explicit Pty(int rows = 25, int cols = 80) {
    struct winsize size {};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(cols);
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0)
      throw std::runtime_error("openpty failed");
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);
  }
  ~Pty() {
    close(master_);
    close(slave_);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  int master() const { return master_; }
  int slave() const { return slave_; }
  struct termios mode() const {
    struct termios t {};
    tcgetattr(slave_, &t);
    return t;
  }
  void send(std::string_view bytes) { writeAllTo(master_, bytes); }

  // The next line the child wrote, without its "\r\n"; false on timeout.
  bool readLine(std::string& line, int timeoutMs = 5000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      std::size_t end = screen_.find('\n', linePos_);
      if (end != std::string::npos) {
        line = screen_.substr(linePos_, end - linePos_);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        linePos_ = end + 1;
        return true;
      }
      if (std::chrono::steady_clock::now() >= deadline) return false;
      drain(master_, screen_, 10);
    }
  }
  // Waits until the child has written needle (anywhere in the output).
  bool expect(std::string_view needle, int timeoutMs = 5000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (screen_.find(needle) == std::string::npos) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      drain(master_, screen_, 10);
    }
    return true;
  }
  // Everything the child wrote so far.
  const std::string& screen() {
    drain(master_, screen_, 0);
    return screen_;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string screen_;
  std::size_t linePos_ = 0;
};

// Exit code of a wait status; 128 + n when killed by signal n.
inline int decodeStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// A forked child in a session of its own. On a Pty its standard streams are
// the terminal, which is its controlling terminal; otherwise standard input
// is /dev/null and standard output and error share one pipe that the test
// reads (output()). The child runs body and ends with _exit(0) unless body
// ends it.
class Child {
 public:
  explicit Child(const std::function<void(Report&)>& body, Pty* pty = nullptr) {
    int report[2];
    int out[2] = {-1, -1};
    if (pipe2(report, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    if (pty == nullptr && pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    (void)std::fflush(nullptr);  // so the child repeats no buffered output; best effort
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      close(report[0]);
      setsid();
      if (pty != nullptr) {
        ioctl(pty->slave(), TIOCSCTTY, 0);
        for (int fd = 0; fd < 3; ++fd) dup2(pty->slave(), fd);
        close(pty->master());  // only the test holds it, so it can hang up
      } else {
        int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
        dup2(devNull, 0);
        dup2(out[1], 1);
        dup2(out[1], 2);
      }
      struct rlimit noCore = {0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      Report r(report[1]);
      body(r);
      _exit(0);
    }
    close(report[1]);
    report_ = report[0];
    if (pty == nullptr) {
      close(out[1]);
      out_ = out[0];
    }
  }
  ~Child() {
    if (!ended_) {
      kill(pid_, SIGKILL);
      int status;
      waitpid(pid_, &status, 0);
    }
    close(report_);
    if (out_ >= 0) close(out_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }

  // Waits for the end; the exit code (128 + n for signal n), or -1 when the
  // child had to be killed after timeoutMs.
  int wait(int timeoutMs = 5000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    for (;;) {
      if (out_ >= 0) drain(out_, output_, 5);
      pid_t done = waitpid(pid_, &status, WNOHANG);
      if (done == pid_) break;
      if (std::chrono::steady_clock::now() >= deadline) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        ended_ = true;
        collect();
        return -1;
      }
      if (out_ < 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ended_ = true;
    collect();
    return decodeStatus(status);
  }
  // Failed checks of the child, "" when all passed. Valid after wait().
  const std::string& report() const { return reportText_; }
  // Captured standard output and error (not on a Pty). Valid after wait().
  const std::string& output() const { return output_; }

 private:
  void collect() {
    while (drain(report_, reportText_, 0) > 0) {
    }
    if (out_ >= 0)
      while (drain(out_, output_, 0) > 0) {
      }
  }

  pid_t pid_ = -1;
  int report_ = -1;
  int out_ = -1;
  bool ended_ = false;
  std::string reportText_;
  std::string output_;
};

}  // namespace childtest
