// End-to-end searches by file contents (/$): alternatives, negation,
// several switches, the empty switch's executable test, a match across the
// 32 KB chunk boundary, and the summary's text description and scan line.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/testkit/fixture.h"
#include "tests/testkit/run_qry.h"

namespace {

using testkit::runQryOn;
using testkit::TempTree;

// a.txt "hello world"   b.txt "HELLO there"   c.txt "goodbye"
// prog.exe "MZ..."      sub/long.dat: "Needle" across byte 32768
// sub/pipe: a FIFO (listed as a system entry, cannot be scanned)
class TextFilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.file("a.txt", "hello world");
    tree.file("b.txt", "HELLO there");
    tree.file("c.txt", "goodbye");
    tree.file("prog.exe", std::string("MZ\x90\0\x03", 5) + "hello");
    std::string big(40000, '.');
    big.replace(32768 - 3, 6, "Needle");
    tree.file("sub/long.dat", big);
    ASSERT_EQ(0, ::mkfifo(tree.path("sub/pipe").c_str(), 0644));
  }

  testkit::RunResult packed(std::vector<std::string> args) {
    args.insert(args.begin(), "C:\\*.*");
    args.push_back("/fp");
    args.push_back("/fs!");
    return runQryOn("C:=" + tree.root(), args);
  }

  TempTree tree;
};

TEST_F(TextFilterTest, SelectsFilesByContents) {
  static const struct {
    std::vector<std::string> switches;
    const char* out;
  } cases[] = {
      {{"/$hello"}, "C:\\a.txt\nC:\\b.txt\nC:\\prog.exe\n"},
      {{"/$=chello"}, "C:\\a.txt\nC:\\prog.exe\n"},
      {{"/$HELLO"}, "C:\\a.txt\nC:\\b.txt\nC:\\prog.exe\n"},  // one case only: folded
      {{"/$Hello"}, ""},                                      // mixed case: exact
      {{"/$world,goodbye"}, "C:\\a.txt\nC:\\c.txt\n"},
      {{"/$[wor,goodb]ld"}, "C:\\a.txt\n"},
      {{"/$hello_there"}, ""},
      {{"/$hello=_there"}, "C:\\b.txt\n"},
      // Several switches must all hold.
      {{"/$hello", "/$world"}, "C:\\a.txt\n"},
      {{"/$hello", "/$=!world"}, "C:\\b.txt\nC:\\prog.exe\n"},
      // With filters of details and of names (prog.exe is 10 bytes).
      {{"/$hello", "/s11"}, "C:\\a.txt\nC:\\b.txt\n"},
      {{"/s11", "/$hello", "/x*.txt"}, ""},
      {{"/$hello", "/x*.exe"}, "C:\\a.txt\nC:\\b.txt\n"},
      // A negated alternative keeps what cannot be scanned, too.
      {{"/$=!hello"}, "C:\\c.txt\nC:\\sub\\long.dat\nC:\\sub\\pipe\n"},
      {{"/$=!hello,world"}, "C:\\a.txt\nC:\\c.txt\nC:\\sub\\long.dat\nC:\\sub\\pipe\n"},
      // Across the first chunk boundary.
      {{"/$needle"}, "C:\\sub\\long.dat\n"},
      {{"/$=#32768needle"}, ""},
      // No text: files without the executable signature.
      // (The FIFO passes: what cannot be read fails the test, and the test
      // is negated.)
      {{"/$"}, "C:\\a.txt\nC:\\b.txt\nC:\\c.txt\nC:\\sub\\long.dat\nC:\\sub\\pipe\n"},
  };
  for (const auto& c : cases) {
    std::string trace;
    for (const std::string& s : c.switches) trace += s + " ";
    SCOPED_TRACE(trace);
    auto r = packed(c.switches);
    EXPECT_EQ(c.out, r.out) << r.err;
    EXPECT_EQ(*c.out != '\0' ? 1 : 0, r.exitCode);
  }
}

TEST_F(TextFilterTest, SummaryDescribesTheTextAndCountsScans) {
  auto r = runQryOn("C:=" + tree.root(), {"C:\\*.*", "/$hello,=!=7bye", "/$=#100o", "/fp"});
  EXPECT_EQ(1, r.exitCode) << r.err;
  EXPECT_NE(std::string::npos, r.out.find("Text: { \"hello\" | !\"=007bye\" }\n      & \"o\"\n"))
      << r.out;
  // The switch given last is asked first: the FIFO fails "o" and is not
  // tried again for the first switch.
  EXPECT_NE(std::string::npos, r.out.find(" files. 1 file could not be scanned.  \n")) << r.out;

  r = runQryOn("C:=" + tree.root(), {"C:\\*.TXT", "/$=cHELLO", "/fp"});
  EXPECT_EQ(1, r.exitCode) << r.err;
  EXPECT_EQ(0u, r.out.find("C:\\b.txt\n1 file found totaling 11 bytes")) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("Text: \"HELLO\"\n")) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("Scanned contents of 3 files. \n")) << r.out;

  // Each file is counted once, however many alternatives read it.
  r = runQryOn("C:=" + tree.root(), {"C:\\*.TXT", "/$zzz,yyy", "/$o", "/fp"});
  EXPECT_EQ(0, r.exitCode) << r.err;
  EXPECT_NE(std::string::npos, r.out.find("Scanned contents of 3 files. \n")) << r.out;
}

}  // namespace
