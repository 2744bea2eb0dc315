// End-to-end tests of /fh and /f0 in pipelines: nothing on standard error
// when everything could be searched, and otherwise the name of each thing
// that could not be: a drive, a start directory, a directory that could not
// be read, a file whose contents could not be scanned.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/testkit/fixture.h"
#include "tests/testkit/run_qry.h"

namespace {

using testkit::runQryOn;
using testkit::RunResult;
using testkit::TempTree;

TEST(QuietLayoutsTest, ACleanRunWritesNothingOnStandardError) {
  TempTree tree;
  tree.file("a.txt", "budget");
  tree.file("sub/b.txt", "nothing");
  for (const char* layout : {"/fh", "/f0"}) {
    const RunResult r = runQryOn("C:=" + tree.root(), {"C:\\*.txt", layout, "/$budget"});
    EXPECT_EQ(r.err, "") << layout;
    EXPECT_EQ(r.exitCode, 1) << layout;
  }
}

TEST(QuietLayoutsTest, WhatCouldNotBeSearchedIsNamed) {
  TempTree tree;
  tree.file("a.txt", "budget");
  const std::string drives = "C:=" + tree.root() + ";E:=" + tree.path("gone");
  for (const char* layout : {"/fh", "/f0"}) {
    // A drive not mapped, and one mapped to a directory that is missing.
    for (const char* name : {"D:\\*.txt", "E:\\*.txt"}) {
      const RunResult r = runQryOn(drives, {name, layout});
      EXPECT_EQ(r.err, "ERROR! Drive " + std::string(name, 2) + " could not be accessed.\n")
          << name;
      EXPECT_EQ(r.exitCode, 2) << name;
    }
    const RunResult start = runQryOn(drives, {"C:\\nope\\*.txt", layout});
    EXPECT_EQ(start.err, "ERROR! Directory C:\\nope not found.\n");
    EXPECT_EQ(start.exitCode, 2);
  }
  // The other layouts name a missing drive on standard error too, beside
  // their summary line.
  const RunResult columns = runQryOn(drives, {"D:\\*.txt", "/q"});
  EXPECT_EQ(columns.err, "ERROR! Drive D: could not be accessed.\n");
  EXPECT_EQ(columns.exitCode, 2);
}

TEST(QuietLayoutsTest, AFileThatCannotBeScannedIsNamedByItsPath) {
  TempTree tree;
  tree.file("a.txt", "budget");
  const std::string fifo = tree.path("pipe.txt");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const RunResult r = runQryOn("C:=" + tree.root(), {"C:\\*.txt", "/fh", "/$budget"});
  EXPECT_EQ(r.out, tree.path("a.txt") + "\n");
  EXPECT_EQ(r.err, "ERROR! File " + fifo + " could not be scanned.\n");
  EXPECT_EQ(r.exitCode, 1);
}

TEST(QuietLayoutsTest, ADirectoryThatCannotBeReadIsNamedByItsPath) {
  // Root reads every directory: the program then runs as nobody.
  testkit::RunOptions options;
  std::vector<std::string> prefix;
  if (::geteuid() == 0) {
    if (::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "root, and no setpriv";
    options.binary = "/usr/bin/setpriv";
    prefix = {"--reuid=65534", "--regid=65534", "--clear-groups", QRY_BINARY};
  }
  TempTree tree;
  tree.file("a.txt");
  tree.file("locked/b.txt");
  tree.setMode("", 0755);
  tree.setMode("locked", 0);
  std::vector<std::string> args = prefix;
  for (const char* arg : {"C:\\*.txt", "/fh"}) args.emplace_back(arg);
  const RunResult r = runQryOn("C:=" + tree.root(), args, options);
  tree.setMode("locked", 0755);
  EXPECT_EQ(r.out, tree.path("a.txt") + "\n");
  EXPECT_EQ(r.err, "ERROR! Directory " + tree.path("locked") + " could not be read.\n");
  EXPECT_EQ(r.exitCode, 1);
}

}  // namespace
