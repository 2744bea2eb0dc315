// The command runner: starts one child program and waits for it. The
// per-file commands and their shell, and the archivers of the member
// extraction, all go through it. It finds the program, puts the command
// interpreter in front of a batch file or of a command line, applies
// redirections of the child's standard streams, and answers with one packed
// value: the error kind in the high byte, a detail in the low byte. It prints
// nothing; callers turn the kinds into messages.
//
// Arguments are a list. Each element reaches the child as exactly one
// argument: no shell ever splits, expands or re-reads them. The only
// exception is the command line given to runCommandLine, which the
// interpreter parses as the user wrote it.
//
// Program lookup: a name holding a '/' is a host path (relative to the
// current directory) and names exactly that file; a bare name is looked for
// only in the absolute directories of PATH (split at ':'), never in the
// current directory (nor through an empty or relative PATH entry, which
// would mean it): a program planted in a searched tree must not run in place
// of the one the user meant. In each place the name is tried as given and
// then with ".COM", ".EXE" and ".BAT" appended (upper, then lower case); the
// first regular file the user may execute wins. A file whose name ends in
// ".BAT" (any case) is a batch file and is run by the interpreter:
// interpreter, its options, the file, the arguments.
//
// The interpreter is the program named by COMSPEC (its path up to the first
// blank or tab, the rest options split at blanks) when that program is found,
// else /bin/sh. A CommandRunner resolves it at its first call and keeps it
// once found; that is all the state it has.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// High byte: the error kind; low byte: the detail (for kind 0 the child's
// exit code, 128 + n when it was ended by signal n).
using RunAnswer = std::uint16_t;

constexpr RunAnswer kAnswerNotFound = 0x200;       // no such program
constexpr RunAnswer kAnswerNoDirectory = 0x202;    // its directory does not exist
constexpr RunAnswer kAnswerBadName = 0x203;        // wildcard, or no file-name part
constexpr RunAnswer kAnswerNoInterpreter = 0x207;  // a batch file or command line, no interpreter
constexpr RunAnswer kAnswerStartFailed = 0x300;    // + the system's error number (low byte)
constexpr RunAnswer kAnswerRedirection = 0x600;    // malformed, repeated or unopenable
// The child's directory (ChildSetup::directoryFd) cannot be entered; nothing
// ran. A Linux addition: the disk operating system changed directory first.
constexpr RunAnswer kAnswerNoWorkingDirectory = 0x210;

inline int answerKind(RunAnswer answer) { return answer >> 8; }
inline int answerDetail(RunAnswer answer) { return answer & 0xFF; }

// Where the child's standard streams go. An empty name leaves the
// stream alone; "nul" in any case is the null device; other names are host
// paths relative to the current directory. Output files are created or
// emptied, or with the append flag written at their end (created when
// missing).
struct Redirections {
  std::string input;
  std::string output;
  bool appendOutput = false;
  std::string error;
  bool appendError = false;
};

// Where and how a child starts, beyond its program and arguments.
struct ChildSetup {
  // An open directory the child starts in (fchdir), so its path is not
  // looked up again; -1: the current directory.
  int directoryFd = -1;
  // "NAME=value" strings added to the child's environment (replacing a
  // variable of the same name).
  std::vector<std::string> variables;
  // The child is ended when the program is ended by a signal (it writes
  // into a temporary directory that is removed then).
  bool endWithProgram = false;
};

// Resolves a program name as described above. On success answer is 0, path
// is the file found and batch tells whether it is a batch file.
struct ResolvedProgram {
  RunAnswer answer = kAnswerNotFound;
  std::string path;
  bool batch = false;
};
ResolvedProgram resolveProgram(std::string_view name);

// The interpreter as resolved: its path (empty when there is none) and its
// options.
struct Interpreter {
  std::string path;
  std::vector<std::string> options;
  bool fromComspec = false;
};

class CommandRunner {
 public:
  CommandRunner();

  // Runs program with arguments (not counting the program itself) and waits
  // for it. An empty program name runs the interpreter (with no arguments an
  // interactive one). The current directory is the child's.
  //
  // Elements of arguments that begin with '<' or '>' are redirections and are
  // taken out of the list before the child starts:
  //   <file   standard input from file      >file    standard output to file
  //   >>file  standard output appended      >&file   standard error to file
  //   >>&file standard error appended
  // Blanks between operator and name are skipped. An empty name, a name
  // holding '<' or '>', or a second redirection of the same stream gives
  // kAnswerRedirection and nothing is started.
  //
  // Never put text from outside (file or member names) into this list where it
  // could begin with '<' or '>': use runProgramExact, which takes the
  // redirections separately and passes every argument untouched.
  //
  // environment, when given, is the child's whole environment ("NAME=value"
  // strings); otherwise the child inherits the program's.
  RunAnswer runProgram(std::string_view program, const std::vector<std::string>& arguments,
                       const std::vector<std::string>* environment = nullptr);

  // The same with the redirections given apart: no element of arguments is
  // ever taken for a redirection.
  RunAnswer runProgramExact(std::string_view program, const std::vector<std::string>& arguments,
                            const Redirections& redirections,
                            const std::vector<std::string>* environment = nullptr,
                            const ChildSetup& setup = {});

  // Runs one command line through the interpreter: interpreter, its options,
  // "-c" and the command line as one argument. The shell does its own
  // redirections. An empty command line starts an interactive interpreter.
  RunAnswer runCommandLine(std::string_view commandLine, const ChildSetup& setup = {});

  // Starts an interactive shell for the user: the COMSPEC interpreter (with its
  // options) when COMSPEC is set and found, else the program SHELL names, else
  // the interpreter. The program ignores the break key while it runs (Ctrl-C
  // there is the shell's own business).
  RunAnswer runInteractiveShell(const ChildSetup& setup = {});

  // The interpreter as resolved now.
  const Interpreter& interpreter();
  // Test seams: forget the resolved interpreter (so COMSPEC and PATH are read
  // again), and use another fallback than /bin/sh (an empty text restores it).
  void resetInterpreter();
  void setFallbackInterpreter(std::string_view path);

 private:
  void resolveInterpreter();
  // The interpreter and its options at the front of a new argument vector.
  std::vector<std::string> interpreterArguments() const;
  // Looks the program up (an empty name means the interpreter); answer 0 and
  // the resolved program, or the error.
  RunAnswer lookUp(std::string_view program, ResolvedProgram& resolved);
  RunAnswer launch(const ResolvedProgram& resolved, bool interpreterItself,
                   const std::vector<std::string>& arguments, const Redirections& redirections,
                   const std::vector<std::string>* environment, const ChildSetup& setup = {});

  Interpreter interpreter_;
  bool interpreterFound_ = false;
  std::string fallback_;
};

// PATH without its empty and relative entries (each would search the
// directory a child happens to run in); std::nullopt when PATH needs no
// change. For the environment of per-file commands.
std::optional<std::string> absolutePathVariable();

// Takes the redirection elements out of arguments into redirections;
// 0, or kAnswerRedirection for a malformed or repeated one (arguments and
// redirections are then in an unspecified state).
RunAnswer takeRedirections(std::vector<std::string>& arguments, Redirections& redirections);
