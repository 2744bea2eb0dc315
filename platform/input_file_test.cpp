/*
 * Tests InputFile on regular files and links to them, on names opened relative to a listed
 * directory, and on directories, FIFOs and dangling links, which must be refused at once. A name
 * the listing saw as regular is replaced by a link, by a FIFO and by nothing, and is checked each
 * time. Offsets, seeks, moves and close are covered, as are readFull and readAt going on past the
 * short reads that /proc/self/maps returns.
 */
#include "platform/input_file.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/dir_listing.h"
#include "tests/testkit/fixture.h"

namespace {

// Calls read in chunk-sized pieces until it returns 0 and gives back everything it read; a -1
// fails the expectation and also ends the loop.
std::string readAll(platform::InputFile& file, std::size_t chunk) {
  std::string out;
  std::string buffer(chunk, '\0');
  for (;;) {
    std::int64_t n = file.read(buffer.data(), buffer.size());
    if (n <= 0) {
      EXPECT_EQ(n, 0);
      return out;
    }
    out.append(buffer.data(), static_cast<std::size_t>(n));
  }
}

// /proc/self/maps returns about a page per read, however much is asked,
// long before its end: readFull and readAt go on to the end.
TEST(InputFile, WholeReadsGoPastShortReads) {
  // A few hundred mappings of alternating access make the file several
  // pages long. Every buffer is there before the first read, so the file
  // stays the same throughout.
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  constexpr std::size_t kPages = 400;
  void* region = mmap(nullptr, kPages * page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(MAP_FAILED, region);
  // Every other page becomes readable, so no two neighbouring pages share their access and none
  // merge: the region shows as 400 separate lines in maps.
  for (std::size_t i = 0; i < kPages; i += 2)
    ASSERT_EQ(0, mprotect(static_cast<char*>(region) + i * page, page, PROT_READ));
  std::vector<char> atOffset(1 << 20), first(1 << 20), full(1 << 20);

  platform::InputFile maps;
  ASSERT_TRUE(maps.open("/proc/self/maps"));
  // readAt reads the whole file from 0 without moving the position, so the following read still
  // starts at 0.
  const std::int64_t all = maps.readAt(atOffset.data(), atOffset.size(), 0);
  const std::int64_t one = maps.read(first.data(), first.size());
  // Back to 0, so readFull covers the same bytes as readAt did.
  ASSERT_TRUE(maps.seek(0));
  const std::int64_t whole = maps.readFull(full.data(), full.size());
  munmap(region, kPages * page);

  ASSERT_GT(one, 0);
  EXPECT_LT(one, all) << "the first read was short";
  EXPECT_EQ(all, whole);
  EXPECT_TRUE(std::equal(atOffset.begin(), atOffset.begin() + all, full.begin()));
  // The short first read must be a prefix of the whole content, and the two whole reads must agree
  // byte for byte.
  EXPECT_TRUE(std::equal(first.begin(), first.begin() + one, full.begin()));
}

TEST(InputFile, ReadsRegularFilesAndLinksToThem) {
  testkit::TempTree tree;
  std::string content;
  // Since 31 is odd, i * 31 cycles through all 256 byte values, zero among them.
  for (int i = 0; i < 10000; ++i) content += static_cast<char>(i * 31);
  tree.file("data.bin", content);
  tree.symlink("link.bin", "data.bin");
  for (const char* name : {"data.bin", "link.bin"}) {
    SCOPED_TRACE(name);
    platform::InputFile file;
    ASSERT_TRUE(file.open(tree.path(name)));
    // For the link this is the target's size, since opening follows links.
    EXPECT_EQ(file.size(), content.size());
    EXPECT_EQ(readAll(file, 4096), content);
    EXPECT_EQ(file.read(nullptr, 0), 0);
  }
}

TEST(InputFile, OpensByNameInAListedDirectory) {
  testkit::TempTree tree;
  tree.file("dir/a.txt", "alpha");
  platform::DirectoryListing listing;
  ASSERT_TRUE(listing.open(tree.path("dir")));
  platform::InputFile file;
  // The first listed entry is taken to be a.txt, the only file in dir.
  ASSERT_TRUE(file.openAt(listing.fd(), listing.name(listing.entries()[0])));
  EXPECT_EQ(readAll(file, 2), "alpha");
  EXPECT_FALSE(file.openAt(listing.fd(), "missing"));
  // A failed openAt leaves nothing open, since it closes the earlier file before trying.
  EXPECT_FALSE(file.isOpen());
}

TEST(InputFile, RefusesAnythingButARegularFile) {
  testkit::TempTree tree;
  tree.dir("dir");
  ASSERT_EQ(mkfifo(tree.path("fifo").c_str(), 0644), 0);
  tree.symlink("fifo_link", "fifo");
  tree.symlink("dangling", "nowhere");
  // A FIFO must fail at once instead of waiting for a writer.
  for (const char* name : {"dir", "fifo", "fifo_link", "dangling", "missing"}) {
    SCOPED_TRACE(name);
    platform::InputFile file;
    EXPECT_FALSE(file.open(tree.path(name)));
    EXPECT_FALSE(file.isOpen());
    char byte;
    // read on a file that was never opened returns -1, not 0.
    EXPECT_EQ(file.read(&byte, 1), -1);
  }
}

TEST(InputFile, ANameListedAsRegularIsCheckedAgainWhenReplaced) {
  testkit::TempTree tree;
  tree.file("dir/entry", "listed");
  tree.file("dir/other", "other");
  platform::DirectoryListing listing;
  ASSERT_TRUE(listing.open(tree.path("dir")));
  ASSERT_TRUE(listing.entries()[0].isRegular);
  platform::InputFile file;
  ASSERT_TRUE(file.openAt(listing.fd(), "entry", true));
  EXPECT_EQ(readAll(file, 4), "listed");

  // Replaced after the listing: a link to a regular file is followed, a
  // FIFO or a link to one fails at once, a gone name fails.
  const std::string entry = tree.path("dir/entry");
  ASSERT_EQ(::unlink(entry.c_str()), 0);
  // A link now stands where the regular file was: the O_NOFOLLOW open fails with ELOOP, and openAt
  // falls back to looking at the target first and then opening it, which reaches other.
  ASSERT_EQ(::symlink("other", entry.c_str()), 0);
  ASSERT_TRUE(file.openAt(listing.fd(), "entry", true));
  EXPECT_EQ(readAll(file, 4), "other");
  ASSERT_EQ(mkfifo(tree.path("dir/fifo").c_str(), 0644), 0);
  ASSERT_EQ(::unlink(entry.c_str()), 0);
  ASSERT_EQ(::symlink("fifo", entry.c_str()), 0);
  // The link now leads to a FIFO: fstatat follows it and finds no regular file, so nothing is
  // opened and nothing waits.
  EXPECT_FALSE(file.openAt(listing.fd(), "entry", true));
  ASSERT_EQ(::unlink(entry.c_str()), 0);
  ASSERT_EQ(mkfifo(entry.c_str(), 0644), 0);
  // A FIFO under the name itself: the non-blocking open returns at once, and the fstat on the
  // descriptor rejects it.
  EXPECT_FALSE(file.openAt(listing.fd(), "entry", true));
  ASSERT_EQ(::unlink(entry.c_str()), 0);
  // The name is gone: the open fails with ENOENT rather than ELOOP, so openAt returns false
  // without looking further.
  EXPECT_FALSE(file.openAt(listing.fd(), "entry", true));
  EXPECT_FALSE(file.isOpen());
}

TEST(InputFile, SeeksAndReadsAtOffsets) {
  testkit::TempTree tree;
  tree.file("f", "0123456789");
  platform::InputFile file;
  ASSERT_TRUE(file.open(tree.path("f")));
  char buffer[4];
  // Offset 6 of "0123456789" gives "678".
  ASSERT_EQ(file.readAt(buffer, 3, 6), 3);
  EXPECT_EQ(std::string(buffer, 3), "678");
  ASSERT_TRUE(file.seek(2));
  // readAt did not move the position and seek only sets it, so read starts at 2.
  ASSERT_EQ(file.read(buffer, 4), 4);
  EXPECT_EQ(std::string(buffer, 4), "2345");
  // Offset 100 is past the 10-byte end: pread returns 0, so the count is 0 rather than an error.
  EXPECT_EQ(file.readAt(buffer, 4, 100), 0);
}

TEST(InputFile, MoveHandsOverAndCloseReleases) {
  testkit::TempTree tree;
  tree.file("f", "xyz");
  platform::InputFile first;
  ASSERT_TRUE(first.open(tree.path("f")));
  platform::InputFile second(std::move(first));
  // Moving leaves the source holding descriptor -1, so its destructor closes nothing.
  EXPECT_FALSE(first.isOpen());  // NOLINT: checking the moved-from state
  EXPECT_TRUE(second.isOpen());
  EXPECT_EQ(second.size(), 3u);
  platform::InputFile third;
  // Move assignment closes whatever third held (nothing here) before taking over.
  third = std::move(second);
  EXPECT_EQ(readAll(third, 8), "xyz");
  third.close();
  EXPECT_FALSE(third.isOpen());
  // close resets the size as well as the descriptor.
  EXPECT_EQ(third.size(), 0u);
}

}  // namespace
