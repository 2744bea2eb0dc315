/*
 * Starts the program under test as a child process and collects what it writes. runQry feeds
 * standard input from a pipe, reads standard output and error through two more pipes until both
 * close or the timeout passes, then reaps the child. PtySession runs the child on a
 * pseudo-terminal instead. Its pump step appends terminal output to screen_ and notes the exit
 * code, which expect, send and wait build on. typeAtPrompts drives a session key by key.
 */
#include "tests/testkit/run_qry.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#ifndef QRY_BINARY
#define QRY_BINARY "qry"
#endif

extern char** environ;

namespace testkit {
namespace {

using Clock = std::chrono::steady_clock;

// The child gets only this short list of the test's own variables plus TERM. Options are applied
// last, so they override a kept variable, and an entry holding nullopt removes one.
std::vector<std::string> buildEnv(const RunOptions& options) {
  std::map<std::string, std::string> env;
  for (const char* keep :
       {"PATH", "HOME", "LANG", "LC_ALL", "TZ", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* v = std::getenv(keep)) env[keep] = v;
  }
  env["TERM"] = "xterm";
  for (const auto& [name, value] : options.env) {
    if (value)
      env[name] = *value;
    else
      env.erase(name);
  }
  std::vector<std::string> out;
  for (const auto& [name, value] : env) out.push_back(name + "=" + value);
  return out;
}

[[noreturn]] void execChild(const std::vector<std::string>& args, const RunOptions& options) {
  // Exit code 126 means the working directory could not be entered, and 127 means execve failed.
  if (!options.workingDirectory.empty() && chdir(options.workingDirectory.c_str()) != 0) _exit(126);
  std::string binary = options.binary.empty() ? QRY_BINARY : options.binary;
  std::vector<std::string> envStrings = buildEnv(options);
  std::vector<char*> argv;
  // argv[0] is the binary's path, so a copy under another file name runs under that name.
  argv.push_back(const_cast<char*>(binary.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);
  // signal() fails only for a signal number that does not exist.
  (void)signal(SIGPIPE, SIG_DFL);
  (void)signal(SIGINT, SIG_DFL);
  execve(binary.c_str(), argv.data(), envp.data());
  _exit(127);
}

int decodeStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A signal death maps to 128 plus the signal number; for example SIGKILL (9) gives 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

RunResult runQry(const std::vector<std::string>& args, const RunOptions& options) {
  int in[2], out[2], err[2];
  // O_CLOEXEC closes the unused pipe ends at exec; dup2 clears the flag on descriptors 0 to 2, so
  // those stay open.
  if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC))
    throw std::runtime_error("pipe failed");
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    setsid();  // no controlling terminal: /dev/tty cannot be opened
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    execChild(args, options);
  }
  // The parent must close the child's ends, or its reads would never see end of file while it
  // still holds a write end.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  (void)signal(SIGPIPE, SIG_IGN);  // fails only for a signal that does not exist
  if (!options.input.empty()) {
    ssize_t ignored = write(in[1], options.input.data(), options.input.size());
    (void)ignored;
  }
  // Closing the write end gives the child end of file after the input.
  close(in[1]);

  RunResult result;
  struct pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  auto deadline = Clock::now() + options.timeout;
  char buffer[65536];
  while (open > 0) {
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // When the deadline passes, the child is killed, the output read so far is kept, and the exit
    // code becomes 137.
    if (left <= 0) {
      kill(pid, SIGKILL);
      break;
    }
    int n = poll(fds, 2, static_cast<int>(left));
    if (n < 0 && errno == EINTR) continue;
    for (int i = 0; i < 2; ++i) {
      // POLLHUP and POLLERR are included so a closed pipe is read once more, returns 0 and is then
      // closed.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (auto& f : fds)
    if (f.fd >= 0) close(f.fd);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.exitCode = decodeStatus(status);
  return result;
}

RunResult runQryOn(const std::string& drives, const std::vector<std::string>& args,
                   RunOptions options) {
  // options is taken by value, so setting QRYDRIVES leaves the caller's copy untouched.
  options.env["QRYDRIVES"] = drives;
  return runQry(args, options);
}

PtySession::PtySession(const std::vector<std::string>& args, const RunOptions& options, int rows,
                       int cols) {
  struct winsize ws {};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  // forkpty makes the child a session leader whose standard streams and controlling terminal are
  // the pseudo-terminal's slave side.
  pid_t pid = forkpty(&master_, nullptr, nullptr, &ws);
  if (pid < 0) throw std::runtime_error("forkpty failed");
  if (pid == 0) execChild(args, options);
  pid_ = pid;
  fcntl(master_, F_SETFD, FD_CLOEXEC);
}

PtySession::~PtySession() {
  // A child that is still running is killed and reaped, so none is left behind.
  if (!exited_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  if (master_ >= 0) close(master_);
}

void PtySession::pump(std::chrono::milliseconds timeout) {
  struct pollfd fd = {master_, POLLIN, 0};
  int n = poll(&fd, 1, static_cast<int>(timeout.count()));
  if (n > 0) {
    char buffer[4096];
    ssize_t got = read(master_, buffer, sizeof buffer);
    if (got > 0) screen_.append(buffer, static_cast<std::size_t>(got));
  }
  if (!exited_) {
    int status = 0;
    // WNOHANG only checks for an exit, so pump never blocks on it; exited_ is set once and then
    // not checked again.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      exited_ = true;
      exitCode_ = decodeStatus(status);
    }
  }
}

bool PtySession::expect(const std::string& needle, std::chrono::milliseconds timeout) {
  auto deadline = Clock::now() + timeout;
  while (true) {
    std::size_t at = screen_.find(needle, expectPos_);
    if (at != std::string::npos) {
      // Later expects search only after this match, so they must match in order, and a repeated
      // needle needs a second occurrence.
      expectPos_ = at + needle.size();
      return true;
    }
    if (Clock::now() >= deadline) return false;
    bool wasExited = exited_;
    pump(std::chrono::milliseconds(20));
    // After exit, drain what is left once more, then give up.
    if (wasExited && exited_) {
      pump(std::chrono::milliseconds(0));
      return screen_.find(needle, expectPos_) != std::string::npos &&
             (expectPos_ = screen_.find(needle, expectPos_) + needle.size(), true);
    }
  }
}

void PtySession::send(const std::string& keys) {
  ssize_t ignored = write(master_, keys.data(), keys.size());
  (void)ignored;
}

int PtySession::wait(std::chrono::milliseconds timeout) {
  auto deadline = Clock::now() + timeout;
  while (!exited_ && Clock::now() < deadline) pump(std::chrono::milliseconds(20));
  // Drain any remaining output.
  for (int i = 0; i < 5; ++i) pump(std::chrono::milliseconds(5));
  return exited_ ? exitCode_ : -1;
}

std::string withoutElapsed(const std::string& text) {
  std::string out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    const std::string line = text.substr(start, end - start);
    // Every line containing " second" is dropped; a last line without a newline is handled the
    // same way.
    if (line.find(" second") == std::string::npos) out += line;
    start = end;
  }
  return out;
}

TypedRun typeAtPrompts(const std::vector<std::string>& args, const RunOptions& options,
                       const std::vector<std::string>& keys, const std::string& prompt) {
  TypedRun run;
  PtySession pty(args, options);
  for (const std::string& key : keys) {
    // On the first missing prompt, promptsSeen stays false and exitCode stays -1. The screen is
    // returned without removing the elapsed time.
    if (!pty.expect(prompt)) {
      run.screen = pty.screen();
      return run;
    }
    pty.send(key);
  }
  run.promptsSeen = true;
  run.exitCode = pty.wait();
  run.screen = withoutElapsed(pty.screen());
  return run;
}

}  // namespace testkit
