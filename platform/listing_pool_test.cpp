/*
 * Walks a temporary tree with and without helper threads and checks that both walks record the
 * same directories in the same order, that nothing is read through a symbolic link, and that every
 * descriptor is closed once the pools end. It also checks how a QRYLISTERS setting becomes a
 * thread count.
 */
#include "platform/listing_pool.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/attributes.h"
#include "tests/testkit/fixture.h"

namespace {

using platform::DirectoryListing;
using platform::DirEntry;
using platform::ListingPool;

// Every entry of /proc/self/fd is counted, including "." and ".." and this directory's own
// descriptor. That is a constant offset, so only a comparison of two counts means anything.
std::size_t openDescriptors() {
  std::size_t count = 0;
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    while (::readdir(dir) != nullptr) ++count;
    ::closedir(dir);
  }
  return count;
}

std::string namesOf(const DirectoryListing& listing) {
  std::string names;
  for (const DirEntry& e : listing.entries()) names += std::string(listing.name(e)) + " ";
  return names;
}

// Walks the tree below listing depth first as the program's walk does:
// each subdirectory the rule accepts is taken from the pool when it was
// read ahead, else read here and adopted. Records each directory's path and
// entries.
void walk(ListingPool& pool, ListingPool::Node* node, DirectoryListing& listing,
          const std::string& path, const ListingPool::Descendable& rule,
          std::vector<std::string>& seen) {
  seen.push_back(path + ": " + namesOf(listing));
  for (std::size_t i = 0; i < listing.entries().size(); ++i) {
    DirEntry& entry = listing.entries()[i];
    if (!rule(listing, entry)) continue;
    const std::string_view name = listing.name(entry);
    const std::string childPath = path + "/" + std::string(name);
    DirectoryListing child;
    // With no helpers, adopt answers null, and take on a null parent answers null. So with zero
    // threads every directory is read here by openChild.
    ListingPool::Node* childNode = pool.take(node, i, child);
    if (childNode == nullptr) {
      if (!child.openChild(listing, name, childPath)) {
        seen.push_back(childPath + " unreadable");
        continue;
      }
      childNode = pool.adopt(node, i, child, childPath);
    }
    walk(pool, childNode, child, childPath, rule, seen);
    // The node is dropped only after its whole subtree is walked, since the walk enters nothing
    // more below it. Dropping null does nothing.
    pool.drop(childNode);
  }
}

TEST(ListingPoolTest, ReadsAheadWhatTheWalkReadsAndNothingThroughALink) {
  testkit::TempTree tree;
  for (int a = 0; a < 12; ++a) {
    const std::string dir = "root/d" + std::to_string(a);
    tree.file(dir + "/f.txt");
    // Directory d<a> gets a % 4 subdirectories, so over a = 0..11 that is 3 × (0 + 1 + 2 + 3) =
    // 18.
    for (int b = 0; b < a % 4; ++b) tree.file(dir + "/s" + std::to_string(b) + "/g.txt");
  }
  tree.file("root/refused/r.txt");
  tree.symlink("root/link", "d3");
  // The rule enters links too: only the pool's own refusal to open through a
  // link keeps them out.
  const ListingPool::Descendable rule = [](const DirectoryListing& listing, DirEntry& entry) {
    return ((entry.attributes & platform::kAttrDirectory) || entry.isLink) &&
           listing.name(entry) != "refused";
  };
  const std::size_t before = openDescriptors();
  std::vector<std::string> alone;
  std::vector<std::string> ahead;
  // The records must match, so reading ahead changes neither which directories are seen nor their
  // order.
  for (unsigned threads : {0U, 4U}) {
    ListingPool pool(threads, rule);
    EXPECT_EQ(threads > 0, pool.running());
    DirectoryListing root;
    ASSERT_TRUE(root.open(tree.path("root")));
    ListingPool::Node* node = pool.adopt(nullptr, 0, root, tree.path("root"));
    walk(pool, node, root, "root", rule, threads == 0 ? alone : ahead);
    pool.drop(node);
  }
  EXPECT_EQ(alone, ahead);
  // The total is the root, plus 12 d directories, plus 18 s directories, plus the link's
  // unreadable line. "refused" is rejected by the rule and adds nothing.
  EXPECT_EQ(alone.size(), 1U + 12 + 18 + 1);
  // The zero-thread walk opens everything through openChild, so this line also needs openChild to
  // refuse the link.
  EXPECT_NE(std::find(alone.begin(), alone.end(), "root/link unreadable"), alone.end());
  EXPECT_EQ(before, openDescriptors());
}

// Dropped with listings read ahead and reads under way: every descriptor is
// closed once the pool ends.
TEST(ListingPoolTest, DroppingAndEndingClosesEveryDescriptor) {
  testkit::TempTree tree;
  // 80 subdirectories are more than kHeldLimit (32), so helpers stop at the bound while reads are
  // still under way.
  for (int a = 0; a < 80; ++a) tree.file("root/d" + std::to_string(a) + "/e/f.txt");
  const ListingPool::Descendable rule = [](const DirectoryListing&, DirEntry& entry) {
    return (entry.attributes & platform::kAttrDirectory) != 0;
  };
  const std::size_t before = openDescriptors();
  for (bool dropFirst : {true, false}) {
    ListingPool pool(8, rule);
    DirectoryListing root;
    ASSERT_TRUE(root.open(tree.path("root")));
    ListingPool::Node* node = pool.adopt(nullptr, 0, root, tree.path("root"));
    DirectoryListing first;
    // Entry 0 may be no subdirectory; take then answers null and nothing is dropped.
    if (ListingPool::Node* child = pool.take(node, 0, first)) pool.drop(child);
    // Without the drop, the destructor frees every node left and closes its descriptor.
    if (dropFirst) pool.drop(node);
  }
  EXPECT_EQ(before, openDescriptors());
}

TEST(ListingPoolTest, ThreadCountFromTheSetting) {
  const struct {
    std::optional<std::string> setting;
    unsigned threads;
  } cases[] = {{std::nullopt, 4}, {"0", 0}, {"1", 0},  {"2", 2}, {"8", 8},
               {"1000", 64},      {"x", 4}, {"3x", 4}, {"", 4},  {"-2", 4}};
  for (const auto& c : cases)
    EXPECT_EQ(ListingPool::threadCount(c.setting), c.threads) << c.setting.value_or("unset");
}

}  // namespace
