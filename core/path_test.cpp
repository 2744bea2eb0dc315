/*
 * Tests the path helpers in two groups: splitting and trailing-backslash cases that need no
 * drives, and a fixture that maps drives C: and D: onto a temporary tree, so that setDrive,
 * normalized and goToDirectory resolve against known current directories. Each table row runs
 * under SCOPED_TRACE, so a failure names its path. The go-to steps share state: each starts from
 * the drive and directories the previous step left.
 */
#include "core/path.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/drives.h"
#include "platform/file_system.h"
#include "tests/testkit/fixture.h"

namespace {

// Each row feeds one path to all five splitters. "ACD:*.TMP" has no backslash, so its last colon
// is the drive colon and the drive part is "ACD:". "C:\logs\a:b.txt" has a backslash before its
// second colon, so only "C:" is its drive part.
TEST(Path, TakesPathsApart) {
  static const struct {
    const char* path;
    const char* name;
    const char* base;
    const char* ext;
    const char* drive;
    const char* dir;
  } cases[] = {
      {"C:\\DIR\\A.TXT", "A.TXT", "A", ".TXT", "C:", "\\DIR\\"},
      {"C:A.TXT", "A.TXT", "A", ".TXT", "C:", ""},
      {"A.TXT", "A.TXT", "A", ".TXT", "", ""},
      {"README", "README", "README", ".", "", ""},
      {"*:*.BAT", "*.BAT", "*", ".BAT", "*:", ""},
      {"ACD:*.TMP", "*.TMP", "*", ".TMP", "ACD:", ""},
      {"C:\\DIR\\SUB\\*.TXT", "*.TXT", "*", ".TXT", "C:", "\\DIR\\SUB\\"},
      {"C:DIR\\*.TXT", "*.TXT", "*", ".TXT", "C:", "\\DIR\\"},
      {"DIR\\*.TXT", "*.TXT", "*", ".TXT", "", "\\DIR\\"},
      {".\\DIR\\*.*", "*.*", "*", ".*", "", ".\\DIR\\"},
      {"..\\X\\f", "f", "f", ".", "", "..\\X\\"},
      {"C:\\DIR\\", "", "", ".", "C:", "\\DIR\\"},
      {"\\", "", "", ".", "", "\\"},
      {"", "", "", ".", "", ""},
      // A colon after a backslash belongs to a name, not to a drive.
      {"C:\\logs\\a:b.txt", "a:b.txt", "a:b", ".txt", "C:", "\\logs\\"},
      {"\\x\\a:b", "a:b", "a:b", ".", "", "\\x\\"},
      // Names keep their case and may begin with a period.
      {"C:\\.config\\App.tar.gz", "App.tar.gz", "App", ".tar.gz", "C:", "\\.config\\"},
      {".config\\x", "x", "x", ".", "", "\\.config\\"},
      {"C:\\Home\\.bashrc", ".bashrc", "", ".bashrc", "C:", "\\Home\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::string_view path(c.path);
    EXPECT_EQ(namePart(path), c.name);
    EXPECT_EQ(baseName(path), c.base);
    EXPECT_EQ(extension(path), c.ext);
    EXPECT_EQ(drivePart(path), c.drive);
    EXPECT_EQ(dirPart(path), c.dir);
  }
}

TEST(Path, WithTrailingBackslash) {
  static const struct {
    const char* path;
    const char* expected;
  } cases[] = {
      {"", "\\"}, {"C:", "C:\\"}, {"C:\\", "C:\\"}, {"a\\b", "a\\b\\"}, {"a\\b\\", "a\\b\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(withTrailingBackslash(c.path), c.expected);
  }
}

// Two drives over fixture trees, C: current in \WORK and D: current in
// \A\B, as the disk operating system keeps one current directory per drive.
class PathOnDrives : public ::testing::Test {
 protected:
  // Setup requires an empty result from loading the map, with C:\WORK as the starting directory.
  // It then sets D:'s directory to \A\B and checks that C: is still the current drive, with its
  // directory stored as WORK and no leading backslash.
  void SetUp() override {
    savedCwd_ = platform::hostWorkingDirectory();
    tree_.dir("c/WORK/Sub");
    tree_.dir("c/.config/app");
    tree_.dir("c/logs");
    tree_.dir("d/A/B");
    std::string map = "C:=" + tree_.path("c") + ";D:=" + tree_.path("d");
    ASSERT_TRUE(platform::loadDriveMap(map.c_str(), tree_.path("c/WORK")).empty());
    ASSERT_TRUE(platform::changeDirectory("D:\\A\\B"));
    ASSERT_EQ(platform::currentDrive(), 'C');
    ASSERT_EQ(platform::currentDirectory('C'), "WORK");
  }
  // Restores the host working directory saved in SetUp, then reloads the drive map with no map
  // text.
  void TearDown() override {
    platform::changeHostDirectory(savedCwd_);
    platform::loadDriveMap(nullptr, savedCwd_);
  }

  testkit::TempTree tree_;
  std::string savedCwd_;
};

// With drive 0 the letter is C, the current drive; drive 3 gives 'A' + 3 = 'D'. "ACD:*.TMP" keeps
// only "D:*.TMP" before the letter replaces its first character, giving "C:*.TMP". "\logs\a:b" has
// no drive colon, so "C:" is put in front.
TEST_F(PathOnDrives, SetDrive) {
  static const struct {
    const char* path;
    int drive;
    const char* expected;
  } cases[] = {
      {"\\DIR\\", 0, "C:\\DIR\\"},
      {":\\DIR\\", 0, "C:\\DIR\\"},
      {"D:\\X", 0, "C:\\X"},
      {"ACD:*.TMP", 0, "C:*.TMP"},
      {"C:\\logs\\a:b", 0, "C:\\logs\\a:b"},
      {"\\logs\\a:b", 0, "C:\\logs\\a:b"},
      {"", 0, "C:"},
      {"\\X", 3, "D:\\X"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(setDrive(c.path, c.drive), c.expected);
  }
}

// Relative paths resolve against each drive's own current directory: "d:x\..\y" starts from D:'s
// A\B, adds x, drops it for "..", and adds y, giving D:\A\B\y\. A name such as a:b.txt is treated
// like a directory and gains a trailing backslash.
TEST_F(PathOnDrives, Normalize) {
  static const struct {
    const char* path;
    const char* expected;
  } cases[] = {
      {".", "C:\\WORK\\"},
      {"", "C:\\WORK\\"},
      {"Sub", "C:\\WORK\\Sub\\"},
      {"..", "C:\\"},
      {"\\", "C:\\"},
      {"D:..", "D:\\A\\"},
      {"D:", "D:\\A\\B\\"},
      {"d:x\\..\\y", "D:\\A\\B\\y\\"},
      {"c:\\dos\\.", "C:\\dos\\"},  // case kept but for the drive letter
      {"C:\\..", "C:\\"},           // the root's parent is the root
      {"..\\..\\..", "C:\\"},
      {"C:\\A\\..\\..\\B", "C:\\B\\"},
      {".\\.\\X", "C:\\WORK\\X\\"},  // every "." goes
      {"C:\\.\\", "C:\\"},
      {"C:\\A\\.\\..", "C:\\"},
      {"C:\\A\\\\..\\B\\\\", "C:\\B\\"},
      {"C:\\.config\\", "C:\\.config\\"},  // a name, not a "." component
      {"C:\\...\\..x\\a.\\", "C:\\...\\..x\\a.\\"},
      {"C:\\logs\\a:b.txt", "C:\\logs\\a:b.txt\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(normalized(c.path), c.expected);
  }
}

// Steps run in order, and each depends on the one before: "d:\a" makes D: current with directory A
// while C: keeps WORK\Sub, so the next step's previous directory is D:\A\.
TEST_F(PathOnDrives, GoToDirectory) {
  static const struct {
    const char* path;
    char drive;
    const char* cDirectory;
    const char* dDirectory;
    const char* previous;
  } steps[] = {
      {"C:\\", 'C', "", "A\\B", "C:\\WORK\\"},
      {"C:\\WORK\\Sub\\", 'C', "WORK\\Sub", "A\\B", "C:\\"},
      {"d:\\a", 'D', "WORK\\Sub", "A", "C:\\WORK\\Sub\\"},  // found ignoring case
      {"C:\\.config\\app", 'C', ".config\\app", "A", "D:\\A\\"},
      {"..", 'C', ".config", "A", "C:\\.config\\app\\"},
      {"C:\\..\\.config", 'C', ".config", "A", "C:\\.config\\"},  // ".." at the root stays
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.path);
    EXPECT_EQ(goToDirectory(s.path), s.previous);
    EXPECT_EQ(platform::currentDrive(), s.drive);
    EXPECT_EQ(platform::currentDirectory('C'), s.cDirectory);
    EXPECT_EQ(platform::currentDirectory('D'), s.dDirectory);
  }
  // The process stands in the current directory of the current drive.
  EXPECT_EQ(platform::hostWorkingDirectory(), platform::realPath(tree_.path("c/.config")));
}

}  // namespace
