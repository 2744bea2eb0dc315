#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/test_archives.h"
#include "archive/test_listing.h"
#include "platform/dir_listing.h"

namespace {

using test_listing::Listed;

class LibarchiveListing : public test_listing::ListingTest {
 protected:
  void SetUp() override { extensions = "*"; }
};

// Files of a tar under their names without paths, with their own stamps;
// directories and links are no members. Compressed, the same tar is typed
// as a tar by what it holds; a single compressed file's one member is the
// file decompressed, under the file's name without its last extension and
// with the file's own date.
TEST_F(LibarchiveListing, TarsAndSingleCompressedFiles) {
  const std::string tar = test_archives::tar({
      {"d/", "", '5'},
      {"d/one.txt", "abc"},
      {"link", "", '2'},
      {"two.txt", std::string(600, 'x'), '0', 1'600'000'000},
  });
  const platform::PackedStamp one = platform::packTimestamp(1'700'000'000);
  const platform::PackedStamp two = platform::packTimestamp(1'600'000'000);
  const std::vector<Listed> tarMembers = {{"one.txt", 3, "d/one.txt", one.date, one.time},
                                          {"two.txt", 600, "two.txt", two.date, two.time}};
  const struct {
    const char* name;
    std::string bytes;
    ArchiveType type;
    std::vector<Listed> members;
  } cases[] = {
      {"t.tar", tar, ArchiveType::Tar, tarMembers},
      {"t.tgz", test_archives::gzip(tar), ArchiveType::Tar, tarMembers},
      {"notes.txt.gz",
       test_archives::gzip("hello\n"),
       ArchiveType::Gzip,
       {{"notes.txt", 6, "notes.txt", 0, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ArchiveType type = ArchiveType::Zip;
    EXPECT_EQ(c.members, list(c.name, c.bytes, &type));
    EXPECT_EQ(c.type, type);
  }
}

}  // namespace
