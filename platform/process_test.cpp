#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "platform/break_signal.h"
#include "platform/child_testutil.h"
#include "platform/terminal.h"
#include "tests/testkit/fixture.h"

namespace platform {
namespace {

using childtest::Child;
using childtest::Pty;
using childtest::Report;
using testkit::TempTree;

ChildRequest shell(const std::string& script) {
  ChildRequest request;
  request.program = "/bin/sh";
  request.arguments = {"sh", "-c", script};
  return request;
}

// runChild changes process-wide state (the break handler, the terminal), so
// every case runs in a child of the test.
TEST(Process, ExitCodesAndSignals) {
  Child child([](Report& report) {
    static const struct {
      const char* script;
      int exitCode;
    } cases[] = {
        {"exit 0", 0},
        {"exit 7", 7},
        {"exit 255", 255},
        {"kill -KILL $$", 128 + SIGKILL},
        {"kill -TERM $$", 128 + SIGTERM},
    };
    for (const auto& c : cases) {
      ChildResult result = runChild(shell(c.script));
      CHILD_CHECK_CASE(report, result.status == ChildResult::Status::kRan, c.script);
      CHILD_CHECK_CASE(report, result.exitCode == c.exitCode, c.script);
    }
  });
  EXPECT_EQ(child.wait(), 0);
  EXPECT_EQ(child.report(), "");
}

TEST(Process, ArgumentsReachTheChildUntouched) {
  TempTree tree;
  const std::string out = tree.path("out");
  ChildRequest request = shell("printf '%s|' \"$@\" > \"$0\"");
  request.arguments.push_back(out);
  for (const char* argument : {"a b", "$(touch x)", "'q'", "", "*", ">y"})
    request.arguments.push_back(argument);
  Child child([&](Report& report) {
    ChildResult result = runChild(request);
    CHILD_CHECK(report, result.status == ChildResult::Status::kRan && result.exitCode == 0);
  });
  EXPECT_EQ(child.wait(), 0);
  EXPECT_EQ(child.report(), "");
  EXPECT_EQ(testkit::readFile(out), "a b|$(touch x)|'q'||*|>y|");
}

TEST(Process, RedirectsTheThreeStreams) {
  TempTree tree;
  tree.file("in", "typed\n");
  tree.file("appended", "old\n");
  tree.file("truncated", "old contents that must go\n");
  Child child([&](Report& report) {
    ChildRequest request = shell("cat; echo out; echo err >&2");
    request.input = {RedirectMode::kRead, tree.path("in")};
    request.output = {RedirectMode::kAppend, tree.path("appended")};
    request.error = {RedirectMode::kTruncate, tree.path("truncated")};
    CHILD_CHECK(report, runChild(request).status == ChildResult::Status::kRan);

    // With the program's own standard input closed the input file lands on
    // descriptor 0; the child must still get it.
    close(STDIN_FILENO);
    request = shell("cat > \"$0\"");
    request.arguments.push_back(tree.path("copied"));
    request.input = {RedirectMode::kRead, tree.path("in")};
    CHILD_CHECK(report, runChild(request).status == ChildResult::Status::kRan);

    // With standard output closed too, the output file takes descriptor 0
    // and the error file descriptor 1, which the output must not overwrite.
    close(STDOUT_FILENO);
    request = shell("echo new; echo problem >&2");
    request.output = {RedirectMode::kTruncate, tree.path("created")};
    request.error = {RedirectMode::kTruncate, tree.path("errors")};
    CHILD_CHECK(report, runChild(request).status == ChildResult::Status::kRan);
  });
  EXPECT_EQ(child.wait(), 0);
  EXPECT_EQ(child.report(), "");
  EXPECT_EQ(testkit::readFile(tree.path("appended")), "old\ntyped\nout\n");
  EXPECT_EQ(testkit::readFile(tree.path("truncated")), "err\n");
  EXPECT_EQ(testkit::readFile(tree.path("copied")), "typed\n");
  EXPECT_EQ(testkit::readFile(tree.path("created")), "new\n");
  EXPECT_EQ(testkit::readFile(tree.path("errors")), "problem\n");
  // The child's output went to the files, none to the program's streams.
  EXPECT_EQ(child.output(), "");
}

TEST(Process, FailuresStartNothing) {
  TempTree tree;
  tree.file("script", "touch ran\n");  // executable, but no #! line
  tree.setMode("script", 0755);
  tree.file("plain", "#!/bin/sh\ntouch ran\n");
  tree.setMode("plain", 0644);
  const std::string marker = tree.path("ran");
  Child child([&](Report& report) {
    ChildRequest request = shell("touch \"$0\"");
    request.arguments.push_back(marker);
    request.input = {RedirectMode::kRead, tree.path("missing")};
    ChildResult result = runChild(request);
    CHILD_CHECK(report, result.status == ChildResult::Status::kRedirectFailed);
    CHILD_CHECK(report, result.error == ENOENT);

    request.input = {};
    request.output = {RedirectMode::kTruncate, tree.path("no/such/dir/out")};
    CHILD_CHECK(report, runChild(request).status == ChildResult::Status::kRedirectFailed);

    static const struct {
      const char* program;
      int error;
    } cases[] = {{"missing", ENOENT}, {"script", ENOEXEC}, {"", ENOENT}};
    for (const auto& c : cases) {
      ChildRequest start;
      start.program = c.program[0] ? tree.path(c.program) : "";
      start.arguments = {start.program};
      result = runChild(start);
      CHILD_CHECK_CASE(report, result.status == ChildResult::Status::kStartFailed, c.program);
      CHILD_CHECK_CASE(report, result.error == c.error, c.program);
    }
  });
  EXPECT_EQ(child.wait(), 0);
  EXPECT_EQ(child.report(), "");
  EXPECT_NE(access(marker.c_str(), F_OK), 0);
}

TEST(Process, EnvironmentListReplacesTheProgramsOwn) {
  TempTree tree;
  Child child([&](Report& report) {
    setenv("QRY_PROCESS_TEST", "inherited", 1);  // NOLINT(concurrency-mt-unsafe): one thread
    ChildRequest request = shell("echo \"${QRY_PROCESS_TEST-unset}:${ONLY-unset}\" > \"$0\"");
    request.arguments.push_back(tree.path("inherited"));
    CHILD_CHECK(report, runChild(request).exitCode == 0);
    std::vector<std::string> environment = {"ONLY=given"};
    request.environment = &environment;
    request.arguments.back() = tree.path("given");
    CHILD_CHECK(report, runChild(request).exitCode == 0);
  });
  EXPECT_EQ(child.wait(), 0);
  EXPECT_EQ(child.report(), "");
  EXPECT_EQ(testkit::readFile(tree.path("inherited")), "inherited:unset\n");
  EXPECT_EQ(testkit::readFile(tree.path("given")), "unset:given\n");
}

// On a terminal in key mode: the child gets the terminal as the user had it,
// key mode comes back afterwards, and a break while the child runs reaches
// the child and is recorded for the search (unless the child is an
// interactive shell, where Ctrl-C only cancels a line).
TEST(Process, ChildGetsTheTerminalAndTheBreakKey) {
  Pty pty;
  Child child(
      [](Report& report) {
        installBreakHandler();
        CHILD_CHECK(report, enterKeyMode());
        // Canonical mode with echo, as before key mode, while the child runs.
        ChildResult result =
            runChild(shell("stty -a | grep -q -- ' icanon' && "
                           "stty -a | grep -q -- ' echo '"));
        CHILD_CHECK(report, result.exitCode == 0);
        CHILD_CHECK(report, inKeyMode());
        struct termios mode {};
        tcgetattr(STDIN_FILENO, &mode);
        CHILD_CHECK(report, !(mode.c_lflag & ICANON));

        // The child breaks its whole process group, as Ctrl-C does: the
        // child dies of it, the program goes on and has the break recorded.
        result = runChild(shell("kill -INT 0; sleep 1; exit 0"));
        CHILD_CHECK(report, result.exitCode == 128 + SIGINT);
        CHILD_CHECK(report, breakPressed());
        clearBreak();
        ChildRequest interactive = shell("kill -INT 0; sleep 1; exit 0");
        interactive.ignoreBreak = true;
        result = runChild(interactive);
        CHILD_CHECK(report, result.exitCode == 128 + SIGINT);
        CHILD_CHECK(report, !breakPressed());
        // Afterwards a break is recorded again.
        CHILD_CHECK(report, raise(SIGINT) == 0);
        CHILD_CHECK(report, breakPressed());
      },
      &pty);
  EXPECT_EQ(child.wait(10000), 0);
  EXPECT_EQ(child.report(), "");
}

TEST(Process, ExecutableFiles) {
  TempTree tree;
  tree.file("tool", "#!/bin/sh\n");
  tree.setMode("tool", 0755);
  tree.file("data", "x");
  tree.setMode("data", 0644);
  tree.dir("folder");
  tree.symlink("link", "tool");
  tree.symlink("dangling", "nothing");
  static const struct {
    const char* name;
    bool executable;
  } cases[] = {
      {"tool", true},    {"link", true},      {"data", false},
      {"folder", false}, {"dangling", false}, {"missing", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(isExecutableFile(tree.path(c.name)), c.executable);
  }
}

}  // namespace
}  // namespace platform
