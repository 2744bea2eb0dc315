// Runs the qry binary for end-to-end tests, either with plain pipes (no
// terminal and no controlling terminal, as under CI or cron) or on a
// pseudo-terminal that a test types into.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testkit {

struct RunResult {
  std::string out;    // standard output
  std::string err;    // standard error
  int exitCode = -1;  // 128 + n when killed by signal n
};

struct RunOptions {
  // Environment on top of a clean base (PATH, HOME, TERM, LANG kept; the
  // program's own variables QRYOPT, QRYTMP, COMSPEC, QRYCWDFILE cleared).
  // An entry with std::nullopt removes the variable.
  std::map<std::string, std::optional<std::string>> env;
  std::string workingDirectory;  // empty: the test's own
  std::string input;             // written to standard input, then closed
  std::string binary;            // empty: the qry under test
  std::chrono::milliseconds timeout{20000};
};

// Runs without a terminal: stdin a pipe holding options.input, stdout and
// stderr pipes, in a new session so /dev/tty cannot be opened.
RunResult runQry(const std::vector<std::string>& args, const RunOptions& options = {});

// Convenience: QRYDRIVES set to the given map text.
RunResult runQryOn(const std::string& drives, const std::vector<std::string>& args,
                   RunOptions options = {});

// The text without the summary's line of elapsed time, which can differ
// between two runs that are otherwise alike.
std::string withoutElapsed(const std::string& text);

// A run on a pseudo-terminal that sends each key once the prompt shows
// again after the previous one, and then waits for the program to end.
struct TypedRun {
  std::string screen;        // without the elapsed time (withoutElapsed)
  int exitCode = -1;         // -1: it did not end
  bool promptsSeen = false;  // every key found its prompt
};
TypedRun typeAtPrompts(const std::vector<std::string>& args, const RunOptions& options,
                       const std::vector<std::string>& keys, const std::string& prompt);

// A qry process on a pseudo-terminal (standard input, output and error all
// on the terminal, which is the child's controlling terminal).
class PtySession {
 public:
  PtySession(const std::vector<std::string>& args, const RunOptions& options = {}, int rows = 25,
             int cols = 80);
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Waits until the accumulated screen text contains needle (after the
  // position of the previous successful expect). False on timeout or exit.
  bool expect(const std::string& needle,
              std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));
  void send(const std::string& keys);
  // Waits for the process to end; returns its exit code (or -1 on timeout).
  int wait(std::chrono::milliseconds timeout = std::chrono::milliseconds(20000));
  // Everything the program wrote to the terminal so far.
  const std::string& screen() const { return screen_; }

 private:
  void pump(std::chrono::milliseconds timeout);

  int master_ = -1;
  int pid_ = -1;
  int exitCode_ = -1;
  bool exited_ = false;
  std::string screen_;
  std::size_t expectPos_ = 0;
};

}  // namespace testkit
