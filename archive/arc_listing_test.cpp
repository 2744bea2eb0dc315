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

class ArcListing : public test_listing::ListingTest {};

// A 29-byte header of this method, 3 bytes packed from 10, then the data.
std::string arcHeader(unsigned method, std::uint16_t date = 0x1821) {
  Bytes b;
  b.u8(0x1A).u8(method).field("A.TXT", 13).u32(3).u16(date).u16(0x6000).u16(0).u32(10);
  return b.text("abc").str();
}

TEST_F(ArcListing, ReadsTheHeaderOfEachMethodWithASizeField) {
  for (unsigned method : {2U, 3U, 4U, 8U, 9U}) {
    SCOPED_TRACE(method);
    EXPECT_EQ((HeaderReading{HeaderOutcome::Member, "A.TXT", "A.TXT", 10, 3, 0x1821, 0x6000, 32}),
              header(ArchiveType::Arc, arcHeader(method)));
  }
  // The end marker, and the short header of method 1 (no original size).
  for (unsigned method : {0U, 1U}) {
    SCOPED_TRACE(method);
    EXPECT_EQ(HeaderOutcome::End, header(ArchiveType::Arc, arcHeader(method)).outcome);
  }
}

TEST_F(ArcListing, BadDatesStillSkipTheDataAndCutHeadersEndTheList) {
  // Passed over once its compressed size is known: the search for the
  // next header goes on past the data, where a header in it is not seen.
  const HeaderReading badDate = header(ArchiveType::Arc, arcHeader(8, 0x19A1));
  EXPECT_EQ(HeaderOutcome::PassedOver, badDate.outcome);
  EXPECT_EQ(21U + 3, badDate.next);
  const std::string whole = arcHeader(8);
  for (std::size_t length = 0; length < 29; ++length) {
    SCOPED_TRACE(length);
    EXPECT_EQ(HeaderOutcome::End, header(ArchiveType::Arc, whole.substr(0, length)).outcome);
  }
}

TEST_F(ArcListing, ChecksDatesAndEightDotThreeNames) {
  std::string content = test_archives::arc({
      {"FIRST.TXT", "1", 0x1821},
      {"BADMONTH.TXT", "22", 0x19A1},  // month 13
      {"NODATE.TXT", "22", 0},
      {"A+B.TXT", "333"},
      {"NINECHARS.TX", "4444"},
      {"Mixed.Txt", "55555"},
  });
  EXPECT_EQ((std::vector<Listed>{{"FIRST.TXT", 1, "FIRST.TXT"}, {"Mixed.Txt", 5, "Mixed.Txt"}}),
            list("t.arc", content));
}
}  // namespace
