/*
 * Checks DirectoryListing against real trees built by testkit::TempTree. It covers the mapping of
 * host types to attributes, details and dates through links, byte-wise sorting across several
 * getdents64 calls, long names, child opens relative to a parent, released and reclaimed
 * descriptors, reopen and move, packTimestamp's clamping and attributesWanted. packDate and
 * packTime rebuild the packed formats on their own, so expected values are written as calendar
 * numbers.
 */
#include "platform/dir_listing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "tests/testkit/fixture.h"

namespace {

using testkit::localMoment;

using platform::DirectoryListing;
using platform::DirEntry;

// packDate(2024, 3, 5) = 5 | 3<<5 | 44<<9 = 22629.
std::uint16_t packDate(int year, int month, int day) {
  return static_cast<std::uint16_t>(day | month << 5 | (year - 1980) << 9);
}

// The seconds are halved, so packTime(14, 30, 11) equals packTime(14, 30, 10).
std::uint16_t packTime(int hour, int minute, int second) {
  return static_cast<std::uint16_t>(second / 2 | minute << 5 | hour << 11);
}

// Linear search. The pointer points into the listing's vector and is valid until the listing is
// reopened.
const DirEntry* find(const DirectoryListing& listing, std::string_view name) {
  for (const DirEntry& e : listing.entries())
    if (listing.name(e) == name) return &e;
  return nullptr;
}

std::vector<std::string> namesOf(const DirectoryListing& listing) {
  std::vector<std::string> names;
  for (const DirEntry& e : listing.entries()) names.emplace_back(listing.name(e));
  return names;
}

// One directory with an entry of every kind the attribute mapping knows.
class ListingTest : public ::testing::Test {
 protected:
  // The tree gives one entry of each kind: a plain file, a file with mode 0444 (read-only once
  // details are read), a dot file, a directory, a fifo (system), links to a file, a directory and
  // nothing, and a name with a backslash that read() drops.
  void SetUp() override {
    tree_.file("dir/plain.txt", "hello");
    tree_.file("dir/ro.txt", "abc");
    tree_.setMode("dir/ro.txt", 0444);
    tree_.file("dir/.hidden", "1234567");
    tree_.dir("dir/sub");
    tree_.file("dir/sub/inner.txt");
    ASSERT_EQ(mkfifo(tree_.path("dir/fifo").c_str(), 0644), 0);
    tree_.symlink("dir/link_file", "plain.txt");
    tree_.symlink("dir/link_dir", "sub");
    tree_.symlink("dir/dangling", "nowhere");
    tree_.file("dir/back\\slash");
    tree_.setTime("dir/plain.txt", 2024, 3, 5, 14, 30, 10);
    tree_.setTime("dir/link_file", 2001, 1, 1);
    tree_.setTime("dir/dangling", 1999, 12, 31, 23, 59, 58);
  }
  testkit::TempTree tree_;
};

TEST_F(ListingTest, MapsHostTypesToAttributesAndReadsDetailsOfTheEntryInHand) {
  DirectoryListing listing;
  // Given with a trailing slash, to check that hostPath() comes back without it.
  ASSERT_TRUE(listing.open(tree_.path("dir") + "/"));
  EXPECT_EQ(listing.hostPath(), tree_.path("dir"));
  // Per entry: the attributes describe() sets, the bits details() adds, the size, and the link
  // flag. noDescend is expected exactly for links, so no pseudo mount point is assumed under the
  // tree.
  static const struct {
    const char* name;
    std::uint8_t attributes;
    std::uint8_t detailAttributes;  // added once details are read
    std::uint64_t size;             // from the details
    bool isLink;
  } cases[] = {
      {".hidden", platform::kAttrHidden, 0, 7, false},
      {"dangling", platform::kAttrSystem, 0, 0, true},
      {"fifo", platform::kAttrSystem, 0, 0, false},
      {"link_dir", platform::kAttrDirectory, 0, 0, true},
      {"link_file", 0, 0, 5, true},
      {"plain.txt", 0, 0, 5, false},
      {"ro.txt", 0, platform::kAttrReadOnly, 3, false},
      {"sub", platform::kAttrDirectory, 0, 0, false},
  };
  EXPECT_EQ(listing.entries().size(), std::size(cases));  // no ".", "..", backslash name
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const DirEntry* e = find(listing, c.name);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->attributes, c.attributes);
    EXPECT_EQ(e->isLink, c.isLink);
    EXPECT_EQ(e->noDescend, c.isLink);
    // describe() never sets examined; only details() does.
    EXPECT_FALSE(e->examined);
    const std::string_view name = listing.name(*e);
    EXPECT_EQ(name.data()[name.size()], '\0');

    // Each copy starts unexamined, so fillDetails and details are checked independently.
    DirEntry filled = *e;
    listing.fillDetails(filled);
    EXPECT_EQ(filled.attributes, c.attributes | c.detailAttributes);
    DirEntry detailed = *e;
    EXPECT_EQ(listing.details(detailed).size, c.size);
    EXPECT_EQ(detailed.attributes, c.attributes | c.detailAttributes);
    // Both paths go through details(), so they agree. This includes the dangling link, which is
    // marked examined although its target could not be stat'ed.
    EXPECT_EQ(detailed.examined, filled.examined);
  }
}

TEST_F(ListingTest, DatesComeFromTheTargetOrADanglingLinkItself) {
  DirectoryListing listing;
  ASSERT_TRUE(listing.open(tree_.path("dir")));
  auto detailsOf = [&](const char* name) {
    // find returns a const pointer, but details() needs a mutable entry; the listing itself is not
    // const.
    DirEntry* entry = const_cast<DirEntry*>(find(listing, name));
    EXPECT_NE(entry, nullptr) << name;
    return entry != nullptr ? listing.details(*entry) : platform::EntryDetails{};
  };
  const platform::EntryDetails plain = detailsOf("plain.txt");
  EXPECT_EQ(plain.date, packDate(2024, 3, 5));
  EXPECT_EQ(plain.time, packTime(14, 30, 10));
  const platform::EntryDetails link = detailsOf("link_file");
  // The link's own date is never looked at: details() stats through the link to plain.txt.
  EXPECT_EQ(link.date, plain.date);
  EXPECT_EQ(link.time, plain.time);
  const platform::EntryDetails dangling = detailsOf("dangling");
  // The dangling link's date is the link's own, from the stat without following.
  EXPECT_EQ(dangling.date, packDate(1999, 12, 31));
  EXPECT_EQ(dangling.time, packTime(23, 59, 58));
}

// More entries than one read brings, some of the longest names a host
// allows: all of them, sorted, each name whole.
TEST(DirectoryListing, ALargeDirectoryIsListedWhole) {
  testkit::TempTree tree;
  std::vector<std::string> expected;
  for (int i = 0; i < 4000; ++i) {
    std::string name = "entry-" + std::to_string(100000 + i * 7 % 4000) + "-padding.txt";
    // Every thousandth name becomes 251 'L's plus a four-digit number, 255 bytes, which exercises
    // the kLongName path of name().
    if (i % 1000 == 0) name = std::string(255 - 4, 'L') + std::to_string(1000 + i / 1000);
    tree.file("big/" + name);
    expected.push_back(name);
  }
  std::sort(expected.begin(), expected.end());
  DirectoryListing listing;
  ASSERT_TRUE(listing.open(tree.path("big")));
  EXPECT_EQ(namesOf(listing), expected);
}

TEST_F(ListingTest, ChildOpensRelativeToTheParentButNeverThroughALink) {
  DirectoryListing parent;
  ASSERT_TRUE(parent.open(tree_.path("dir")));
  DirectoryListing child;
  ASSERT_TRUE(child.openChild(parent, "sub", tree_.path("dir/sub")));
  // Without mount points below it a child keeps no path.
  EXPECT_EQ(child.hostPath(), "");
  EXPECT_EQ(namesOf(child), std::vector<std::string>{"inner.txt"});
  EXPECT_GE(child.fd(), 0);

  // A link to a directory fails because of O_NOFOLLOW, and the failure leaves the child reset.
  // plain.txt fails as a non-directory and missing as absent.
  EXPECT_FALSE(child.openChild(parent, "link_dir", tree_.path("dir/link_dir")));
  EXPECT_TRUE(child.entries().empty());
  EXPECT_EQ(child.fd(), -1);
  EXPECT_FALSE(child.openChild(parent, "plain.txt", tree_.path("dir/plain.txt")));
  EXPECT_FALSE(child.openChild(parent, "missing", tree_.path("dir/missing")));
}

TEST(DirectoryListing, ReleasedDescriptorComesBackOnlyForTheSameDirectory) {
  testkit::TempTree tree;
  tree.file("a/b/c/x.txt");
  tree.file("a/y.txt");
  tree.dir("elsewhere");
  DirectoryListing a;
  ASSERT_TRUE(a.open(tree.path("a")));
  DirectoryListing b;
  ASSERT_TRUE(b.openChild(a, "b", tree.path("a/b")));
  // a releases its descriptor while b, opened below it, stays open; a's entries remain.
  ASSERT_TRUE(a.releaseDescriptor());
  EXPECT_EQ(a.fd(), -1);
  EXPECT_EQ(namesOf(a), (std::vector<std::string>{"b", "y.txt"}));
  // b's ".." is a's directory again, so the device and inode match.
  ASSERT_TRUE(a.reopenFromChild(b));
  ASSERT_GE(a.fd(), 0);
  // The descriptor is the directory's again: entries are examined through it.
  DirEntry& y = a.entries()[1];
  a.fillDetails(y);
  EXPECT_TRUE(y.examined);

  // Moved away meanwhile: ".." of the child is another directory now.
  DirectoryListing c;
  ASSERT_TRUE(c.openChild(b, "c", tree.path("a/b/c")));
  ASSERT_TRUE(b.releaseDescriptor());
  // After the rename, c's ".." is elsewhere, whose identity differs from the one b recorded.
  ASSERT_EQ(::rename(tree.path("a/b/c").c_str(), tree.path("elsewhere/c").c_str()), 0);
  EXPECT_FALSE(b.reopenFromChild(c));
  EXPECT_EQ(b.fd(), -1);
}

TEST(DirectoryListing, UnreadableOrMissingDirectoryGivesNothing) {
  testkit::TempTree tree;
  tree.file("file.txt", "x");
  DirectoryListing listing;
  ASSERT_TRUE(listing.open(tree.root()));
  EXPECT_EQ(listing.entries().size(), 1u);
  for (const std::string& path : {tree.path("missing"), tree.path("file.txt")}) {
    SCOPED_TRACE(path);
    // open starts with reset(), so the earlier entry is gone even though this open fails.
    EXPECT_FALSE(listing.open(path));
    EXPECT_TRUE(listing.entries().empty());
    EXPECT_EQ(listing.fd(), -1);
  }
}

TEST(DirectoryListing, SortsByteWiseAcrossManyReads) {
  testkit::TempTree tree;
  tree.dir("big");
  // Long names so the directory takes several getdents64 calls.
  std::vector<std::string> expected;
  for (int i = 2999; i >= 0; --i) {
    // The 60-byte padding makes the records long enough that 3000 of them need more than one 128
    // KiB read.
    std::string name = std::to_string(i * 7919 % 3001) + std::string(60, 'n');
    tree.file("big/" + name);
    expected.push_back(name);
  }
  for (const char* name : {"B", "Z", "a", "_", "\xc3\xa9"}) {
    tree.file(std::string("big/") + name);
    expected.emplace_back(name);
  }
  // std::string compares chars as unsigned char, like strcmp, so this order matches the listing's.
  std::sort(expected.begin(), expected.end());
  DirectoryListing listing;
  ASSERT_TRUE(listing.open(tree.path("big")));
  std::vector<std::string> names = namesOf(listing);
  EXPECT_EQ(names, expected);
  // Upper case before "_" before lower case before bytes above 127.
  auto at = [&](const char* n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
  EXPECT_LT(at("B"), at("Z"));
  EXPECT_LT(at("Z"), at("_"));
  EXPECT_LT(at("_"), at("a"));
  EXPECT_LT(at("a"), at("\xc3\xa9"));
}

TEST(DirectoryListing, NamesSurviveReopenAndMove) {
  testkit::TempTree tree;
  tree.file("one/a");
  tree.file("one/bb");
  tree.file("two/ccc");
  DirectoryListing listing;
  ASSERT_TRUE(listing.open(tree.path("one")));
  EXPECT_EQ(namesOf(listing), (std::vector<std::string>{"a", "bb"}));
  // Reopening replaces the arena: none of one's names remain.
  ASSERT_TRUE(listing.open(tree.path("two")));
  EXPECT_EQ(namesOf(listing), std::vector<std::string>{"ccc"});
  DirectoryListing moved(std::move(listing));
  EXPECT_EQ(namesOf(moved), std::vector<std::string>{"ccc"});
  EXPECT_GE(moved.fd(), 0);
  DirectoryListing assigned;
  assigned = std::move(moved);
  EXPECT_EQ(namesOf(assigned), std::vector<std::string>{"ccc"});
  // The path moves along with the descriptor and the names.
  EXPECT_EQ(assigned.hostPath(), tree.path("two"));
}

TEST(PackTimestamp, ClampsToTheRepresentableRange) {
  // Each row is a local calendar moment and the packed date and time expected. 1979 and 1970 clamp
  // to 1-1-1980 0:00:00, and 2108 and 2200 clamp to 12-31-2107 23:59:58.
  static const struct {
    int year, month, day, hour, minute, second;
    std::uint16_t date, time;
  } cases[] = {
      {2024, 3, 5, 14, 30, 11, packDate(2024, 3, 5), packTime(14, 30, 10)},
      // The same moment again, then the next second: a kept answer is
      // reused only for the very same moment.
      {2024, 3, 5, 14, 30, 11, packDate(2024, 3, 5), packTime(14, 30, 10)},
      {2024, 3, 5, 14, 30, 12, packDate(2024, 3, 5), packTime(14, 30, 12)},
      {1980, 1, 1, 0, 0, 0, packDate(1980, 1, 1), 0},
      {1979, 12, 31, 23, 59, 59, packDate(1980, 1, 1), 0},
      {1970, 6, 1, 12, 0, 0, packDate(1980, 1, 1), 0},
      {2107, 12, 31, 23, 59, 58, packDate(2107, 12, 31), packTime(23, 59, 58)},
      {2108, 1, 1, 0, 0, 0, packDate(2107, 12, 31), packTime(23, 59, 58)},
      {2200, 7, 4, 10, 0, 0, packDate(2107, 12, 31), packTime(23, 59, 58)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-" +
                 std::to_string(c.day));
    platform::PackedStamp stamp =
        platform::packTimestamp(localMoment(c.year, c.month, c.day, c.hour, c.minute, c.second));
    EXPECT_EQ(stamp.date, c.date);
    EXPECT_EQ(stamp.time, c.time);
  }
}

TEST(DirectoryListing, DatesBefore1980AreClamped) {
  testkit::TempTree tree;
  tree.file("old.txt");
  tree.setTime("old.txt", 1975, 5, 5, 5, 5, 5);
  DirectoryListing listing;
  bool opened = listing.open(tree.root());
  ASSERT_TRUE(opened);
  ASSERT_EQ(listing.entries().size(), 1u);
  // The root holds only old.txt, so entry 0 is that file; its 1975 date comes back as 1-1-1980
  // 0:00:00.
  const platform::EntryDetails details = listing.details(listing.entries()[0]);
  EXPECT_EQ(details.date, packDate(1980, 1, 1));
  EXPECT_EQ(details.time, 0);
}

// An entry passes only if every hidden, system or directory bit it has is also in set. For
// example, a hidden directory against a set holding only the directory bit fails, because its
// hidden bit is not asked for.
TEST(AttributesWanted, HiddenSystemAndDirectoryMustBeAsked) {
  using namespace platform;
  static const struct {
    std::uint8_t entry;
    std::uint8_t set;
    bool wanted;
  } cases[] = {
      {0, 0, true},
      {kAttrReadOnly | kAttrArchive, 0, true},  // never keep an entry out
      {kAttrHidden, 0x27, true},
      {kAttrDirectory, 0x27, false},
      {kAttrDirectory | kAttrHidden, kAttrDirectory, false},
      {kAttrDirectory | kAttrHidden, kAttrDirectory | kAttrHidden, true},
      {kAttrSystem, kAttrHidden, false},
      {kAttrSystem | kAttrReadOnly, kAttrSystem, true},
      {0, kAttrDirectory, true},  // plain files pass a directory set
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "entry " << int(c.entry) << " set " << int(c.set));
    EXPECT_EQ(attributesWanted(c.entry, c.set), c.wanted);
  }
}

}  // namespace
