/*
 * Tests the text content switch from three sides: parseText and describeAlternative as pure
 * functions, TextOptionFilter turning command-line occurrences into filter groups and a
 * description, and the chunked scans of scanFile and TextValueFilter checked against the exact
 * report sequence. Recorder is the observer the scan tests compare against; ScanTest writes files
 * into a temporary tree and scans them by host path. TextValueFilterTest installs a Recorder as
 * the search criteria's sink in SetUp, so a filter's reports arrive only after passing through the
 * criteria's relay.
 */
#include "filters/text_filter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "archive/archive_reader.h"
#include "core/argument_list.h"
#include "core/found_item.h"
#include "core/settings.h"
#include "filters/search_criteria.h"
#include "platform/dir_listing.h"
#include "tests/testkit/command_line.h"
#include "tests/testkit/fixture.h"

namespace {

using testkit::commandLine;

using Alternative = TextOptionFilter::Alternative;

// One report as the observer saw it; equality covers both event and value, so whole expected
// sequences can be compared at once.
struct Notice {
  ScanEvent event;
  std::uint64_t value;
  bool operator==(const Notice& o) const {
    return std::tie(event, value) == std::tie(o.event, o.value);
  }
};

// Lets gtest print a mismatching sequence readably, as (event number, value) pairs.
std::ostream& operator<<(std::ostream& out, const Notice& n) {
  return out << "(" << static_cast<int>(n.event) << "," << n.value << ")";
}

constexpr ScanEvent kOpenFailed = ScanEvent::kOpenFailed;
constexpr ScanEvent kBegun = ScanEvent::kBegun;
constexpr ScanEvent kChunk = ScanEvent::kChunk;
constexpr ScanEvent kReadFailed = ScanEvent::kReadFailed;
constexpr ScanEvent kEnded = ScanEvent::kEnded;

// Records every report; answers 1 from the stopAfter-th chunk report on.
class Recorder : public ScanObserver {
 public:
  // The chunk counter is not reset by clearing notices, so a later stopAfter of 0 still answers 1
  // to the very next chunk report.
  int notify(ScanEvent event, const FoundItem& /*item*/, std::uint64_t value) override {
    notices.push_back({event, value});
    if (event == kChunk && ++chunks >= stopAfter) return 1;
    return 0;
  }
  std::vector<Notice> notices;
  int chunks = 0;
  int stopAfter = 1 << 30;
};

// Flattens an Alternative into the table's notation: text, then C or c for case, "!" when negated,
// "#n" only when a limit was set.
std::string alternativeText(const Alternative& a) {
  std::string out = a.text;
  out += a.caseSensitive ? " C" : " c";
  if (a.negated) out += " !";
  if (a.limit != kNoByteLimit) out += " #" + std::to_string(a.limit);
  return out;
}

// Worked traces: "a=,b" becomes "a=+b" in the first pass, hiding the comma from the expansion, and
// "=+" then yields ","; in "=c=cfoo" the first "=c" sets the default and is removed, and the
// second toggles it back off; "=2555" reads three digits (255) and leaves "5" as text.
TEST(TextParser, EscapesCaseNegationAndLimits) {
  static const struct {
    const char* switchText;
    std::vector<std::string> alternatives;  // expansion order: text, case, negation, limit
  } cases[] = {
      {"foo", {"foo c"}},
      {"=cfoo,bar", {"bar C", "foo C"}},
      {"foo,=cbar", {"bar C", "foo c"}},
      {"=c=cfoo", {"foo c"}},  // toggled back
      {"=Cfoo", {"foo C"}},
      {"Foo", {"Foo C"}},  // mixed case is always exact
      {"=cFOO", {"FOO C"}},
      {"=!foo,bar", {"bar c", "foo c !"}},
      {"=#100[foo,bar]", {"foo c #100", "bar c #100"}},
      {"[basket,base,foot]ball", {"basketball c", "baseball c", "football c"}},
      {"a=,b", {"a,b c"}},
      {"a,b", {"b c", "a c"}},
      {"a'b", {"b c", "a c"}},
      {"a='b", {"a'b c"}},
      {"=[x=]", {"[x] c"}},
      {"=255=3=20", {"\xff\x03\x14 c"}},
      {"a=256b", {"ab c"}},
      {"a=0b", {"ab c"}},
      {"=2555",
       {"\xff"
        "5 c"}},
      {"=#12345678901x", {"1x c #1234567890"}},
      {"=#9999999999", {" c #9999999999"}},  // beyond 32 bits
      {"=#0abc", {"abc c #0"}},
      {"=#x", {"x c"}},  // "=#" without a digit
      {"==", {"= c"}},
      {"==[a,b]", {"=a c", "=b c"}},
      {"abc=", {"abc c"}},
      {"=_=:=)=(=i=Q=+=|={=}", {" ;><|\",'[] c"}},
      {"=x=%", {"x% c"}},  // anything else is itself
      {"=c", {" C"}},      // an empty text
      {"=!=c=#2MZ", {"MZ C ! #2"}},
  };
  // The trace names the switch text, so a failure shows which row broke.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.switchText);
    std::vector<std::string> got;
    for (const Alternative& a : TextOptionFilter::parseText(c.switchText))
      got.push_back(alternativeText(a));
    EXPECT_EQ(c.alternatives, got);
  }
}

// The flag is assigned on every call, so the second parse resets it to false: an "=c" after the
// text only toggles its alternative.
TEST(TextParser, DefaultCaseComesFromTheStartOnly) {
  bool defaultCase = false;
  TextOptionFilter::parseText("=cfoo", &defaultCase);
  EXPECT_TRUE(defaultCase);
  TextOptionFilter::parseText("foo=c", &defaultCase);
  EXPECT_FALSE(defaultCase);
}

// Bytes outside 32 to 126 become three digits: 0x07 gives "=007", 0x1f gives "=031", 0x7f gives
// "=127", while "~" (126) stays as it is.
TEST(TextParser, DescriptionOfOneAlternative) {
  EXPECT_EQ("\"a b\"", TextOptionFilter::describeAlternative("a b", false));
  EXPECT_EQ("!\"MZ\"", TextOptionFilter::describeAlternative("MZ", true));
  EXPECT_EQ("\"=007x=255=031~=127\"",
            TextOptionFilter::describeAlternative("\x07x\xff\x1f~\x7f", false));
  EXPECT_EQ("\"\"", TextOptionFilter::describeAlternative("", false));
}

// Each parse replaces the master list, so member(0) always belongs to the latest command line; the
// filters must outlive the destroyed TextOptionFilter.
class TextSwitchTest : public ::testing::Test {
 protected:
  // As the option parser does it: process, hand the list on, destroy.
  std::size_t parse(const std::string& tail) {
    master = std::make_unique<FilterList>(false, false);
    ArgumentList args = commandLine(tail);
    TextOptionFilter text(args, settings, flags, criteria);
    std::size_t groups = text.process();
    description = text.description();
    if (groups != 0) master->addList(text.list());
    return groups;
  }

  Settings settings;
  SearchFlags flags;
  SearchCriteria criteria;
  std::unique_ptr<FilterList> master;
  std::string description;
};

// A command line without "/$" gives no group and leaves acceptAll as it was; any text occurrence
// clears it.
TEST_F(TextSwitchTest, OccurrencesAreGroupsAndTextKeepsItsCase) {
  EXPECT_EQ(0u, parse("/s1K"));
  EXPECT_TRUE(flags.acceptAll);

  EXPECT_EQ(1u, parse("/$Foo"));
  EXPECT_FALSE(flags.acceptAll);
  auto* only = dynamic_cast<TextValueFilter*>(master->member(0));
  ASSERT_NE(nullptr, only);
  EXPECT_EQ("Foo", only->pattern().text());  // not upper-cased
  EXPECT_TRUE(only->pattern().caseSensitive());
  EXPECT_EQ(kNoByteLimit, only->byteLimit());
  EXPECT_EQ("Text: \"Foo\"\n", description);

  // Two occurrences make two groups: the first is described in braces with "|" between
  // alternatives, the second on a continuation line after "&".
  EXPECT_EQ(2u, parse("/$foo,=!bar /$=#10baz"));
  EXPECT_EQ("Text: { \"foo\" | !\"bar\" }\n      & \"baz\"\n", description);
}

// "/$" alone expands to "=!=c=#2MZ": one negated, case-sensitive "MZ" limited to two bytes.
TEST_F(TextSwitchTest, EmptySwitchKeepsFilesWithoutTheMzSignature) {
  EXPECT_EQ(1u, parse("/$"));
  auto* mz = dynamic_cast<TextValueFilter*>(master->member(0));
  ASSERT_NE(nullptr, mz);
  EXPECT_TRUE(mz->negated);
  EXPECT_TRUE(mz->pattern().caseSensitive());
  EXPECT_EQ("MZ", mz->pattern().text());
  EXPECT_EQ(2u, mz->byteLimit());
  EXPECT_EQ("Text: !\"MZ\"\n", description);

  testkit::TempTree tree;
  static const struct {
    const char* name;
    const char* content;
    bool kept;
  } cases[] = {
      {"prog.exe", "MZ\x90\x00rest", false},
      {"lower.bin", "mzxx", true},  // compared case-sensitively
      {"late.bin", "xxMZ", true},   // only the first two bytes count
      {"short.bin", "M", true},
      {"empty.bin", "", true},
  };
  // short.bin reads one byte, fewer than the text's two, so the scan stops unfound and the
  // negation keeps the file; late.bin is kept because the two-byte limit never reaches its "MZ".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tree.file(c.name, c.content);
    FoundItem item;
    item.hostDirectory = tree.root();
    item.name = c.name;
    EXPECT_EQ(c.kept, master->accepts(item));
  }
}

// The continuation line is indented by eight blanks, the width of "Text: { ", so it lines up under
// the first element.
TEST_F(TextSwitchTest, LongDescriptionsWrapUnderTheFirstElement) {
  settings.showSummary = true;
  parse("/$aaaaaaaaaaaaaaaaaaaa,bbbbbbbbbbbbbbbbbbbb,cccccccccccccccccccc,dddddddddddddddddddd");
  EXPECT_EQ(
      "Text: { \"aaaaaaaaaaaaaaaaaaaa\" | \"bbbbbbbbbbbbbbbbbbbb\" | \n"
      "        \"cccccccccccccccccccc\" | \"dddddddddddddddddddd\" }\n",
      description);
}

// A fixture file and the found item that names it, by directory descriptor
// or by host path.
class ScanTest : public ::testing::Test {
 protected:
  FoundItem itemFor(const std::string& name) {
    FoundItem item;
    item.hostDirectory = tree.root();
    item.name = name;
    return item;
  }
  // The recorder is reset before every scan so each call's report sequence is checked alone; a
  // directoryFd of -1 makes scanFile open the host path.
  bool scan(const std::string& name, const std::string& text, std::uint64_t limit = kNoByteLimit,
            bool caseSensitive = true) {
    recorder.notices.clear();
    recorder.chunks = 0;
    FoundItem item = itemFor(name);
    return scanFile(recorder, item, TextPattern(text, caseSensitive), -1, tree.path(name), limit);
  }

  testkit::TempTree tree;
  Recorder recorder;
};

// The text occupies bytes 32764 to 32773 and crosses the 32768 boundary; the second read starts at
// 32768 - 9 = 32759 and gets the remaining 7241 bytes.
TEST_F(ScanTest, MatchAcrossTheChunkBoundaryIsFoundWithReports) {
  const std::string text = "0123456789";  // L = 10
  std::string content(40000, '.');
  content.replace(kScanChunk - 4, text.size(), text);
  tree.file("straddle.dat", content);
  EXPECT_TRUE(scan("straddle.dat", text));
  // The second chunk starts 9 bytes back and holds the whole match.
  const std::vector<Notice> expected = {{kBegun, 0},
                                        {kChunk, kScanChunk},
                                        {kChunk, kScanChunk + (40000 - kScanChunk + 9)},
                                        {kEnded, 0}};
  EXPECT_EQ(expected, recorder.notices);

  // Without the match the whole file is read, and no more.
  tree.file("plain.dat", std::string(40000, '.'));
  // The second chunk again starts 9 bytes back and is short, which ends the scan: 32768 + 7241 =
  // 40009 bytes charged.
  EXPECT_FALSE(scan("plain.dat", text));
  ASSERT_EQ(4u, recorder.notices.size());
  EXPECT_EQ(40000u + 9, recorder.notices[2].value);
}

// With limit 32868 the first chunk takes 32768 bytes, leaving 100; the second re-reads from 32759
// and so ends at 32859, which is 9 bytes before the limit.
TEST_F(ScanTest, ByteLimitChargesTheOverlap) {
  const std::string text = "0123456789";  // L = 10, overlap 9
  static const struct {
    const char* what;
    std::size_t matchEnd;  // 1-based position of the match's last byte
    std::uint64_t limit;
    bool found;
  } cases[] = {
      {"ends at the limit", 500, 500, true},
      {"one byte beyond", 501, 500, false},
      {"=#0 finds nothing", 10, 0, false},
      {"shorter than the text", 10, 9, false},
      // Two chunks: the last byte examined lies 9 bytes before the limit.
      {"second chunk, last byte examined", kScanChunk + 100 - 9, kScanChunk + 100, true},
      {"second chunk, in the charged overlap", kScanChunk + 100 - 8, kScanChunk + 100, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string content(70000, '.');
    content.replace(c.matchEnd - text.size(), text.size(), text);
    tree.file("limit.dat", content);
    EXPECT_EQ(c.found, scan("limit.dat", text, c.limit));
  }
  // =#0 reads nothing, so no chunk is reported, but the file was scanned.
  scan("limit.dat", text, 0);
  EXPECT_EQ((std::vector<Notice>{{kBegun, 0}, {kEnded, 0}}), recorder.notices);
}

// With overlap 0 the scan reads 32768 bytes, then the last 5, and stops on the short read; with
// limit 100 the remaining count falls to 0 after one chunk.
TEST_F(ScanTest, EmptyTextReadsThroughAndFindsNothing) {
  tree.file("some.txt", std::string(kScanChunk + 5, 'a'));
  EXPECT_FALSE(scan("some.txt", ""));
  const std::vector<Notice> expected = {
      {kBegun, 0}, {kChunk, kScanChunk}, {kChunk, kScanChunk + 5}, {kEnded, 0}};
  EXPECT_EQ(expected, recorder.notices);
  // And within a limit it stops there.
  EXPECT_FALSE(scan("some.txt", "", 100));
  EXPECT_EQ((std::vector<Notice>{{kBegun, 0}, {kChunk, 100}, {kEnded, 0}}), recorder.notices);
}

// A directory, a fifo, a dangling link and a missing name each get the open-failure report and
// nothing else, not even kBegun.
TEST_F(ScanTest, UnopenableEntriesReportOnlyTheFailure) {
  tree.dir("sub");
  ASSERT_EQ(0, ::mkfifo(tree.path("fifo").c_str(), 0644));
  tree.symlink("dangling", "nowhere");
  for (const char* name : {"sub", "fifo", "dangling", "missing"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(scan(name, "x"));
    EXPECT_EQ((std::vector<Notice>{{kOpenFailed, 0}}), recorder.notices);
  }
}

// The first chunk report answers 1, so "end" at offset 70000 is never reached; the scan still
// closes with kEnded, not kReadFailed.
TEST_F(ScanTest, NonzeroAnswerStopsTheScan) {
  std::string content(100000, '.');
  content.replace(70000, 3, "end");
  tree.file("long.dat", content);
  recorder.stopAfter = 1;
  recorder.notices.clear();
  FoundItem item = itemFor("long.dat");
  EXPECT_FALSE(
      scanFile(recorder, item, TextPattern("end", true), -1, tree.path("long.dat"), kNoByteLimit));
  EXPECT_EQ((std::vector<Notice>{{kBegun, 0}, {kChunk, kScanChunk}, {kEnded, 0}}),
            recorder.notices);
}

// A 40000-byte text gets an 80000-byte buffer: the first chunk ends before the match (50000 to
// 89999), then the scan steps back to 40001 and reads the last 59999 bytes, which hold it.
TEST_F(ScanTest, TextLongerThanAChunkIsFound) {
  // A text longer than 32 KB gets a buffer that holds it (and moves on).
  std::string text(40000, 'x');
  text.front() = '<';
  text.back() = '>';
  std::string content(100000, '.');
  content.replace(50000, text.size(), text);
  tree.file("huge.dat", content);
  EXPECT_TRUE(scan("huge.dat", text));
  // Replacing the opening "<" leaves no full match anywhere, so the same two chunks find nothing.
  content.replace(50000, 1, ".");
  tree.file("huge.dat", content);
  EXPECT_FALSE(scan("huge.dat", text));
}

TEST_F(ScanTest, CaseFollowsThePattern) {
  tree.file("mixed.txt", "Say Hello");
  EXPECT_TRUE(scan("mixed.txt", "hello", kNoByteLimit, false));
  EXPECT_FALSE(scan("mixed.txt", "hello", kNoByteLimit, true));
}

// The filter itself: opens by directory descriptor or host path, and passes
// its reports to the search criteria's relay as the progress sink wants
// them.
class TextValueFilterTest : public ScanTest {
 protected:
  // Without this the relay would have no observer and every report would be dropped.
  void SetUp() override { criteria.setScanObserver(&sink); }

  // Case-insensitive and unlimited, so "needle" matches "Needle".
  TextValueFilter filter(const std::string& text, bool isNegated = false) {
    return TextValueFilter(criteria, kNoByteLimit, TextPattern(text, false), isNegated);
  }

  SearchCriteria criteria;
  Recorder sink;
};

// The file is 32778 "a" bytes plus "Needle"; the second chunk starts 5 bytes back and reads 21
// bytes, hence 32768 + 16 + 5.
TEST_F(TextValueFilterTest, ForwardsScanReportsAsKindTwo) {
  tree.file("a.txt", std::string(kScanChunk + 10, 'a') + "Needle");
  TextValueFilter f = filter("needle");
  FoundItem item = itemFor("a.txt");
  EXPECT_TRUE(f.accepts(item));
  const std::vector<Notice> expected = {
      {kBegun, 0}, {kChunk, kScanChunk}, {kChunk, kScanChunk + 16 + 5}, {kEnded, 0}};
  EXPECT_EQ(expected, sink.notices);

  // The sink's nonzero answer to a chunk report ends the scan.
  sink.notices.clear();
  sink.stopAfter = 0;
  EXPECT_FALSE(f.accepts(item));
  EXPECT_EQ((std::vector<Notice>{{kBegun, 0}, {kChunk, kScanChunk}, {kEnded, 0}}), sink.notices);
}

// The host path points into an empty tree, so only the descriptor route can find b.txt; clearing
// it makes the same item fail.
TEST_F(TextValueFilterTest, OpensByDirectoryDescriptorWhenThereIsOne) {
  tree.file("sub/b.txt", "some needle here");
  platform::DirectoryListing listing;
  ASSERT_TRUE(listing.open(tree.path("sub")));
  testkit::TempTree other;  // the host path names nothing
  FoundItem item;
  item.hostDirectory = other.root();
  item.name = "b.txt";
  item.directoryFd = listing.fd();
  EXPECT_TRUE(filter("needle").accepts(item));
  item.directoryFd = -1;
  EXPECT_FALSE(filter("needle").accepts(item));
}

// The directory cannot be opened, so the plain filter fails, and the negated one passes it; each
// scan sends its own open-failure report.
TEST_F(TextValueFilterTest, UnopenableFailsAndNegationPassesIt) {
  tree.dir("sub");
  FoundItem item = itemFor("sub");
  EXPECT_FALSE(filter("x").accepts(item));
  EXPECT_TRUE(filter("x", true).accepts(item));
  EXPECT_EQ((std::vector<Notice>{{kOpenFailed, 0}, {kOpenFailed, 0}}), sink.notices);
}

// The reader has nothing open, so the member's bytes cannot be had: the only report is
// kMemberNotExtracted, with no kBegun or kEnded.
TEST_F(TextValueFilterTest, ArchiveMemberCountsAsNotExtracted) {
  ArchiveReader reader;
  FoundItem item = itemFor("member.txt");
  item.container = &reader;
  EXPECT_FALSE(filter("x").accepts(item));
  EXPECT_EQ((std::vector<Notice>{{ScanEvent::kMemberNotExtracted, 0}}), sink.notices);
}

// The relay passes every report to the progress sink and its answer back.
TEST(SearchCriteriaRelay, PassesEveryReport) {
  // Answers 1 to everything, showing that the relay returns the sink's answer for every event, not
  // only for chunk reports.
  class StopEverything : public ScanObserver {
   public:
    int notify(ScanEvent event, const FoundItem& /*item*/, std::uint64_t value) override {
      seen.push_back({event, value});
      return 1;
    }
    std::vector<Notice> seen;
  } sink;
  SearchCriteria criteria;
  FoundItem item;
  // Before an observer is set the relay answers 0, and nothing is recorded.
  EXPECT_EQ(0, criteria.relay(kChunk, item, 7));  // no observer: nothing to ask
  criteria.setScanObserver(&sink);
  EXPECT_EQ(1, criteria.relay(kChunk, item, 7));
  EXPECT_EQ(1, criteria.relay(kReadFailed, item, 0));
  EXPECT_EQ((std::vector<Notice>{{kChunk, 7}, {kReadFailed, 0}}), sink.seen);
}

}  // namespace
