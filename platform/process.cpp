#include "platform/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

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

// While a child runs it owns the terminal and the break key; both come back
// when it has ended.
class ChildScope {
 public:
  ChildScope() : keyMode_(inKeyMode()) {
    flushOut();
    if (keyMode_) restoreTerminal();
    ignoreBreak();
  }
  ~ChildScope() {
    restoreBreak();
    if (keyMode_) enterKeyMode();
  }
  ChildScope(const ChildScope&) = delete;
  ChildScope& operator=(const ChildScope&) = delete;

 private:
  bool keyMode_;
};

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

  std::vector<char*> envp;
  char** childEnvironment = environ;
  if (request.environment != nullptr) {
    envp.reserve(request.environment->size() + 1);
    for (const std::string& entry : *request.environment)
      envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    childEnvironment = envp.data();
  }

  posix_spawn_file_actions_t actions;
  int rc = posix_spawn_file_actions_init(&actions);
  if (rc != 0) {
    result.error = rc;
    return result;
  }
  for (int stream = 0; stream < 3 && rc == 0; ++stream) {
    if (files.fd(stream) >= 0) rc = posix_spawn_file_actions_adddup2(&actions, files.fd(stream), stream);
  }
  if (rc != 0) {
    posix_spawn_file_actions_destroy(&actions);
    result.error = rc;
    return result;
  }

  {
    ChildScope scope;
    pid_t pid = -1;
    // glibc reports a failed exec (missing file, no permission, not an
    // executable format) as posix_spawn's own answer.
    rc = posix_spawn(&pid, request.program.c_str(), &actions, nullptr, argv.data(),
                     childEnvironment);
    if (rc == 0) {
      result.status = ChildResult::Status::kRan;
      result.exitCode = waitForChild(pid);
    } else {
      result.error = rc;
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  return result;
}

bool isExecutableFile(const std::string& hostPath) {
  struct stat st;
  return ::stat(hostPath.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         ::faccessat(AT_FDCWD, hostPath.c_str(), X_OK, AT_EACCESS) == 0;
}

}  // namespace platform
