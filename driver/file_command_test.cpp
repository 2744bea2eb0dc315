#include "driver/file_command.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "core/run_state.h"
#include "core/settings.h"
#include "driver/directory_search.h"
#include "driver/key_check.h"
#include "exec/command_runner.h"
#include "filters/search_criteria.h"
#include "output/found_line.h"
#include "output/meter.h"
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

FoundItem makeItem(const std::string& directoryPath, const std::string& name) {
  FoundItem item;
  item.directoryPath = directoryPath;
  item.name = name;
  item.size = 12345;
  item.date = FoundItem::packDate(1992, 1, 1);
  item.time = FoundItem::packTime(23, 59, 0);
  item.attributes = platform::kAttrArchive;
  return item;
}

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
    platform::loadDriveMap(("C=" + tree.root()).c_str(), tree.root());
    root = platform::driveHostRoot('C');
    state.homeDirectory = "C:\\HOME\\";
  }
  void TearDown() override { platform::loadDriveMap(nullptr, tree.root()); }

  // The command as the echo shows it.
  std::string build(const char* commandTemplate, const FoundItem& item) {
    return buildCommand(commandTemplate, item, lines).shown;
  }

  Settings settings;
  RunState state;
  FoundLines lines{settings, state};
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
      {"x %:%; %s %d %t %a", "x C:C 12345 1-1-92 23:59:00 ---A"},
      {"x %f%e|%E|%z|%c|", "x FILENAME.EXT|./.EXT|||"},  // a command word
      {"100%% %0 %9", "100% %0 %9"},
      {"x %'%n%'", "x \"FILENAME.EXT\""},
      {"a%\\b", "a\\b"},
      {"run %n%", "run FILENAME.EXT"},
      {"%", ""},
      // The found file as the program is run by a path to it.
      {"%N", "./FILENAME.EXT"},
      {"%f%e -x", "./FILENAME.EXT -x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.commandTemplate);
    std::string expected = c.expected;
    for (std::size_t at = expected.find('@'); at != std::string::npos; at = expected.find('@'))
      expected.replace(at, 1, root);
    EXPECT_EQ(build(c.commandTemplate, item), expected);
  }
  // Roots: no doubled slash; control bytes are shown as '?'.
  platform::loadDriveMap("C=/", tree.root());
  EXPECT_EQ(build("%p\\%n", makeItem("C:\\", "A.TXT")), "/A.TXT");
  EXPECT_EQ(build("x %p", makeItem("C:\\", "A.TXT")), "x /");
  EXPECT_EQ(build("x %n", makeItem("C:\\", "a\nb\x1b")), "x a?b?");
}

// What the shell gets: a reference to QRY_<n> in the form the place needs,
// never the value itself, or an error.
TEST_F(FileCommandTest, ReferencesForWhereTheyLand) {
  static const struct {
    const char* commandTemplate;
    const char* name;
    const char* text;  // nullptr: the item is refused
  } cases[] = {
      {"x %n", "a b", "x \"${QRY_1}\""},
      {"x %'a%nb%'", "a b", "x \"a${QRY_1}b\""},
      {"x C:\\%n", "a b", "x C:\\\n\"${QRY_1}\""},
      {"x $%n", "a b", "x \\$\"${QRY_1}\""},
      {"x %'$%n%'", "a b", "x \"\\$${QRY_1}\""},
      {"x '$%n'", "a", "x '$'\"${QRY_1}\"''"},
      {"x `echo $%n`", "a", "x `echo \\\\\\$\"\\${QRY_1}\"`"},
      {"x $(echo %n)", "a", "x $(echo \"${QRY_1}\")"},
      {"x # %n", "a\nb", "x # \"${QRY_1}\""},
      {"x $((1))#%n", "a", "x $((1))#\"${QRY_1}\""},
      {"x ${X:- #%n}", "a", "x ${X:- #\"${QRY_1}\"}"},
      {"x %'${X:-%n}%'", "a", "x \"${X:-${QRY_1}}\""},
      {"x %p\\%n", "a", "x \"${QRY_1}\"/\"${QRY_2}\""},
      // Inside '...' the quote is closed and opened again around it.
      {"x '%n'", "a b$(x)", "x ''\"${QRY_1}\"''"},
      {"x 'a %n b'", "it's", "x 'a '\"${QRY_1}\"' b'"},
      {"x '%n'", "a\nb", "x ''\"${QRY_1}\"''"},
      {"x $'a\\'%n'", "it's", "x $'a\\''\"${QRY_1}\"$''"},
      // Arithmetic takes digits only.
      {"x $((%s+1))", "a", "x $((${QRY_1}+1))"},
      {"x $((%n+1))", "a", nullptr},
      {"((%n))", "a", nullptr},
      {"x $[%n]", "a", nullptr},
      {"x ${y:%n}", "a", nullptr},
      {"x ${y:1:%n}", "a", nullptr},
      {"a[%n]=1", "a", nullptr},
      {"x ${a[%n]}", "a", nullptr},
      {"x %'${a[%s]}%'", "a", "x \"${a[${QRY_1}]}\""},
      {"x ${a:-[%n]}", "a", "x ${a:-[\"${QRY_1}\"]}"},
      // Here-documents: a reference in a body that expands; none can stand
      // in a literal one.
      {"cat <<E\n%n\nE\n%n", "a", "cat <<E\n${QRY_1}\nE\n./\"${QRY_2}\""},
      {"cat <<-'E' | cat <<F\n\t%n\n\tE\n%n\nF", "a", nullptr},
      {"cat <<'E'\n%n\nE", "a", nullptr},
      {"x `cat <<'E'\n%n\nE`", "a", nullptr},
      {"cat <<E\n$(echo %n)\nE", "a", nullptr},
      {"x >&%n", "log.txt", "x >&\"${QRY_1}\""},
      {"x >& %'%n%'", "$(x)", nullptr},
      {"x 2>&1 %n", "$(x)", "x 2>&1 \"${QRY_1}\""},
      // A command word runs the found file, never a program along PATH.
      {"%n --help", "$(x)", "./\"${QRY_1}\" --help"},
      {"x; %n", "ls", "x; ./\"${QRY_1}\""},
      {"X=1 %'%n%'", "ls", "X=1 \"./${QRY_1}\""},
      {"'%n'", "ls", "''\"./${QRY_1}\"''"},
      {"%p\\%n", "ls", "\"${QRY_1}\"/\"${QRY_2}\""},
      {"my%n", "sql", nullptr},
      {"X=%n y", "a", "X=\"${QRY_1}\" y"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.commandTemplate + std::string(" / ") + c.name);
    const BuiltCommand built = buildCommand(c.commandTemplate, makeItem("C:\\", c.name), lines);
    if (c.text == nullptr) {
      EXPECT_NE(built.error, "");
      continue;
    }
    EXPECT_EQ(built.error, "");
    EXPECT_EQ(built.text, c.text);
    // Every value goes out of band, and only there.
    ASSERT_FALSE(built.variables.empty());
    EXPECT_EQ(
        built.variables.back(),
        "QRY_" + std::to_string(built.variables.size()) + "=" +
            (std::string(c.commandTemplate).find("%s") != std::string::npos ? "12345" : c.name));
    if (std::string(c.name).size() > 1) {
      EXPECT_EQ(built.text.find(c.name), std::string::npos);
    }
  }
}

// Whatever the template, the value itself never enters the command text:
// random templates from the shell's quoting, substitution and here-document
// pieces, each with a name that is shell code, in many thousand shapes.
TEST_F(FileCommandTest, NoTemplateWritesTheValueIn) {
  static const char* const pieces[] = {
      "%n",
      "%n",
      "%f",
      "%e",
      "%p\\",
      "%'",
      "'",
      "\"",
      "$(",
      ")",
      "`",
      "\\`",
      "${X:-",
      "}",
      "#",
      " ",
      "$",
      "\\",
      "\\\n",
      "<<E\n",
      "<<'E'\n",
      "<<-E\n",
      "<< -E\n",
      "\nE\n",
      "\n-E\n",
      "\tE\n",
      "\n",
      ";",
      ";;",
      "|",
      "&&",
      "(",
      "((",
      "))",
      "$((",
      "$[",
      "]",
      "${x:",
      "a[",
      "]=1",
      "$'",
      "\\'",
      "case a in a) ",
      "esac",
      ">&",
      "2>&1",
      "x=",
      "echo ",
  };
  const std::string name = "Zq';touch MARK;`touch MARK`$(touch MARK)\n";
  const FoundItem item = makeItem("C:\\", name);
  std::uint32_t seed = 24;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (int round = 0; round < 20000; ++round) {
    std::string commandTemplate;
    const int n = 1 + static_cast<int>(next() % 14);
    for (int i = 0; i < n; ++i) commandTemplate += pieces[next() % std::size(pieces)];
    SCOPED_TRACE(commandTemplate);
    const BuiltCommand built = buildCommand(commandTemplate, item, lines);
    ASSERT_EQ(built.text.find("touch MARK"), std::string::npos) << built.text;
    ASSERT_EQ(built.text.find("Zq"), std::string::npos) << built.text;
  }
}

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
    setShellPrompt("QRY");
    EXPECT_EQ(platform::getEnv("PROMPT").value_or("(unset)"), c.expected);
  }
  if (saved) {
    platform::setEnv("PROMPT", *saved);
  } else {
    platform::unsetEnv("PROMPT");
  }
}

class NoReceiver : public SearchReceiver {
 public:
  WalkAnswer onEvent(WalkEvent, FoundItem&) override { return WalkAnswer::kContinue; }
  WalkAnswer onFound(FoundItem&) override { return WalkAnswer::kContinue; }
};

// The parts a FileCommand works with, wired as the Application wires them.
struct CommandRun {
  Settings settings;
  SearchFlags flags;
  RunState state;
  SearchCriteria criteria;
  NoReceiver receiver;
  DirectorySearch search{criteria, receiver, flags};
  Meter meter{settings};
  FoundLines lines{settings, state};
  KeyCheck keys{settings, state, search, meter};
  CommandRunner runner;
  FileCommand command{settings, state, lines, keys, meter, runner};
};

// executeFor reads keys, writes to the standard streams, changes the
// current directory and the run state: each case runs in a child process
// with a scripted keyboard and its output captured.
class ExecuteForItemTest : public ::testing::Test {
 protected:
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
    Child child([&](Report& report) {
      platform::unsetEnv("COMSPEC");
      platform::unsetEnv("SHELL");
      platform::changeHostDirectory(tree.path("work"));
      platform::loadDriveMap(("C=" + tree.root()).c_str(), tree.path("work"));
      run = std::make_unique<CommandRun>();
      Settings& s = run->settings;
      s.executeCommands = true;
      s.formatType = 'P';
      s.formatString = "P\\N";
      s.commandTemplate = "echo %n $(pwd) >> " + log;
      body(report);
      CHILD_CHECK(report, platform::hostWorkingDirectory() == tree.path("work"));
      platform::flushOut();
    });
    int code = child.wait(10000);
    if (exitCode != nullptr) *exitCode = code;
    EXPECT_EQ(code, 0);
    EXPECT_EQ(child.report(), "");
    return child.output();
  }

  TempTree tree;
  std::string log;
  std::unique_ptr<CommandRun> run;  // made fresh in each child
};

TEST_F(ExecuteForItemTest, YesNoAndAllAnswers) {
  std::string out = inChild([&](Report& report) {
    platform::ScriptedKeyboard keys(std::string("ynxa"));
    platform::setKeyboard(&keys);
    const char* const dirs[] = {"one", "two", "one", "two", "one"};
    for (int i = 0; i < 5; ++i)
      run->command.executeFor(
          makeItem(std::string("C:\\") + dirs[i] + "\\", "i" + std::to_string(i + 1)));
    CHILD_CHECK(report, keys.consumed() == 4);
    CHILD_CHECK(report, !run->state.confirmCommands);
    CHILD_CHECK(report, !run->state.aborted);
  });
  const std::string one = tree.path("one");
  const std::string two = tree.path("two");
  EXPECT_EQ(readFile(log), "i1 " + one + "\ni4 " + two + "\ni5 " + one + "\n");
  // Standard output is no terminal here: each question is also written to
  // standard error, which the child's output holds as well.
  EXPECT_EQ(countOf(out, "\nExecute \"echo i"), 8u) << out;
  EXPECT_NE(out.find("\nExecute \"echo i1 $(pwd) >> " + log + "\"?\nC:\\one\\i1\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(countOf(out, "Press: <Y>es; <N>o; <A>ll w/o Confirm; <S>hell to DOS; <ESC> quit\n"),
            4u);
  EXPECT_EQ(countOf(out, "\nExecuting: "), 1u);
  EXPECT_NE(out.find("\nExecuting: echo i5 $(pwd) >> " + log + "\n"), std::string::npos) << out;
}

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
      run->settings.quitKeyAllowed = c.quitKeyAllowed;
      run->command.executeFor(makeItem("C:\\one\\", "esc"));
      CHILD_CHECK(report, run->state.aborted == c.aborted);
      CHILD_CHECK(report, run->state.stopDrive == c.aborted);
    });
    EXPECT_FALSE(platform::pathExists(log));
    EXPECT_EQ(out.find("<ESC> quit") != std::string::npos, c.quitKeyAllowed) << out;
  }
}

TEST_F(ExecuteForItemTest, ShellThenTheSameItemAgain) {
  tree.file("usershell", "#!/bin/sh\necho \"shell $(pwd) $PROMPT\" >> " + log + "\n");
  tree.setMode("usershell", 0755);
  std::string out = inChild([&](Report& report) {
    platform::setEnv("SHELL", tree.path("usershell"));
    platform::unsetEnv("PROMPT");
    setShellPrompt("QRY");
    platform::ScriptedKeyboard keys(std::string("sy"));
    platform::setKeyboard(&keys);
    run->command.executeFor(makeItem("C:\\two\\", "again"));
    CHILD_CHECK(report, keys.consumed() == 2);
  });
  const std::string two = tree.path("two");
  EXPECT_EQ(readFile(log), "shell " + two + " [QRY] $p$g\nagain " + two + "\n");
  EXPECT_EQ(countOf(out, "\nTo return to SCOUTREL type 'exit' then press <ENTER>.\n"), 1u) << out;
  EXPECT_EQ(countOf(out, "\nExecute \"echo again"), 4u) << out;
}

TEST_F(ExecuteForItemTest, ADirectoryThatCannotBeEnteredRunsNothing) {
  // Without search permission (root has it everywhere) or gone.
  const bool canLock = geteuid() != 0;
  tree.dir("locked");
  std::string out = inChild([&](Report&) {
    run->state.confirmCommands = false;
    run->settings.commandTemplate = "echo %n >> " + log;
    run->command.executeFor(makeItem("C:\\gone\\", "a"));
    if (!canLock) return;
    platform::DirectoryHandle locked(tree.path("locked"));
    tree.setMode("locked", 0600);
    FoundItem item = makeItem("C:\\locked\\", "b");
    item.directoryFd = locked.fd();
    run->command.executeFor(item);
    tree.setMode("locked", 0700);
  });
  EXPECT_FALSE(platform::pathExists(log));
  EXPECT_NE(out.find("ERROR! Cannot enter the directory of C:\\gone\\a; command not run.\n"),
            std::string::npos)
      << out;
  if (canLock) {
    EXPECT_NE(out.find("ERROR! Cannot enter the directory of C:\\locked\\b; command not run.\n"),
              std::string::npos)
        << out;
  }
}

TEST_F(ExecuteForItemTest, FailuresAreReportedAndTheDirectoryComesBack) {
  std::string out = inChild([&](Report&) {
    run->state.confirmCommands = false;
    run->settings.beepError = true;
    // The command's own failure is not reported.
    run->settings.commandTemplate = "cd / && exit 3";
    run->command.executeFor(makeItem("C:\\one\\", "fails"));
    // A command that cannot be run at all is.
    platform::setEnv("COMSPEC", tree.path("nothing"));
    run->runner.setFallbackInterpreter(tree.path("nosh"));
    run->settings.showExecuting = false;
    run->command.executeFor(makeItem("C:\\two\\", "cannot"));
  });
  EXPECT_EQ(out,
            "\nExecuting: cd / && exit 3\n\n"
            "\a\nERROR! Command execution problem.\n\n");
}

}  // namespace
