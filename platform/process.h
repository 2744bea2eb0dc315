// Child programs: starting one from a host path and an argument list, with
// its standard streams optionally redirected to files, and waiting for it.
// No shell is ever involved here, so every argument reaches the child
// exactly as given. Which program to start, and how a command line becomes
// an argument list, is the command runner's business (exec/).
//
// While the child runs the program steps aside: buffered standard output is
// written out first, and the key terminal leaves key mode (and takes it again
// afterwards when it was on). The break key (SIGINT) reaches the child, which
// is in the same foreground process group, and is still recorded by the
// program, so the search stops once the child has returned; only an
// interactive shell asks for the break to be ignored (Ctrl-C there cancels a
// line, not the search).
//
// Owned by the platform layer; the only state kept is the child that must be
// ended when the program is ended by a signal (endWithProgram), while it runs.
#pragma once

#include <string>
#include <vector>

namespace platform {

enum class RedirectMode {
  kNone,      // the stream is the program's own
  kRead,      // standard input read from the file
  kTruncate,  // created, or emptied when it exists
  kAppend,    // written at its end, created when missing
};

struct StreamRedirect {
  RedirectMode mode = RedirectMode::kNone;
  std::string hostPath;
};

struct ChildRequest {
  // Host path of the program file; started as it is (no PATH search).
  std::string program;
  // The whole argument vector, argv[0] included.
  std::vector<std::string> arguments;
  StreamRedirect input;
  StreamRedirect output;
  StreamRedirect error;
  // "NAME=value" strings for the child; nullptr: the program's own
  // environment.
  const std::vector<std::string>* environment = nullptr;
  // "NAME=value" strings set on top of that environment (replacing a
  // variable of the same name).
  std::vector<std::string> extraEnvironment;
  // When >= 0 the child starts in this open directory (fchdir before exec),
  // so no path is looked up again; otherwise in the current directory.
  int directoryFd = -1;
  // The program ignores the break key while this child runs.
  bool ignoreBreak = false;
  // When the program is ended by SIGTERM, SIGHUP or SIGQUIT while the child
  // runs, the child is ended first and waited for (it may be writing into a
  // temporary directory that the program removes on its way out).
  bool endWithProgram = false;
};

struct ChildResult {
  enum class Status {
    kRan,             // exitCode holds the child's exit code
    kRedirectFailed,  // a redirection file could not be opened; nothing ran
    kStartFailed,     // the system refused to start the child; nothing ran
    kNoDirectory,     // directoryFd cannot be entered; nothing ran
  };
  Status status = Status::kStartFailed;
  // The exit code, or 128 + n when the child was ended by signal n.
  int exitCode = 0;
  // errno of the failure (kRedirectFailed, kStartFailed); 0 after kRan.
  int error = 0;
};

// Starts the child and waits for it to end.
ChildResult runChild(const ChildRequest& request);

// A regular file (following links) that this process may execute.
bool isExecutableFile(const std::string& hostPath);

// The open directory fd is one this process may enter (search permission).
bool canEnterDirectory(int fd);

}  // namespace platform
