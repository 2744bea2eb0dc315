// End-to-end tests of the input a new user types that the rules read
// otherwise than it looks: each such word is named in a warning, while what
// is found stays as the rules read it; a well-formed command line warns of
// nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/testkit/fixture.h"
#include "tests/testkit/run_qry.h"

namespace {

using testkit::RunOptions;
using testkit::runQryOn;
using testkit::RunResult;
using testkit::TempTree;

// True when part occurs anywhere in text; the tests use it to look for quoted words inside warning
// text without depending on the rest of the message.
bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Counts occurrences of part in text, used to check that exactly one warning is printed per bad
// word.
std::size_t countOf(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  // Stepping from at + 1 rather than past the match counts overlapping occurrences: "aa" in "aaa"
  // counts 2.
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Files of known sizes, all dated in the middle of 2024, so no date the
// tests type is "today".
class WarningsTest : public ::testing::Test {
 protected:
  // Builds the tree every test searches. The sizes let the size cases hit exact bounds: 16 bytes,
  // 1 << 20 = 1,048,576 (1M), 2 << 20 = 2,097,152 (2M), and 0.
  void SetUp() override {
    tree.sizedFile("small.md", 16);
    tree.sizedFile("mega.md", 1 << 20);
    tree.sizedFile("big.md", 2 << 20);
    tree.file("empty.md");
    tree.sizedFile("sub/note.md", 16);
    tree.sizedFile("sub/code.c", 16);
    // Fixing every stamp to noon on 15 June 2024 keeps date and time cases stable whatever day the
    // tests run.
    for (const char* name :
         {"small.md", "mega.md", "big.md", "empty.md", "sub/note.md", "sub/code.c"})
      tree.setTime(name, 2024, 6, 15, 12, 0, 0);
  }

  // Every run maps drive C: to the fixture root, so "C:\\*.md" searches the whole tree.
  RunResult run(std::vector<std::string> args, RunOptions options = {}) {
    return runQryOn("C:=" + tree.root(), args, std::move(options));
  }

  // Expected output for /fh runs: one host path per line, in the order given. Each case must
  // therefore list its files in the order qry prints them.
  std::string lines(const std::vector<std::string>& relative) {
    std::string text;
    for (const std::string& r : relative) text += tree.path(r) + "\n";
    return text;
  }

  TempTree tree;
};

// Each word below must produce exactly one warning that quotes the offending part, yet leave what
// is found unchanged.
TEST_F(WarningsTest, UnknownSwitchesAreNamedAndChangeNothingFound) {
  // Baseline run with no stray words; every case is compared against its output and exit code.
  const RunResult plain = run({"C:\\*.md", "/fh"});
  // The baseline itself must warn of nothing and find files (exit 1), or the comparisons below
  // would prove nothing.
  ASSERT_EQ(plain.err, "");
  ASSERT_EQ(plain.exitCode, 1);
  struct Case {
    std::vector<std::string> words;
    std::string quoted;
  };
  // The quoted part is sometimes the whole word ("/k") and sometimes only the unread letters after
  // a known switch ("/bz" quotes "z").
  const Case cases[] = {
      {{"/k"}, "\"/k\""},       {{"--verbose"}, "\"--verbose\""},
      {{"-name"}, "\"-name\""}, {{"--"}, "\"--\""},
      {{"/"}, "\"/\""},         {{"/bz"}, "\"z\""},
      {{"/qfx"}, "\"x\""},      {{"/1y"}, "\"y\""},
      {{"/!w"}, "\"w\""},       {{"/:k"}, "\"k\""},
      {{"/a!SQ"}, "\"Q\""},     {{"/v9"}, "\"9\""},
      {{"/rx"}, "\"x\""},       {{"/hx"}, "\"x\""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"C:\\*.md", "/fh"};
    args.insert(args.end(), c.words.begin(), c.words.end());
    const RunResult r = run(args);
    // One warning, not two, so a single bad word is never reported twice.
    EXPECT_EQ(countOf(r.err, "WARNING!"), 1u) << c.words[0] << ": " << r.err;
    EXPECT_TRUE(contains(r.err, c.quoted)) << c.words[0] << ": " << r.err;
    // /r with a value still toggles recursion; the others change nothing.
    if (c.words[0] != "/rx") {
      EXPECT_EQ(r.out, plain.out) << c.words[0];
      EXPECT_EQ(r.exitCode, plain.exitCode) << c.words[0];
    }
  }
  // Words from the option variable are checked the same way.
  RunOptions fromVariable;
  // QRYOPT carries extra switch words in the environment; a bad one there must warn the same way
  // as on the command line.
  fromVariable.env["QRYOPT"] = "/k";
  const RunResult r = run({"C:\\*.md", "/fh"}, fromVariable);
  EXPECT_TRUE(contains(r.err, "WARNING! The switch \"/k\"")) << r.err;
  EXPECT_EQ(r.out, plain.out);
}

// Each value here is partly readable. The warning names the unread rest, and the search runs with
// what was read, so the found list shows how the value was taken.
TEST_F(WarningsTest, ValuesWithUnreadRestsAreNamedAndReadByTheRules) {
  struct Case {
    std::string value;
    std::vector<std::string> quoted;  // each in the warnings
    std::vector<std::string> found;
  };
  // Worked example: "/s1.99M-" is read as 1M and up with ".99" unread, so only mega.md (1,048,576)
  // and big.md (2,097,152) match. "/sK" is read as zero K, so only the empty file matches.
  const Case cases[] = {
      // A trailing letter other than K, M, G is no unit: "1MB-" is 1 byte and up.
      {"/s1MB-", {"\"MB\""}, {"big.md", "mega.md", "small.md", "sub/note.md"}},
      // The sign is read: one exact size.
      {"/s+1M", {"\"+1M\"", "\"1M-\""}, {"mega.md"}},
      {"/s10X", {"\"X\""}, {}},
      {"/s1.99M-", {"\".99\""}, {"big.md", "mega.md"}},
      {"/sK", {"\"K\""}, {"empty.md"}},
      // The first '-' ends the range: all of 2024 up to the first of this month.
      {"/d2024-01-01", {"\"-01\""}, {"big.md", "empty.md", "mega.md", "small.md", "sub/note.md"}},
      {"/d13/45/2020", {"\"13\""}, {}},
      // No number before the T: zero days ago, today.
      {"/dyesterday", {"\"YES\"", "\"ERDAY\""}, {}},
      {"/dWednesday", {"\"DNESDAY\""}, {}},
      {"/t25:00:00", {"\"25\""}, {}},
      // The hour 12 is read, the rest not: exactly 12:00:00.
      {"/t12x", {"\"X\""}, {"big.md", "empty.md", "mega.md", "small.md", "sub/note.md"}},
      // Zero only as "0" or "00": the bound is invalid.
      {"/t12:00x", {"\"00X\""}, {}},
  };
  for (const Case& c : cases) {
    const RunResult r = run({"C:\\*.md", "/fh", c.value});
    for (const std::string& q : c.quoted)
      EXPECT_TRUE(contains(r.err, q)) << c.value << ": " << r.err;
    // Besides the quoted parts, each warning must name the whole value it came from.
    EXPECT_TRUE(contains(r.err, "WARNING! In \"" + c.value + "\"")) << c.value << ": " << r.err;
    EXPECT_EQ(r.out, lines(c.found)) << c.value;
    // Exit 1 means something was found and 0 means nothing was, so an empty found list must give
    // 0.
    EXPECT_EQ(r.exitCode, c.found.empty() ? 0 : 1) << c.value;
  }
}

// Two names on one line are ANDed, and no file is both *.md and *.c. The warning must show the
// single-name alternatives form "*.[md,c]" that finds either.
TEST_F(WarningsTest, ASecondNameIsANDedAndTheAlternativesFormIsShown) {
  const RunResult r = run({"C:\\*.md", "C:\\*.c", "/fh"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.exitCode, 0);
  // The later name is reported as ANDed with the earlier one, both spelled as typed.
  EXPECT_TRUE(contains(r.err, "\"C:\\*.c\" is ANDed with \"C:\\*.md\"")) << r.err;
  EXPECT_TRUE(contains(r.err, "\"*.[md,c]\"")) << r.err;
  EXPECT_EQ(countOf(r.err, "WARNING!"), 1u) << r.err;
}

// A host path typed where a switch is expected starts with '/', so it is read as a switch. The
// warning must say so and offer both the drive form and "--".
TEST_F(WarningsTest, ASwitchWordThatIsAHostPathShowsTheFormThatSearchesIt) {
  // The fixture lives below /tmp (or another directory): its path read as
  // a switch takes the letter after the first slash.
  const std::string word = tree.path("sub");
  const RunResult r = run({"*.md", "/fh", word});
  EXPECT_EQ(countOf(r.err, "WARNING!"), 1u) << r.err;
  // The switch letter is the path's second character: under /tmp, "/tmp/..." is read as /t.
  EXPECT_TRUE(contains(r.err, "\"" + word + "\" was read as the switch /" + word.substr(1, 1)))
      << r.err;
  EXPECT_TRUE(contains(r.err, "\"C:\\sub\\*.md\"")) << r.err;
  // "--" is suggested because after it host directories are taken as places to search (see the
  // last test).
  EXPECT_TRUE(contains(r.err, "\"--\"")) << r.err;

  // Alone it leaves no name: the help is shown, and the warning says why.
  const RunResult alone = run({word});
  // 203 is the exit code the tests expect when help is shown because no name was given.
  EXPECT_EQ(alone.exitCode, 203);
  EXPECT_TRUE(contains(alone.err, "\"" + word + "\" was read as the switch")) << alone.err;
}

// Every switch form here is valid as written. None may warn, which guards against the checks above
// flagging correct input.
TEST_F(WarningsTest, WellFormedCommandLinesWarnOfNothing) {
  const std::vector<std::string> switches = {"/$TEXT",
                                             "/aHR",
                                             "/a!S.",
                                             "/a",
                                             "/s",
                                             "/s10K-1M",
                                             "/s0-100,80-150",
                                             "/s!0",
                                             "/d",
                                             "/d7T-",
                                             "/d-1/1/85",
                                             "/d6T-T",
                                             "/dWe",
                                             "/dT",
                                             "/dFR-MO",
                                             "/d12/25/*",
                                             "/d12/*/95",
                                             "/d95",
                                             "/dM",
                                             "/d15",
                                             "/d1/1/2024-",
                                             "/dT3",
                                             "/t",
                                             "/t17:00-8:00",
                                             "/t1N-",
                                             "/t12:",
                                             "/t45",
                                             "/t45:30",
                                             "/tN2",
                                             "/t12:30:01",
                                             "/t0",
                                             "/tH:M:S",
                                             "/x",
                                             "/x*.[o,a]",
                                             "/xnode_modules\\,.git\\",
                                             "/e!true",
                                             "/fs",
                                             "/fs!",
                                             "/fs.",
                                             "/fm",
                                             "/fmp",
                                             "/fms",
                                             "/fm!",
                                             "/fpP\\N",
                                             "/fcNSD",
                                             "/f,",
                                             "/fb",
                                             "/f0",
                                             "/z",
                                             "/z.zip",
                                             "/zZIP,ARJ",
                                             "/r",
                                             "/1",
                                             "/1:",
                                             "/1c",
                                             "/1rz",
                                             "/q",
                                             "/qfs",
                                             "/p",
                                             "/p20",
                                             "/pd",
                                             "/g",
                                             "/g3",
                                             "/h",
                                             "/h.",
                                             "/b",
                                             "/bfd",
                                             "/:",
                                             "/:*C-F",
                                             "/:_C",
                                             "/:!fcn",
                                             "/:s",
                                             "/!",
                                             "/!q",
                                             "/!isg",
                                             "/v",
                                             "/v2",
                                             "/v4",
                                             "/v5",
                                             "/`",
                                             "-s1K-",
                                             "-h"};
  // Each switch is tried alone on top of the same name and /fh, so a warning can be traced to that
  // one switch.
  for (const std::string& sw : switches) {
    const RunResult r = run({"C:\\*.md", "/fh", sw});
    EXPECT_FALSE(contains(r.err, "WARNING!")) << sw << ": " << r.err;
  }
  // Alternatives in one name, and host directories after "--".
  const RunResult r = run({"*.[md,c]", "/fh", "--", tree.path("sub")});
  // No warning at all, since neither the alternatives form nor "--" is misread input.
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, lines({"sub/code.c", "sub/note.md"}));
}

}  // namespace
