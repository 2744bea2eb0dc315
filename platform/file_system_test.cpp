/*
 * Tests the platform file-system services against scratch trees that each test builds for itself:
 * the three existence and type tests on files, directories and links; FileBeneath refusing any
 * path that could lead out of its directory; TemporaryDirectory being removed both by its
 * destructor and when the process holding it is ended by a signal while a child writes inside it;
 * and realPath together with changes of the working directory.
 */
#include "platform/file_system.h"

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/child_testutil.h"
#include "platform/process.h"
#include "tests/testkit/fixture.h"

namespace {

TEST(FileSystem, ExistenceAndTypeTests) {
  testkit::TempTree tree;
  tree.file("f.txt");
  tree.dir("d");
  tree.symlink("to_dir", "d");
  tree.symlink("to_file", "f.txt");
  // A link whose target does not exist: pathExists looks at the link itself, while the two type
  // tests follow it and find nothing.
  tree.symlink("dangling", "nowhere");
  static const struct {
    const char* name;
    bool exists, file, directory;
  } cases[] = {
      {"f.txt", true, true, false},     {"d", true, false, true},
      {"to_dir", true, false, true},    {"to_file", true, true, false},
      {"dangling", true, false, false}, {"missing", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::pathExists(tree.path(c.name)), c.exists);
    EXPECT_EQ(platform::fileExists(tree.path(c.name)), c.file);
    EXPECT_EQ(platform::isDirectory(tree.path(c.name)), c.directory);
  }
}

// Only regular files below the directory open: no link on the way, no
// "..", no absolute path.
TEST(FileSystem, FileBeneathFollowsNoLink) {
  testkit::TempTree tree;
  tree.file("dir/sub/in.txt", "inside");
  tree.file("outside.txt", "outside");
  tree.symlink("dir/link.txt", tree.path("outside.txt"));
  // dir/up points back at the tree root, so "up/outside.txt" could reach outside.txt only through
  // a link used as a directory component.
  tree.symlink("dir/up", tree.root());
  platform::DirectoryHandle dir(tree.path("dir"));
  ASSERT_GE(dir.fd(), 0);
  platform::FileBeneath file;
  ASSERT_TRUE(file.open(dir.fd(), "sub/in.txt"));
  char buffer[16] = {};
  // in.txt holds six bytes and the buffer has room for sixteen, so one read returns the whole
  // content.
  EXPECT_EQ(6, file.read(buffer, sizeof buffer));
  EXPECT_EQ("inside", std::string(buffer, 6));
  const std::string absolute = tree.path("outside.txt");
  // Each path fails for its own reason: a final link, a link as a component, a "..", a ".." that
  // comes back inside, a directory instead of a file, an absolute path, and an empty one.
  for (const std::string& path :
       {std::string("link.txt"), std::string("up/outside.txt"), std::string("../outside.txt"),
        std::string("sub/../sub/in.txt"), std::string("sub"), absolute, std::string()}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(file.open(dir.fd(), path));
  }
}

TEST(FileSystem, TemporaryDirectoryGoesWithEverythingInIt) {
  testkit::TempTree tree;
  tree.dir("tmp");
  std::string path;
  {
    platform::TemporaryDirectory made(tree.path("tmp"), "qx");
    ASSERT_TRUE(made.valid());
    path = made.path();
    EXPECT_EQ(path.rfind(tree.path("tmp") + "/qx", 0), 0u);
    // Paths given to the tree are relative to its root, so the root and the slash after it are cut
    // from the front.
    tree.file(path.substr(tree.root().size() + 1) + "/deep/er/file", "x");
    // Mode 0500 takes write permission away from deep, so er below it cannot be unlinked while
    // deep stays that way; removal is still expected to leave nothing.
    tree.setMode(path.substr(tree.root().size() + 1) + "/deep", 0500);
    // A link to the tree root inside the temporary directory: had removal followed it, the root
    // itself would be gone.
    tree.symlink(path.substr(tree.root().size() + 1) + "/out", tree.root());
  }
  EXPECT_FALSE(platform::pathExists(path));
  EXPECT_TRUE(std::filesystem::is_empty(tree.path("tmp")));
  EXPECT_TRUE(platform::isDirectory(tree.root())) << "a link inside is not followed";
  // A parent that does not exist yields an object that is not valid.
  EXPECT_FALSE(platform::TemporaryDirectory(tree.path("missing")).valid());
}

// Ended by a signal while an archiver writes into it: the archiver is ended
// first, then the directory is removed; no terminal is involved.
TEST(FileSystem, TemporaryDirectoryGoesWhenTheProgramIsEndedBySignal) {
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(sig);
    testkit::TempTree tree;
    tree.dir("tmp");
    const std::string started = tree.path("started");
    childtest::Child child([&](childtest::Report& report) {
      platform::TemporaryDirectory made(tree.path("tmp"));
      CHILD_CHECK(report, made.valid());
      platform::ChildRequest request;
      request.program = "/bin/sh";
      // The shell writes its process id to the file named by $0 (the started path), then keeps
      // truncating busy in its working directory, which is the temporary directory passed through
      // directoryFd.
      request.arguments = {"sh", "-c", "echo $$ > \"$0\"; while :; do : > busy; done", started};
      request.directoryFd = made.fd();
      request.endWithProgram = true;
      platform::runChild(request);
      // Reaching this line means runChild came back, so the signal did not end the program.
      report.fail("the program was not ended");
    });
    // Waits at most 500 times 10 ms, five seconds in all, for the shell to write its id.
    for (int i = 0; i < 500 && testkit::readFile(started).empty(); ++i) usleep(10000);
    // The leading "0" makes stoi yield 0 instead of throwing when the file is still empty.
    const pid_t writer = std::stoi("0" + testkit::readFile(started));
    ASSERT_NE(writer, 0);
    kill(child.pid(), sig);
    // The expected status is 128 plus the signal number, for example 143 for SIGTERM (15).
    EXPECT_EQ(child.wait(10000), 128 + sig);
    EXPECT_TRUE(std::filesystem::is_empty(tree.path("tmp")));
    // kill with signal 0 only tests whether the process exists, so a failure means the writer is
    // gone.
    EXPECT_NE(kill(writer, 0), 0) << "the writer was ended";
  }
}

TEST(FileSystem, RealPathAndWorkingDirectory) {
  testkit::TempTree tree;
  tree.dir("real/sub");
  tree.symlink("alias", "real");
  // alias/sub/.. resolves through the link to real/sub and then up to real.
  EXPECT_EQ(platform::realPath(tree.path("alias/sub/..")), tree.path("real"));
  EXPECT_EQ(platform::realPath(tree.path("missing")), "");
  EXPECT_EQ(platform::realPath(""), "");

  // The working directory belongs to the whole process, so it is saved here and restored at the
  // end.
  std::string saved = platform::hostWorkingDirectory();
  ASSERT_FALSE(saved.empty());
  ASSERT_TRUE(platform::changeHostDirectory(tree.path("alias/sub")));
  // The link is resolved: the reported directory is real/sub, not alias/sub.
  EXPECT_EQ(platform::hostWorkingDirectory(), tree.path("real/sub"));
  EXPECT_FALSE(platform::changeHostDirectory(tree.path("missing")));
  ASSERT_TRUE(platform::changeHostDirectory(saved));
}

}  // namespace
