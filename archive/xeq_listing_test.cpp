#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/listings.h"
#include "archive/test_archives.h"
#include "archive/test_listing.h"

namespace {

using test_archives::Bytes;
using test_listing::Listed;

class XeqListing : public test_listing::ListingTest {};

// One entry: size, an optional length byte, the name field (8 bytes, or 9
// after a length byte), date, time, then `data`.
std::string entry(const std::string& name, const std::string& data, std::uint16_t date = 0x1821,
                  bool lengthByte = false) {
  Bytes b;
  b.u16(static_cast<unsigned>(data.size()));
  if (lengthByte)
    b.u8(9).field(name, 9);
  else
    b.field(name, 8);
  return b.u16(date).u16(0x6000).text(data).str();
}

TEST_F(XeqListing, ReadsEachEntryToItsEnd) {
  const struct {
    const char* what;
    std::string bytes;
    HeaderReading expected;
  } cases[] = {
      {"8-byte name",
       entry("PROG", "abc"),
       {HeaderOutcome::Member, "PROG.COM", "PROG.COM", 3, 0, 0x1821, 0x6000, 17}},
      {"9-byte name after its length",
       entry("TOOLS", "abc", 0x1821, true),
       {HeaderOutcome::Member, "TOOLS.COM", "TOOLS.COM", 3, 0, 0x1821, 0x6000, 19}},
      // With no signature to find the next entry by, a rejected one is
      // still read to its end, its data included.
      {"no date",
       entry("PROG", "abc", 0),
       {HeaderOutcome::PassedOver, "PROG.COM", "PROG.COM", 3, 0, 0, 0x6000, 17}},
      {"month 13",
       entry("PROG", "abc", 0x19A1),
       {HeaderOutcome::PassedOver, "PROG.COM", "PROG.COM", 3, 0, 0x19A1, 0x6000, 17}},
      {"no 8.3 name",
       entry("NINECHARS", "abc", 0x1821, true),
       {HeaderOutcome::PassedOver, "NINECHARS.COM", "NINECHARS.COM", 3, 0, 0x1821, 0x6000, 19}},
      {"forbidden character",
       entry("A+B", "abc"),
       {HeaderOutcome::PassedOver, "A+B.COM", "A+B.COM", 3, 0, 0x1821, 0x6000, 17}},
      // Size 0: nothing to skip, which ends the archive.
      {"size 0",
       entry("EMPTY", ""),
       {HeaderOutcome::PassedOver, "EMPTY.COM", "EMPTY.COM", 0, 0, 0x1821, 0x6000, 14}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.expected, header(ArchiveType::Xeq, c.bytes));
  }
  // Read from where the previous entry ended, wherever that is.
  const std::string two = entry("PROG", "abc") + entry("NEXT", "d");
  EXPECT_EQ((HeaderReading{HeaderOutcome::Member, "NEXT.COM", "NEXT.COM", 1, 0, 0x1821, 0x6000,
                           two.size()}),
            header(ArchiveType::Xeq, two, 17));
  const std::string whole = entry("PROG", "abc");
  for (std::size_t length = 0; length < 14; ++length) {
    SCOPED_TRACE(length);
    EXPECT_EQ(HeaderOutcome::End, header(ArchiveType::Xeq, whole.substr(0, length)).outcome);
  }
}

TEST_F(XeqListing, EntriesFollowOneAnother) {
  std::string content = test_archives::xeq({
      {"PROG", "12"},
      {"OLDDATE", "333", 0x0000},
      {std::string("TOOLS\0\0\0\0", 9), "4444"},
      {"LAST", "5"},
  });
  ArchiveType type = ArchiveType::Zip;
  EXPECT_EQ(
      (std::vector<Listed>{
          {"PROG.COM", 2, "PROG.COM"}, {"TOOLS.COM", 4, "TOOLS.COM"}, {"LAST.COM", 1, "LAST.COM"}}),
      list("x.com", content, &type));
  EXPECT_EQ(ArchiveType::Xeq, type);
}
}  // namespace
