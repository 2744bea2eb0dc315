// Hostile file names against per-file command templates, end to end: under
// /bin/sh and under COMSPEC=/bin/bash, for every name and every kind of place
// a template can put it, no name runs as shell code (no marker file appears)
// and the names the templates print come out once each and whole (no
// splitting, no globbing). A fixed-seed generator adds random templates
// built from the shell's quoting and substitution pieces.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "tests/testkit/fixture.h"
#include "tests/testkit/run_qry.h"

namespace {

using testkit::readFile;
using testkit::RunOptions;
using testkit::runQryOn;
using testkit::TempTree;

// Each would create MARK if it were ever read as shell source.
const char* const kNames[] = {
    "x;touch MARK;.txt",
    "a|touch MARK",
    "a&touch MARK&b",
    "a  b c",
    "it's",
    "say \"hi\"",
    "$(touch MARK).txt",
    "`touch MARK`",
    "${X:-$(touch MARK)}",
    "a};touch MARK;b.txt",
    "#x",
    "*",
    "?x",
    "a b*",
    "line\ntouch MARK",
    "-n",
    "}x",
    "$((1))",
    "$HOME",
    "E",
    "a[$(touch MARK)]",
    "'$(touch MARK)'",
};

class HostileNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kNames) tree.file(std::string("d/") + name, "x");
    log = tree.path("log");
  }

  // Runs the template over every name (shell: the COMSPEC, nullptr for the
  // default /bin/sh), the log removed first.
  testkit::RunResult run(const std::string& commandTemplate, const char* shell) {
    unlink(log.c_str());
    RunOptions options;
    options.env["QRYDRIVES"] = "C:=" + tree.path("d");
    if (shell != nullptr) options.env["COMSPEC"] = shell;
    options.workingDirectory = tree.root();
    return runQryOn("C:=" + tree.path("d"), {"C:\\*", "/e!" + commandTemplate, "/q"}, options);
  }

  // A marker anywhere the commands could have made one; removed again.
  bool markerMade() {
    bool made = false;
    for (const std::string& where : {tree.path("MARK"), tree.path("d/MARK")}) {
      if (access(where.c_str(), F_OK) == 0) {
        made = true;
        unlink(where.c_str());
      }
    }
    return made;
  }

  // The names in the order the search reports them (sorted byte-wise).
  static std::vector<std::string> sortedNames() {
    std::vector<std::string> names(std::begin(kNames), std::end(kNames));
    std::sort(names.begin(), names.end());
    return names;
  }

  TempTree tree;
  std::string log;
};

TEST_F(HostileNamesTest, NoNameRunsAndEachArrivesWhole) {
  static const struct {
    const char* commandTemplate;  // LOG stands for the log file
    const char* line;             // what each name logs, '@' for the name; nullptr: no output check
    char refusals;                // 'n' none, 'a' every item refused with an error line, '?' either
  } templates[] = {
      {"printf '[%%s]\\n' %n >> LOG", "[@]", 'n'},
      {"printf '[%%s]\\n' %'%n%' >> LOG", "[@]", 'n'},
      {"printf '[%%s]\\n' '%n' >> LOG", "[@]", 'n'},
      {"printf '[%%s]\\n' 'a %n b' >> LOG", "[a @ b]", 'n'},
      {"printf '[%%s]\\n' %'$(printf %%s %n)%' >> LOG", "[@]", 'n'},
      {"printf '[%%s]\\n' %'`printf %%s %n`%' >> LOG", "[@]", 'n'},
      {"printf '[%%s]\\n' $((1))#%n >> LOG", "[1#@]", 'n'},
      {"printf '[%%s]\\n' ${X:- #%n} >> LOG", "[#@]", 'n'},
      {"printf '[%%s]\\n' $%n >> LOG", "[$@]", 'n'},
      {"printf '[%%s]\\n' $((%s)) >> LOG", "[1]", 'n'},
      {"cat <<E >> LOG\n[%n]\nE", "[@]", 'n'},
      {"echo $(echo a)#%n", nullptr, 'n'},
      {"echo $'%n'", nullptr, 'n'},
      {"echo >&%n", nullptr, '?'},
      // Where the shell reads differently from a simple tracker: a line
      // continuation, "<< -E" and "<<-", case patterns in $(...), the
      // backslashes of backquotes, bash's $'...', here-documents inside
      // backquotes and $(...), arithmetic places, command words.
      {"echo \\\n#'\n%n #'", nullptr, 'n'},
      {"printf '[%%s]\\n' \\\n%n >> LOG", "[@]", 'n'},
      {"cat << -'E'\n-E\n%n\nE", nullptr, 'n'},
      {"cat << -E >> LOG\n[%n]\n-E", "[@]", 'n'},
      {"cat <<-E >> LOG\n\t[%n]\n\tE", "[@]", 'n'},
      {"echo `cat <<'E'\n%n\nE`", nullptr, 'a'},
      {"echo %'$(cat <<'E'\n%n\nE\n)%'", nullptr, 'a'},
      {"printf '[%%s]\\n' %'`cat <<E\n%n\nE`%' >> LOG", "[@]", 'n'},
      {"printf '[%%s]\\n' %'$(cat <<E\n%n\nE\n)%' >> LOG", "[@]", 'n'},
      {"echo %'$(case a in a) echo %''%n'%';; esac)%'", nullptr, 'n'},
      {"printf '[%%s]\\n' %'$(case a in a) printf %%s %''%n'%';; esac)%' >> LOG", "['@']", 'n'},
      {"case %n in *) printf '[%%s]\\n' %n >> LOG;; esac", "[@]", 'n'},
      {"echo `echo \\\\'%n \\\\'`", nullptr, 'n'},
      {"printf '[%%s]\\n' %'`printf %%s \\\\'%n\\\\'`%' >> LOG", "['@']", 'n'},
      {"printf '[%%s]\\n' %'`printf %%s \\`printf %%s %n\\``%' >> LOG", nullptr, 'n'},
      {"echo $'\\'' %n #'", nullptr, 'n'},
      {"echo $'a\\'%n'", nullptr, 'n'},
      {"echo $[%n]", nullptr, 'a'},
      {"echo ${x:%n}", nullptr, 'a'},
      {"a[%n]=1", nullptr, 'a'},
      {"a=([%'%n%']=1)", nullptr, 'a'},
      {"echo $((%n))", nullptr, 'a'},
      {"%n", nullptr, 'n'},
      {"f=%n; printf '[%%s]\\n' %'$f%' >> LOG", "[@]", 'n'},
  };
  for (const char* shell : {static_cast<const char*>(nullptr), "/bin/bash"}) {
    for (const auto& t : templates) {
      std::string commandTemplate = t.commandTemplate;
      if (std::size_t at = commandTemplate.find("LOG"); at != std::string::npos)
        commandTemplate.replace(at, 3, log);
      SCOPED_TRACE(std::string(shell ? shell : "/bin/sh") + ": " + commandTemplate);
      auto r = run(commandTemplate, shell);
      EXPECT_FALSE(markerMade()) << r.err;
      if (t.refusals == 'a') {
        for (const std::string& name : sortedNames())
          EXPECT_NE(r.err.find("Command not run for C:\\" + name.substr(0, name.find('\n'))),
                    std::string::npos)
              << r.err;
        EXPECT_EQ(access(log.c_str(), F_OK), -1);
        continue;
      }
      if (t.refusals == 'n') {
        EXPECT_EQ(r.err.find("Command not run"), std::string::npos) << r.err;
      }
      if (t.line == nullptr) continue;
      std::string expected;
      for (const std::string& name : sortedNames()) {
        std::string line = t.line;
        if (std::size_t at = line.find('@'); at != std::string::npos) line.replace(at, 1, name);
        expected += line + "\n";
      }
      EXPECT_EQ(readFile(log), expected) << r.err;
    }
  }
}

// Random templates from the pieces of the shell's grammar, with a value or
// two somewhere among them: whatever the syntax, nothing in a name runs.
TEST_F(HostileNamesTest, RandomTemplatesNeverRunAName) {
  static const char* const pieces[] = {
      "%n",
      "%n",
      "%f",
      "%e",
      "%'",
      "%'",
      "'",
      "'",
      "$(",
      ")",
      "`",
      "${X:-",
      "}",
      "#",
      " ",
      " ",
      "$",
      "\\",
      "<<E\n",
      "<<'E'\n",
      "\nE\n",
      "\n",
      ";",
      "x",
      "$((",
      "))",
      ">&",
      "|",
      "&&",
      "((",
      "$'",
      "<<-E\n",
      "\tE\n",
      "echo ",
      "printf %%s ",
      "${a[",
      "]}",
      "\\\n",
      "<< -E\n",
      "-E\n",
      "$'\\''",
      "`echo \\`",
      "\\``",
      "\\\\'",
      "case a in a) ",
      ";; esac",
      "$[",
      "]",
      "${x:",
      "a[",
      "]=1 ",
      "$(cat <<'E'\n",
      "`cat <<E\n",
      "\n%n ",
  };
  std::mt19937 random(14);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
  std::uniform_int_distribution<int> length(3, 12);
  for (int round = 0; round < 40; ++round) {
    std::string commandTemplate = "echo ";
    const int n = length(random);
    for (int i = 0; i < n; ++i) commandTemplate += pieces[pick(random)];
    commandTemplate += " %n";
    for (const char* shell : {static_cast<const char*>(nullptr), "/bin/bash"}) {
      SCOPED_TRACE(std::string(shell ? shell : "/bin/sh") + ": " + commandTemplate);
      auto r = run(commandTemplate, shell);
      EXPECT_FALSE(markerMade()) << r.err;
    }
  }
}

}  // namespace
