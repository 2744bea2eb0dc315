// The help the binary shows on rejected command lines and on /?: all of it
// on standard error, standard output empty, exit code 203.
#include <gtest/gtest.h>

#include "tests/testkit/fixture.h"
#include "tests/testkit/run_qry.h"

namespace {

TEST(Help, RejectedCommandLinesShowHelpOnStandardError) {
  testkit::TempTree tree;
  static const struct {
    std::vector<std::string> args;
    const char* mustShow;
    const char* mustNotShow;
  } cases[] = {
      {{"/s1K-"}, "USAGE: QRY [DriveSpec:][PathSpec]NameMask[\\] [options]", nullptr},
      {{"/?"}, "USAGE: QRY", "/t[!]TimeRangeStr"},
      {{"/?t"},
       "/t[!]TimeRangeStr - include only files matching time range (! = exclude)",
       "USAGE: QRY"},
      {{"/?T"}, "/t[!]TimeRangeStr", "USAGE: QRY"},
      {{"/??"}, "/x = Exclude Names", "/t[!]TimeRangeStr"},
      {{"/?k"}, "Press option letter/character for specific help or <ESC> to quit.", "/k"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    auto r = testkit::runQryOn("C:=" + tree.root(), c.args);
    EXPECT_EQ(r.exitCode, 203);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("\nScoutrel 2.02\n\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.mustShow), std::string::npos) << r.err;
    if (c.mustNotShow) {
      EXPECT_EQ(r.err.find(c.mustNotShow), std::string::npos) << r.err;
    }
    // The banner closes the help too.
    EXPECT_GE(r.err.size(), 16u);
    EXPECT_EQ(r.err.substr(r.err.size() - 16), "\nScoutrel 2.02\n\n");
  }
}

TEST(Help, BeepOnErrorOnlyWhenHelpWasNotAsked) {
  testkit::TempTree tree;
  auto r = testkit::runQryOn("C:=" + tree.root(), {"/s1K-", "/be"});
  EXPECT_EQ(r.exitCode, 203);
  // No name argument: the parameter prompt fails on the empty input first.
  EXPECT_NE(r.err.find("ERROR: Parameter string too long.\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("\nScoutrel 2.02\n\n\aUSAGE: QRY"), std::string::npos) << r.err;
  r = testkit::runQryOn("C:=" + tree.root(), {"/?", "/be"});
  EXPECT_EQ(r.err.find('\a'), std::string::npos);
}

}  // namespace
