// End-to-end: content scans on worker threads change nothing the user sees.
// Each run with workers prints byte for byte what the run with the walk's
// thread alone prints (the summary's elapsed time aside), on a tree of many
// small and some large files, and behaves the same under keys on a
// pseudo-terminal.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/testkit/fixture.h"
#include "tests/testkit/run_qry.h"

namespace {

using testkit::RunOptions;
using testkit::TempTree;
using testkit::withoutElapsed;

class ScanAheadRun : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int d = 0; d < 4; ++d) {
      const std::string dir = "d" + std::to_string(d) + "/";
      for (int i = 0; i < 50; ++i) {
        const std::string n = std::to_string(100 + i);
        std::string text = "file " + n;
        if ((i + d) % 7 == 0) text += " needle";
        if ((i + d) % 5 == 0) text += " other";
        tree.file(dir + "f" + n + ".txt", text);
      }
      std::string big(300000 + d, 'x');
      tree.file(dir + "big1.dat", big + "needle");
      big.replace(32767, 6, "OTHER!");
      tree.file(dir + "big2.dat", big);
      tree.file(dir + "sub/deep.txt", d % 2 ? "needle" : "hay");
    }
    // Over a MiB, among the small files: the walk's thread, helping the
    // workers, leaves these to them.
    for (int i = 0; i < 50; i += 9)
      tree.file("d3/f" + std::to_string(100 + i) + ".dat",
                std::string(1100000 + i, 'z') + (i % 2 ? "needle" : "other"));
    ASSERT_EQ(0, ::mkfifo(tree.path("d1/pipe").c_str(), 0644));
    tree.symlink("d2/link.txt", "f101.txt");
    // Many small directories, nested and some empty, read ahead of the walk
    // and offered to the workers before the walk gets to them; a few large
    // files among them, a hidden one and a chain with nothing but
    // directories.
    for (int d = 0; d < 40; ++d) {
      const std::string dir = "w/a" + std::to_string(d % 4) + "/b" + std::to_string(d) + "/";
      for (int i = 0; i < d % 4; ++i) {
        const std::string n = std::to_string(d * 10 + i);
        tree.file(dir + "g" + n + ".txt", (d + i) % 3 == 0 ? "needle " + n : "other " + n);
      }
      if (d % 9 == 4) tree.file(dir + "large.dat", std::string(70000 + d, 'y') + "needle");
      if (d % 5 == 2) tree.dir(dir + "empty");
    }
    for (int k = 0; k < 4; ++k) tree.file("w/a" + std::to_string(k) + "/top.txt", "needle top");
    tree.file("w/a1/c/d/e/f/g/deep.txt", "needle");
    tree.file("w/.h/hidden.txt", "needle other");
  }

  // ring: QRYIOURING, when given.
  testkit::RunResult run(const std::vector<std::string>& args, const char* threads,
                         const char* ring = nullptr) {
    RunOptions options;
    options.env["QRYDRIVES"] = "C:=" + tree.root() + ";D:=" + tree.path("d2");
    options.env["QRYTHREADS"] = threads;
    if (ring != nullptr) options.env["QRYIOURING"] = ring;
    return testkit::runQry(args, options);
  }

  TempTree tree;
};

TEST_F(ScanAheadRun, WorkersPrintWhatOneThreadPrints) {
  const std::vector<std::vector<std::string>> cases = {
      {"C:\\*.*", "/$needle"},
      {"C:\\*.*", "/$needle,other", "/fp"},
      {"C:\\*.*", "/$=!needle", "/fp"},
      {"C:\\*.*", "/$needle", "/$=!=cOTHER!", "/fp"},
      {"C:\\*.txt", "/$[need,oth]le", "/fp"},
      {"C:\\*.*", "/$needle", "/1", "/fp"},
      {"C:\\*.*", "/$needle", "/1r", "/fp"},
      {"C:\\*.*", "/$other", "/s-100", "/fp"},
      {"C:\\*.*", "/$needle", "/$other", "/fp", "/fs!"},
      {"CD:\\*.*", "/$=#40000other", "/fp"},
      {"C:\\w\\*.*", "/$needle", "/g3", "/fp"},
      {"C:\\w\\*.txt", "/$needle", "/1", "/fp"},
  };
  for (const std::vector<std::string>& args : cases) {
    std::string label;
    for (const std::string& a : args) label += a + " ";
    const testkit::RunResult one = run(args, "1");
    // The workers' batches read through io_uring where the kernel allows
    // it, and one by one with QRYIOURING=0.
    for (const char* threads : {"2", "5"}) {
      for (const char* ring : {"1", "0"}) {
        SCOPED_TRACE(label + threads + " ring " + ring);
        const testkit::RunResult many = run(args, threads, ring);
        EXPECT_EQ(withoutElapsed(one.out), withoutElapsed(many.out));
        EXPECT_EQ(one.err, many.err);
        EXPECT_EQ(one.exitCode, many.exitCode);
      }
    }
  }
}

// The pager's prompt between entries, a skip of the drive and ESC: the
// same screens, found lines and summaries with workers as without. The
// progress meter is off in these runs: it is drawn on a clock, which a slow
// (sanitizer) build on a busy machine does not keep.
TEST_F(ScanAheadRun, KeysBetweenEntriesActAsWithOneThread) {
  const char kPrompt[] = "<ESC> quit; other to continue";
  const std::vector<std::string> scripts[] = {{" ", "s", "n"}, {" ", "\x1b"}};
  for (const std::vector<std::string>& keys : scripts) {
    std::vector<testkit::TypedRun> runs;
    for (const char* threads : {"1", "3"}) {
      RunOptions options;
      options.env["QRYDRIVES"] = "C:=" + tree.root() + ";D:=" + tree.path("d2");
      options.env["QRYTHREADS"] = threads;
      runs.push_back(testkit::typeAtPrompts(
          {"CD:\\*.*", "/$needle,other", "/p4", "/m!", "/fm!", "/fp"}, options, keys, kPrompt));
      ASSERT_TRUE(runs.back().promptsSeen) << threads << runs.back().screen;
    }
    EXPECT_NE(-1, runs[0].exitCode) << runs[0].screen;
    EXPECT_EQ(runs[0].exitCode, runs[1].exitCode);
    EXPECT_EQ(runs[0].screen, runs[1].screen);
  }
}

// The arrows read between entries skip the rest of a directory (Down) or
// also its subdirectories (Up): the directories read ahead are dropped and
// the same entries are found as with one thread.
TEST_F(ScanAheadRun, SkipKeysDropWhatWasReadAheadAsOneThreadWould) {
  const char kPrompt[] = "<ESC> quit; other to continue";
  for (const char* arrow : {"\x1b[A", "\x1b[B"}) {
    // Paused at w\a0\top.txt, whose directory's subdirectories were read
    // ahead, and further on.
    for (const char* pause : {"/p2", "/p9"}) {
      std::vector<testkit::TypedRun> runs;
      for (const char* threads : {"1", "4"}) {
        RunOptions options;
        options.env["QRYDRIVES"] = "C:=" + tree.path("w");
        options.env["QRYTHREADS"] = threads;
        // "n" answers the prompt; the arrow is read by the key check after
        // the entry found.
        runs.push_back(testkit::typeAtPrompts({"C:\\*.*", "/$needle,other", pause, "/fm!", "/fp"},
                                              options, {std::string("n") + arrow}, kPrompt));
        ASSERT_TRUE(runs.back().promptsSeen) << threads << runs.back().screen;
      }
      EXPECT_NE(-1, runs[0].exitCode) << runs[0].screen;
      EXPECT_EQ(runs[0].exitCode, runs[1].exitCode) << arrow + 1 << pause;
      EXPECT_EQ(runs[0].screen, runs[1].screen) << arrow + 1 << pause;
    }
  }
}

}  // namespace
