// End-to-end tests of the size, date, time and attribute switches: the real
// binary over a fixture tree whose files have set sizes, modification times
// and modes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/testkit/fixture.h"
#include "tests/testkit/run_qry.h"

namespace {

using testkit::runQryOn;
using testkit::TempTree;

// name         size     modified (local)        attributes
// a.txt        100      Tue  1 Jan 1985 08:00   -
// b.txt        2000     Mon 25 Dec 1995 17:30   -
// c.txt        0        Wed  6 Jul 2005 12:00   -
// d.txt        5000     Sat 25 Dec 2010 23:10   read-only
// .h.txt       10       Sat 29 Feb 2020 03:00   hidden
// x.lnk        0        Tue  5 May 2015 05:05   system (dangling link)
// sub/e.txt    1 MiB+1  Sun  1 Jan 2023 12:00   -
class ValueFiltersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.sizedFile("a.txt", 100);
    tree.setTime("a.txt", 1985, 1, 1, 8, 0, 0);
    tree.sizedFile("b.txt", 2000);
    tree.setTime("b.txt", 1995, 12, 25, 17, 30, 0);
    tree.sizedFile("c.txt", 0);
    tree.setTime("c.txt", 2005, 7, 6, 12, 0, 0);
    tree.sizedFile("d.txt", 5000);
    tree.setTime("d.txt", 2010, 12, 25, 23, 10, 0);
    tree.setMode("d.txt", 0444);
    tree.sizedFile(".h.txt", 10);
    tree.setTime(".h.txt", 2020, 2, 29, 3, 0, 0);
    tree.symlink("x.lnk", "nowhere");
    tree.setTime("x.lnk", 2015, 5, 5, 5, 5, 4);
    tree.sizedFile("sub/e.txt", 1024 * 1024 + 1);
    tree.setTime("sub/e.txt", 2023, 1, 1, 12, 0, 0);
  }

  // The selection, as packed lines without a summary.
  std::string found(const std::vector<std::string>& switches) {
    std::vector<std::string> args = {"C:\\*.*", "/fp", "/fs!"};
    args.insert(args.end(), switches.begin(), switches.end());
    testkit::RunResult r = runQryOn("C:=" + tree.root(), args);
    EXPECT_EQ(r.exitCode, r.out.empty() ? 0 : 1) << r.err;
    return r.out;
  }

  TempTree tree;
};

// Lines in walk order: the root's entries by name, then sub\.
const char kA[] = "C:\\a.txt\n";
const char kB[] = "C:\\b.txt\n";
const char kC[] = "C:\\c.txt\n";
const char kD[] = "C:\\d.txt\n";
const char kH[] = "C:\\.h.txt\n";
const char kX[] = "C:\\x.lnk\n";
const char kE[] = "C:\\sub\\e.txt\n";

std::string lines(std::initializer_list<const char*> parts) {
  std::string text;
  for (const char* part : parts) text += part;
  return text;
}

TEST_F(ValueFiltersTest, SelectsBySwitch) {
  static const struct {
    std::vector<std::string> switches;
    std::string expected;
  } cases[] = {
      {{}, lines({kH, kA, kB, kC, kD, kX, kE})},
      // Size: the default is 1 byte to 1 megabyte.
      {{"/s"}, lines({kH, kA, kB, kD})},
      {{"/s1K-"}, lines({kB, kD, kE})},
      {{"/s1M-"}, lines({kE})},
      {{"/s!0"}, lines({kH, kA, kB, kD, kE})},
      {{"/s-10,2000-5000"}, lines({kH, kB, kC, kD, kX})},
      {{"/s10-", "/s-2000"}, lines({kH, kA, kB})},
      // Date.
      {{"/d-1/1/90"}, lines({kA})},
      {{"/d12/25/*"}, lines({kB, kD})},
      {{"/d2010-"}, lines({kH, kD, kX, kE})},
      {{"/dSA-SU"}, lines({kH, kD, kE})},
      {{"/dMO-WE"}, lines({kA, kB, kC, kX})},
      {{"/d95,1/1/2023"}, lines({kB, kE})},
      {{"/d!95"}, lines({kH, kA, kC, kD, kX, kE})},
      // Time: after hours runs past midnight.
      {{"/t17:00-8:00"}, lines({kH, kA, kB, kD, kX})},
      {{"/t12"}, lines({kC, kE})},
      {{"/t5:05:04"}, lines({kX})},
      {{"/t:10:"}, lines({kD})},
      // Attributes, from the host: read-only is the owner write bit clear,
      // hidden a leading dot, system neither a file nor a directory.
      {{"/a"}, lines({kH, kA, kB, kC, kD, kE})},
      {{"/aR"}, lines({kD})},
      {{"/aH"}, lines({kH})},
      {{"/aS"}, lines({kX})},
      {{"/aR,H"}, lines({kH, kD})},
      {{"/a."}, lines({kA, kB, kC, kE})},
      {{"/aA"}, ""},  // the host keeps no archive bit
      // Different switches are ANDed.
      {{"/s1-1M", "/d-1/1/2000", "/aR,."}, lines({kA, kB})},
      {{"/s1K-", "/tSAT"}, ""},  // "SAT" is no time: an invalid bound
      {{"/dSA,SU", "/t-12:00"}, lines({kH, kE})},
  };
  for (const auto& c : cases) {
    std::string trace;
    for (const std::string& s : c.switches) trace += s + " ";
    SCOPED_TRACE(trace);
    EXPECT_EQ(c.expected, found(c.switches));
  }
}

TEST_F(ValueFiltersTest, SummaryShowsEachSwitch) {
  testkit::RunResult r =
      runQryOn("C:=" + tree.root(),
               {"C:\\*.*", "/fs.", "/s1K-25M", "/d-1/1/2000", "/t17:00-8:00,12", "/t!0", "/a!S,H"});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_NE(r.out.find("1 file found totaling 2,000 bytes"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Name: *.*\n"
                       "Size: 1K-25M\n"
                       "Date: -1/1/2000\n"
                       "Time: { 17:00:00-8:00:00 | 12:00:00 }\n"
                       "      & !0:00:00\n"
                       "Attribute: { !Sys+* | Hid+* }\n"),
            std::string::npos)
      << r.out;
}

}  // namespace

// A date as the found lines print it (two-digit year) selects, with its
// dashes written as slashes, exactly the file it was printed for. (Years
// 2080-2107 print like 1980-2007 and read back as those.)
TEST(DateRoundTrip, PrintedDatesReadBackAsThemselves) {
  testkit::TempTree tree;
  const int years[] = {1980, 1999, 2000, 2006, 2026, 2079};
  for (int year : years) {
    std::string name = "y" + std::to_string(year) + ".txt";
    tree.file(name, "x");
    tree.setTime(name, year, 12, 13, 10, 0, 0);
  }
  for (int year : years) {
    SCOPED_TRACE(year);
    std::string name = "y" + std::to_string(year) + ".txt";
    auto listed = runQryOn("C:=" + tree.root(), {"C:\\" + name, "/fs!"});
    std::size_t at = listed.out.find("12-13-");
    ASSERT_NE(std::string::npos, at) << listed.out;
    std::string printed = listed.out.substr(at, listed.out.find_first_of(" \n", at) - at);
    std::string date = printed;
    for (char& c : date) c = c == '-' ? '/' : c;
    auto r = runQryOn("C:=" + tree.root(), {"C:\\*.TXT", "/fp", "/fs!", "/d" + date});
    EXPECT_EQ("C:\\" + name + "\n", r.out) << printed;
  }
}

// A name argument standing for too many alternatives is a rejected command
// line, refused before any expansion is made.
TEST(Patterns, TooManyAlternativesAreRefused) {
  testkit::TempTree tree;
  tree.file("a.txt", "x");
  std::string bomb = "C:\\";
  for (int i = 0; i < 20; ++i) bomb += "[a,b]";
  auto r = runQryOn("C:=" + tree.root(), {bomb, "/fs!"});
  EXPECT_EQ(203, r.exitCode);
  EXPECT_NE(std::string::npos, r.err.find("ERROR! Too many alternatives in ")) << r.err;
  auto text = runQryOn("C:=" + tree.root(), {"C:\\*.*", "/$" + bomb.substr(3), "/fs!"});
  EXPECT_EQ(203, text.exitCode) << text.err;
}
