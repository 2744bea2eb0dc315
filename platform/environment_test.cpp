/*
 * Checks the environment wrappers and programPathFromArgv. ScopedEnv sets or unsets one variable
 * and, in its destructor, puts back the old value or the unset state, so the test variable and
 * PATH do not carry over to other tests. The argv test changes into a fixture tree so that
 * relative names resolve there, and changes back at the end.
 */
#include "platform/environment.h"

#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "tests/testkit/fixture.h"

namespace platform {
namespace {

// Sets a variable for one test and puts the old value back afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<std::string>& value)
      : name_(name), old_(getEnv(name)) {
    if (value)
      setEnv(name, *value);
    else
      unsetEnv(name);
  }
  ~ScopedEnv() {
    if (old_)
      setEnv(name_, *old_);
    else
      unsetEnv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(Environment, UnsetEmptyAndSetAreDistinct) {
  ScopedEnv clear("QRYTEST_VALUE", std::nullopt);
  EXPECT_EQ(std::nullopt, getEnv("QRYTEST_VALUE"));
  setEnv("QRYTEST_VALUE", "");
  EXPECT_EQ(std::optional<std::string>(""), getEnv("QRYTEST_VALUE"));
  setEnv("QRYTEST_VALUE", "/s /$a b");
  EXPECT_EQ(std::optional<std::string>("/s /$a b"), getEnv("QRYTEST_VALUE"));
  unsetEnv("QRYTEST_VALUE");
  EXPECT_EQ(std::nullopt, getEnv("QRYTEST_VALUE"));
}

TEST(Environment, ProgramPathFromArgv) {
  testkit::TempTree tree;
  std::string bin = tree.dir("bin");
  tree.file("bin/qry", "#!/bin/sh\n");
  tree.setMode("bin/qry", 0755);
  tree.file("other/qry", "not executable");
  tree.file("other/ff", "#!/bin/sh\n");
  tree.setMode("other/ff", 0644);
  tree.dir("dirs/qry");
  std::string cwd = tree.path("");
  std::string savedCwd(4096, '\0');
  ASSERT_NE(nullptr, getcwd(savedCwd.data(), savedCwd.size()));
  ASSERT_EQ(0, chdir(cwd.c_str()));
  // The order matters: a directory named qry comes first, then a missing directory, then one
  // holding a non-executable qry and ff, and bin last. Only bin/qry is an executable regular file,
  // so "qry" resolves there, while "ff" falls back to the name as given.
  ScopedEnv path("PATH", tree.path("dirs") + ":/nonexistent:" + tree.path("other") + ":" + bin);

  static const struct {
    const char* argv0;
    std::string expected;  // "@" stands for the tree's root
  } cases[] = {
      {nullptr, ""},
      {"", ""},
      {"/usr/local/bin/qry", "/usr/local/bin/qry"},
      {"bin/qry", "@/bin/qry"},
      {"./bin/qry", "@/bin/qry"},
      {"qry", "@/bin/qry"},  // the directory and the plain file are passed over
      {"ff", "ff"},          // found only without execute permission
      {"missing", "missing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argv0 ? c.argv0 : "(null)");
    std::string expected = c.expected;
    // Expectations starting with "@" are rewritten with the tree root, which the test made the
    // working directory.
    if (!expected.empty() && expected[0] == '@') expected = cwd + expected.substr(1);
    EXPECT_EQ(expected, programPathFromArgv(c.argv0));
  }
  ASSERT_EQ(0, chdir(savedCwd.c_str()));
}

}  // namespace
}  // namespace platform
