#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/listings.h"
#include "archive/test_archives.h"
#include "archive/test_listing.h"
#include "platform/dir_listing.h"

namespace {

using test_listing::Listed;

class LzhListing : public test_listing::ListingTest {};

constexpr std::uint32_t kStamp = 1'700'000'000;  // 0x6553F100
constexpr std::uint16_t kStampHigh = 0x6553;
constexpr std::uint16_t kStampLow = 0xF100;

// The bytes with `value` written little-endian over `width` bytes at `at`.
std::string patched(std::string bytes, std::size_t at, std::uint32_t value, std::size_t width = 1) {
  for (std::size_t i = 0; i < width; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
  return bytes;
}

TEST_F(LzhListing, ReadsEachHeaderLevel) {
  const std::string level0 = test_archives::lzh0({"DIR\\A.TXT", "abc"});
  const std::string level1 = test_archives::lzh1({"x", "abc"}, "BASE.TXT",
                                                 {{0x01, "long name.txt"}, {0x02, "d\xFFsub\xFF"}});
  const std::string level2 =
      test_archives::lzh2({"", "abc"}, kStamp, {{0x01, "Two.txt"}, {0x02, "top\xFF"}});
  const std::string level3 = test_archives::lzh3({"", "abc"}, kStamp, {{0x01, "Three.txt"}});
  const std::string directory = test_archives::lzhDirectory("sub", kStamp);
  const struct {
    const char* what;
    std::string bytes;
    std::uint64_t start;
    HeaderReading expected;
  } cases[] = {
      // Levels 0 and 1 keep a packed date and time, levels 2 and 3 the
      // seconds since 1970. Level 1 counts its extended headers in the
      // compressed size; what is read is the data's.
      {"level 0",
       level0,
       0,
       {HeaderOutcome::Member, "A.TXT", "DIR\\A.TXT", 3, 3, 0x1821, 0x6000, level0.size()}},
      {"level 1",
       level1,
       0,
       {HeaderOutcome::Member, "long name.txt", "d/sub/long name.txt", 3, 3, 0x1821, 0x6000,
        level1.size()}},
      {"level 2",
       level2,
       0,
       {HeaderOutcome::Member, "Two.txt", "top/Two.txt", 3, 3, kStampHigh, kStampLow,
        level2.size()}},
      {"level 3",
       level3,
       0,
       {HeaderOutcome::Member, "Three.txt", "Three.txt", 3, 3, kStampHigh, kStampLow,
        level3.size()}},
      {"level 0 after another",
       level3 + level0,
       level3.size(),
       {HeaderOutcome::Member, "A.TXT", "DIR\\A.TXT", 3, 3, 0x1821, 0x6000,
        level3.size() + level0.size()}},
      // A directory or link is walked like a member and passed over.
      {"-lhd-",
       directory,
       0,
       {HeaderOutcome::PassedOver, "sub", "sub", 0, 0, kStampHigh, kStampLow, directory.size()}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.expected, header(ArchiveType::Lzh, c.bytes, c.start));
  }
}

TEST_F(LzhListing, DamagedHeadersArePassedOver) {
  const std::string level0 = test_archives::lzh0({"A.TXT", "abc"});
  const std::string level1 = test_archives::lzh1({"x", "abc"}, "A.TXT", {{0x01, "Long.txt"}});
  const std::string level2 = test_archives::lzh2({"", "abc"}, kStamp, {{0x01, "Two.txt"}});
  const std::string level3 = test_archives::lzh3({"", "abc"}, kStamp, {{0x01, "Three.txt"}});
  const std::string padding(300, '\0');
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"level 4", patched(level0, 20, 4)},
      {"level 0 name past its header", patched(level0, 21, 100) + padding},
      {"level 1 header size under 2", patched(level1, 0, 1)},
      {"level 1 extended headers over the compressed size", patched(level1, 7, 2, 4)},
      {"level 2 header shorter than its extended headers", patched(level2, 0, 26, 2)},
      {"extended header past the end", patched(level2, 24, 0x300, 2)},
      // Its size field would be read from before its data: here a 0, which
      // would end the chain and list the member.
      {"extended header shorter than its size field",
       patched(test_archives::lzh1({"x", "abc"}, "A.TXT", {{0x00, std::string(4, '\0')}}), 30, 2,
               2)},
      {"level 3 extended header of 64 KB",
       patched(level3, 28, 0x10000, 4) + std::string(0x10000, '\0')},
      {"name over 255 bytes",
       test_archives::lzh2({"", "abc"}, kStamp, {{0x01, std::string(256, 'n')}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(HeaderOutcome::PassedOver, header(ArchiveType::Lzh, c.bytes).outcome);
  }
  // Cut within its fields, no header is listed.
  for (const std::string& whole : {level0, level2}) {
    const std::size_t fields = whole == level0 ? 22 + 5 : 36;
    for (std::size_t length = 0; length < fields; ++length) {
      SCOPED_TRACE(length);
      EXPECT_NE(HeaderOutcome::Member, header(ArchiveType::Lzh, whole.substr(0, length)).outcome);
    }
  }
}

// The end byte is a 0 where a header's size would be; a level 2 header of
// 256 bytes begins with a 0 too, and is still read.
TEST_F(LzhListing, HeaderOfTwoHundredFiftySixBytesIsNoEndByte) {
  const std::string name(227, 'n');
  const std::string wide = test_archives::lzh2({"", "22"}, kStamp, {{0x01, name}});
  ASSERT_EQ('\0', wide[0]);
  const platform::PackedStamp packed = platform::packTimestamp(kStamp);
  EXPECT_EQ(
      (std::vector<Listed>{
          {"A.TXT", 1, "A.TXT"}, {name, 2, name, packed.date, packed.time}, {"B.TXT", 3, "B.TXT"}}),
      list("w.lzh", test_archives::lzh0({"A.TXT", "1"}) + wide +
                        test_archives::lzh0({"B.TXT", "333"}) + std::string(1, '\0') +
                        test_archives::lzh0({"AFTER.TXT", "4"})));
}

// Real LZH archives: link and directory entries ("-lhd-") are no members,
// the end byte ends the list whatever follows it, and level 3 headers are
// read.
TEST_F(LzhListing, SkipsLinksStopsAtTheEndByteAndReadsLevelThree) {
  const std::uint32_t stamp = 1'700'000'000;
  const platform::PackedStamp packed = platform::packTimestamp(stamp);
  const std::string content =
      test_archives::lzhDirectory("link|TARGET.TXT", stamp) +
      test_archives::lzh3({"", "abc"}, stamp, {{0x01, "Three.txt"}, {0x02, "d3\xFF"}}) +
      test_archives::lzh3({"", ""}, stamp, {{0x01, "sub"}}, "-lhd-") +
      test_archives::lzh0({"A.TXT", "1"}) + std::string(1, '\0') +
      // After the end: a signature block that looks like another member.
      test_archives::lzh0({"AFTER.TXT", "2"});
  EXPECT_EQ((std::vector<Listed>{
                {"Three.txt", 3, "d3/Three.txt", packed.date, packed.time},
                {"A.TXT", 1, "A.TXT"},
            }),
            list("real.lzh", content));
}

TEST_F(LzhListing, ReadsHeaderLevelsZeroToTwo) {
  const std::uint32_t stamp = 1'700'000'000;
  const platform::PackedStamp packed = platform::packTimestamp(stamp);
  // Data that looks like a header must not be listed.
  std::string decoy = test_archives::lzh0({"DECOY.TXT", "x"});
  std::string content =
      test_archives::lzh0({"DIR\\FILE.TXT", decoy}) +
      test_archives::lzh1({"one", "1"}, "", {{0x01, "long name.txt"}, {0x02, "d\xFFsub\xFF"}}) +
      test_archives::lzh1({"two", "22"}, "BASE.TXT", {{0x54, "time"}}) +
      test_archives::lzh2({"three", "333"}, stamp, {{0x01, "Level2.txt"}, {0x02, "top\xFF"}}) +
      test_archives::lzh2({"", ""}, stamp,
                          {{0x02,
                            "just\xFF"
                            "dir\xFF"}}) +
      test_archives::lzh0({"dir/Low.txt", "low"}) + std::string(1, '\0');
  EXPECT_EQ((std::vector<Listed>{
                {"FILE.TXT", decoy.size(), "DIR\\FILE.TXT"},
                {"long name.txt", 1, "d/sub/long name.txt"},
                {"BASE.TXT", 2, "BASE.TXT"},
                {"Level2.txt", 3, "top/Level2.txt", packed.date, packed.time},
                {"Low.txt", 3, "dir/Low.txt"},
            }),
            list("t.lzh", content));
}
}  // namespace
