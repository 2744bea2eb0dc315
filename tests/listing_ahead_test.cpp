// End-to-end: directories read ahead on helper threads change nothing the
// user sees. Each run with listing threads prints byte for byte what the run
// whose walk lists every directory itself prints (the summary's elapsed time
// aside), on a tree of many directories with hidden, read-only, pruned and
// unreadable ones, links and a chain deeper than the descriptors the walk
// keeps open; and keys that skip or stop act the same.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/testkit/fixture.h"
#include "tests/testkit/run_qry.h"

namespace {

using testkit::RunOptions;
using testkit::TempTree;
using testkit::withoutElapsed;

class ListingAheadRun : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int a = 0; a < 6; ++a) {
      for (int b = 0; b < 5; ++b) {
        const std::string dir = "t/A" + std::to_string(a) + "/b" + std::to_string(b) + "/";
        for (int i = 0; i < (a + b) % 4; ++i)
          tree.file(dir + "f" + std::to_string(i) + (i % 2 ? ".txt" : ".dat"),
                    (a + i) % 3 ? "hay" : "needle");
        if ((a + b) % 3 == 0) tree.file(dir + "c/d/leaf.txt", "needle");
        if (b == 4) tree.dir(dir + "empty");
      }
    }
    std::string chain = "t/chain";
    for (int depth = 0; depth < 40; ++depth) {
      chain += "/l" + std::to_string(depth);
      if (depth % 7 == 0) tree.file(chain + "/x.txt", "needle");
      tree.file(chain + "/../side" + std::to_string(depth) + "/s.txt", "hay");
    }
    tree.file("t/.hid/h.txt", "needle");
    tree.file("t/.hid/inner/h2.txt", "hay");
    tree.file("t/ro/r.txt", "needle");
    tree.setMode("t/ro", 0555);
    tree.file("t/skip/s/n.txt", "needle");
    tree.file("t/A2/skip/m.txt", "hay");
    tree.file("t/locked/l.txt", "needle");
    tree.file("t/locked/below/l2.txt", "needle");
    tree.symlink("t/A1/dirlink", "../A3");
    tree.symlink("t/A1/filelink.txt", "b0/f0.dat");
    tree.symlink("t/A4/dangling", "nowhere");
  }
  void TearDown() override {
    tree.setMode("t/ro", 0755);
    tree.setMode("t/locked", 0755);
  }

  // Root reads every directory: the program then runs as nobody, so that a
  // directory with no permissions cannot be read.
  testkit::RunResult run(const std::vector<std::string>& args, const char* listers,
                         const char* scanThreads = "1") {
    RunOptions options;
    options.env["QRYDRIVES"] = "C:=" + tree.path("t");
    options.env["QRYLISTERS"] = listers;
    options.env["QRYTHREADS"] = scanThreads;
    std::vector<std::string> all;
    if (::geteuid() == 0 && ::access("/usr/bin/setpriv", X_OK) == 0) {
      options.binary = "/usr/bin/setpriv";
      all = {"--reuid=65534", "--regid=65534", "--clear-groups", QRY_BINARY};
    }
    all.insert(all.end(), args.begin(), args.end());
    return testkit::runQry(all, options);
  }

  TempTree tree;
};

TEST_F(ListingAheadRun, ListingThreadsPrintWhatTheWalkAlonePrints) {
  tree.setMode("", 0755);
  tree.setMode("t", 0755);
  tree.setMode("t/locked", 0);
  const std::vector<std::vector<std::string>> cases = {
      {"C:\\*.*", "/fp", "/fs!"},
      {"C:\\*.*"},
      {"C:\\*.txt", "/fh", "/h"},
      {"C:\\*.*", "/fp", "/h.", "/fs!"},
      {"C:\\*.*", "/xskip\\,c\\", "/fp", "/fs"},
      {"C:\\*\\", "/fp", "/xl2?\\"},
      {"C:\\A2\\*.dat", "/d-", "/fp"},
      {"C:\\*.*", "/$needle", "/fp"},
      {"C:\\*.*", "/$needle", "/1", "/fp"},
      {"C:\\*.*", "/1", "/fp"},
      {"C:\\*.*", "/1r", "/fp"},
  };
  for (const std::vector<std::string>& args : cases) {
    std::string label;
    for (const std::string& a : args) label += a + " ";
    const testkit::RunResult one = run(args, "1");
    EXPECT_NE(one.out, "") << label;
    for (const char* listers : {"2", "8"}) {
      const testkit::RunResult many = run(args, listers, listers[0] == '8' ? "3" : "1");
      EXPECT_EQ(withoutElapsed(one.out), withoutElapsed(many.out)) << label << listers;
      EXPECT_EQ(one.err, many.err) << label << listers;
      EXPECT_EQ(one.exitCode, many.exitCode) << label << listers;
    }
  }
  // The locked directory is named once, with or without listing threads.
  const testkit::RunResult named = run({"C:\\*.*", "/fh"}, "8");
  if (::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) == 0) {
    EXPECT_EQ(named.err, "ERROR! Directory " + tree.path("t/locked") + " could not be read.\n");
  }
}

// The arrows between entries skip the rest of a directory (Down) or also its
// subdirectories (Up); ESC ends the walk: what was read ahead is dropped and
// the screens are those of the walk alone.
TEST_F(ListingAheadRun, SkipsAndStopsActAsWithoutListingThreads) {
  const char kPrompt[] = "<ESC> quit; other to continue";
  const std::vector<std::vector<std::string>> scripts = {
      {" \x1b[A", " \x1b[A", "n"}, {" \x1b[B", "n\x1b[A"}, {" ", " ", "\x1b"}};
  for (const std::vector<std::string>& keys : scripts) {
    std::vector<testkit::TypedRun> runs;
    for (const char* listers : {"1", "6"}) {
      RunOptions options;
      options.env["QRYDRIVES"] = "C:=" + tree.path("t");
      options.env["QRYLISTERS"] = listers;
      runs.push_back(
          testkit::typeAtPrompts({"C:\\*.*", "/p3", "/m!", "/fm!", "/fp"}, options, keys, kPrompt));
      ASSERT_TRUE(runs.back().promptsSeen) << listers << runs.back().screen;
    }
    EXPECT_NE(-1, runs[0].exitCode) << runs[0].screen;
    EXPECT_EQ(runs[0].exitCode, runs[1].exitCode);
    EXPECT_EQ(runs[0].screen, runs[1].screen);
  }
}

}  // namespace
