// End-to-end tests of where a search starts and which directories it
// enters: host directories after "--", a working directory that no drive
// holds, names that are only "." or "..", and directories pruned with /x.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/testkit/fixture.h"
#include "tests/testkit/run_qry.h"

namespace {

using testkit::RunOptions;
using testkit::runQryOn;
using testkit::RunResult;
using testkit::TempTree;

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(HostDirectoriesTest, EachIsSearchedOnItsDriveAndOneOnNoDriveIsNamed) {
  TempTree tree;
  tree.sizedFile("mapped/notes/a.md", 10);
  tree.file("mapped/notes/empty.md");
  tree.sizedFile("mapped/notes/deep/b.md", 10);
  tree.sizedFile("mapped/etc/c.md", 10);
  tree.sizedFile("mapped/other/skip.md", 10);
  tree.sizedFile("outside/d.md", 10);
  const std::string drives = "C:=" + tree.path("mapped");

  // The name's mask and every filter apply; its drive and path do not.
  const RunResult r =
      runQryOn(drives, {"C:\\other\\*.md", "/s1-", "/fh", "--", tree.path("mapped/notes"),
                        tree.path("outside"), tree.path("mapped/etc")});
  EXPECT_EQ(r.out, tree.path("mapped/notes/a.md") + "\n" + tree.path("mapped/notes/deep/b.md") +
                       "\n" + tree.path("mapped/etc/c.md") + "\n");
  EXPECT_EQ(r.err,
            "WARNING! With directories after \"--\" only the mask of \"C:\\other\\*.md\" is "
            "used, not its drive and path.\n"
            "ERROR! Directory " +
                tree.path("outside") + " is on no drive of QRYDRIVES.\n");
  EXPECT_EQ(r.exitCode, 1);

  // A relative directory is taken from the working directory.
  RunOptions inMapped;
  inMapped.workingDirectory = tree.path("mapped");
  const RunResult relative = runQryOn(drives, {"*.md", "/fh", "--", "etc"}, inMapped);
  EXPECT_EQ(relative.out, tree.path("mapped/etc/c.md") + "\n");

  // Nothing searchable: a failed run.
  const RunResult none =
      runQryOn(drives, {"*.md", "/fh", "--", tree.path("outside"), tree.path("missing")});
  EXPECT_EQ(none.out, "");
  EXPECT_TRUE(contains(none.err, tree.path("outside"))) << none.err;
  EXPECT_TRUE(contains(none.err, "ERROR! Directory " + tree.path("missing") + " not found."))
      << none.err;
  EXPECT_EQ(none.exitCode, 2);
}

TEST(HostDirectoriesTest, AWorkingDirectoryOnNoDriveIsAnErrorForRelativeStarts) {
  TempTree tree;
  tree.sizedFile("mapped/top.md", 10);
  tree.sizedFile("outside/here.md", 10);
  RunOptions outside;
  outside.workingDirectory = tree.path("outside");
  const std::string drives = "C:=" + tree.path("mapped");
  for (const char* name : {".\\*.md", "C:*.md", "C:", ".", "*:*.md"}) {
    const RunResult r = runQryOn(drives, {name, "/fh"}, outside);
    EXPECT_EQ(r.out, "") << name;
    EXPECT_EQ(r.exitCode, 2) << name;
    EXPECT_TRUE(contains(r.err, "ERROR! The working directory " + tree.path("outside")))
        << name << ": " << r.err;
  }
  // A start from the drive's root does not depend on the working directory.
  const RunResult rooted = runQryOn(drives, {"C:\\*.md", "/fh"}, outside);
  EXPECT_EQ(rooted.out, tree.path("mapped/top.md") + "\n");
  EXPECT_EQ(rooted.exitCode, 1);
}

TEST(DotNamesTest, DotAndDotDotStartWhereDotBackslashStarts) {
  TempTree tree;
  tree.file("top.txt");
  tree.file("sub/a.txt");
  tree.file("sub/deep/b.txt");
  tree.dir("other");
  RunOptions inSub;
  inSub.workingDirectory = tree.path("sub");
  const std::string drives = "C:=" + tree.root();
  struct Case {
    const char* name;
    std::string out;
  };
  const Case cases[] = {
      {".", tree.path("sub/a.txt") + "\n" + tree.path("sub/deep/b.txt") + "\n"},
      {"..", tree.path("top.txt") + "\n" + tree.path("sub/a.txt") + "\n" +
                 tree.path("sub/deep/b.txt") + "\n"},
      // The trailing backslash asks for directories.
      {".\\", tree.path("sub/deep") + "\n"},
      {"..\\", tree.path("other") + "\n" + tree.path("sub") + "\n" + tree.path("sub/deep") + "\n"},
  };
  for (const Case& c : cases) {
    const RunResult r = runQryOn(drives, {c.name, "/fh"}, inSub);
    EXPECT_EQ(r.out, c.out) << c.name;
    EXPECT_EQ(r.err, "") << c.name;
  }
}

TEST(PruningTest, AnExclusionEndingInABackslashLeavesOutTheDirectoryAndAllBelowIt) {
  TempTree tree;
  tree.file("src/main.c");
  tree.file("src/node_modules/dep/index.c");
  tree.file("node_modules/lib/x.c");
  tree.file(".git/objects/o.c");
  tree.file("keep/build");  // a file, not a directory: not pruned
  tree.file("build/out.c");
  const std::string drives = "C:=" + tree.root();

  const RunResult pruned =
      runQryOn(drives, {"C:\\*", "/xnode_modules\\,.git\\", "/xbuild\\", "/fh"});
  EXPECT_EQ(pruned.out, tree.path("keep/build") + "\n" + tree.path("src/main.c") + "\n");
  EXPECT_EQ(pruned.err, "");

  // Not entered, so not counted: root, keep and src only.
  const RunResult counted = runQryOn(drives, {"C:\\*", "/xnode_modules\\,.git\\,build\\", "/fs."});
  EXPECT_TRUE(contains(counted.out, "3 directories searched.")) << counted.out;

  // Other alternatives keep their meaning beside a pruned directory.
  const RunResult mixed = runQryOn(drives, {"C:\\*", "/x*.c,node_modules\\,.git\\", "/fh"});
  EXPECT_EQ(mixed.out, tree.path("keep/build") + "\n");

  // Not even opened: an unreadable pruned directory draws no error. Root
  // reads every directory, so the program then runs as nobody.
  {
    RunOptions options;
    std::vector<std::string> args;
    if (::geteuid() == 0 && ::access("/usr/bin/setpriv", X_OK) == 0) {
      options.binary = "/usr/bin/setpriv";
      args = {"--reuid=65534", "--regid=65534", "--clear-groups", QRY_BINARY};
    }
    if (::geteuid() != 0 || !args.empty()) {
      for (const char* arg : {"C:\\*", "/xnode_modules\\", "/fh"}) args.emplace_back(arg);
      tree.setMode("", 0755);
      tree.setMode("node_modules", 0);
      const RunResult locked = runQryOn(drives, args, options);
      tree.setMode("node_modules", 0755);
      EXPECT_EQ(locked.err, "");
      EXPECT_TRUE(contains(locked.out, tree.path("src/main.c"))) << locked.out;
      // Without the pruning the same run names it.
      args.erase(args.end() - 2);
      tree.setMode("node_modules", 0);
      const RunResult named = runQryOn(drives, args, options);
      tree.setMode("node_modules", 0755);
      EXPECT_EQ(named.err,
                "ERROR! Directory " + tree.path("node_modules") + " could not be read.\n");
    }
  }

  // In directories mode a pruned directory is not found either.
  const RunResult dirs = runQryOn(drives, {"C:\\*\\", "/xnode_modules\\,.git\\", "/fh"});
  EXPECT_EQ(dirs.out,
            tree.path("build") + "\n" + tree.path("keep") + "\n" + tree.path("src") + "\n");
}

}  // namespace
