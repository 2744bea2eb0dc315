// Start-up behaviour of the binary: the banner, the parameter prompt, and
// the ways a command line is rejected.
#include <gtest/gtest.h>

#include "tests/testkit/fixture.h"
#include "tests/testkit/run_qry.h"

namespace {

TEST(Startup, EmptyInputFileGivesParameterErrorAnd203) {
  testkit::TempTree tree;
  auto r = testkit::runQryOn("C:=" + tree.root(), {});
  EXPECT_EQ(r.exitCode, 203);
  EXPECT_NE(r.err.find("ERROR: Parameter string too long.\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Press a key..."), std::string::npos) << r.err;
  // Input from a file: no banner before the error, no prompt text.
  EXPECT_EQ(r.err.find("Enter parameters"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
}

TEST(Startup, NoArgumentsOnTerminalShowsBannerAndPrompt) {
  testkit::TempTree tree;
  testkit::RunOptions options;
  options.env["QRYDRIVES"] = "C:=" + tree.root();
  testkit::PtySession pty({}, options);
  ASSERT_TRUE(pty.expect("Scoutrel 2.02")) << pty.screen();
  ASSERT_TRUE(pty.expect("Enter parameters then press <ENTER> to begin search")) << pty.screen();
  EXPECT_TRUE(pty.expect(" - for Help enter /?")) << pty.screen();
  EXPECT_TRUE(pty.expect(" - to exit now press <ENTER> then <ESC>")) << pty.screen();
  pty.send("\r");
  // An empty line leaves no name argument: the usage screen follows; ESC ends.
  ASSERT_TRUE(pty.expect("USAGE: QRY")) << pty.screen();
  pty.send("\x1b");
  EXPECT_EQ(pty.wait(), 203) << pty.screen();
}

TEST(Startup, TypedLineSuppliesTheNameArgument) {
  testkit::TempTree tree;
  tree.file("a.txt", "x");
  testkit::RunOptions options;
  options.input = "C:\\*.TXT /fp /fs!\n";
  auto r = testkit::runQryOn("C:=" + tree.root(), {}, options);
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_EQ(r.out, "C:\\a.txt\n");
}

TEST(Startup, OptionVariableNamedAfterTheExecutable) {
  // A copy of the binary named "find" reads FINDOPT, not QRYOPT.
  testkit::TempTree tree;
  tree.file("a.txt", "x");
  std::string copy = tree.path("bin/find");
  tree.dir("bin");
  ASSERT_EQ(std::system(("cp '" QRY_BINARY "' '" + copy + "'").c_str()), 0);
  testkit::RunOptions options;
  options.binary = copy;
  options.env["QRYOPT"] = "/fs.";
  options.env["FINDOPT"] = "/fp /fs!";
  auto r = testkit::runQryOn("C:=" + tree.path(""), {"C:\\*.TXT"}, options);
  EXPECT_EQ(r.out, "C:\\a.txt\n") << r.err;
}

}  // namespace
