#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/listings.h"
#include "archive/test_archives.h"
#include "archive/test_listing.h"

namespace {

using test_archives::Member;
using test_listing::Listed;

class ZooListing : public test_listing::ListingTest {};

// A directory entry at `at` whose chain goes on right after its data.
std::string entryAt(std::size_t at, const Member& m, const std::string& longName = "",
                    const std::string& directory = "", bool deleted = false) {
  const std::size_t size = test_archives::zooEntry(m, 0, longName, directory).size();
  const auto next = static_cast<std::uint32_t>(at + size + m.data.size());
  return test_archives::zooEntry(m, next, longName, directory, deleted) + m.data;
}

TEST_F(ZooListing, ReadsOneDirectoryEntry) {
  const std::string plain = entryAt(0, {"ONE.TXT", "abc"});
  const std::string longName = entryAt(0, {"LONGNA~1.TXT", "abc"}, "Long name.text", "dir/sub");
  const std::string directoryOnly = entryAt(0, {"NAME.TXT", "abc"}, "", "d");
  const std::string deleted = entryAt(0, {"GONE.TXT", "abc"}, "", "", true);
  // The empty entry that ends the chain points nowhere.
  const std::string last = test_archives::zooEntry(Member{}, 0);
  const struct {
    const char* what;
    std::string bytes;
    HeaderReading expected;
  } cases[] = {
      {"type 1",
       plain,
       {HeaderOutcome::Member, "ONE.TXT", "ONE.TXT", 3, 0, 0x1821, 0x6000, plain.size()}},
      {"type 2 long name",
       longName,
       {HeaderOutcome::Member, "Long name.text", "dir/sub/Long name.text", 3, 0, 0x1821, 0x6000,
        longName.size()}},
      {"type 2 directory only",
       directoryOnly,
       {HeaderOutcome::Member, "NAME.TXT", "d/NAME.TXT", 3, 0, 0x1821, 0x6000,
        directoryOnly.size()}},
      // Passed over along the chain, its data unread.
      {"deleted",
       deleted,
       {HeaderOutcome::PassedOver, "", "", 3, 0, 0x1821, 0x6000, deleted.size()}},
      {"end of the chain",
       last,
       {HeaderOutcome::PassedOver, "", "", 0, 0, 0x1821, 0x6000, last.size()}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.expected, header(ArchiveType::Zoo, c.bytes));
  }
  // Cut within its fixed part or its long name, the entry ends the list.
  for (std::size_t length = 0; length < longName.size() - 5; ++length) {
    SCOPED_TRACE(length);
    EXPECT_EQ(HeaderOutcome::End, header(ArchiveType::Zoo, longName.substr(0, length)).outcome);
  }
}

// A chain that leads back (to an earlier entry, or the entry itself) is not
// followed backwards: the walk looks for the next entry further on, and
// every entry is listed once.
TEST_F(ZooListing, ChainThatLeadsBackIsNoLoop) {
  const std::string archive =
      test_archives::zoo({{"A.TXT", "1"}, {"B.TXT", "22"}, {"C.TXT", "333"}});
  constexpr std::size_t kFirst = 34;
  const std::size_t second = archive.find("\xDC\xA7\xC4\xFD", kFirst + 1);
  ASSERT_NE(std::string::npos, second);
  const struct {
    const char* what;
    std::size_t entry;
  } cases[] = {{"back to the first", second}, {"to itself", kFirst}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = archive;
    bytes[c.entry + 6] = static_cast<char>(kFirst);  // the next entry's position
    for (std::size_t i = 7; i < 10; ++i) bytes[c.entry + i] = '\0';
    EXPECT_EQ(
        (std::vector<Listed>{{"A.TXT", 1, "A.TXT"}, {"B.TXT", 2, "B.TXT"}, {"C.TXT", 3, "C.TXT"}}),
        list("loop.zoo", bytes));
    const HeaderReading read = header(ArchiveType::Zoo, bytes, c.entry);
    EXPECT_EQ(HeaderOutcome::Member, read.outcome);
    EXPECT_EQ(c.entry + 51, read.next);
  }
}

TEST_F(ZooListing, FollowsItsDirectoryChain) {
  std::string content = test_archives::zoo(
      {{"ONE.TXT", "1"}, {"LONGNA~1.TXT", "22"}, {"THREE", "333"}}, {"", "Long name.text", ""});
  EXPECT_EQ((std::vector<Listed>{{"ONE.TXT", 1, "ONE.TXT"},
                                 {"Long name.text", 2, "Long name.text"},
                                 {"THREE", 3, "THREE"}}),
            list("t.zoo", content));
}

TEST_F(ZooListing, SkipsDeletedEntries) {
  std::string content = test_archives::zoo(
      {{"ONE.TXT", "1"}, {"GONE.TXT", "22"}, {"GONE2", "4444"}, {"THREE", "333"}}, {}, {1, 2});
  EXPECT_EQ((std::vector<Listed>{{"ONE.TXT", 1, "ONE.TXT"}, {"THREE", 3, "THREE"}}),
            list("t.zoo", content));
}
}  // namespace
