// Name masks with alternatives and wildcards anywhere, and /x exclusions,
// against mixed-case host names.
#include <gtest/gtest.h>

#include "tests/testkit/fixture.h"
#include "tests/testkit/run_qry.h"

namespace {

// Each case's expected output is compared whole, so a mask that selects one file too many or too
// few fails.
TEST(Names, MasksAndExclusionsSelectExactlyTheRightFiles) {
  testkit::TempTree tree;
  // The mixed-case names check that matching ignores case, "mycfg" has no extension, and the doc/
  // files add a subdirectory.
  for (const char* f :
       {"Notes.TXT", "readme.md", "Config.Sys", "con.fig", "mycfg", "ab.txt", "abc.txt", "abcd.txt",
        "setup.exe", "lib.Zip", "doc/Guide.Md", "doc/old.txt.bak", "doc/a.b.c"})
    tree.file(f);
  // Expected lines come in byte order (uppercase before lowercase), the root's files before doc's;
  // for "[basket,ab,abc]?.txt", "ab"+"c" and "abc"+"d" match, while ab.txt has nothing left for
  // '?'.
  static const struct {
    std::vector<std::string> args;
    const char* out;
  } cases[] = {
      {{"C:\\*.[txt,md]"},
       "C:\\Notes.TXT\nC:\\ab.txt\nC:\\abc.txt\nC:\\abcd.txt\nC:\\readme.md\n"
       "C:\\doc\\Guide.Md\n"},
      {{"C:\\???.TXT"}, "C:\\abc.txt\n"},
      {{"C:\\*C*F*G*"}, "C:\\Config.Sys\nC:\\con.fig\nC:\\mycfg\n"},
      {{"C:\\[basket,ab,abc]?.txt"}, "C:\\abc.txt\nC:\\abcd.txt\n"},
      {{"C:\\*."}, "C:\\mycfg\n"},
      {{"C:\\*.*", "/x*.txt"},
       "C:\\Config.Sys\nC:\\con.fig\nC:\\lib.Zip\nC:\\mycfg\nC:\\readme.md\n"
       "C:\\setup.exe\nC:\\doc\\Guide.Md\nC:\\doc\\a.b.c\nC:\\doc\\old.txt.bak\n"},
      // Alternatives in one /x are ORed: either excludes.
      {{"C:\\*.*", "/x*.txt,*.md", "/r"},
       "C:\\Config.Sys\nC:\\con.fig\nC:\\lib.Zip\nC:\\mycfg\nC:\\setup.exe\n"},
      // Two /x switches are ANDed: only names matching both are excluded.
      {{"C:\\*.*", "/xa*", "/x*.txt", "/r"},
       "C:\\Config.Sys\nC:\\Notes.TXT\nC:\\con.fig\nC:\\lib.Zip\nC:\\mycfg\nC:\\readme.md\n"
       "C:\\setup.exe\n"},
      // /x alone excludes programs and archives.
      {{"C:\\*.*", "/x", "/r"},
       "C:\\Config.Sys\nC:\\Notes.TXT\nC:\\ab.txt\nC:\\abc.txt\nC:\\abcd.txt\nC:\\con.fig\n"
       "C:\\mycfg\nC:\\readme.md\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back("/fp");
    args.push_back("/fs!");
    // The trace names the mask and the first switch only.
    SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
    auto r = testkit::runQryOn("C:=" + tree.root(), args);
    EXPECT_EQ(r.out, c.out) << r.err;
  }
}

// The summary sorts the alternatives (MD before TXT, though typed txt,md) and shows them and the
// exclusion in uppercase.
TEST(Names, SummaryShowsNameAndExclusions) {
  testkit::TempTree tree;
  tree.file("a.txt");
  auto r = testkit::runQryOn("C:=" + tree.root(), {"C:\\*.[txt,md]", "/x*.bak", "/fs."});
  EXPECT_NE(r.out.find("Name: { *.MD | *.TXT }\n\n  But not: *.BAK\n"), std::string::npos) << r.out;
}

}  // namespace
