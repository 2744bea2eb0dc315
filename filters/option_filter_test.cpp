/*
 * Drives OptionFilter through ProbeSwitch, a RangeOptionFilter for 's' with a "1-100" default and
 * an element "Z" that builds nothing. The fixture's parse follows the option parser: process, copy
 * the description, hand the list to a master AND list when any group was built, then destroy the
 * switch. TearDown frees the master and uses ProbeRange::live to check that each filter was
 * deleted exactly once. The tables cover how occurrences and elements combine, descriptions and
 * wrapping, the accept-all flag, the captured clock and the two static splitters.
 */
#include "filters/option_filter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/argument_list.h"
#include "core/found_item.h"
#include "core/settings.h"
#include "core/text.h"
#include "filters/value_filter.h"
#include "platform/clock.h"
#include "tests/testkit/command_line.h"

namespace {

using testkit::commandLine;

// A size range built only for these tests, so the framework can be driven
// without the real size switch. It counts live instances to prove that
// every filter a switch builds is deleted exactly once.
class ProbeRange : public Range<NumValueFilter<std::uint64_t>, std::uint64_t> {
 public:
  ProbeRange() { ++live; }
  ~ProbeRange() override { --live; }
  bool test(const FoundItem& item) override { return inRange(item.size); }
  static int live;
};
int ProbeRange::live = 0;

// Elements "Min-Max", plain numbers, with the "!" prefix; "Z" builds nothing.
class ProbeSwitch : public RangeOptionFilter {
 public:
  ProbeSwitch(ArgumentList& owner, const Settings& settings, SearchFlags& flags)
      : RangeOptionFilter(owner, 's', settings, flags) {
    setTitle("Size: ");
  }
  void defaultArgument(std::string& argument) override { argument += "1-100"; }
  void parseElement(const std::string& element, std::string& elementDescription,
                    FilterList& groupList) override {
    bool negate = takeElementPrefix(element, elementDescription);
    // Returning before describing or adding anything exercises the path where an element yields no
    // filter.
    if (elementText_ == "Z") return;
    if (describing()) elementDescription += elementText_;
    RangeText range = splitRange(elementText_);
    auto filter = std::make_unique<ProbeRange>();
    filter->negated = negate;
    if (range.hasLower) {
      // The cases below expect both limits to be inclusive: "/s0-100" passes 100 and fails 101.
      filter->setLowerLimit(
          NumValueFilter<std::uint64_t>(static_cast<std::uint64_t>(readLongLong(range.lowerText))));
      filter->hasLower = true;
    }
    if (range.hasUpper) {
      filter->setUpperLimit(
          NumValueFilter<std::uint64_t>(static_cast<std::uint64_t>(readLongLong(range.upperText))));
      filter->hasUpper = true;
    }
    groupList.addFilter(std::move(filter));
  }
  // For tests of the description layout.
  using OptionFilter::setIndent;
};

class OptionFilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ProbeRange::live = 0;  // a leak in one test must not fail the next
  }
  void TearDown() override {
    // The master is freed before the count because filters handed on with addList belong to it.
    master.reset();
    EXPECT_EQ(0, ProbeRange::live) << "a filter leaked or was deleted twice";
  }

  // Parses the command line as the option parser does: process, hand the
  // switch's list to the master list, destroy the switch.
  std::size_t parse(const std::string& tail) {
    ArgumentList args = commandLine(tail);
    auto probe = std::make_unique<ProbeSwitch>(args, settings, flags);
    std::size_t groups = probe->process();
    description = probe->description();
    // With no groups nothing is handed on, and the switch's list dies with the probe on return.
    if (groups != 0) master->addList(probe->list());
    return groups;
  }

  bool accepts(std::uint64_t size) {
    FoundItem item;
    item.size = size;
    return master->accepts(item);
  }

  Settings settings;
  SearchFlags flags;
  std::unique_ptr<FilterList> master = std::make_unique<FilterList>(false, false);
  std::string description;
};

TEST_F(OptionFilterTest, CombinesOccurrencesAndElements) {
  static const struct {
    const char* tail;
    std::size_t groups;
    std::vector<std::uint64_t> pass;
    std::vector<std::uint64_t> fail;
  } cases[] = {
      {"*.* /s0-100 /s80-150", 2, {80, 90, 100}, {0, 79, 101, 150}},
      {"*.* /s0-100,80-150", 1, {0, 100, 150}, {151}},
      {"*.* /s0-100'200-300", 1, {50, 250}, {150, 301}},
      {"*.* /s!0-100,500-", 1, {101, 499, 500, 99999}, {0, 100}},
      {"*.* /s!50", 1, {0, 49, 51}, {50}},
      {"*.* /s-100", 1, {0, 100}, {101}},
      {"*.* /s100-", 1, {100, ~0ull}, {99}},
      {"*.* /s-", 1, {0, ~0ull}, {}},     // a range with no limit passes all
      {"*.* /s", 1, {1, 100}, {0, 101}},  // the switch's default
      {"*.* /s,", 0, {0, 5}, {}},         // separators only: no group
      {"*.* /sZ", 0, {0, 5}, {}},         // an element that builds nothing
      {"*.* /s10-20 /s, /sZ", 1, {10, 20}, {9, 21}},
      {"*.*", 0, {0, 5}, {}},
      {"*.* -S1-2 /s2-3", 2, {2}, {1, 3}},  // '-' and upper case work too
  };
  // Worked case: "/s!0-100,500-" is one OR group of "not 0..100" and "500 or more", so 101 and 499
  // pass through the first, while 0 and 100 fail both; "/s0-100 /s80-150" ANDs two groups, leaving
  // 80..100.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    // A fresh master per case keeps earlier filters from narrowing later cases; replacing it frees
    // the old filters.
    master = std::make_unique<FilterList>(false, false);
    EXPECT_EQ(c.groups, parse(c.tail));
    for (std::uint64_t size : c.pass) EXPECT_TRUE(accepts(size)) << size;
    for (std::uint64_t size : c.fail) EXPECT_FALSE(accepts(size)) << size;
  }
}

TEST_F(OptionFilterTest, ShapeOfWhatTheMasterListReceives) {
  // One element: exactly that filter, no list around it.
  parse("x /s5");
  ASSERT_EQ(1u, master->count());
  EXPECT_NE(nullptr, dynamic_cast<ProbeRange*>(master->member(0)));

  // Several elements in one occurrence: one OR list.
  master = std::make_unique<FilterList>(false, false);
  parse("x /s1,2,3");
  ASSERT_EQ(1u, master->count());
  auto* orList = dynamic_cast<FilterList*>(master->member(0));
  ASSERT_NE(nullptr, orList);
  EXPECT_TRUE(orList->anyMode());
  EXPECT_EQ(3u, orList->count());

  // Repeated switch: one AND list of the groups.
  master = std::make_unique<FilterList>(false, false);
  parse("x /s1,2 /s3");
  ASSERT_EQ(1u, master->count());
  auto* andList = dynamic_cast<FilterList*>(master->member(0));
  ASSERT_NE(nullptr, andList);
  EXPECT_FALSE(andList->anyMode());
  ASSERT_EQ(2u, andList->count());
  // The group of the later occurrence is asked first.
  EXPECT_NE(nullptr, dynamic_cast<ProbeRange*>(andList->member(0)));
  auto* firstGroup = dynamic_cast<FilterList*>(andList->member(1));
  ASSERT_NE(nullptr, firstGroup);
  EXPECT_TRUE(firstGroup->anyMode());
}

TEST_F(OptionFilterTest, SwitchNotHandedOnDeletesItsFilters) {
  ArgumentList args = commandLine("x /s1,2 /s3 /s4");
  {
    ProbeSwitch probe(args, settings, flags);
    // "/s1,2" builds two filters in one group, and "/s3" and "/s4" build one each: 3 groups and 4
    // live filters, all freed by the probe because list() was never handed on.
    EXPECT_EQ(3u, probe.process());
    EXPECT_EQ(4, ProbeRange::live);
  }
  EXPECT_EQ(0, ProbeRange::live);
}

TEST_F(OptionFilterTest, Descriptions) {
  static const struct {
    const char* tail;
    const char* expected;
  } cases[] = {
      {"x /s0-100", "Size: 0-100\n"},
      {"x /s0-100 /s80-150", "Size: 0-100\n      & 80-150\n"},
      {"x /s!0-100,500-", "Size: { !0-100 | 500- }\n"},
      {"x /s1,Z,2", "Size: { 1 | 2 }\n"},
      {"x /sabc", "Size: ABC\n"},  // values are upper-cased
      {"x /s1 /s, /s2", "Size: 1\n      & 2\n"},
      {"x /s", "Size: 1-100\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    master = std::make_unique<FilterList>(false, false);
    parse(c.tail);
    EXPECT_EQ(c.expected, description);
  }
}

TEST_F(OptionFilterTest, LongDescriptionsWrapUnderTheFirstElement) {
  // After "Size: " the column is 6 and elements 1 to 3 end at 27, 51 and 75; the fourth, at 78
  // after " | ", needs 78+21+3 = 102 > 79 and wraps to 8. The second group starts at 8 after "& "
  // and wraps its third element at 56+24 = 80 > 79.
  const std::string e(21, '1');  // "111...1", 21 characters
  const std::string tail =
      "x /s" + e + "," + e + "," + e + "," + e + "," + e + " /s" + e + "," + e + "," + e + "," + e;
  parse(tail);
  const std::string more = "\n        ";  // line break, indent, two blanks
  EXPECT_EQ("Size: { " + e + " | " + e + " | " + e + " | " + more + e + " | " + e +
                " }\n      & { " + e + " | " + e + " | " + more + e + " | " + e + " }\n",
            description);
  // No line is longer than the screen.
  std::size_t lineStart = 0;
  const std::string text = description;
  for (std::size_t nl = text.find('\n'); nl != std::string::npos;
       lineStart = nl + 1, nl = text.find('\n', lineStart)) {
    // nl - lineStart excludes the '\n'; the first line here is exactly 80 characters: "Size: { ",
    // three elements and three joiners.
    EXPECT_LE(nl - lineStart, OptionFilter::kScreenColumns);
  }
}

TEST_F(OptionFilterTest, WiderIndentForLongerTitles) {
  ArgumentList args = commandLine("x /s1 /s2");
  ProbeSwitch probe(args, settings, flags);
  // setIndent rebuilds the continuation prefix, so "& " follows 11 blanks while the title is
  // unchanged.
  probe.setIndent(11);
  probe.process();
  EXPECT_EQ("Size: 1\n           & 2\n", probe.description());
}

TEST_F(OptionFilterTest, NoDescriptionWithoutSummary) {
  settings.showSummary = false;
  // The two groups are {1 | 3} AND 3: 1 fails the second group and 3 passes both, so filtering
  // works with the description off.
  EXPECT_EQ(2u, parse("x /s1,3 /s3"));
  EXPECT_EQ("", description);
  EXPECT_FALSE(accepts(1));
  EXPECT_TRUE(accepts(3));
}

TEST_F(OptionFilterTest, ElementsClearTheAcceptEverythingShortcut) {
  // flags is shared by the three parses and starts with acceptAll set; "/s," reaches no
  // parseElement, so only "/s5" clears it.
  parse("x");
  EXPECT_TRUE(flags.acceptAll);
  parse("x /s,");
  EXPECT_TRUE(flags.acceptAll);
  parse("x /s5");
  EXPECT_FALSE(flags.acceptAll);
}

TEST_F(OptionFilterTest, NowIsTakenWhenTheSwitchIsMade) {
  platform::FixedClock clock(1700000000);
  platform::setClock(&clock);
  ArgumentList args = commandLine("x");
  ProbeSwitch probe(args, settings, flags);
  // Moving the clock 40 days after construction leaves nowSeconds and now() at the construction
  // moment, so both are taken once, in the constructor.
  clock.advance(std::time_t{86400} * 40);
  EXPECT_EQ(1700000000, probe.nowSeconds());
  std::tm expected = platform::localTime(1700000000);
  EXPECT_EQ(expected.tm_year, probe.now().tm_year);
  EXPECT_EQ(expected.tm_mon, probe.now().tm_mon);
  EXPECT_EQ(expected.tm_mday, probe.now().tm_mday);
  EXPECT_EQ(expected.tm_hour, probe.now().tm_hour);
  platform::setClock(nullptr);
}

TEST(OptionFilterText, SplitRange) {
  static const struct {
    const char* element;
    bool hasLower;
    const char* lower;
    bool hasUpper;
    const char* upper;
  } cases[] = {
      {"5", true, "5", true, "5"},       {"1-2", true, "1", true, "2"},
      {"-2", false, "", true, "2"},      {"1-", true, "1", false, ""},
      {"-", false, "", false, ""},       {"", false, "", false, ""},
      {"1-2-3", true, "1", true, "2-3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.element);
    // "1-2-3" splits at its first dash, while "" and "-" set no limit on either side.
    OptionFilter::RangeText r = OptionFilter::splitRange(c.element);
    EXPECT_EQ(c.hasLower, r.hasLower);
    EXPECT_EQ(c.lower, r.lowerText);
    EXPECT_EQ(c.hasUpper, r.hasUpper);
    EXPECT_EQ(c.upper, r.upperText);
  }
}

TEST(OptionFilterText, SplitElements) {
  static const struct {
    const char* argument;
    std::vector<std::string> expected;
  } cases[] = {
      {"A", {"A"}}, {"A,B'C", {"A", "B", "C"}}, {",,A''B,", {"A", "B"}}, {",", {}}, {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument);
    std::vector<std::string> got;
    // ",,A''B," shows that leading, repeated and trailing separators produce no empty elements.
    for (const std::string& e : OptionFilter::splitElements(c.argument)) got.push_back(e);
    EXPECT_EQ(c.expected, got);
  }
}

}  // namespace
