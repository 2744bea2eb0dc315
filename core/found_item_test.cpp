/*
 * Tests FoundItem's defaults, the date and time accessors on packed values, packDate and packTime
 * with clamping and two-second resolution, and copying, whose strings stay unchanged when the
 * original changes and whose container pointer is copied.
 */
#include "core/found_item.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FoundItem, StartsEmpty) {
  FoundItem item;
  EXPECT_EQ(item.attributes, 0);
  EXPECT_EQ(item.time, 0);
  EXPECT_EQ(item.date, 0);
  EXPECT_EQ(item.size, 0u);
  EXPECT_TRUE(item.name.empty());
  EXPECT_TRUE(item.directoryPath.empty());
  EXPECT_TRUE(item.archiveName.empty());
  EXPECT_EQ(item.container, nullptr);
  EXPECT_FALSE(item.inArchive());
  EXPECT_EQ(item.directoryFd, -1);
}

TEST(FoundItem, DecodesPackedDateAndTime) {
  // A year field of 12 gives 1992 and a seconds field of 29 gives 58; all bits set decode to
  // 2107-15-31 31:63:62 because each accessor masks only its own field.
  static const struct {
    std::uint16_t date, time;
    int year, month, day, hour, minute, second;
  } cases[] = {
      {(12 << 9) | (1 << 5) | 1, (23 << 11) | (59 << 5) | 29, 1992, 1, 1, 23, 59, 58},
      {0, 0, 1980, 0, 0, 0, 0, 0},
      {0xFFFF, 0xFFFF, 2107, 15, 31, 31, 63, 62},  // every bit set: no spill-over
      {(44 << 9) | (2 << 5) | 29, (7 << 11) | (5 << 5) | 1, 2024, 2, 29, 7, 5, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("date " + std::to_string(c.date) + " time " + std::to_string(c.time));
    FoundItem item;
    item.date = c.date;
    item.time = c.time;
    EXPECT_EQ(item.year(), c.year);
    EXPECT_EQ(item.month(), c.month);
    EXPECT_EQ(item.day(), c.day);
    EXPECT_EQ(item.hour(), c.hour);
    EXPECT_EQ(item.minute(), c.minute);
    EXPECT_EQ(item.second(), c.second);
  }
}

TEST(FoundItem, PacksCalendarValues) {
  static const struct {
    int year, month, day, hour, minute, second;
    // wantYear and wantSecond differ from the input where clamping or halving applies: 1970 packs
    // as 1980, 2200 as 2107, 59 seconds as 58.
    int wantYear, wantSecond;
  } cases[] = {
      {1992, 1, 1, 23, 59, 58, 1992, 58},
      {2024, 12, 31, 0, 0, 59, 2024, 58},  // two-second resolution
      {1970, 6, 15, 12, 0, 0, 1980, 0},    // before the packed form begins
      {2200, 6, 15, 12, 0, 0, 2107, 0},    // after it ends
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-" +
                 std::to_string(c.day));
    FoundItem item;
    item.date = FoundItem::packDate(c.year, c.month, c.day);
    item.time = FoundItem::packTime(c.hour, c.minute, c.second);
    EXPECT_EQ(item.year(), c.wantYear);
    EXPECT_EQ(item.month(), c.month);
    EXPECT_EQ(item.day(), c.day);
    EXPECT_EQ(item.hour(), c.hour);
    EXPECT_EQ(item.minute(), c.minute);
    EXPECT_EQ(item.second(), c.wantSecond);
  }
  // Packed values order as the calendar does.
  EXPECT_LT(FoundItem::packDate(2023, 12, 31), FoundItem::packDate(2024, 1, 1));
  // Hours sit above minutes and halved seconds, so 9:59:58 packs below 10:00:00.
  EXPECT_LT(FoundItem::packTime(9, 59, 58), FoundItem::packTime(10, 0, 0));
}

TEST(FoundItem, CopyCopiesEveryFieldAndSharesTheContainer) {
  // The record only refers to its reader, so any address stands in for one.
  alignas(8) char storage[8];
  auto* reader = reinterpret_cast<ArchiveReader*>(storage);
  FoundItem member;
  member.hostDirectory = "/tmp/fixture/sub";
  member.directoryFd = 7;
  member.attributes = 0;
  member.time = 0x1234;
  member.date = 0x5678;
  // 5,000,000,000 needs more than 32 bits, so this checks that size is copied at full width.
  member.size = 5'000'000'000ULL;  // beyond 32 bits
  member.name = "Read Me.txt";
  member.directoryPath = "C:\\sub\\";
  member.archiveName = "pack.zip";
  member.container = reader;

  FoundItem copy(member);
  // Changing the original after the copy shows that the copy's strings are its own.
  member.name = "other";
  member.directoryPath[0] = 'D';
  member.archiveName = "";
  EXPECT_EQ(copy.hostDirectory, "/tmp/fixture/sub");
  EXPECT_EQ(copy.directoryFd, 7);
  EXPECT_EQ(copy.time, 0x1234);
  EXPECT_EQ(copy.date, 0x5678);
  EXPECT_EQ(copy.size, 5'000'000'000ULL);
  EXPECT_EQ(copy.name, "Read Me.txt");
  EXPECT_EQ(copy.directoryPath, "C:\\sub\\");
  EXPECT_EQ(copy.archiveName, "pack.zip");
  EXPECT_EQ(copy.container, reader);
  EXPECT_TRUE(copy.inArchive());

  // Copy assignment keeps the archive name and the same container pointer too.
  FoundItem assigned;
  assigned = copy;
  EXPECT_EQ(assigned.archiveName, "pack.zip");
  EXPECT_EQ(assigned.container, reader);
}

}  // namespace
