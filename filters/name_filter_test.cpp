/*
 * Drives ExcludeFilter and NameMaskFilter the way the option parser does. A tail becomes an
 * ArgumentList, the exclusion switch is processed first and then the name argument, and each one
 * that built groups hands its list to a master FilterList, which then judges FoundItems by name.
 * The tests check what reading the name argument writes to Settings and SearchFlags, which names
 * pass or fail, and how descriptions are laid out and wrapped. They also check isDosMask's
 * verdicts and the rewrites it makes to its argument.
 */
#include "filters/name_filter.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/argument_list.h"
#include "core/found_item.h"
#include "core/settings.h"
#include "tests/testkit/command_line.h"

namespace {

using testkit::commandLine;

class NameFilterTest : public ::testing::Test {
 protected:
  // The name argument and /x parsed as the option parser does, both handed
  // to the master list; the switch objects are gone afterwards.
  void parse(const std::string& tail) {
    ArgumentList args = commandLine(tail);
    {
      // This scope ends before NameMaskFilter is built; the exclusion filters outlive it only
      // because addList hands them to master.
      ExcludeFilter exclude(args, settings, flags);
      // process() returns the number of groups built; with none, there is nothing to hand on.
      if (exclude.process() != 0) master->addList(exclude.list());
      excludeDescription = exclude.description();
    }
    NameMaskFilter names(args, settings, flags);
    groups = names.process();
    if (groups != 0) master->addList(names.list());
    description = names.description();
    // The name part of the first name argument, upper-cased, or *.* when that part is empty.
    mask = names.mask().text();
  }

  bool accepts(const char* name) {
    FoundItem item;
    item.name = name;
    return master->accepts(item);
  }

  Settings settings;
  SearchFlags flags;
  // Most loops recreate it per case so that groups from earlier tails do not pile up.
  std::unique_ptr<FilterList> master = std::make_unique<FilterList>(false, false);
  std::size_t groups = 0;
  std::string description;
  std::string excludeDescription;
  std::string mask;
};

TEST_F(NameFilterTest, ReadsTheNameArgument) {
  // nameArgument keeps the typed case and loses a trailing backslash, and that backslash is what
  // turns directories mode on; "C:\" becomes "C:" with mask *.* and directories on.
  static const struct {
    const char* tail;
    const char* nameArgument;
    const char* mask;
    bool directories;
  } cases[] = {
      {"a:\\tmp\\*.", "a:\\tmp\\*.", "*.", false},
      {"*cd:*win*\\", "*cd:*win*", "*WIN*", true},
      {"C:", "C:", "*.*", false},
      {"C:\\", "C:", "*.*", true},
      {"c:*.[com,exe,bat]", "c:*.[com,exe,bat]", "*.[COM,EXE,BAT]", false},
      {"C:\\logs\\a:b.txt", "C:\\logs\\a:b.txt", "A:B.TXT", false},
      {"Docs\\Read* /s1", "Docs\\Read*", "READ*", false},
      {"/x *.Txt", "*.Txt", "*.TXT", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    // Reading sets nameArgument and directoriesMode, so they are reset per case to keep one case's
    // values out of the next.
    settings = Settings();
    flags = SearchFlags();
    parse(c.tail);
    EXPECT_EQ(1u, groups);
    EXPECT_EQ(c.nameArgument, settings.nameArgument);
    EXPECT_EQ(c.mask, mask);
    EXPECT_EQ(c.directories, settings.directoriesMode);
    EXPECT_EQ(c.directories, flags.directoriesMode);
  }
}

// The tail holds only switches, so no name group is built and nameArgument stays empty.
TEST_F(NameFilterTest, NoNameArgument) {
  parse("/s1 /xFOO");
  EXPECT_EQ(0u, groups);
  EXPECT_EQ("", settings.nameArgument);
}

TEST_F(NameFilterTest, MatchesHostNames) {
  static const struct {
    const char* tail;
    std::vector<const char*> pass;
    std::vector<const char*> fail;
  } cases[] = {
      {"c:*.[com,exe,bat]", {"Prog.Com", "x.exe", "AUTOEXEC.BAT"}, {"x.txt", "com"}},
      {"a:???.", {"abc", "XYZ"}, {"abcd", "abc.d", "A.B"}},
      {"*c*f*g*", {"MyCfg", "config.sys", "con.fig"}, {"fgc"}},
      {"x:\\dir\\*.", {"Makefile"}, {"main.c"}},
      // A second name argument is a second group: both must match.
      {"*.TXT A*", {"a.txt", "Abc.TXT"}, {"b.txt", "a.doc"}},
      {"C:", {"anything", "a.b"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    master = std::make_unique<FilterList>(false, false);
    parse(c.tail);
    for (const char* name : c.pass) EXPECT_TRUE(accepts(name)) << name;
    for (const char* name : c.fail) EXPECT_FALSE(accepts(name)) << name;
  }
}

// A bare /x takes defaultArgument's list of extensions; "a.exe.txt" passes because its end does
// not fit *.EXE.
TEST_F(NameFilterTest, Exclusions) {
  static const struct {
    const char* tail;
    std::vector<const char*> pass;
    std::vector<const char*> fail;
  } cases[] = {
      {"* /x",
       {"a.txt", "exe", "a.exe.txt"},
       {"a.exe", "b.COM", "c.dll", "d.drv", "e.ovy", "f.obj", "g.gif", "h.bmp", "i.zip", "j.lzh",
        "k.arj", "l.arc", "m.zoo"}},
      {"* /xFILE1,FILE2", {"file3", "file1.txt"}, {"file1", "File2"}},
      {"* /x*.tmp", {"a.txt"}, {"a.TMP"}},
      // Separate /x switches: excluded only when every one matches.
      {"* /xA* /x*B", {"A", "B", "xyz"}, {"AB", "a.b"}},
      {"*.TXT /x[A,B]*", {"c.txt"}, {"a.txt", "B.TXT", "c.doc"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    master = std::make_unique<FilterList>(false, false);
    parse(c.tail);
    for (const char* name : c.pass) EXPECT_TRUE(accepts(name)) << name;
    for (const char* name : c.fail) EXPECT_FALSE(accepts(name)) << name;
  }
}

// With one /x element holding one alternative, the master list holds that NameValueFilter itself,
// marked negated, and not a nested list.
TEST_F(NameFilterTest, SingleExclusionIsTheNegatedElementItself) {
  ArgumentList args = commandLine("* /x*.TMP");
  ExcludeFilter exclude(args, settings, flags);
  ASSERT_EQ(1u, exclude.process());
  master->addList(exclude.list());
  ASSERT_EQ(1u, master->count());
  auto* element = dynamic_cast<NameValueFilter*>(master->member(0));
  ASSERT_NE(nullptr, element);
  EXPECT_TRUE(element->negated);
  EXPECT_EQ("*.TMP", element->pattern().text());
}

// Patterns appear upper-cased; bracketed alternatives are listed last first inside braces, and a
// later group starts a new line with "& " under the title's end.
TEST_F(NameFilterTest, Descriptions) {
  static const struct {
    const char* tail;
    const char* name;
    const char* exclude;
  } cases[] = {
      {"*.txt", "Name: *.TXT\n", ""},
      {"c:*.[com,exe,bat]", "Name: { *.BAT | *.EXE | *.COM }\n", ""},
      {"*.TXT A*", "Name: *.TXT\n      & A*\n", ""},
      {"* /xfoo", "Name: *\n", "  But not: FOO\n"},
      {"* /xA /xB,C", "Name: *\n", "  But not: A\n           & { B | C }\n"},
      {"* /x", "Name: *\n",
       "  But not: { *.ZOO | *.ARC | *.ARJ | *.LZH | *.ZIP | *.BMP | *.GIF | *.OBJ | \n"
       "             *.OVY | *.DRV | *.DLL | *.COM | *.EXE }\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    master = std::make_unique<FilterList>(false, false);
    parse(c.tail);
    EXPECT_EQ(c.name, description);
    EXPECT_EQ(c.exclude, excludeDescription);
  }
}

TEST_F(NameFilterTest, LongNameGroupsWrapBehindTheBrace) {
  // Alternatives of 20 characters: three fit behind "Name: { ".
  const std::string a(20, 'A'), b(20, 'B'), c(20, 'C'), d(20, 'D');
  // The fourth alternative would pass the last column, so it starts a new line indented eight
  // spaces, the width of "Name: { ".
  parse(a + "," + b + "," + c + "," + d);
  EXPECT_EQ("Name: { " + a + " | " + b + " | " + c + " | \n        " + d + " }\n", description);
}

// Turning the summary off leaves both descriptions empty, yet the filters are still built and
// applied.
TEST_F(NameFilterTest, NoDescriptionWithoutSummary) {
  settings.showSummary = false;
  parse("*.[A,B] /xC*");
  EXPECT_EQ("", description);
  EXPECT_EQ("", excludeDescription);
  EXPECT_TRUE(accepts("x.a"));
  EXPECT_FALSE(accepts("c.a"));
}

TEST_F(NameFilterTest, MaskKeptOutOfTheMasterListIsReleased) {
  // The parser keeps a plain mask for the directory listing and never hands
  // the list on; the switch must then release its filters itself (the
  // sanitizer build reports a leak otherwise).
  ArgumentList args = commandLine("*.[A,B,C] *.D");
  NameMaskFilter names(args, settings, flags);
  // Two name arguments give two groups, which stay with names and are never handed to a master
  // list.
  EXPECT_EQ(2u, names.process());
}

// The after column is maskText once isDosMask returns; only a mask whose star ends a name without
// a dot gains ".*", as AB* and * show.
TEST(NameMaskFilter, IsDosMask) {
  static const struct {
    const char* mask;
    bool expected;
    const char* after;
  } cases[] = {
      {"*.A*BC", false, "*.A*BC"},   {"AB*", true, "AB*.*"},
      {"A*.B*", true, "A*.B*"},      {"*", true, "*.*"},
      {"*.*", true, "*.*"},          {"A*.*", true, "A*.*"},
      {"*.TXT", true, "*.TXT"},      {"README", true, "README"},
      {"A.B*", true, "A.B*"},        {"A*B", false, "A*B"},
      {"*A.*", false, "*A.*"},       {"A?C", false, "A?C"},
      {"*.[A,B]", false, "*.[A,B]"}, {"A,B", false, "A,B"},
      {"*.*.*", false, "*.*.*"},
  };
  // isDosMask looks only at the text passed in, so a one-word tail is enough to build the object.
  ArgumentList args = commandLine("x");
  Settings settings;
  SearchFlags flags;
  NameMaskFilter names(args, settings, flags);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mask);
    std::string text(c.mask);
    EXPECT_EQ(c.expected, names.isDosMask(text));
    EXPECT_EQ(c.after, text);
  }
}

// Notes.txt passes because the match ignores case, while TXT fails since it has no ".TXT" ending.
TEST(NameValueFilter, PresentsItsPattern) {
  NameValueFilter a(WildString("*.TXT"));
  EXPECT_EQ("*.TXT", a.pattern().text());

  FoundItem item;
  item.name = "Notes.txt";
  EXPECT_TRUE(a.accepts(item));
  item.name = "TXT";
  EXPECT_FALSE(a.accepts(item));
}

}  // namespace
