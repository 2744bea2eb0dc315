/*
 * Tests the command builder and the per-item command flow. The first tests compare built command
 * lines with expected text: field codes, host paths, and values quoted to suit where they land.
 * Another test runs each built line through the interpreter with hostile names, and requires the
 * output to hold exactly the name and no MARK file to appear. executeForItem reads keys, changes
 * the directory and sets run state, so its tests each run in a child process with a scripted
 * keyboard, and the captured output is checked afterwards.
 */
#include "exec/file_command.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cmdline/settings.h"
#include "driver/run_state.h"
#include "exec/command_runner.h"
#include "platform/attributes.h"
#include "platform/child_testutil.h"
#include "platform/console_io.h"
#include "platform/drives.h"
#include "platform/environment.h"
#include "platform/file_system.h"
#include "platform/keyboard.h"
#include "tests/testkit/fixture.h"

namespace {

using childtest::Child;
using childtest::Report;
using testkit::readFile;
using testkit::TempTree;

// Fixed size, date, time and archive attribute give %s, %d, %t and %a the known texts "12345",
// "1-1-92", "23:59:00" and "---A" that the first table expects.
FoundItem makeItem(const std::string& directoryPath, const std::string& name) {
  FoundItem item;
  item.directoryPath = LumString(directoryPath);
  item.name = name;
  item.size = 12345;
  item.date = FoundItem::packDate(1992, 1, 1);
  item.time = FoundItem::packTime(23, 59, 0);
  item.attributes = platform::kAttrArchive;
  return item;
}

// The search resumes one character past each match's start, so overlapping matches count: "aaa"
// holds "aa" twice.
std::size_t countOf(const std::string& text, const std::string& needle) {
  std::size_t n = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
    ++n;
  return n;
}

// C: is the fixture tree; the home directory is C:\HOME\.
class FileCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetSettings();
    resetRunState();
    platform::loadDriveMap(("C=" + tree.root()).c_str(), tree.root());
    root = platform::driveHostRoot('C');
    runState().homeDirectory = LumString("C:\\HOME\\");
  }
  void TearDown() override {
    platform::loadDriveMap(nullptr, tree.root());
    resetRunState();
    resetSettings();
  }

  std::string build(const char* commandTemplate, const FoundItem& item) {
    return buildCommand(LumString(commandTemplate), item).str();
  }

  TempTree tree;
  std::string root;
};

TEST_F(FileCommandTest, TemplateCodesGiveFieldsAndHostPaths) {
  const FoundItem item = makeItem("C:\\DIRPATH\\", "FILENAME.EXT");
  static const struct {
    const char* commandTemplate;
    const char* expected;  // "@" stands for the host root of C:
  } cases[] = {
      {"ren %p\\%n %f.new", "ren @/DIRPATH/FILENAME.EXT FILENAME.new"},
      {"ren%_%p\\%n%_%f.new", "ren @/DIRPATH/FILENAME.EXT FILENAME.new"},
      {"%P\\%N", "@/DIRPATH/FILENAME.EXT"},
      {"%r\\%n", "@/DIRPATH/FILENAME.EXT"},
      {"%p", "@/DIRPATH"},
      {"%p\\sub\\%n", "@/DIRPATH/sub\\FILENAME.EXT"},  // only right after the code
      {"%h\\x %.\\y", "@/HOME/x @/HOME/y"},
      {"%:%; %s %d %t %a", "C:C 12345 1-1-92 23:59:00 ---A"},
      {"%f%e|%E|%z|%c|", "FILENAME.EXT|.EXT|||"},
      {"100%% %0 %9", "100% %0 %9"},
      {"%'%n%'", "\"FILENAME.EXT\""},
      {"a%\\b", "a\\b"},
      {"run %n%", "run FILENAME.EXT"},
      {"%", ""},
  };
  // The '@' placeholders are swapped for root before comparing, because the tree's host path
  // differs on each run.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.commandTemplate);
    std::string expected = c.expected;
    for (std::size_t at = expected.find('@'); at != std::string::npos; at = expected.find('@'))
      expected.replace(at, 1, root);
    EXPECT_EQ(build(c.commandTemplate, item), expected);
  }
}

TEST_F(FileCommandTest, RootsAndQuotedPlaces) {
  // The item directory "C:\" yields root without a trailing slash, so the backslash after %p adds
  // exactly one '/'.
  EXPECT_EQ(build("%p\\%n", makeItem("C:\\", "A.TXT")), root + "/A.TXT");
  EXPECT_EQ(build("%p|%r", makeItem("C:\\", "A.TXT")), root + "|" + root);
  // The space makes the place value need quoting; the '/' from the backslash is then written after
  // the closing quote, outside it.
  EXPECT_EQ(build("%p\\%n", makeItem("C:\\MY DIR\\", "A.TXT")), "'" + root + "/MY DIR'/A.TXT");
  settings().directoriesMode = true;
  // In directories mode %a is "<DIR>"; '<' and '>' are not among the inert characters, so the
  // value is quoted.
  EXPECT_EQ(build("%a", makeItem("C:\\", "SUB")), "'<DIR>'");
  // The host root itself: no doubled slash.
  platform::loadDriveMap("C=/", tree.root());
  // With C: mapped to "/", the place is "/" itself, so no second slash is added after it.
  EXPECT_EQ(build("%p\\%n", makeItem("C:\\", "A.TXT")), "/A.TXT");
  EXPECT_EQ(build("%p", makeItem("C:\\", "A.TXT")), "/");
}

// A '$' or '\' right before a value is kept from acting on it: "$%n" gets an empty "" between the
// dollar and the quoted name. "C:\%n" leaves the escaped first letter bare. Inside a comment a
// newline becomes a space, so the comment stays on its line.
TEST_F(FileCommandTest, ValuesAreQuotedForWhereTheyLand) {
  static const struct {
    const char* commandTemplate;
    const char* name;
    const char* expected;
  } cases[] = {
      {"x %n", "safe_@%+=:,.-Name1", "x safe_@%+=:,.-Name1"},
      {"x %n", "a b", "x 'a b'"},
      {"x %n", "it's", "x 'it'\\''s'"},
      {"x %f", "$(rm x).txt", "x '$(rm x)'"},
      {"x '%n'", "it's", "x 'it'\\''s'"},
      {"x %'%n%'", "a\"$`\\b c", "x \"a\\\"\\$\\`\\\\b c\""},
      {"x C:\\%n", "a b", "x C:\\a' b'"},
      {"x $%n", "a b", "x $\"\"'a b'"},
      {"x `echo %n`", "a`b", "x `echo 'a\\`b'`"},
      {"x # %n", "a\nb", "x # a b"},
  };
  // The name is left empty here because each case below sets its own.
  const FoundItem base = makeItem("C:\\", "");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.commandTemplate + std::string(" / ") + c.name);
    FoundItem item = base;
    item.name = c.name;
    EXPECT_EQ(build(c.commandTemplate, item), c.expected);
  }
}

// Every hostile name, in every kind of place a template can put it, is
// read back by the shell as exactly the name, and nothing else runs.
TEST_F(FileCommandTest, TheShellReadsBackExactlyTheName) {
  // Each name mixes quotes, substitutions, backslashes, separators or a newline that would run
  // "touch MARK" if the shell read it as syntax.
  static const char* const names[] = {
      "plain.txt",      "a b",           "it's",           "x;touch MARK",   "$(touch MARK)",
      "`touch MARK`",   "a\\",           "\\",             "a\"b",           "x\ntouch MARK #",
      "'$(touch MARK)'", "\"$(touch MARK)\"", "\\`touch MARK\\`", "-n",      "*",
      "~",              "$HOME",         "a'b\"c$d`e\\f",  "(touch MARK)",   "{touch,MARK}",
      "#x",             "\\$(touch MARK)", "\ttab",        "x'",             "'",
      "\"",             "$",             "`",              "x&&touch MARK",  "a|touch MARK",
  };
  static const struct {
    const char* commandTemplate;
    // Rows with nullptr only check the exit code and the absence of MARK. There the template's own
    // $(...), a '$' before the name, or a comment alters the output on purpose.
    const char* expected;  // "@" is the name, "#" the item's host directory; nullptr: no check
  } templates[] = {
      {"printf '<%%s>\\n' %n > out", "<@>\n"},
      {"printf '<%%s>\\n' '%n' > out", "<@>\n"},
      {"printf '<%%s>\\n' %'%n%' > out", "<@>\n"},
      {"printf '<%%s>\\n' %'$(printf %%s %n)%' > out", "<@>\n"},
      {"printf '<%%s>\\n' $(printf %%s %'%n%') > out", nullptr},  // split by the user's $()
      {"printf '<%%s>\\n' %'`printf %%s %n`%' > out", "<@>\n"},
      {"printf '<%%s>\\n' X\\%n > out", "<X@>\n"},
      {"printf '<%%s>\\n' %'\\%n%' > out", "<@>\n"},
      {"printf '<%%s>\\n' %p\\%n > out", "<#/@>\n"},
      {"printf '<%%s>\\n' %'%p\\%n%' > out", "<#/@>\n"},
      {"printf '<%%s>\\n' $%n > out", nullptr},
      {"printf '<%%s>\\n' %'$%n%' > out", nullptr},
      {"true # %n", nullptr},
  };
  // The commands run in root/run, so the relative "out" and "MARK" files land in the directory
  // this loop inspects.
  tree.dir("run");
  const std::string run = root + "/run";
  const std::string saved = platform::hostWorkingDirectory();
  platform::changeHostDirectory(run);
  resetInterpreter();
  for (const auto& t : templates) {
    for (const char* name : names) {
      SCOPED_TRACE(std::string(t.commandTemplate) + " / " + name);
      FoundItem item = makeItem("C:\\run\\", name);
      const LumString command = buildCommand(LumString(t.commandTemplate), item);
      SCOPED_TRACE(command.str());
      // Removing out first keeps output left by an earlier case from passing for this one.
      platform::removeTree(run + "/out");
      EXPECT_EQ(runCommandLine(command), 0);
      if (t.expected != nullptr) {
        std::string expected;
        // '@' becomes the raw name and '#' the run directory's host path, as the printf template
        // writes them.
        for (const char* p = t.expected; *p; ++p) {
          if (*p == '@') {
            expected += name;
          } else if (*p == '#') {
            expected += run;
          } else {
            expected += *p;
          }
        }
        EXPECT_EQ(readFile(run + "/out"), expected);
      }
      // Removing MARK even after the check keeps one failing case from failing every later one.
      EXPECT_FALSE(platform::pathExists(run + "/MARK"));
      platform::removeTree(run + "/MARK");
    }
  }
  platform::changeHostDirectory(saved);
}

// PROMPT is saved and put back, or unset, afterwards. An unset and an empty previous value both
// fall back to "$p$g".
TEST(ShellPrompt, NamesTheProgramBeforeThePreviousPrompt) {
  const std::optional<std::string> saved = platform::getEnv("PROMPT");
  static const struct {
    const char* previous;  // nullptr: unset
    const char* expected;
  } cases[] = {
      {nullptr, "[QRY] $p$g"},
      {"", "[QRY] $p$g"},
      {"$n$g", "[QRY] $n$g"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.previous ? c.previous : "(unset)");
    if (c.previous) {
      platform::setEnv("PROMPT", c.previous);
    } else {
      platform::unsetEnv("PROMPT");
    }
    setShellPrompt(LumString("QRY"));
    EXPECT_EQ(platform::getEnv("PROMPT").value_or("(unset)"), c.expected);
  }
  if (saved) {
    platform::setEnv("PROMPT", *saved);
  } else {
    platform::unsetEnv("PROMPT");
  }
}

// executeForItem reads keys, writes to the standard streams, changes the
// current directory and the run state: each case runs in a child process
// with a scripted keyboard and its output captured.
class ExecuteForItemTest : public ::testing::Test {
 protected:
  // log sits in the tree, outside the child, so the parent can read what each command appended
  // after the child ends.
  void SetUp() override {
    tree.dir("one");
    tree.dir("two");
    tree.dir("work");
    log = tree.path("log");
  }

  // Runs body in a child whose C: is the tree and whose current directory
  // is C:\work; settings are fresh, the layout packed ("P\N"), and the
  // template logs the item's name and the directory the command ran in.
  std::string inChild(const std::function<void(Report&)>& body, int* exitCode = nullptr) {
    // COMSPEC and SHELL are unset so the tests do not depend on the caller's environment. The
    // final check requires the child to be back in C:\work whatever the commands did.
    Child child([&](Report& report) {
      platform::unsetEnv("COMSPEC");
      platform::unsetEnv("SHELL");
      platform::changeHostDirectory(tree.path("work"));
      platform::loadDriveMap(("C=" + tree.root()).c_str(), tree.path("work"));
      resetSettings();
      resetRunState();
      Settings& s = settings();
      s.executeCommands = true;
      s.formatType = 'P';
      s.formatString = LumString("P\\N");
      s.commandTemplate = LumString("echo %n $(pwd) >> " + log);
      body(report);
      CHILD_CHECK(report, platform::hostWorkingDirectory() == tree.path("work"));
      platform::flushOut();
    });
    // A nonzero exit code or any failed CHILD_CHECK, which lands in the report, fails the parent
    // test.
    int code = child.wait(10000);
    if (exitCode != nullptr) *exitCode = code;
    EXPECT_EQ(code, 0);
    EXPECT_EQ(child.report(), "");
    return child.output();
  }

  TempTree tree;
  std::string log;
};

// Five items and keys "ynxa" interact as follows. i1 'y' runs, i2 'n' skips, and i3 'x' also
// skips. i4 'a' runs and clears confirmCommands, and i5 then runs unasked. The expected counts
// follow: four keys, four prompts, one "Executing:", and a log holding i1, i4 and i5.
TEST_F(ExecuteForItemTest, YesNoAndAllAnswers) {
  std::string out = inChild([&](Report& report) {
    platform::ScriptedKeyboard keys(std::string("ynxa"));
    platform::setKeyboard(&keys);
    const char* const dirs[] = {"one", "two", "one", "two", "one"};
    for (int i = 0; i < 5; ++i)
      executeForItem(makeItem(std::string("C:\\") + dirs[i] + "\\", "i" + std::to_string(i + 1)));
    CHILD_CHECK(report, keys.consumed() == 4);
    CHILD_CHECK(report, !settings().confirmCommands);
    CHILD_CHECK(report, !runState().aborted);
  });
  const std::string one = tree.path("one");
  const std::string two = tree.path("two");
  EXPECT_EQ(readFile(log), "i1 " + one + "\ni4 " + two + "\ni5 " + one + "\n");
  EXPECT_EQ(countOf(out, "\nExecute \"echo i"), 4u) << out;
  EXPECT_NE(out.find("\nExecute \"echo i1 $(pwd) >> " + log + "\"?\nC:\\one\\i1\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(countOf(out, "Press: <Y>es; <N>o; <A>ll w/o Confirm; <S>hell to DOS; <ESC> quit\n"),
            4u);
  EXPECT_EQ(countOf(out, "\nExecuting: "), 1u);
  EXPECT_NE(out.find("\nExecuting: echo i5 $(pwd) >> " + log + "\n"), std::string::npos) << out;
}

// <ESC> sets the quit request only when quitKeyAllowed is set; an empty keyboard answers <ESC>
// too. No command runs in any case, so the log never appears.
TEST_F(ExecuteForItemTest, EscapeIsTheQuitRequest) {
  static const struct {
    bool quitKeyAllowed;
    bool keyboard;  // false: no keyboard at all, every wait answers <ESC>
    bool aborted;
  } cases[] = {{true, true, true}, {true, false, true}, {false, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.quitKeyAllowed);
    SCOPED_TRACE(c.keyboard);
    std::string out = inChild([&](Report& report) {
      platform::ScriptedKeyboard keys(c.keyboard ? std::vector<int>{27} : std::vector<int>{});
      platform::setKeyboard(&keys);
      settings().quitKeyAllowed = c.quitKeyAllowed;
      executeForItem(makeItem("C:\\one\\", "esc"));
      CHILD_CHECK(report, runState().aborted == c.aborted);
      CHILD_CHECK(report, runState().stopDrive == c.aborted);
    });
    EXPECT_FALSE(platform::pathExists(log));
    EXPECT_EQ(out.find("<ESC> quit") != std::string::npos, c.quitKeyAllowed) << out;
  }
}

// The user shell logs its directory and PROMPT; 's' runs it in the item's directory and asks the
// same question again, and 'y' then runs the command, hence two "Execute" lines.
TEST_F(ExecuteForItemTest, ShellThenTheSameItemAgain) {
  tree.file("usershell", "#!/bin/sh\necho \"shell $(pwd) $PROMPT\" >> " + log + "\n");
  tree.setMode("usershell", 0755);
  std::string out = inChild([&](Report& report) {
    platform::setEnv("SHELL", tree.path("usershell"));
    platform::unsetEnv("PROMPT");
    setShellPrompt(LumString("QRY"));
    platform::ScriptedKeyboard keys(std::string("sy"));
    platform::setKeyboard(&keys);
    executeForItem(makeItem("C:\\two\\", "again"));
    CHILD_CHECK(report, keys.consumed() == 2);
  });
  const std::string two = tree.path("two");
  EXPECT_EQ(readFile(log), "shell " + two + " [QRY] $p$g\nagain " + two + "\n");
  EXPECT_EQ(countOf(out, "\nTo return to SCOUTREL type 'exit' then press <ENTER>.\n"), 1u) << out;
  EXPECT_EQ(countOf(out, "\nExecute \"echo again"), 2u) << out;
}

// The first command's exit 3 gives no error line, and its "cd /" does not move the child, as
// inChild checks. The second cannot start because COMSPEC and the fallback both name missing
// files. With beepError set its error line follows a bell.
TEST_F(ExecuteForItemTest, FailuresAreReportedAndTheDirectoryComesBack) {
  std::string out = inChild([&](Report&) {
    settings().confirmCommands = false;
    settings().beepError = true;
    // The command's own failure is not reported.
    settings().commandTemplate = LumString("cd / && exit 3");
    executeForItem(makeItem("C:\\one\\", "fails"));
    // A command that cannot be run at all is.
    platform::setEnv("COMSPEC", tree.path("nothing"));
    setFallbackInterpreter(LumString(tree.path("nosh")));
    settings().showExecuting = false;
    executeForItem(makeItem("C:\\two\\", "cannot"));
  });
  EXPECT_EQ(out,
            "\nExecuting: cd / && exit 3\n\n"
            "\a\nERROR! Command execution problem.\n\n");
}

}  // namespace
