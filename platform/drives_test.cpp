/*
 * Tests the drive layer against temporary fixture trees. Each test rebuilds the map with
 * loadDriveMap from a map text in which "@" stands for the fixture root, then checks the listed
 * and existing letters, the host roots, the current drive and directory, and the translations in
 * both directions. loadDriveMap rebuilds the whole map, so each table row starts from a fresh map
 * and not from the one before it. Tests that move the process's working directory hold a
 * WorkingDirectoryGuard, so the next test starts where this one began.
 */
#include "platform/drives.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "platform/file_system.h"
#include "tests/testkit/fixture.h"

namespace {

// Puts the process's working directory back when a test changed it.
class WorkingDirectoryGuard {
 public:
  // Records the working directory at construction, and the destructor changes back to it. A test
  // that fails part-way still leaves the process where it started. This holds because the guard is
  // declared first and is therefore destroyed last.
  WorkingDirectoryGuard() : saved_(platform::hostWorkingDirectory()) {}
  ~WorkingDirectoryGuard() { platform::changeHostDirectory(saved_); }

 private:
  std::string saved_;
};

// Replaces every "@" in text with the fixture root.
std::string inTree(const testkit::TempTree& tree, const std::string& text) {
  // For example, with root /tmp/t the text "C:=@/a" becomes "C:=/tmp/t/a". Every "@" is replaced,
  // so warnings that quote the map text get the same substitution as the map itself.
  std::string out;
  for (char c : text) {
    if (c == '@')
      out += tree.root();
    else
      out += c;
  }
  return out;
}

// Turns the letters into a string, so that EXPECT_EQ can compare them against a literal such as
// "CD" and print a readable mismatch.
std::string lettersOf(const std::vector<char>& letters) {
  return std::string(letters.begin(), letters.end());
}

// Probes every letter from A to Z with driveExists, so the result is in alphabetical order.
// Compared with mappedLetters, it shows which listed letters have no usable directory.
std::string existingLetters() {
  std::string out;
  for (char c = 'A'; c <= 'Z'; ++c)
    if (platform::driveExists(c)) out += c;
  return out;
}

// In the sixth row, X and Y are listed but do not exist: X names a missing directory and Y a plain
// file. In the entry "C:=a" the directory is relative and is resolved against the hostCwd
// argument, tree.root().
TEST(DriveMap, ParsesEntriesAndWarnsAboutMalformedOnes) {
  testkit::TempTree tree;
  tree.dir("a");
  tree.dir("b");
  tree.file("plain.txt");
  static const struct {
    const char* map;
    const char* listed;
    const char* existing;
    const char* rootOfFirst;  // host root of the first existing letter, "@" = fixture
    std::vector<std::string> warnings;
  } cases[] = {
      {"C:=@/a;D:=@/b", "CD", "CD", "@/a", {}},
      {"c=@/a;d:=@/b/", "CD", "CD", "@/a", {}},
      {"E:=@/a;;", "E", "E", "@/a", {}},
      {"C:=@/a;C:=@/b", "C", "C", "@/b", {}},  // the later entry wins
      {"C:=a", "C", "C", "@/a", {}},           // relative to the working directory
      {"C:=@/a;X:=@/missing;Y:=@/plain.txt", "CXY", "C", "@/a", {}},
      {"C:=@/a;1:=@/b", "C", "C", "@/a", {"WARNING! Drive map entry \"1:=@/b\" ignored."}},
      {"CD:=@/b;C:=@/a", "C", "C", "@/a", {"WARNING! Drive map entry \"CD:=@/b\" ignored."}},
      {"C@/a;D:=;E:",
       "",
       "",
       "",
       {"WARNING! Drive map entry \"C@/a\" ignored.", "WARNING! Drive map entry \"D:=\" ignored.",
        "WARNING! Drive map entry \"E:\" ignored."}},
  };
  // The map is rebuilt for every row with tree.root() as the working directory. This is what puts
  // the relative entry "C:=a" at @/a.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.map);
    std::vector<std::string> warnings =
        platform::loadDriveMap(inTree(tree, c.map).c_str(), tree.root());
    std::vector<std::string> expected;
    for (const std::string& w : c.warnings) expected.push_back(inTree(tree, w));
    EXPECT_EQ(warnings, expected);
    EXPECT_EQ(lettersOf(platform::mappedLetters()), c.listed);
    EXPECT_EQ(existingLetters(), c.existing);
    // The all-malformed row has no existing letter, so there is no root to compare.
    if (*c.existing != '\0') {
      EXPECT_EQ(platform::driveHostRoot(c.existing[0]), inTree(tree, c.rootOfFirst));
    }
  }
}

// Both a null and an empty map text give the default "C:=/" with no warnings. With "/" as the
// working directory, C: holds it, so C: is current.
TEST(DriveMap, UnsetOrEmptyMapsTheWholeSystemAsC) {
  for (const char* map : {static_cast<const char*>(nullptr), ""}) {
    SCOPED_TRACE(map == nullptr ? "unset" : "empty");
    EXPECT_TRUE(platform::loadDriveMap(map, "/").empty());
    EXPECT_EQ(lettersOf(platform::mappedLetters()), "C");
    EXPECT_EQ(platform::driveHostRoot('c'), "/");
    EXPECT_EQ(platform::currentDrive(), 'C');
  }
}

// The map entry goes through a symlink and a "deep/.." step. driveHostRoot returns the resolved
// real directory, not the text written in the map.
TEST(DriveMap, RootIsTheRealPath) {
  testkit::TempTree tree;
  tree.dir("real/deep");
  tree.symlink("alias", "real");
  platform::loadDriveMap(inTree(tree, "C:=@/alias/deep/../").c_str(), tree.root());
  EXPECT_EQ(platform::driveHostRoot('C'), tree.path("real"));
}

// loadDriveMap picks the current drive from the working directory it is given. It takes the drive
// with the longest root containing that directory, breaks ties by the lowest letter, and falls
// back to the lowest letter when no root holds it. In the first row, @/a is longer than @, so D:
// becomes current with directory sub\Deeper. The inner loop checks that every other drive starts
// at its root.
TEST(CurrentDrive, LongestRootHoldingTheWorkingDirectory) {
  testkit::TempTree tree;
  tree.dir("a/sub/Deeper");
  tree.dir("b");
  tree.dir("elsewhere");
  static const struct {
    const char* map;
    const char* cwd;
    char drive;
    const char* directory;
  } cases[] = {
      {"C:=@;D:=@/a", "@/a/sub/Deeper", 'D', "sub\\Deeper"},
      {"C:=@;D:=@/a", "@/b", 'C', "b"},
      {"C:=@;D:=@/a", "@/a", 'D', ""},
      {"E:=@/a;C:=@/a", "@/a/sub", 'C', "sub"},   // a tie goes to the lowest letter
      {"F:=@/b;E:=@/a", "@/elsewhere", 'E', ""},  // outside: lowest letter, at its root
      {"C:=@/a", "@/a/../a/sub", 'C', "sub"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.map) + " in " + c.cwd);
    platform::loadDriveMap(inTree(tree, c.map).c_str(), inTree(tree, c.cwd));
    EXPECT_EQ(platform::currentDrive(), c.drive);
    EXPECT_EQ(platform::currentDirectory(c.drive), c.directory);
    for (char other : platform::mappedLetters()) {
      if (other != c.drive) {
        EXPECT_EQ(platform::currentDirectory(other), "") << other;
      }
    }
  }
}

// Each name has four spellings, and the expectations require the byte-wise first one. For "ABc",
// the candidates ABC, Abc, aBc and abc are compared byte by byte; upper-case ASCII sorts first, so
// "ABC" is chosen. An exact match such as "abc" is taken before any case-folded one. The working
// directory passed is drive/Mixed, which makes Mixed C:'s current directory for the "c:" and
// "C:casedir" rows.
TEST(ToHostPath, FindsComponentsIgnoringCaseAndStaysInsideTheRoot) {
  testkit::TempTree tree;
  tree.file("drive/Mixed/CaseDir/File.txt");
  // Several spellings each, so no directory order picks the right one by luck.
  for (const char* name :
       {"abc", "ABC", "aBc", "Abc", "xyz", "xYz", "XYZ", "Xyz", "qrs", "QrS", "qRs", "QRS"})
    tree.dir(std::string("drive/twins/") + name);
  tree.file("outside.txt");
  platform::loadDriveMap(inTree(tree, "C:=@/drive").c_str(), tree.path("drive/Mixed"));
  static const struct {
    const char* program;
    const char* host;  // "@" = the drive root
  } cases[] = {
      {"C:\\", "@"},
      {"c:", "@/Mixed"},  // a bare drive is its current directory
      {"C:\\Mixed\\CaseDir\\File.txt", "@/Mixed/CaseDir/File.txt"},
      {"C:\\MIXED\\CASEDIR\\FILE.TXT", "@/Mixed/CaseDir/File.txt"},
      {"C:\\mixed\\casedir\\", "@/Mixed/CaseDir"},
      {"C:\\MIXED\\NOPE\\CASEDIR", "@/Mixed/NOPE/CASEDIR"},  // missing parts kept as written
      {"C:\\twins\\ABc", "@/twins/ABC"},                     // byte-wise first match
      {"C:\\twins\\XyZ", "@/twins/XYZ"},
      {"C:\\twins\\qrS", "@/twins/QRS"},
      {"C:\\twins\\abc", "@/twins/abc"},  // exact wins
      {"C:\\.\\Mixed\\.\\CaseDir", "@/Mixed/CaseDir"},
      {"C:\\Mixed\\..\\twins", "@/twins"},
      {"C:\\..\\..\\outside.txt", "@/outside.txt"},
      {"C:\\Mixed\\..\\..\\..\\outside.txt", "@/outside.txt"},
      {"C:\\a/../../outside.txt", "@/outside.txt"},  // a slash cannot climb either
      {"C:casedir", "@/Mixed/CaseDir"},              // relative to C:'s current directory
      {"\\Mixed", "@/Mixed"},                        // the current drive
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    // c.host + 1 drops the "@", so each expectation is the drive root @/drive followed by the rest
    // of the row.
    EXPECT_EQ(platform::toHostPath(c.program), inTree(tree, std::string("@/drive") + (c.host + 1)));
  }
  // D: is not in the map, so there is no host path.
  EXPECT_EQ(platform::toHostPath("D:\\Mixed"), "");
}

// The longest root must match at a component boundary: @/ab stays on C: because D:'s root @/a is
// not followed by a slash there. The doubled slash and the "." in "@//a/./b/" do not stop the
// match with D:. "/" and a relative path lie under no root, so both give "".
TEST(ToProgramPath, LongestRootWithBackslashes) {
  testkit::TempTree tree;
  tree.dir("a/b");
  platform::loadDriveMap(inTree(tree, "C:=@;D:=@/a;X:=@/missing").c_str(), tree.root());
  static const struct {
    const char* host;
    const char* program;
  } cases[] = {
      {"@", "C:\\"},
      {"@/", "C:\\"},
      {"@/x/y.txt", "C:\\x\\y.txt"},
      {"@/a", "D:\\"},
      {"@/a/b/Name.Ext", "D:\\b\\Name.Ext"},
      {"@//a/./b/", "D:\\b"},
      {"@/ab", "C:\\ab"},
      {"/", ""},
      {"relative/path", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(platform::toProgramPath(inTree(tree, c.host)), c.program);
  }
}

// The host path is named on the drive asked for, even when another drive's root is longer. D:'s
// root lies below @, and E: is not mapped, so both give "". The last check sends lower-case input
// through toHostPath and gets back the host's own spelling, DOC.
TEST(ProgramPathOnDrive, NamesTheHostPathOnTheGivenDrive) {
  testkit::TempTree tree;
  tree.dir("a/DOC");
  platform::loadDriveMap(inTree(tree, "C:=@;D:=@/a").c_str(), tree.root());
  static const struct {
    char letter;
    const char* host;
    const char* program;
  } cases[] = {
      {'c', "@", "C:\\"},
      {'C', "@/a/DOC", "C:\\a\\DOC"},
      // On the drive asked for, not the one with the longest root.
      {'d', "@/a/DOC", "D:\\DOC"},
      {'D', "@", ""},
      {'E', "@", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, c.letter) + " " + c.host);
    EXPECT_EQ(platform::programPathOnDrive(c.letter, inTree(tree, c.host)), c.program);
  }
  // A lower-case typed path is printed as the host spells it.
  EXPECT_EQ(platform::programPathOnDrive('D', platform::toHostPath("d:\\doc")), "D:\\DOC");
}

// A root is named on the drive with the shortest root that contains it. D:'s root @/top/inner lies
// under C:'s @/top, giving "C:\inner\". E: reaches the same directory through the link. F: and G:
// share a root, so both are named on F:, the lower letter. Q:'s directory is missing, so it gives
// "".
TEST(RealRoot, NamedOnTheShortestRootHoldingIt) {
  testkit::TempTree tree;
  tree.dir("top/inner/deep");
  tree.dir("other");
  tree.symlink("link", "top/inner");
  platform::loadDriveMap(
      inTree(tree, "C:=@/top;D:=@/top/inner;E:=@/link;F:=@/other;G:=@/other;Q:=@/gone").c_str(),
      tree.root());
  static const struct {
    char letter;
    const char* realRoot;
  } cases[] = {
      {'C', "C:\\"},
      {'D', "C:\\inner\\"},
      {'E', "C:\\inner\\"},  // through the link to the same place
      {'F', "F:\\"},
      {'G', "F:\\"},  // same root: the lowest letter
      {'Q', ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.letter);
    EXPECT_EQ(platform::realRoot(c.letter), c.realRoot);
  }
}

// Each drive keeps its own directory, and the process only follows changes on the current drive:
// after "D:\data" the host stays in c/Work/Sub. A missing directory, a plain file and an unmapped
// drive all fail and leave C:'s directory as it was. ".." steps end at the drive root.
TEST(ChangeDirectory, KeepsOneDirectoryPerDriveAndMovesTheProcessForTheCurrentOne) {
  WorkingDirectoryGuard guard;
  testkit::TempTree tree;
  tree.dir("c/Work/Sub");
  tree.dir("d/Data");
  tree.file("c/plain.txt");
  platform::loadDriveMap(inTree(tree, "C:=@/c;D:=@/d").c_str(), tree.path("c"));
  // ASSERT rather than EXPECT, because every later check assumes that C: is current.
  ASSERT_TRUE(platform::selectDrive('C'));
  EXPECT_EQ(platform::hostWorkingDirectory(), tree.path("c"));

  EXPECT_TRUE(platform::changeDirectory("C:\\WORK\\sub\\"));
  EXPECT_EQ(platform::currentDirectory('C'), "Work\\Sub");
  EXPECT_EQ(platform::hostWorkingDirectory(), tree.path("c/Work/Sub"));

  EXPECT_TRUE(platform::changeDirectory("D:\\data"));
  EXPECT_EQ(platform::currentDirectory('D'), "Data");
  EXPECT_EQ(platform::hostWorkingDirectory(), tree.path("c/Work/Sub"));

  EXPECT_FALSE(platform::changeDirectory("C:\\missing"));
  EXPECT_FALSE(platform::changeDirectory("C:\\plain.txt"));
  EXPECT_FALSE(platform::changeDirectory("E:\\"));
  EXPECT_EQ(platform::currentDirectory('C'), "Work\\Sub");

  EXPECT_TRUE(platform::changeDirectory("C:\\Work\\Sub\\..\\.."));
  EXPECT_EQ(platform::currentDirectory('C'), "");
  EXPECT_EQ(platform::hostWorkingDirectory(), tree.path("c"));

  // Selecting a drive moves the process into that drive's directory.
  EXPECT_TRUE(platform::selectDrive('d'));
  EXPECT_EQ(platform::currentDrive(), 'D');
  EXPECT_EQ(platform::hostWorkingDirectory(), tree.path("d/Data"));
  // A failed selectDrive leaves the current drive as it was.
  EXPECT_FALSE(platform::selectDrive('E'));
  EXPECT_EQ(platform::currentDrive(), 'D');
}

// rmdir removes D:'s stored directory without going through the drive layer. selectDrive still
// succeeds: it resets D:'s directory to the root and moves the process there.
TEST(SelectDrive, FallsBackToTheRootWhenTheDirectoryWentAway) {
  WorkingDirectoryGuard guard;
  testkit::TempTree tree;
  tree.dir("c");
  tree.dir("d/Gone");
  platform::loadDriveMap(inTree(tree, "C:=@/c;D:=@/d").c_str(), tree.path("c"));
  ASSERT_TRUE(platform::changeDirectory("D:\\Gone"));
  ASSERT_EQ(0, ::rmdir(tree.path("d/Gone").c_str()));
  EXPECT_TRUE(platform::selectDrive('D'));
  EXPECT_EQ(platform::currentDirectory('D'), "");
  EXPECT_EQ(platform::hostWorkingDirectory(), tree.path("d"));
}

}  // namespace
