// End-to-end searches over fixture trees: where a search starts, directory
// masks, directories mode, walk order, the line layouts, the summary and
// the exit code.
#include <gtest/gtest.h>

#include <string>

#include "tests/testkit/fixture.h"
#include "tests/testkit/run_qry.h"

namespace {

using testkit::RunOptions;
using testkit::runQryOn;
using testkit::TempTree;

// A small tree:
//   a.txt  B.TXT  readme
//   DOC/ d1.txt  Sub/ d2.txt
//   WINDOWS/ win.ini  System/ sys.ini
//   WORK/ w.txt  DOC/ wd.txt
//   .hidden/ h.txt
class SearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* f : {"a.txt", "B.TXT", "readme", "DOC/d1.txt", "DOC/Sub/d2.txt",
                          "WINDOWS/win.ini", "WINDOWS/System/sys.ini", "DOC/doc.ini", "WORK/w.txt",
                          "WORK/DOC/wd.txt", ".hidden/h.txt"})
      tree.file(f, "data");
  }

  std::string drives() const { return "C:=" + tree.root(); }

  testkit::RunResult packed(std::vector<std::string> args, RunOptions options = {}) {
    args.push_back("/fp");
    args.push_back("/fs!");
    return runQryOn(drives(), args, options);
  }

  TempTree tree;
};

TEST_F(SearchTest, StartDirectoryRules) {
  RunOptions inWork;
  inWork.workingDirectory = tree.path("WORK");
  static const struct {
    const char* name;
    bool fromWork;
    const char* out;
  } cases[] = {
      {"C:\\*.TXT", false,
       "C:\\B.TXT\nC:\\a.txt\nC:\\.hidden\\h.txt\nC:\\DOC\\d1.txt\nC:\\DOC\\Sub\\d2.txt\n"
       "C:\\WORK\\w.txt\nC:\\WORK\\DOC\\wd.txt\n"},
      // No drive: from the root's DOC, not below the current directory.
      {"DOC\\*.TXT", true, "C:\\DOC\\d1.txt\nC:\\DOC\\Sub\\d2.txt\n"},
      {".\\DOC\\*.TXT", true, "C:\\WORK\\DOC\\wd.txt\n"},
      // A drive without a path: its current directory and below.
      {"C:*.TXT", true, "C:\\WORK\\w.txt\nC:\\WORK\\DOC\\wd.txt\n"},
      {"C:", true, "C:\\WORK\\w.txt\nC:\\WORK\\DOC\\wd.txt\n"},
      {"C:DOC\\*.TXT", true, "C:\\DOC\\d1.txt\nC:\\DOC\\Sub\\d2.txt\n"},
      // Names compare ignoring case; a name without a dot matches "*.*".
      {"C:\\READ*", false, "C:\\readme\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = packed({c.name}, c.fromWork ? inWork : RunOptions());
    EXPECT_EQ(r.out, c.out) << r.err;
    EXPECT_EQ(r.exitCode, 1);
  }
}

TEST_F(SearchTest, DirectoryMaskListsOnlyMatchingDirectories) {
  auto r = packed({"C:\\WIN*\\*.INI"});
  // The mask is matched against the whole path, so \WINDOWS\System\ is
  // listed too ('*' crosses backslashes); \DOC\ is walked but not listed.
  EXPECT_EQ(r.out, "C:\\WINDOWS\\win.ini\nC:\\WINDOWS\\System\\sys.ini\n") << r.err;
  r = runQryOn(drives(), {"C:\\WIN*\\*.INI", "/fs."});
  EXPECT_NE(r.out.find("Dir Mask:  \\WIN*\\\n"), std::string::npos) << r.out;
}

TEST_F(SearchTest, DirectoriesModeAndNonRecursive) {
  auto r = packed({"C:\\*\\"});
  EXPECT_EQ(r.out,
            // Each directory's own matches come before its subdirectories.
            "C:\\.hidden\nC:\\DOC\nC:\\WINDOWS\nC:\\WORK\nC:\\DOC\\Sub\n"
            "C:\\WINDOWS\\System\nC:\\WORK\\DOC\n")
      << r.err;
  r = packed({"C:\\*.*", "/r"});
  EXPECT_EQ(r.out, "C:\\B.TXT\nC:\\a.txt\nC:\\readme\n") << r.err;
}

TEST_F(SearchTest, NothingFoundExitsZero) {
  auto r = runQryOn(drives(), {"C:\\*.none"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("No files found.\n"), std::string::npos) << r.out;
}

TEST(SearchLayouts, EveryLayoutsExactLine) {
  TempTree tree;
  tree.file("DIRECT/SUBDIR/FILENAME.EXT", std::string(12345, 'x'));
  tree.setTime("DIRECT/SUBDIR/FILENAME.EXT", 1992, 1, 1, 23, 59, 0);
  tree.file("CONFIG.SYS", "x");
  tree.setTime("CONFIG.SYS", 2000, 3, 7, 9, 5, 30);
  tree.setMode("CONFIG.SYS", 0444);
  std::string drives = "C:=" + tree.root();
  static const struct {
    std::vector<std::string> args;
    const char* out;
  } cases[] = {
      {{"/fs!"},
       "  CONFIG.SYS      1    3-7-0  9:05 --R- C:\\ \n"
       "FILENAME.EXT  12345   1-1-92 23:59 ---- C:\\DIRECT\\SUBDIR \n"},
      {{"/fs!", "/f,"},
       "\"CONFIG.SYS\",\"1\",\"3-7-0\",\"9:05:30\",\"--R-\",\"C:\\\"\n"
       "\"FILENAME.EXT\",\"12345\",\"1-1-92\",\"23:59:00\",\"----\",\"C:\\DIRECT\\SUBDIR\\\"\n"},
      {{"/fs!", "/fp"}, "C:\\CONFIG.SYS\nC:\\DIRECT\\SUBDIR\\FILENAME.EXT\n"},
      {{"/fb"},
       "%1 C:\\CONFIG.SYS %2 %3 %4 %5 %6 %7 %8 %9\n"
       "%1 C:\\DIRECT\\SUBDIR\\FILENAME.EXT %2 %3 %4 %5 %6 %7 %8 %9\n"},
      {{"/fs!", "/fp'P\\N'"}, "\"C:\\CONFIG.SYS\"\n\"C:\\DIRECT\\SUBDIR\\FILENAME.EXT\"\n"},
      {{"/fs!", "/f,NS"}, "\"CONFIG.SYS\",\"1\"\n\"FILENAME.EXT\",\"12345\"\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"C:\\*.*"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(args.back());
    auto r = runQryOn(drives, args);
    EXPECT_EQ(r.out, c.out) << r.err;
  }
}

TEST(SearchSummary, ExactLinesAndDrives) {
  TempTree c;
  TempTree d;
  c.file("one.txt", std::string(100, 'x'));
  c.file("sub/two.txt", "xy");
  d.file("three.txt", "");
  std::string drives = "C:=" + c.root() + ";D:=" + d.root() + ";E:=" + c.path("missing");
  auto r = runQryOn(drives, {"CDE:\\*.TXT", "/fs."});
  EXPECT_EQ(r.exitCode, 1);
  // Cluster sizes vary between file systems, so the occupied figure is
  // checked apart from the rest.
  std::string out = r.out;
  std::size_t occupying = out.find("; occupying ");
  ASSERT_NE(occupying, std::string::npos) << out;
  EXPECT_EQ(out.substr(0, occupying), "3 files found totaling 102 bytes");
  std::size_t lineEnd = out.find('\n', occupying);
  // The time a run takes is the machine's affair: only its line's form is
  // checked.
  std::size_t timeLine = out.rfind("Search completed in ");
  ASSERT_NE(timeLine, std::string::npos) << out;
  EXPECT_EQ(out.substr(lineEnd + 1, timeLine - lineEnd - 1),
            "Name: *.TXT\n"
            "3 directories searched.  Matching files found in 3 directories.\n"
            "Drives C:,D: were searched.\n"
            "Drive E: was specified, but could not be accessed.\n");
  const std::string time = out.substr(timeLine);
  const std::size_t digits = time.find_first_of("0123456789");
  EXPECT_EQ(digits, std::string("Search completed in ").size()) << time;
  EXPECT_TRUE(time.ends_with(" seconds.\n") || time.ends_with(" 1 second.\n")) << time;
}

TEST(SearchSummary, CoveredDriveSkippedOnce) {
  TempTree c;
  c.file("inner/x.txt", "x");
  std::string drives = "C:=" + c.root() + ";D:=" + c.path("inner");
  auto r = runQryOn(drives, {"*:\\*.TXT", "/fp"});
  EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), "C:\\inner\\x.txt\n");
  EXPECT_NE(r.out.find("Drive D: skipped since covered by other drives.\n"), std::string::npos)
      << r.out;
}

}  // namespace
