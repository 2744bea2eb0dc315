// Child programs: starting one from a host path and an argument list, with
// its standard streams optionally redirected to files, and waiting for it.
// No shell is ever involved here, so every argument reaches the child
// exactly as given. Which program to start, and how a command line becomes
// an argument list, is the command runner's business (exec/).
//
// While the child runs the program steps aside: buffered standard output is
// written out first, the key terminal leaves key mode (and takes it again
// afterwards when it was on), and the break key (SIGINT) is ignored by the
// program itself so that only the child reacts to Ctrl-C.
//
// Owned by the platform layer; nothing is kept between two runs.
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
};

struct ChildResult {
  enum class Status {
    kRan,             // exitCode holds the child's exit code
    kRedirectFailed,  // a redirection file could not be opened; nothing ran
    kStartFailed,     // the system refused to start the child; nothing ran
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

}  // namespace platform
