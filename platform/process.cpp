#include "platform/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/break_signal.h"
#include "platform/console_io.h"
#include "platform/terminal.h"

extern char** environ;

namespace platform {
namespace {

int openRetry(const char* path, int flags) {
  for (;;) {
    int fd = ::open(path, flags, 0666);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

// The descriptors opened for one child; closed on every way out.
class RedirectFiles {
 public:
  RedirectFiles() = default;
  ~RedirectFiles() {
    for (int fd : fds_)
      if (fd >= 0) ::close(fd);
  }
  RedirectFiles(const RedirectFiles&) = delete;
  RedirectFiles& operator=(const RedirectFiles&) = delete;

  // Opens the file for stream (0, 1 or 2); false with errno set on failure.
  bool open(int stream, const StreamRedirect& redirect) {
    int flags = O_CLOEXEC;
    switch (redirect.mode) {
      case RedirectMode::kNone:
        return true;
      case RedirectMode::kRead:
        flags |= O_RDONLY;
        break;
      case RedirectMode::kTruncate:
        flags |= O_WRONLY | O_CREAT | O_TRUNC;
        break;
      case RedirectMode::kAppend:
        flags |= O_WRONLY | O_CREAT | O_APPEND;
        break;
    }
    int fd = openRetry(redirect.hostPath.c_str(), flags);
    if (fd < 0) return false;
    // When the program's own standard streams are closed the file may land
    // on 0, 1 or 2, where dup2 onto itself would keep close-on-exec set (and
    // a later redirection could overwrite it): move it out of the way.
    if (fd < 3) {
      int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
      int saved = errno;
      ::close(fd);
      if (moved < 0) {
        errno = saved;
        return false;
      }
      fd = moved;
    }
    fds_[stream] = fd;
    return true;
  }

  int fd(int stream) const { return fds_[stream]; }

 private:
  int fds_[3] = {-1, -1, -1};
};

// Wait status to exit code: 128 + n for a child ended by signal n, as the
// shells report it.
int exitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 255;
}

int waitForChild(pid_t pid) {
  int status = 0;
  for (;;) {
    pid_t done = ::waitpid(pid, &status, 0);
    if (done == pid) return exitCodeOf(status);
    if (done < 0 && errno != EINTR) return 255;
  }
}

// While a child runs it owns the terminal (and, for an interactive shell,
// the break key); both come back when it has ended.
class ChildScope {
 public:
  explicit ChildScope(bool ignoreBreakKey) : keyMode_(inKeyMode()), ignoreBreak_(ignoreBreakKey) {
    flushOut();
    if (keyMode_) restoreTerminal();
    if (ignoreBreak_) ignoreBreak();
  }
  ~ChildScope() {
    if (ignoreBreak_) restoreBreak();
    if (keyMode_) enterKeyMode();
  }
  ChildScope(const ChildScope&) = delete;
  ChildScope& operator=(const ChildScope&) = delete;

 private:
  bool keyMode_;
  bool ignoreBreak_;
};

// The running child that must not outlive the program (endWithProgram), for
// the exit cleanup; 0 when there is none.
volatile sig_atomic_t gEndablePid = 0;
// The process that started it (a forked copy of the program must leave it).
volatile sig_atomic_t gEndableParent = 0;

// Async-signal-safe: kill, waitpid and nanosleep only. The child gets a
// moment to end on SIGTERM before it is killed.
void endRunningChild() {
  const pid_t pid = gEndablePid;
  if (pid <= 0 || gEndableParent != ::getpid()) return;
  gEndablePid = 0;
  ::kill(pid, SIGTERM);
  const struct timespec pause = {0, 20L * 1000 * 1000};
  for (int i = 0; i < 100; ++i) {
    if (::waitpid(pid, nullptr, WNOHANG) != 0) return;
    ::nanosleep(&pause, nullptr);
  }
  ::kill(pid, SIGKILL);
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

// Holds off the signals whose handler ends the running child, so the child
// is registered before any of them can be handled.
class EndSignalsBlock {
 public:
  explicit EndSignalsBlock(bool active) : active_(active) {
    if (!active_) return;
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&set, sig);
    pthread_sigmask(SIG_BLOCK, &set, &previous_);
  }
  ~EndSignalsBlock() {
    if (active_) pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  EndSignalsBlock(const EndSignalsBlock&) = delete;
  EndSignalsBlock& operator=(const EndSignalsBlock&) = delete;
  // The mask the child starts with: the program's own from before.
  const sigset_t* childMask() const { return active_ ? &previous_ : nullptr; }

 private:
  bool active_;
  sigset_t previous_;
};

bool sameName(const std::string& entry, const char* other) {
  const std::size_t equals = entry.find('=');
  if (equals == std::string::npos) return false;
  return std::strncmp(entry.c_str(), other, equals + 1) == 0;
}

// The environment block: the given list or the program's own, with the
// extra variables put in place of any of the same name.
std::vector<char*> environmentBlock(const ChildRequest& request) {
  std::vector<char*> block;
  auto overridden = [&request](const char* entry) {
    for (const std::string& extra : request.extraEnvironment)
      if (sameName(extra, entry)) return true;
    return false;
  };
  if (request.environment != nullptr) {
    for (const std::string& entry : *request.environment)
      if (!overridden(entry.c_str())) block.push_back(const_cast<char*>(entry.c_str()));
  } else {
    for (char** entry = environ; *entry != nullptr; ++entry)
      if (!overridden(*entry)) block.push_back(*entry);
  }
  for (const std::string& extra : request.extraEnvironment)
    block.push_back(const_cast<char*>(extra.c_str()));
  block.push_back(nullptr);
  return block;
}

}  // namespace

ChildResult runChild(const ChildRequest& request) {
  ChildResult result;
  RedirectFiles files;
  const StreamRedirect* redirects[3] = {&request.input, &request.output, &request.error};
  for (int stream = 0; stream < 3; ++stream) {
    if (!files.open(stream, *redirects[stream])) {
      result.status = ChildResult::Status::kRedirectFailed;
      result.error = errno;
      return result;
    }
  }

  std::vector<char*> argv;
  argv.reserve(request.arguments.size() + 1);
  for (const std::string& argument : request.arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  if (request.directoryFd >= 0 && !canEnterDirectory(request.directoryFd)) {
    result.status = ChildResult::Status::kNoDirectory;
    result.error = errno;
    return result;
  }

  std::vector<char*> envp;
  char** childEnvironment = environ;
  if (request.environment != nullptr || !request.extraEnvironment.empty()) {
    envp = environmentBlock(request);
    childEnvironment = envp.data();
  }

  posix_spawn_file_actions_t actions;
  int rc = posix_spawn_file_actions_init(&actions);
  if (rc != 0) {
    result.error = rc;
    return result;
  }
  for (int stream = 0; stream < 3 && rc == 0; ++stream) {
    if (files.fd(stream) >= 0)
      rc = posix_spawn_file_actions_adddup2(&actions, files.fd(stream), stream);
  }
  if (rc == 0 && request.directoryFd >= 0)
    rc = posix_spawn_file_actions_addfchdir_np(&actions, request.directoryFd);
  if (rc != 0) {
    posix_spawn_file_actions_destroy(&actions);
    result.error = rc;
    return result;
  }

  if (request.endWithProgram) {
    static const bool registered =
        (addExitCleanup(endRunningChild, ExitCleanupStage::kChildren), true);
    (void)registered;
  }

  {
    ChildScope scope(request.ignoreBreak);
    pid_t pid = -1;
    posix_spawnattr_t attributes;
    posix_spawnattr_t* usedAttributes = nullptr;
    {
      EndSignalsBlock block(request.endWithProgram);
      if (block.childMask() != nullptr && posix_spawnattr_init(&attributes) == 0) {
        usedAttributes = &attributes;
        posix_spawnattr_setsigmask(&attributes, block.childMask());
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
      }
      // glibc reports a failed exec (missing file, no permission, not an
      // executable format) or a failed fchdir as posix_spawn's own answer.
      rc = posix_spawn(&pid, request.program.c_str(), &actions, usedAttributes, argv.data(),
                       childEnvironment);
      if (rc == 0 && request.endWithProgram) {
        gEndableParent = ::getpid();
        gEndablePid = pid;
      }
    }
    if (usedAttributes != nullptr) posix_spawnattr_destroy(usedAttributes);
    if (rc == 0) {
      result.status = ChildResult::Status::kRan;
      result.exitCode = waitForChild(pid);
      gEndablePid = 0;
    } else {
      result.error = rc;
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  return result;
}

bool canEnterDirectory(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return false;
  if (!S_ISDIR(st.st_mode)) {
    errno = ENOTDIR;
    return false;
  }
  return ::faccessat(fd, ".", X_OK, AT_EACCESS) == 0;
}

bool isExecutableFile(const std::string& hostPath) {
  struct stat st;
  return ::stat(hostPath.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         ::faccessat(AT_FDCWD, hostPath.c_str(), X_OK, AT_EACCESS) == 0;
}

}  // namespace platform
