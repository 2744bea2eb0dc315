// End-to-end tests of what a Linux user expects of a command: --help, -h and
// --version; host paths for pipelines (/fh, /f0) read back by xargs; the
// warning when '/' in the name argument looks like a directory path.
// (The shell completions are tested in shells_test.cpp.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/testkit/fixture.h"
#include "tests/testkit/run_qry.h"

namespace {

using testkit::readFile;
using testkit::RunOptions;
using testkit::runQry;
using testkit::runQryOn;
using testkit::TempTree;

std::vector<std::string> split(const std::string& text, char end) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == end) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  EXPECT_EQ(start, text.size()) << "output does not end with its terminator";
  return parts;
}

std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// Runs a shell command line; its exit status.
int shell(const std::string& command) { return std::system(command.c_str()); }

TEST(ConventionsTest, HelpAndVersionGoToStandardOutputWithExitZero) {
  for (const char* option : {"--help", "-h"}) {
    auto r = runQry({option});
    EXPECT_EQ(r.exitCode, 0) << option;
    EXPECT_EQ(r.out.rfind("Usage: qry ", 0), 0u) << option << ": " << r.out;
    EXPECT_NE(r.out.find("/f0"), std::string::npos);
    EXPECT_EQ(r.err, "") << option;
  }
  // --help wins wherever it stands.
  auto late = runQry({"*.txt", "--help"});
  EXPECT_EQ(late.exitCode, 0);
  EXPECT_EQ(late.out.rfind("Usage: qry ", 0), 0u);

  auto v = runQry({"--version"});
  EXPECT_EQ(v.exitCode, 0);
  EXPECT_EQ(v.out, "Scoutrel 2.02\n");
  EXPECT_EQ(v.err, "");

  // The program's own help keeps its behaviour.
  auto own = runQry({"/?"});
  EXPECT_EQ(own.exitCode, 203);
  EXPECT_EQ(own.out, "");
}

TEST(ConventionsTest, DashHAfterANameIsStillTheHiddenDirectoriesSwitch) {
  TempTree tree;
  tree.file("a.txt");
  tree.file(".hid/b.txt");
  auto withHidden = runQryOn("C:=" + tree.root(), {"C:\\*.txt", "/fh"});
  auto without = runQryOn("C:=" + tree.root(), {"C:\\*.txt", "-h", "/fh"});
  EXPECT_EQ(withHidden.out, tree.path("a.txt") + "\n" + tree.path(".hid/b.txt") + "\n");
  EXPECT_EQ(without.out, tree.path("a.txt") + "\n");
  EXPECT_EQ(without.exitCode, 1);
}

// Names a shell splits or a line reader breaks: blanks, both quotes, a
// newline, a leading dash, and a directory with a blank.
class HostPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"plain.txt", "two words.txt", "it's.txt", "say \"hi\".txt",
                             "new\nline.txt", "-dash.txt", "dir with blank/inner.txt"})
      expected.push_back(tree.file(std::string("tree/") + name, "x"));
    tree.file("tree/other.dat", "x");
  }

  testkit::RunResult search(const std::string& layout, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"C:\\*.txt", layout};
    args.insert(args.end(), extra.begin(), extra.end());
    return runQryOn("C:=" + tree.path("tree"), args);
  }

  // Hands text to xargs -0 as standard input and returns what the program
  // it runs received, one argument per NUL.
  std::string throughXargs(const std::string& nulSeparated) {
    const std::string in = tree.file("xargs.in", nulSeparated);
    const std::string out = tree.root() + "/xargs.out";
    EXPECT_EQ(0, shell("xargs -0 printf '%s\\0' <'" + in + "' >'" + out + "'"));
    return readFile(out);
  }

  TempTree tree;
  std::vector<std::string> expected;
};

TEST_F(HostPathTest, NulEndedPathsReadBackByXargs) {
  auto r = search("/f0");
  EXPECT_EQ(r.exitCode, 1);
  // No summary, nothing but the paths on standard output.
  EXPECT_EQ(sorted(split(r.out, '\0')), sorted(expected));
  EXPECT_EQ(sorted(split(throughXargs(r.out), '\0')), sorted(expected));

  // Every path names the fixture file itself: xargs hands each to test -f.
  const std::string in = tree.file("paths", r.out);
  EXPECT_EQ(0, shell("xargs -0 -n1 test -f <'" + in + "'"));
}

TEST_F(HostPathTest, OnePathPerLineWithBytesUnchanged) {
  auto r = search("/fh");
  EXPECT_EQ(r.exitCode, 1);
  // The same paths in the same order as /f0, each ended by a line end; the
  // newline inside a name stays a newline (/f0 is the form for such names).
  std::string lines;
  for (const std::string& path : split(search("/f0").out, '\0')) lines += path + "\n";
  EXPECT_EQ(r.out, lines);
  EXPECT_NE(r.out.find(tree.path("tree/new\nline.txt") + "\n"), std::string::npos);

  // The summary comes back only when asked for.
  auto withSummary = search("/fh", {"/fs"});
  EXPECT_NE(withSummary.out.find("file"), std::string::npos);
  EXPECT_GT(withSummary.out.size(), r.out.size());
}

TEST_F(HostPathTest, DirectoriesAndArchiveMembers) {
  auto dirs = runQryOn("C:=" + tree.path("tree"), {"C:\\dir*\\", "/f0"});
  EXPECT_EQ(dirs.out, tree.path("tree/dir with blank") + std::string(1, '\0'));

  if (shell("command -v zip >/dev/null") != 0) GTEST_SKIP() << "zip not installed";
  tree.file("src/in side.txt", "member");
  tree.file("src/it's.txt", "member");
  tree.dir("tree/arch dir");
  ASSERT_EQ(0, shell("cd '" + tree.path("src") + "' && zip -q -X '../tree/arch dir/a b.zip' " +
                     "'in side.txt' \"it's.txt\""));
  auto r = runQryOn("C:=" + tree.path("tree"), {"C:\\arch*\\*.txt", "/z.", "/f0"});
  EXPECT_EQ(r.exitCode, 1);
  const std::string archive = tree.path("tree/arch dir/a b.zip");
  const std::vector<std::string> members = {archive + ":in side.txt", archive + ":it's.txt"};
  EXPECT_EQ(sorted(split(r.out, '\0')), members);
  EXPECT_EQ(sorted(split(throughXargs(r.out), '\0')), members);
}

TEST(ConventionsTest, SlashWarningOnlyWhenTheTextNamesAHostDirectory) {
  TempTree tree;
  tree.file("sub/a.txt");
  tree.file("b.txt");
  RunOptions inRoot;
  inRoot.workingDirectory = tree.root();
  static const struct {
    const char* name;
    const char* suggestion;  // nullptr: no warning
  } cases[] = {
      {"sub/*.txt", "'.\\sub\\*.txt'"},
      {"./sub/*.txt", "'.\\sub\\*.txt'"},
      {"C:/sub/*.txt", "'C:\\sub\\*.txt'"},
      {"c:/SUB/*.txt", "'c:\\SUB\\*.txt'"},
      // Alternatives as meant, and paths that name no directory.
      {"*.txt/*.md", nullptr},
      {"nosuch/*.txt", nullptr},
      {"C:/nosuch/*.txt", nullptr},
      {"C:\\sub\\*.txt", nullptr},
  };
  for (const auto& c : cases) {
    auto r = runQryOn("C:=" + tree.root(), {c.name, "/fh"}, inRoot);
    if (c.suggestion == nullptr) {
      EXPECT_EQ(r.err.find("WARNING!"), std::string::npos) << c.name << ": " << r.err;
    } else {
      EXPECT_NE(
          r.err.find("WARNING! In \"" + std::string(c.name) + "\" '/' separates alternatives"),
          std::string::npos)
          << c.name << ": " << r.err;
      EXPECT_NE(r.err.find(c.suggestion), std::string::npos) << c.name << ": " << r.err;
    }
  }
  // The search itself runs as before: "sub/*.txt" is SUB or *.TXT from the
  // root, which finds both files.
  auto r = runQryOn("C:=" + tree.root(), {"sub/*.txt", "/fh"}, inRoot);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(sorted(split(r.out, '\n')), sorted({tree.path("b.txt"), tree.path("sub/a.txt")}));
  EXPECT_EQ(r.out.find("WARNING"), std::string::npos);
}

}  // namespace
