// End-to-end tests of qry at home in the shells and on Debian: the
// completions of bash, zsh and fish (each driving the real shell), the
// installed tree, and the Debian package installed into a scratch root.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "tests/testkit/command_line.h"
#include "tests/testkit/fixture.h"
#include "tests/testkit/run_qry.h"

namespace {

using testkit::readFile;
using testkit::runQry;
using testkit::TempTree;

int shell(const std::string& command) { return std::system(command.c_str()); }

bool haveTool(const std::string& name) {
  return shell("command -v " + name + " >/dev/null 2>&1") == 0;
}

// The environment every shell here runs in: this build's qry first on PATH,
// drives mapped to the fixture, nothing of the user's.
std::string cleanEnv(const std::string& drives) {
  return "env -i HOME=/nonexistent TERM=dumb PATH='" QRY_BUILD_DIR
         ":/usr/bin:/bin' "
         "QRYDRIVES='" +
         drives + "' ";
}

class ShellsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.dir("c/usr/lib");
    tree.dir("c/var");
    drives = "C:=" + tree.path("c");
  }

  // Runs a script with a shell; its standard output.
  std::string runScript(const std::string& shellName, const std::string& text) {
    const std::string script = tree.file("script", text);
    const std::string out = tree.path("out");
    EXPECT_EQ(0, shell(cleanEnv(drives) + shellName + " '" + script + "' >'" + out + "' 2>&1"))
        << readFile(out);
    return readFile(out);
  }

  TempTree tree;
  std::string drives;
};

// bash hands the completion function the line and the cursor; COMPREPLY is
// what readline puts in place of the word's end (after its last ':' unless
// a quote is open), quoted for where it stands.
TEST_F(ShellsTest, BashCompletesSwitchesDrivesAndPaths) {
  static const struct {
    const char* line;
    const char* reply;  // COMPREPLY, one entry per line
  } cases[] = {
      {"qry 'C:\\us", "C:\\usr\\\n"},
      {"qry \"c:\\U", "c:\\\\usr\\\\\n"},
      {"qry C:\\\\u", "\\\\usr\\\\\n"},
      {"qry ''", "C:\n"},
      {"qry -S", "-S\n"},
      {"qry /r -z.ZIP,L", "-z.ZIP,LZH\n"},
      {"qry /$", "/\\$\n"},
      {"qry --vers", "--version\n"},
      {"qry --color=n", "never\n"},  // readline's word begins after the =
      {"qry '*.c' /qf",
       "/qf  -- quiet\n/qfm  -- show the meter\n/qfs  -- show the summary\n"
       "/qft  -- show the title\n"},
      // After the name argument no path is offered.
      {"qry '*.c' 'C:\\u", ""},
  };
  std::string script = "source '" QRY_SOURCE_DIR
                       "/scripts/qry.bash-completion'\n"
                       "complete -p qry\n";
  for (const auto& c : cases) {
    std::string line = c.line;
    std::string quoted;
    for (char ch : line) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    script += "COMP_LINE='" + quoted +
              "'; COMP_POINT=${#COMP_LINE}; _qry\n"
              "printf '%s\\n' \"${COMPREPLY[@]}\"; echo '--'\n";
  }
  const std::string out = runScript("bash", script);
  std::string expected = "complete -F _qry qry\n";
  for (const auto& c : cases) expected += std::string(c.reply) + (*c.reply ? "" : "\n") + "--\n";
  EXPECT_EQ(out, expected);
}

TEST_F(ShellsTest, FishListsEveryHelpSwitch) {
  if (!haveTool("fish")) GTEST_SKIP() << "fish is not installed";
  const std::string out =
      runScript("fish", "source '" QRY_SOURCE_DIR
                        "/scripts/qry.fish'\n"
                        "complete -C 'qry /'\necho ==\ncomplete -C \"qry 'C:\\\\us\"\n");
  const std::size_t split = out.find("==\n");
  ASSERT_NE(split, std::string::npos) << out;
  std::set<char> letters;
  std::size_t at = 0;
  while (at < split) {
    const std::size_t end = out.find('\n', at);
    // "/a<TAB>attributes": every switch with its description.
    EXPECT_EQ(out.compare(at, 1, "/"), 0) << out.substr(at, end - at);
    EXPECT_NE(out.find('\t', at), std::string::npos);
    letters.insert(out[at + 1]);
    at = end + 1;
  }
  EXPECT_EQ(letters, testkit::helpSwitchLetters(runQry({"--help"}).out));
  EXPECT_EQ(out.substr(split + 3), "C:\\usr\\\n");
}

// A real zsh on a pseudo-terminal: compinit finds _qry on fpath, and TAB
// completes a switch and a path on the fixture drive; print shows the line.
TEST_F(ShellsTest, ZshLoadsTheCompletionWithCompinit) {
  if (!haveTool("zsh")) GTEST_SKIP() << "zsh is not installed";
  testkit::RunOptions options;
  options.binary = "/usr/bin/zsh";
  if (!haveTool("/usr/bin/zsh")) options.binary = "/bin/zsh";
  options.env["PATH"] = QRY_BUILD_DIR ":/usr/bin:/bin";
  options.env["HOME"] = tree.root();
  options.env["QRYDRIVES"] = drives;
  options.workingDirectory = tree.root();
  testkit::PtySession zsh({"-f", "-i"}, options);
  const auto slow = std::chrono::seconds(60);
  zsh.send("bindkey -e; PS1='> '; fpath=('" QRY_SOURCE_DIR
           "/scripts' $fpath); "
           "autoload -Uz compinit && compinit -u -D && print comp''init-ok\n");
  ASSERT_TRUE(zsh.expect("compinit-ok", slow)) << zsh.screen();
  // Each completed line, prefixed with print at its start, is echoed back.
  zsh.send("qry --vers\t");
  zsh.send("\x01print -r -- \n");
  EXPECT_TRUE(zsh.expect("\nqry --version\r", slow)) << zsh.screen();
  zsh.send("qry 'C:\\us\t");
  zsh.send("'\x01print -r -- \n");
  EXPECT_TRUE(zsh.expect("\nqry C:\\usr\\\r", slow)) << zsh.screen();
  zsh.send("exit\n");
  zsh.wait();
}

// cmake --install puts the five files where the shells and man look; the
// Debian package holds them (zsh's where Debian's zsh looks), depends on
// what the program links, recommends the archivers, and runs from a scratch
// root with the version --version prints.
TEST(InstallTest, InstalledTreeAndDebianPackage) {
  if (!haveTool("cmake")) GTEST_SKIP() << "cmake is not installed";
  TempTree tree;
  const std::string prefix = tree.path("prefix");
  ASSERT_EQ(
      0, shell("cmake --install '" QRY_BUILD_DIR "' --strip --prefix '" + prefix + "' >/dev/null"));
  for (const char* file :
       {"bin/qry", "share/man/man1/qry.1", "share/bash-completion/completions/qry",
        "share/zsh/site-functions/_qry", "share/fish/vendor_completions.d/qry.fish"}) {
    struct stat info {};
    EXPECT_EQ(stat((prefix + "/" + file).c_str(), &info), 0) << file;
  }
  // Stripped: smaller than the program built, and still runs.
  struct stat built {
  }, installed{};
  ASSERT_EQ(stat(QRY_BUILD_DIR "/qry", &built), 0);
  ASSERT_EQ(stat((prefix + "/bin/qry").c_str(), &installed), 0);
  EXPECT_LT(installed.st_size, built.st_size);
  const std::string version = runQry({"--version"}).out;
  testkit::RunOptions fromPrefix;
  fromPrefix.binary = prefix + "/bin/qry";
  EXPECT_EQ(runQry({"--version"}, fromPrefix).out, version);

  if (!haveTool("cpack") || !haveTool("dpkg-deb") || !haveTool("dpkg-shlibdeps"))
    GTEST_SKIP() << "cpack, dpkg-deb or dpkg-shlibdeps (dpkg-dev) is not installed";
  const std::string packages = tree.path("packages");
  ASSERT_EQ(0, shell("cpack -G DEB --config '" QRY_BUILD_DIR "/CPackConfig.cmake' -B '" + packages +
                     "' >'" + tree.path("cpack.log") + "' 2>&1"))
      << readFile(tree.path("cpack.log"));
  // "Scoutrel 2.02\n": the package is qry_2.02_<arch>.deb.
  std::string number = version.substr(version.find(' ') + 1);
  if (!number.empty() && number.back() == '\n') number.pop_back();
  const std::string deb = "'" + packages + "'/qry_" + number + "_*.deb";
  const std::string info = tree.path("info");
  ASSERT_EQ(0, shell("dpkg-deb -f " + deb + " Package Version Depends Recommends >'" + info + "'"))
      << deb;
  const std::string fields = readFile(info);
  EXPECT_NE(fields.find("Package: qry\n"), std::string::npos) << fields;
  EXPECT_NE(fields.find("Version: " + number + "\n"), std::string::npos) << fields;
  // Depends lists what the program links, in the order dpkg-shlibdeps
  // sorts it (a sanitizer build adds its runtime).
  const std::size_t depends = fields.find("Depends: ");
  ASSERT_NE(depends, std::string::npos) << fields;
  const std::string dependsLine = fields.substr(depends, fields.find('\n', depends) - depends);
  EXPECT_NE(dependsLine.find("libc6 (>="), std::string::npos) << fields;
  EXPECT_NE(dependsLine.find("libstdc++6"), std::string::npos) << fields;
  EXPECT_NE(fields.find("Recommends: unar"), std::string::npos) << fields;

  const std::string root = tree.path("root");
  ASSERT_EQ(0, shell("dpkg-deb -x " + deb + " '" + root + "'"));
  for (const char* file :
       {"usr/bin/qry", "usr/share/man/man1/qry.1", "usr/share/bash-completion/completions/qry",
        "usr/share/zsh/vendor-completions/_qry", "usr/share/fish/vendor_completions.d/qry.fish"}) {
    struct stat st {};
    EXPECT_EQ(stat((root + "/" + file).c_str(), &st), 0) << file;
  }
  testkit::RunOptions fromPackage;
  fromPackage.binary = root + "/usr/bin/qry";
  auto r = runQry({"--version"}, fromPackage);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, version);
}

}  // namespace
