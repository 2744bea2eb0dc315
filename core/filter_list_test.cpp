#include "core/filter_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/found_item.h"

namespace {

// A filter with a fixed answer that logs its name when asked and counts the
// live instances, so tests see the asking order and what was deleted.
class Probe : public Filter {
 public:
  Probe(std::string name, bool answer, std::string* log = nullptr, int* alive = nullptr)
      : name_(std::move(name)), answer_(answer), log_(log), alive_(alive) {
    if (alive_) ++*alive_;
  }
  ~Probe() override {
    if (alive_) --*alive_;
  }
  bool test(const FoundItem&) override {
    if (log_) *log_ += name_;
    return answer_;
  }

 private:
  std::string name_;
  bool answer_;
  std::string* log_;
  int* alive_;
};

// Accepts items whose name is the given text.
class NameIs : public Filter {
 public:
  explicit NameIs(std::string name, int* alive = nullptr) : name_(std::move(name)), alive_(alive) {
    if (alive_) ++*alive_;
  }
  ~NameIs() override {
    if (alive_) --*alive_;
  }
  bool test(const FoundItem& item) override { return item.name == name_; }

 private:
  std::string name_;
  int* alive_;
};

FoundItem named(const char* name) {
  FoundItem item;
  item.name = name;
  return item;
}

TEST(FilterList, CombinesWithAndOrAndShortCircuits) {
  static const struct {
    bool anyMode;
    bool negated;
    const char* answers;  // member answers in the order added: 't' or 'f'
    bool expected;
    const char* asked;  // members asked, in order (named by position added)
  } cases[] = {
      {false, false, "", true, ""},  // an empty AND list passes everything
      {true, false, "", false, ""},  // an empty OR list fails everything
      {false, true, "", false, ""},        {true, true, "", true, ""},
      {false, false, "tt", true, "10"},    {false, false, "tft", false, "21"},
      {false, false, "ftt", false, "210"}, {true, false, "ff", false, "10"},
      {true, false, "ftf", true, "21"},    {true, false, "tff", true, "210"},
      {false, true, "tf", true, "1"},      {true, true, "ft", false, "1"},
  };
  FoundItem item;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.anyMode ? "OR" : "AND") + (c.negated ? " negated " : " ") +
                 c.answers);
    std::string log;
    FilterList list(c.negated, c.anyMode);
    for (int i = 0; c.answers[i] != '\0'; ++i)
      list.addFilter(std::make_unique<Probe>(std::to_string(i), c.answers[i] == 't', &log));
    EXPECT_EQ(list.accepts(item), c.expected);
    EXPECT_EQ(log, c.asked);
    EXPECT_EQ(list.count(), std::string(c.answers).size());
  }
}

TEST(FilterList, MembersApplyTheirOwnNegation) {
  FilterList list(false, false);
  auto notA = std::make_unique<NameIs>("a");
  notA->negated = true;
  list.addFilter(std::move(notA));
  list.addFilter(std::make_unique<NameIs>("b"));
  EXPECT_TRUE(list.accepts(named("b")));
  EXPECT_FALSE(list.accepts(named("a")));
  EXPECT_FALSE(list.accepts(named("c")));
}

TEST(FilterList, AddListOfOneMemberAddsThatMember) {
  for (bool negated : {false, true}) {
    SCOPED_TRACE(negated ? "negated" : "plain");
    FilterList master(false, false);
    FilterList other(negated, true);
    auto owned = std::make_unique<NameIs>("a");
    NameIs* a = owned.get();
    other.addFilter(std::move(owned));
    master.addList(other);
    EXPECT_EQ(other.count(), 0u);
    ASSERT_EQ(master.count(), 1u);
    EXPECT_EQ(master.member(0), a);  // no list around it
    EXPECT_EQ(a->negated, negated);
    EXPECT_EQ(master.accepts(named("a")), !negated);
    EXPECT_EQ(master.accepts(named("z")), negated);
  }
}

TEST(FilterList, AddListOfSeveralAddsAListHoldingThem) {
  FilterList master(false, false);
  master.addFilter(std::make_unique<NameIs>("x"));
  FilterList other(true, true);  // not (a or b)
  auto ownedA = std::make_unique<NameIs>("a");
  auto ownedB = std::make_unique<NameIs>("b");
  NameIs* a = ownedA.get();
  NameIs* b = ownedB.get();
  other.addFilter(std::move(ownedA));
  other.addFilter(std::move(ownedB));
  master.addList(other);
  EXPECT_EQ(other.count(), 0u);

  ASSERT_EQ(master.count(), 2u);
  auto* copy = dynamic_cast<FilterList*>(master.member(0));
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, &other);
  EXPECT_TRUE(copy->negated);
  EXPECT_TRUE(copy->anyMode());
  ASSERT_EQ(copy->count(), 2u);
  EXPECT_EQ(copy->member(0), b);
  EXPECT_EQ(copy->member(1), a);
  EXPECT_FALSE(a->negated);  // the negation stays on the list
  EXPECT_TRUE(copy->accepts(named("c")));
  EXPECT_FALSE(copy->accepts(named("a")));
  EXPECT_FALSE(copy->accepts(named("b")));
}

TEST(FilterList, AddListOfEmptyListAddsNothing) {
  FilterList master(false, true);
  FilterList empty(true, false);
  master.addList(empty);
  EXPECT_EQ(master.count(), 0u);
  EXPECT_FALSE(master.accepts(named("a")));  // still an empty OR list
}

// The way the option switches build their filters: each occurrence collects
// its elements in an OR group, the groups go to the switch's AND list, and
// the switch list goes to the master list. The switch's lists die first; the
// master list must end up owning every filter exactly once.
TEST(FilterListOwnership, SwitchListsHandTheirFiltersToTheMaster) {
  int alive = 0;
  auto master = std::make_unique<FilterList>(false, false);
  {
    FilterList switchList(false, false);
    for (int occurrence = 0; occurrence < 3; ++occurrence) {
      FilterList group(false, true);
      for (int element = 0; element <= occurrence; ++element)
        group.addFilter(
            std::make_unique<NameIs>(std::to_string(occurrence) + std::to_string(element), &alive));
      switchList.addList(group);
    }
    master->addList(switchList);
    EXPECT_EQ(switchList.count(), 0u);
  }
  EXPECT_EQ(alive, 6);
  // AND over the occurrences {00} & {10|11} & {20|21|22}: nothing passes,
  // and asking touches freed memory if anything was deleted early.
  EXPECT_FALSE(master->accepts(named("00")));
  master.reset();
  EXPECT_EQ(alive, 0);
}

TEST(FilterListOwnership, HandingOnTwiceAddsNothingTheSecondTime) {
  for (int members : {1, 2}) {
    SCOPED_TRACE(members);
    int alive = 0;
    auto first = std::make_unique<FilterList>(false, false);
    auto second = std::make_unique<FilterList>(false, false);
    {
      FilterList source(false, true);
      for (int i = 0; i < members; ++i) source.addFilter(std::make_unique<NameIs>("a", &alive));
      first->addList(source);
      second->addList(source);
    }
    EXPECT_EQ(second->count(), 0u);
    second.reset();
    EXPECT_EQ(alive, members);
    EXPECT_TRUE(first->accepts(named("a")));
    first.reset();
    EXPECT_EQ(alive, 0);
  }
}

TEST(FilterListOwnership, FiltersNeverHandedOnDieWithTheirList) {
  int alive = 0;
  {
    FilterList list(false, false);
    list.addFilter(std::make_unique<NameIs>("a", &alive));
    list.addFilter(nullptr);  // ignored
    EXPECT_EQ(list.count(), 1u);
  }
  EXPECT_EQ(alive, 0);
}

TEST(FilterListOwnership, AddingAListToItselfChangesNothing) {
  for (int members : {1, 2}) {
    SCOPED_TRACE(members);
    int alive = 0;
    {
      FilterList list(true, true);
      for (int i = 0; i < members; ++i) list.addFilter(std::make_unique<NameIs>("a", &alive));
      list.addList(list);
      EXPECT_EQ(list.count(), static_cast<std::size_t>(members));
      EXPECT_FALSE(list.accepts(named("a")));
      EXPECT_FALSE(list.member(0)->negated);
    }
    EXPECT_EQ(alive, 0);
  }
}

}  // namespace
