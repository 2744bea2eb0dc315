/*
 * Finds and starts child programs and packs each outcome into a RunAnswer. resolveProgram turns a
 * name into a file, takeRedirections strips redirection elements from an argument list, and the
 * CommandRunner methods put the interpreter in front when it is needed before start builds a
 * platform::ChildRequest. The public run methods call lookUp or resolveInterpreter first and then
 * launch or start, so the interpreter is resolved at the first call and kept only once found.
 * absolutePathVariable splits PATH the same way resolveProgram does: only entries beginning with
 * '/' count.
 */
#include "exec/command_runner.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/text.h"
#include "platform/environment.h"
#include "platform/file_system.h"
#include "platform/process.h"

namespace {

// Used when COMSPEC is unset or its program does not resolve; setFallbackInterpreter with an empty
// path restores it.
constexpr const char* kDefaultInterpreter = "/bin/sh";
constexpr const char* kNullDevice = "/dev/null";

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The size check keeps the start index of substr from wrapping below zero, so a text shorter than
// the suffix is simply false.
bool endsWithIgnoringCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         equalsIgnoreCase(text.substr(text.size() - suffix.size()), suffix);
}

// The name as given, then with each extension appended; the first
// executable regular file wins.
bool findWithExtensions(const std::string& base, ResolvedProgram& found) {
  // The empty suffix comes first, so a name is taken as it stands before any extension is tried:
  // with "order" and "order.COM" both present, "order" wins. Batch status is judged on the
  // candidate actually found, so "TOOL.BAT" given in full is a batch file too.
  static const char* const kSuffixes[] = {"", ".COM", ".com", ".EXE", ".exe", ".BAT", ".bat"};
  for (const char* suffix : kSuffixes) {
    std::string candidate = base + suffix;
    if (platform::isExecutableFile(candidate)) {
      found.answer = 0;
      found.batch = endsWithIgnoringCase(candidate, ".bat");
      found.path = std::move(candidate);
      return true;
    }
  }
  return false;
}

// A '/' is added only when the directory lacks one, so the PATH entry "/opt/bin/" with "ext" gives
// "/opt/bin/ext" rather than a doubled slash.
std::string joinPath(const std::string& directory, const std::string& name) {
  if (directory.empty() || directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

// Splits at runs of blanks and tabs and drops empty words: "  --one\t--two " gives {"--one",
// "--two"}, and an all-blank text gives an empty vector.
std::vector<std::string> splitAtBlanks(std::string_view text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && isBlank(text[i])) ++i;
    std::size_t start = i;
    while (i < text.size() && !isBlank(text[i])) ++i;
    if (i > start) words.emplace_back(text.substr(start, i - start));
  }
  return words;
}

std::string hostName(std::string_view name) {
  if (equalsIgnoreCase(name, "nul")) return kNullDevice;
  return std::string(name);
}

// An empty name returns the default-constructed redirect, leaving that stream as the parent has
// it; otherwise the mode and the host path are filled in, with "nul" mapped to the null device.
platform::StreamRedirect streamRedirect(std::string_view name, platform::RedirectMode mode) {
  platform::StreamRedirect redirect;
  if (name.empty()) return redirect;
  redirect.mode = mode;
  redirect.hostPath = hostName(name);
  return redirect;
}

// ignoreBreak is true only for interactive interpreters. A child that ran yields kind 0 with the
// low byte of its exit code (exit 3 gives 3); a failed redirection or an unenterable setup
// directory each map to their own kind.
RunAnswer start(std::string_view program, std::vector<std::string> arguments,
                const Redirections& redirections, const std::vector<std::string>* environment,
                const ChildSetup& setup = {}, bool ignoreBreak = false) {
  platform::ChildRequest request;
  request.directoryFd = setup.directoryFd;
  request.extraEnvironment = setup.variables;
  request.endWithProgram = setup.endWithProgram;
  request.ignoreBreak = ignoreBreak;
  request.program = std::string(program);
  request.arguments = std::move(arguments);
  request.input = streamRedirect(redirections.input, platform::RedirectMode::kRead);
  request.output = streamRedirect(redirections.output, redirections.appendOutput
                                                           ? platform::RedirectMode::kAppend
                                                           : platform::RedirectMode::kTruncate);
  request.error = streamRedirect(redirections.error, redirections.appendError
                                                         ? platform::RedirectMode::kAppend
                                                         : platform::RedirectMode::kTruncate);
  request.environment = environment;
  platform::ChildResult result = platform::runChild(request);
  switch (result.status) {
    case platform::ChildResult::Status::kRan:
      return static_cast<RunAnswer>(result.exitCode & 0xFF);
    case platform::ChildResult::Status::kRedirectFailed:
      return kAnswerRedirection;
    case platform::ChildResult::Status::kNoDirectory:
      return kAnswerNoWorkingDirectory;
    case platform::ChildResult::Status::kStartFailed:
      break;
  }
  // A start failure, and any status the switch does not return for, becomes kAnswerStartFailed
  // with the low byte of the system error, as in kAnswerStartFailed | ENOEXEC for an executable
  // file that has no "#!" line.
  return static_cast<RunAnswer>(kAnswerStartFailed | (result.error & 0xFF));
}

bool isAbsolute(std::string_view directory) { return !directory.empty() && directory[0] == '/'; }

}  // namespace

CommandRunner::CommandRunner() : fallback_(kDefaultInterpreter) {}

void CommandRunner::resolveInterpreter() {
  // Only success is cached: when neither COMSPEC nor the fallback resolves, interpreterFound_
  // stays false and the next call looks again with the environment as it is then.
  if (interpreterFound_) return;
  // Starts from an empty path and no options, so when nothing resolves interpreter() reports an
  // empty path, and a fallback never carries COMSPEC options.
  interpreter_ = Interpreter();
  if (auto comspec = platform::getEnv("COMSPEC")) {
    // Leading blanks are trimmed and the program runs up to the first blank or tab: "  myshell
    // --one\t--two " gives "myshell", with the rest as options. An all-blank COMSPEC leaves end at
    // 0 and goes straight to the fallback.
    std::string_view text(*comspec);
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    std::size_t end = 0;
    while (end < text.size() && !isBlank(text[end])) ++end;
    if (end > 0) {
      ResolvedProgram program = resolveProgram(text.substr(0, end));
      // When the COMSPEC program does not resolve, its options are dropped along with it and the
      // fallback is tried alone.
      if (program.answer == 0) {
        interpreter_.path = program.path;
        interpreter_.options = splitAtBlanks(text.substr(end));
        interpreter_.fromComspec = true;
        interpreterFound_ = true;
        return;
      }
    }
  }
  // The fallback goes through resolveProgram like any name, so it must be an executable regular
  // file, and a bare name is searched along PATH.
  ResolvedProgram fallback = resolveProgram(fallback_);
  if (fallback.answer == 0) {
    interpreter_.path = fallback.path;
    interpreterFound_ = true;
  }
}

// The interpreter and its options at the front of a new argument vector.
std::vector<std::string> CommandRunner::interpreterArguments() const {
  std::vector<std::string> argv;
  argv.push_back(interpreter_.path);
  argv.insert(argv.end(), interpreter_.options.begin(), interpreter_.options.end());
  return argv;
}

// Looks the program up (an empty name means the interpreter); answer 0 and
// the resolved program, or the error.
RunAnswer CommandRunner::lookUp(std::string_view program, ResolvedProgram& resolved) {
  // For an empty name, resolved is left as the caller made it (batch false), so launch builds only
  // the interpreter's argument vector.
  resolveInterpreter();
  if (program.empty()) return interpreterFound_ ? 0 : kAnswerNoInterpreter;
  resolved = resolveProgram(program);
  if (resolved.answer != 0) return resolved.answer;
  // A batch file resolves without an interpreter but cannot start without one, so this is answered
  // before anything is launched.
  if (resolved.batch && !interpreterFound_) return kAnswerNoInterpreter;
  return 0;
}

RunAnswer CommandRunner::launch(const ResolvedProgram& resolved, bool interpreterItself,
                                const std::vector<std::string>& arguments,
                                const Redirections& redirections,
                                const std::vector<std::string>* environment,
                                const ChildSetup& setup) {
  std::vector<std::string> argv;
  std::string_view started = resolved.path;
  // Batch: interpreter, options, batch path, arguments. Interpreter itself: interpreter, options,
  // arguments. Plain program: its path as argv[0], then the arguments. started is the file that is
  // executed; argv[0] only names it.
  if (interpreterItself || resolved.batch) {
    argv = interpreterArguments();
    if (resolved.batch) argv.push_back(resolved.path);
    started = interpreter_.path;
  } else {
    argv.push_back(resolved.path);
  }
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return start(started, std::move(argv), redirections, environment, setup);
}

// The checks run in order: a wildcard anywhere is a bad name, a name holding '/' is checked as a
// host path, an empty name is a bad name, and a bare name is searched along PATH.
ResolvedProgram resolveProgram(std::string_view name) {
  ResolvedProgram found;
  const std::string text(name);
  if (text.find_first_of("*?") != std::string::npos) {
    found.answer = kAnswerBadName;
    return found;
  }
  const std::size_t slash = text.rfind('/');
  if (slash != std::string::npos) {
    if (slash + 1 == text.size()) {
      found.answer = kAnswerBadName;
      return found;
    }
    // A slash at position 0 means the root, so "/sh" checks "/" and not an empty directory. A
    // missing directory is answered apart from a missing file.
    const std::string directory = slash == 0 ? std::string("/") : text.substr(0, slash);
    if (!platform::isDirectory(directory)) {
      found.answer = kAnswerNoDirectory;
      return found;
    }
    // found.path keeps the name exactly as given, relative paths included: "./here" stays
    // "./here".
    if (!findWithExtensions(text, found)) found.answer = kAnswerNotFound;
    return found;
  }
  if (text.empty()) {
    found.answer = kAnswerBadName;
    return found;
  }

  // Along PATH only; the name found is absolute, so neither the child nor
  // the interpreter (for a batch file) searches again.
  const std::string path = platform::getEnv("PATH").value_or("");
  std::size_t begin = 0;
  // Using "<=" makes the text after the last ':' an entry too. A trailing ':' adds an empty entry,
  // which is skipped, and an unset or empty PATH yields only that empty entry, so the answer is
  // kAnswerNotFound.
  while (begin <= path.size()) {
    std::size_t end = path.find(':', begin);
    if (end == std::string::npos) end = path.size();
    // An empty or relative entry would mean the current directory.
    const std::string directory = path.substr(begin, end - begin);
    // The first entry holding a match returns at once; later entries are not consulted.
    if (isAbsolute(directory) && findWithExtensions(joinPath(directory, text), found)) return found;
    begin = end + 1;
  }
  found.answer = kAnswerNotFound;
  return found;
}

// Only an element whose first character is '<' or '>' is a redirection, so "a>b" passes through.
// After '>', an optional second '>' (append) and then '&' (standard error) are read in that order,
// so ">>&b" appends standard error, while ">&>b" leaves ">b" as the name and is rejected.
RunAnswer takeRedirections(std::vector<std::string>& arguments, Redirections& redirections) {
  bool inputSet = false;
  bool outputSet = false;
  bool errorSet = false;
  std::vector<std::string> kept;
  kept.reserve(arguments.size());
  // Kept elements are moved out of arguments, which is assigned the new list only when every
  // element parsed.
  for (std::string& argument : arguments) {
    std::string_view text = argument;
    if (text.empty() || (text.front() != '<' && text.front() != '>')) {
      kept.push_back(std::move(argument));
      continue;
    }
    const bool input = text.front() == '<';
    text.remove_prefix(1);
    bool append = false;
    bool error = false;
    if (!input) {
      if (!text.empty() && text.front() == '>') {
        append = true;
        text.remove_prefix(1);
      }
      if (!text.empty() && text.front() == '&') {
        error = true;
        text.remove_prefix(1);
      }
    }
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    if (text.empty() || text.find_first_of("<>") != std::string_view::npos)
      return kAnswerRedirection;
    std::string file(text);
    // One flag per stream rejects a second redirection of it whatever its append mode: ">a"
    // followed by ">>b" fails on ">>b".
    if (input) {
      if (inputSet) return kAnswerRedirection;
      inputSet = true;
      redirections.input = file;
    } else if (error) {
      if (errorSet) return kAnswerRedirection;
      errorSet = true;
      redirections.error = file;
      redirections.appendError = append;
    } else {
      if (outputSet) return kAnswerRedirection;
      outputSet = true;
      redirections.output = file;
      redirections.appendOutput = append;
    }
  }
  arguments = std::move(kept);
  return 0;
}

RunAnswer CommandRunner::runProgram(std::string_view program,
                                    const std::vector<std::string>& arguments,
                                    const std::vector<std::string>* environment) {
  // The lookup comes first: a bad name is answered before the list is read.
  ResolvedProgram resolved;
  if (RunAnswer answer = lookUp(program, resolved); answer != 0) return answer;
  // Copied because takeRedirections rewrites the list and the caller's arguments are const.
  std::vector<std::string> list(arguments);
  Redirections redirections;
  if (RunAnswer answer = takeRedirections(list, redirections); answer != 0) return answer;
  // An empty program name sets interpreterItself, so the remaining elements follow the interpreter
  // and its options directly, without "-c".
  return launch(resolved, program.empty(), list, redirections, environment);
}

RunAnswer CommandRunner::runProgramExact(std::string_view program,
                                         const std::vector<std::string>& arguments,
                                         const Redirections& redirections,
                                         const std::vector<std::string>* environment,
                                         const ChildSetup& setup) {
  ResolvedProgram resolved;
  // The same lookup and launch as runProgram, without the scan for '<' or '>', so an argument such
  // as ">x" reaches the child unchanged.
  if (RunAnswer answer = lookUp(program, resolved); answer != 0) return answer;
  return launch(resolved, program.empty(), arguments, redirections, environment, setup);
}

RunAnswer CommandRunner::runCommandLine(std::string_view commandLine, const ChildSetup& setup) {
  resolveInterpreter();
  if (!interpreterFound_) return kAnswerNoInterpreter;
  std::vector<std::string> argv = interpreterArguments();
  // An empty command line starts the interpreter with only its options and marks the run
  // interactive, which makes start set ignoreBreak.
  const bool interactive = commandLine.empty();
  if (!interactive) {
    argv.push_back("-c");
    argv.emplace_back(commandLine);
  }
  // There are no redirections and the environment is null, so the child inherits the program's
  // streams and environment; the shell applies any redirection written in the line.
  return start(interpreter_.path, std::move(argv), Redirections(), nullptr, setup, interactive);
}

RunAnswer CommandRunner::runInteractiveShell(const ChildSetup& setup) {
  resolveInterpreter();
  // A COMSPEC interpreter wins over SHELL. Otherwise SHELL is resolved by the same rules as any
  // program name.
  if (interpreterFound_ && interpreter_.fromComspec) return runCommandLine("", setup);
  if (auto shell = platform::getEnv("SHELL"); shell && !shell->empty()) {
    ResolvedProgram resolved = resolveProgram(*shell);
    // SHELL runs with only its own path as argv[0]. A batch file or an unresolvable SHELL falls
    // through to the interpreter, which answers kAnswerNoInterpreter when none resolves.
    if (resolved.answer == 0 && !resolved.batch)
      return start(resolved.path, {resolved.path}, Redirections(), nullptr, setup, true);
  }
  return runCommandLine("", setup);
}

// Example: "/a::.:work:/b/" gives "/a:/b/". The result is nullopt when PATH is unset or every
// entry is already absolute; when every entry is dropped it is an empty string, not nullopt.
std::optional<std::string> absolutePathVariable() {
  const std::optional<std::string> path = platform::getEnv("PATH");
  if (!path) return std::nullopt;
  std::string kept;
  bool changed = false;
  std::size_t begin = 0;
  while (begin <= path->size()) {
    std::size_t end = path->find(':', begin);
    if (end == std::string::npos) end = path->size();
    const std::string directory = path->substr(begin, end - begin);
    if (isAbsolute(directory)) {
      // A separator goes only between kept entries, so no empty entry appears at the front.
      if (!kept.empty()) kept += ':';
      kept += directory;
    } else {
      changed = true;
    }
    begin = end + 1;
  }
  if (!changed) return std::nullopt;
  return kept;
}

// Resolves lazily and returns a reference to the member, whose contents change on the next reset
// or successful resolve.
const Interpreter& CommandRunner::interpreter() {
  resolveInterpreter();
  return interpreter_;
}

void CommandRunner::resetInterpreter() {
  interpreter_ = Interpreter();
  interpreterFound_ = false;
}

// The reset makes the next call resolve again with the new fallback; a COMSPEC program that
// resolves still takes precedence.
void CommandRunner::setFallbackInterpreter(std::string_view path) {
  fallback_ = path.empty() ? std::string(kDefaultInterpreter) : std::string(path);
  resetInterpreter();
}
