/*
 * Tests the command runner with real children, /bin/sh and small scripts inside a temporary tree.
 * The RunnerTest fixture saves and restores PATH, COMSPEC, SHELL and the working directory around
 * each test, makes tree/work current and puts tree/bin first in PATH. Inside a child, "../MARK"
 * therefore names a file at the tree root, which exists("MARK") checks. The scripts write their
 * arguments, streams or environment into files that the tests read back, to see exactly what each
 * child received.
 */
#include "exec/command_runner.h"

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/environment.h"
#include "platform/file_system.h"
#include "tests/testkit/fixture.h"

namespace {

using testkit::readFile;
using testkit::TempTree;

// Builds an owned vector from string literals, the argument form the runner takes.
std::vector<std::string> list(std::initializer_list<const char*> items) {
  std::vector<std::string> out;
  for (const char* item : items) out.emplace_back(item);
  return out;
}

// Each test gets its own tree as the current directory and its own PATH,
// COMSPEC and SHELL; the interpreter is looked up afresh.
class RunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Saved in the same order as the names array in TearDown, which restores each by index: set
    // again when it had a value, unset when it had none.
    for (const char* name : {"PATH", "COMSPEC", "SHELL"}) saved_.push_back(platform::getEnv(name));
    savedDirectory_ = platform::hostWorkingDirectory();
    platform::unsetEnv("COMSPEC");
    platform::unsetEnv("SHELL");
    // Only absolute entries, with the tree's bin first, so scripts placed there shadow system
    // programs of the same name and nothing in work is found by a bare name.
    platform::setEnv("PATH", tree.path("bin") + ":/usr/bin:/bin");
    tree.dir("bin");
    // Children inherit this directory, so redirection names like "out" and host paths like
    // "./here" resolve from work.
    platform::changeHostDirectory(tree.dir("work"));
  }
  void TearDown() override {
    const char* names[] = {"PATH", "COMSPEC", "SHELL"};
    for (std::size_t i = 0; i < saved_.size(); ++i) {
      if (saved_[i]) {
        platform::setEnv(names[i], *saved_[i]);
      } else {
        platform::unsetEnv(names[i]);
      }
    }
    platform::changeHostDirectory(savedDirectory_);
  }

  // An executable file (mode 0755) with the given text.
  std::string script(const std::string& relative, const std::string& text) {
    std::string path = tree.file(relative, text);
    tree.setMode(relative, 0755);
    return path;
  }
  bool exists(const std::string& relative) { return platform::pathExists(tree.path(relative)); }

  TempTree tree;
  // Resolves the interpreter at its first call, in the environment SetUp made.
  CommandRunner runner;

 private:
  std::vector<std::optional<std::string>> saved_;
  std::string savedDirectory_;
};

TEST_F(RunnerTest, AnswersWhenNothingCanBeStarted) {
  // noshebang is executable but has no "#!" line, so lookup succeeds and the start fails with
  // ENOEXEC; data has a "#!" line but no execute permission, so it is never found.
  script("bin/noshebang", "touch ../MARK\n");
  tree.file("bin/data", "#!/bin/sh\ntouch ../MARK\n");
  // work/in exists so that "<in" given twice fails for the repetition, not for a missing file.
  tree.file("work/in", "x");
  static const struct {
    const char* program;
    std::initializer_list<const char*> arguments;
    RunAnswer answer;
  } cases[] = {
      {"no_such_program", {}, kAnswerNotFound},
      {"data", {}, kAnswerNotFound},  // not executable
      {"touch*", {"../MARK"}, kAnswerBadName},
      {"tou?h", {"../MARK"}, kAnswerBadName},
      {"../bin/", {}, kAnswerBadName},
      {"../nowhere/touch", {"../MARK"}, kAnswerNoDirectory},
      {"noshebang", {}, static_cast<RunAnswer>(kAnswerStartFailed | ENOEXEC)},
      // Redirections: malformed, a stream twice, a file that cannot be
      // opened. The lookup comes first.
      {"touch", {"../MARK", ">"}, kAnswerRedirection},
      {"touch", {"../MARK", ">>&"}, kAnswerRedirection},
      {"touch", {"../MARK", "<  "}, kAnswerRedirection},
      {"touch", {"../MARK", "><x"}, kAnswerRedirection},
      {"touch", {"../MARK", ">a", ">>b"}, kAnswerRedirection},
      {"touch", {"../MARK", "<in", "<in"}, kAnswerRedirection},
      {"touch", {"../MARK", ">&a", ">>&b"}, kAnswerRedirection},
      {"touch", {"../MARK", "<missing"}, kAnswerRedirection},
      {"touch", {"../MARK", ">no/such/dir/out"}, kAnswerRedirection},
      {"no_such_program", {">a", ">b"}, kAnswerNotFound},
  };
  // A missing MARK shows the touch never ran, even where the program was found but a redirection
  // failed; a missing work/a shows that ">a" followed by ">>b" was rejected before any file was
  // opened.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    EXPECT_EQ(runner.runProgram(c.program, list(c.arguments)), c.answer);
    EXPECT_FALSE(exists("MARK"));
    EXPECT_FALSE(exists("work/a"));
  }
}

TEST_F(RunnerTest, ExitCodesOfTheChild) {
  // kill -KILL ends sh by signal 9, reported as 128 + 9 with kind 0.
  EXPECT_EQ(runner.runProgram("sh", list({"-c", "exit 3"})), 3);
  EXPECT_EQ(runner.runProgram("/bin/sh", list({"-c", "exit 0"})), 0);
  EXPECT_EQ(runner.runProgram("sh", list({"-c", "kill -KILL $$"})), 128 + 9);
  EXPECT_EQ(runner.runCommandLine("exit 42"), 42);
  EXPECT_EQ(answerKind(runner.runCommandLine("exit 42")), 0);
}

TEST_F(RunnerTest, RedirectionElementsAreTakenOutAndApplied) {
  tree.file("work/in", "typed\n");
  const std::string sh("sh");
  // cat copies "typed" from in to out and echo writes "err" to the error file; the redirection
  // elements may follow the ordinary arguments.
  EXPECT_EQ(runner.runProgram(sh, list({"-c", "cat; echo err >&2", "<in", ">out", ">&err"})), 0);
  EXPECT_EQ(readFile(tree.path("work/out")), "typed\n");
  EXPECT_EQ(readFile(tree.path("work/err")), "err\n");
  // The ">>" forms append to the existing out and err, while the single '>' on the next call
  // empties out again.
  EXPECT_EQ(runner.runProgram(sh, list({"-c", "echo more; echo again >&2", ">>out", ">>&err"})), 0);
  EXPECT_EQ(readFile(tree.path("work/out")), "typed\nmore\n");
  EXPECT_EQ(readFile(tree.path("work/err")), "err\nagain\n");
  EXPECT_EQ(runner.runProgram(sh, list({"-c", "echo replaced", ">out"})), 0);
  EXPECT_EQ(readFile(tree.path("work/out")), "replaced\n");

  // The rest of the list reaches the child in order; "nul" in any case is
  // the null device; blanks after the operator are skipped.
  EXPECT_EQ(runner.runProgram(sh, list({"-c", "printf '%s|' \"$@\" > args; echo gone", "sh", "a",
                                        ">NuL", "b c", ">&  nul"})),
            0);
  // "sh" after the -c text becomes $0, so "$@" is "a" and "b c". ">NuL" sends "gone" to the null
  // device, which is why no NuL file appears.
  EXPECT_EQ(readFile(tree.path("work/args")), "a|b c|");
  EXPECT_FALSE(exists("work/NuL"));
  EXPECT_FALSE(exists("work/nul"));
  // The blanks after '>' are skipped, so the file created is named "spaced".
  EXPECT_EQ(runner.runProgram(sh, list({"-c", "echo spaced", ">  spaced"})), 0);
  EXPECT_EQ(readFile(tree.path("work/spaced")), "spaced\n");
}

TEST_F(RunnerTest, ExactFormPassesEveryArgumentAsItIs) {
  Redirections none;
  EXPECT_EQ(runner.runProgramExact(
                "sh", list({"-c", "printf '%s|' \"$@\" > got", "sh", ">x", "<y", "$(z)"}), none),
            0);
  // ">x", "<y" and "$(z)" arrive literally: no redirection is taken and no argument is expanded.
  EXPECT_EQ(readFile(tree.path("work/got")), ">x|<y|$(z)|");
  EXPECT_FALSE(exists("work/x"));

  Redirections redirections;
  redirections.output = "out";
  // Upper-case "NUL" also maps to the null device, so "e" is discarded and only out is checked.
  redirections.error = "NUL";
  EXPECT_EQ(runner.runProgramExact("sh", list({"-c", "echo o; echo e >&2"}), redirections), 0);
  EXPECT_EQ(readFile(tree.path("work/out")), "o\n");

  platform::setEnv("QRY_RUNNER_TEST", "inherited");
  std::vector<std::string> environment = list({"ONLY=given"});
  // The given list is the child's whole environment, so a variable set in the parent shows as
  // unset in the child.
  EXPECT_EQ(runner.runProgramExact("/bin/sh",
                                   list({"-c", "echo \"${QRY_RUNNER_TEST-unset}:$ONLY\" > env"}),
                                   none, &environment),
            0);
  platform::unsetEnv("QRY_RUNNER_TEST");
  EXPECT_EQ(readFile(tree.path("work/env")), "unset:given\n");
}

TEST_F(RunnerTest, LooksAlongAbsolutePathEntriesOnly) {
  // The empty and the relative entries would both mean the current
  // directory.
  platform::setEnv("PATH", tree.path("bin1") + "::.:work:" + tree.path("bin2/"));
  // PATH holds bin1, an empty entry, ".", "work" and bin2 with a trailing slash; the three middle
  // entries could all reach work/here but are skipped.
  script("work/here", "");
  script("work/both", "");
  script("bin1/both", "");
  tree.file("bin1/noexec", "");
  script("bin2/noexec", "");
  script("bin1/ext.EXE", "#!/bin/sh\necho \"$1\" > ran\n");
  // A directory named dirprog.COM comes before dirprog.EXE in suffix order but is not a regular
  // file, so the search moves on to bin2.
  tree.dir("bin1/dirprog.COM");
  script("bin2/dirprog.EXE", "");
  script("bin2/TOOL.BAT", "");
  script("bin1/lower.bat", "");
  script("bin1/order", "");
  script("bin1/order.COM", "");
  static const struct {
    const char* name;
    const char* found;  // relative to the tree; nullptr: as given
    bool batch;
  } cases[] = {
      {"both", "bin1/both", false},
      {"noexec", "bin2/noexec", false},  // the one in bin1 may not be executed
      {"ext", "bin1/ext.EXE", false},
      {"ext.EXE", "bin1/ext.EXE", false},
      {"dirprog", "bin2/dirprog.EXE", false},  // a directory is no program
      {"TOOL", "bin2/TOOL.BAT", true},
      {"lower", "bin1/lower.bat", true},
      {"order", "bin1/order", false},  // the name as given first
      {"./here", nullptr, false},
      {"../bin2/TOOL.BAT", nullptr, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResolvedProgram r = resolveProgram(c.name);
    ASSERT_EQ(r.answer, 0);
    // Found paths are joined from the PATH entry, so bin2's trailing slash must not double; names
    // holding '/' come back exactly as given.
    EXPECT_EQ(r.path, c.found ? tree.path(c.found) : std::string(c.name));
    EXPECT_EQ(r.batch, c.batch);
  }
  // A program in the current directory only is not found.
  EXPECT_EQ(resolveProgram("here").answer, kAnswerNotFound);
  // ext resolves to bin1/ext.EXE, whose "#!" line lets it start directly; it writes its first
  // argument to work/ran.
  EXPECT_EQ(runner.runProgram("ext", list({"found"})), 0);
  EXPECT_EQ(readFile(tree.path("work/ran")), "found\n");
  // The empty, "." and "work" entries are dropped, and bin2 keeps its trailing slash.
  EXPECT_EQ(absolutePathVariable(), tree.path("bin1") + ":" + tree.path("bin2/"));
  platform::setEnv("PATH", "/usr/bin:/bin");
  // An all-absolute PATH gives nullopt, not an unchanged copy.
  EXPECT_EQ(absolutePathVariable(), std::nullopt);
}

TEST_F(RunnerTest, BatchFilesRunThroughTheInterpreter) {
  // No "#!" line: started directly it would fail; the interpreter reads it.
  script("bin/TOOL.BAT", "printf 'bat:%s|' \"$@\" > result\n");
  // COMSPEC is unset, so the fallback /bin/sh reads TOOL.BAT, and "a b" stays a single argument.
  EXPECT_EQ(runner.runProgram("TOOL", list({"a b", "c"})), 0);
  EXPECT_EQ(readFile(tree.path("work/result")), "bat:a b|bat:c|");
}

TEST_F(RunnerTest, InterpreterFromComspecWithItsOptions) {
  const std::string args = tree.path("args");
  const std::string shell =
      script("bin/myshell", "#!/bin/sh\nprintf '%s\\n' \"$@\" > " + args + "\n");
  const std::string bat = script("bin/TOOL.BAT", "");
  // Leading, inner and trailing blanks plus a tab: the program "myshell" is found in the tree's
  // bin, with the options "--one" and "--two".
  platform::setEnv("COMSPEC", "  myshell  --one\t--two ");
  EXPECT_EQ(runner.interpreter().path, shell);

  EXPECT_EQ(runner.runCommandLine("echo 'hi there' >x"), 0);
  // myshell only records its arguments, so the command line is never executed and work/x stays
  // absent.
  EXPECT_EQ(readFile(args), "--one\n--two\n-c\necho 'hi there' >x\n");
  EXPECT_FALSE(exists("work/x"));
  EXPECT_EQ(runner.runProgram("", list({"x y"})), 0);
  // An empty program name gives the interpreter, its options and the arguments, without "-c".
  EXPECT_EQ(readFile(args), "--one\n--two\nx y\n");
  EXPECT_EQ(runner.runProgram("TOOL.BAT", list({"z"})), 0);
  // A batch file gives the options, then the batch file's full path, then its arguments.
  EXPECT_EQ(readFile(args), "--one\n--two\n" + bat + "\nz\n");
  EXPECT_EQ(runner.runInteractiveShell(), 0);
  // With a COMSPEC interpreter, the interactive shell is that interpreter with its options only.
  EXPECT_EQ(readFile(args), "--one\n--two\n");

  // Found once, the interpreter is kept.
  platform::setEnv("COMSPEC", "/bin/sh");
  EXPECT_EQ(runner.interpreter().path, shell);

  // A COMSPEC whose program is not found gives the fallback, without options.
  platform::setEnv("COMSPEC", tree.path("nothing") + " --one");
  // Without the reset, the cached interpreter would hide the new COMSPEC.
  runner.resetInterpreter();
  EXPECT_EQ(runner.interpreter().path, "/bin/sh");
  EXPECT_TRUE(runner.interpreter().options.empty());
  EXPECT_EQ(runner.runCommandLine("exit 5"), 5);
}

TEST_F(RunnerTest, InteractiveShellFromShellWhenComspecIsUnset) {
  // Both scripts append their argument count to log, so the order of the lines shows which one
  // started and the zero counts show that no "-c" was added.
  const std::string log = tree.path("log");
  platform::setEnv("SHELL",
                   script("bin/usershell", "#!/bin/sh\necho user \"$#\" >> " + log + "\n"));
  runner.setFallbackInterpreter(
      script("bin/fallback", "#!/bin/sh\necho fallback \"$#\" >> " + log + "\n"));
  // COMSPEC is unset, so SHELL's usershell starts.
  EXPECT_EQ(runner.runInteractiveShell(), 0);
  platform::unsetEnv("SHELL");
  // Without SHELL, the empty command line runs through the fallback script set above.
  EXPECT_EQ(runner.runInteractiveShell(), 0);
  EXPECT_EQ(readFile(log), "user 0\nfallback 0\n");
}

TEST_F(RunnerTest, NoInterpreter) {
  // Neither COMSPEC's program nor the fallback exists, and SetUp unset SHELL, so every call that
  // needs the interpreter answers kAnswerNoInterpreter.
  platform::setEnv("COMSPEC", tree.path("nothing"));
  runner.setFallbackInterpreter(tree.path("nosh"));
  script("bin/TOOL.BAT", "touch ../MARK\n");
  EXPECT_EQ(runner.runProgram("", {}), kAnswerNoInterpreter);
  EXPECT_EQ(runner.runProgram("TOOL", {}), kAnswerNoInterpreter);
  EXPECT_EQ(runner.runCommandLine("touch ../MARK"), kAnswerNoInterpreter);
  EXPECT_EQ(runner.runInteractiveShell(), kAnswerNoInterpreter);
  EXPECT_FALSE(exists("MARK"));
  // A failed resolve leaves the path empty.
  EXPECT_TRUE(runner.interpreter().path.empty());
  // A program itself still runs, and a later call looks again.
  EXPECT_EQ(runner.runProgram("sh", list({"-c", "exit 6"})), 6);
  // The reset means the next call looks again; COMSPEC still names a missing file, so /bin/sh is
  // used.
  runner.setFallbackInterpreter("/bin/sh");
  EXPECT_EQ(runner.runCommandLine("exit 7"), 7);
}

}  // namespace
