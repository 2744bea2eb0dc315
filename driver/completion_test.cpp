#include "driver/completion.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "driver/conventional_options.h"
#include "platform/drives.h"
#include "tests/testkit/command_line.h"
#include "tests/testkit/fixture.h"

namespace {

std::vector<std::string> texts(const std::vector<Candidate>& candidates) {
  std::vector<std::string> out;
  for (const Candidate& c : candidates) out.push_back(c.text);
  return out;
}

TEST(Completion, SwitchListIsTheOneHelpShows) {
  std::set<char> listed;
  for (const SwitchInfo& s : switchList()) {
    EXPECT_TRUE(listed.insert(s.letter).second) << "listed twice: " << s.letter;
    EXPECT_NE(std::string(s.description), "") << s.letter;
  }
  EXPECT_EQ(listed, testkit::helpSwitchLetters(conventionalUsage()));
  EXPECT_GE(listed.size(), 20u);
}

TEST(Completion, SwitchesValuesAndLongOptions) {
  static const struct {
    const char* word;
    std::vector<std::string> expected;
  } cases[] = {
      // The letter in either case, after either prefix, kept as typed.
      {"-S", {"-S"}},
      {"/s", {"/s"}},
      {"-Z", {"-Z",    "-Z.",   "-ZZIP", "-ZLZH", "-ZARC", "-ZARJ", "-ZZOO", "-ZEXE",
              "-ZCOM", "-ZPAK", "-ZJAR", "-ZWHL", "-ZTAR", "-ZTGZ", "-ZTBZ", "-ZTXZ",
              "-Z7Z",  "-ZGZ",  "-ZBZ2", "-ZXZ",  "-ZZST", "-Z*"}},
      // Fixed sets: layouts, letters not yet given, extensions after a comma;
      // value letters in the case of the last letter typed.
      {"/fs", {"/fs!", "/fs."}},
      {"/F", {"/F", "/FC", "/FP", "/F,", "/FB", "/FH", "/F0", "/FS!", "/FS.", "/FM!"}},
      {"/qfs", {"/qfs", "/qfsm", "/qfst"}},
      {"/aH,", {"/aH,", "/aH,H", "/aH,S", "/aH,R", "/aH,A", "/aH,D", "/aH,!"}},
      {"/z.zip,a", {"/z.zip,arc", "/z.zip,arj"}},
      {"/v4", {"/v4"}},
      // Not a value of the set, or no such switch: nothing.
      {"/qx", {}},
      {"/y", {}},
      {"--v", {"--version"}},
      {"--color=n", {"--color=never"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(texts(completeWord(c.word, {})), c.expected) << c.word;
  }
  // "/" alone: every switch, with its description.
  const auto all = completeWord("/", {});
  ASSERT_EQ(all.size(), switchList().size());
  EXPECT_EQ(all.back().text, "/z");
  EXPECT_EQ(all.back().description, "search inside archives");
}

class PathCompletion : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.dir("c/usr/lib");
    tree.dir("c/Users");
    tree.dir("c/.cache");
    tree.file("c/usr.txt");
    tree.dir("c/bad\\name");
    tree.dir("d/work/src");
    platform::loadDriveMap(("C:=" + tree.path("c") + ";d=" + tree.path("d")).c_str(),
                           tree.path("d/work"));
  }
  void TearDown() override { platform::loadDriveMap(nullptr, "/"); }

  testkit::TempTree tree;
};

TEST_F(PathCompletion, DirectoriesOfTheMappedDrives) {
  static const struct {
    const char* word;
    std::vector<std::string> expected;
  } cases[] = {
      {"", {"C:", "D:"}},
      {"d", {"d:"}},
      {"C:\\us", {"C:\\Users\\", "C:\\usr\\"}},  // case ignored, host spelling
      {"c:\\USR\\", {"c:\\USR\\lib\\"}},         // the typed part kept
      {"C:\\", {"C:\\Users\\", "C:\\usr\\"}},    // no hidden, file or '\' name
      {"C:\\.c", {"C:\\.cache\\"}},
      {"C:\\usr\\..\\..\\us", {"C:\\usr\\..\\..\\Users\\", "C:\\usr\\..\\..\\usr\\"}},
      // Relative to the current directory of the current drive (D:\work).
      {".\\", {".\\src\\"}},
      {"..\\", {"..\\work\\"}},
      {"D:", {"D:\\", "D:src\\"}},
      {".", {".\\", "..\\"}},
      // Masks and missing drives complete nothing.
      {"C:\\*\\u", {}},
      {"E:\\", {}},
      {"us", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(texts(completeWord(c.word, {"/s1K-"})), c.expected) << c.word;
  }
  // After the name argument only switches are offered.
  EXPECT_EQ(completeWord("C:\\us", {"C:\\*.txt"}).size(), 0u);
  EXPECT_EQ(completeWord("", {"C:\\*.txt"}).size(), switchList().size());
}

}  // namespace
